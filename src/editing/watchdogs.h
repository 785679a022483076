// The watchdogs of a processor: the MV watchdogs (one per manipulated variable, tab "Сторож MV")
// and the processor's own heartbeat (tab "Сторож процессора"). What their grids show, what their
// two dialogs offer and store, the deletion of an MV watchdog, and the check run before an
// application is saved. The workbench only keeps this configuration; it takes no action by it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/dialog_target.h"
#include "editing/edit_reply.h"
#include "model/grid_cell.h"
#include "model/records.h"
#include "model/workspace.h"

namespace vantrel {

// ---- Grids (row 0 is each grid's header row) ----

inline constexpr std::array<std::string_view, 6> kMVWatchdogHeaders{
    "Источник",           "Переменная",         "Комментарий",
    "Адрес тэга статуса", "Адрес тэга запроса", "Действие"};
inline constexpr std::array<std::string_view, 4> kProcWatchdogHeaders{
    "Источник", "Адрес тэга IsAlive", "Адрес тэга ItIsAlive", "Время ожидания"};
inline constexpr Rgb kColourWatchdogHeader{176, 176, 255};

// One row per watchdog below the header; one empty row when there is none.
int MVWatchdogRows(const TProcessor& proc);
GridCell MVWatchdogCell(const TProcessor& proc, int row, int column);
// The header and the one row of the processor's heartbeat.
inline constexpr int kProcWatchdogRows = 2;
GridCell ProcWatchdogCell(const TProcessor& proc, int row, int column);

// ---- The MV watchdog dialog ("Добавить сторож") ----

// The items of "Действие", in code order: Ignore, ShedMV, ShedController (ShedOS is not offered).
inline constexpr std::array<std::string_view, 3> kWatchdogActionItems{
    "игнорировать", "отключить MV", "отключить контроллер"};

// An MV offered in "Переменная": its identity, its name, and the tag of its last link, from
// which the default tags are made.
struct WatchdogCandidate {
  int order = 0;
  std::string name;
  std::string linkTag;
};

// The dialog as it opens: what it shows, and what it was opened for. The dialog stays open beside
// the main window, so "Применить" finds the processor, the watchdog and the chosen variable again
// by identity.
struct WatchdogForm {
  bool edit = false;
  DialogTarget target;   // the application and processor
  uintptr_t record = 0;  // edit mode: the watchdog's record (only compared, never followed)
  int recordVar = 0;     // and its VarOrder, so that a later record at that address is not it
  std::vector<WatchdogCandidate> variables;  // "Переменная": the MVs without a watchdog
  std::string variableText;                  // edit mode: the watchdog's variable
  std::vector<std::string> sources;          // "Сервер": the sources' names (alias)
  int source = -1;                           // selected index, -1 none
  std::string tag;                           // "Адрес тэга статуса (чтение)"
  std::string tagReqMode;  // "Адрес тэга запроса на включение (запись)"
  int action = 0;          // index in kWatchdogActionItems, -1 none
};

struct WatchdogOpen {
  EditReply reply;                   // a warning when the dialog does not open
  std::optional<WatchdogForm> form;  // the dialog to show
};

// Opens the dialog for the current processor: in add mode for a new watchdog, in edit mode for
// the watchdog of grid row `row` (nothing opens for the header row or an empty grid).
WatchdogOpen OpenWatchdogDialog(Workspace& ws, bool edit, int row);

// The tags proposed when the user chooses variable `index` of the list (or another source while
// one is chosen): the tag of the variable's last link + ".WD" and + ".ReqMode". None when no
// listed variable is chosen.
struct WatchdogTags {
  std::string tag;
  std::string tagReqMode;
};
std::optional<WatchdogTags> WatchdogDefaultTags(const WatchdogForm& form, int index);

// What the dialog holds when "Применить" is pressed.
struct WatchdogInput {
  int variable = -1;  // index in form.variables (add mode)
  int source = -1;    // index in form.sources, -1 none (the watchdog is left without a source)
  std::string tag;
  std::string tagReqMode;
  int action = -1;  // -1: none chosen, the watchdog keeps its action
};

// "Применить": adds the watchdog or changes the one the dialog was opened for. A dialog whose
// processor is gone or no longer current changes nothing and says so; a missing variable choice
// is an Error (the dialog stays open).
TargetRun ApplyWatchdogDialog(Workspace& ws, const WatchdogForm& form, const WatchdogInput& in);

// ---- Deleting an MV watchdog ----

// The confirmation "Удалить сторож <name>?" for the watchdog of grid row `row`; nothing for the
// header row or an empty grid.
EditReply DeleteWatchdogAsk(Workspace& ws, int row);
EditReply DeleteWatchdogApply(Workspace& ws, int row);

// ---- The processor watchdog dialog ("Сторож процессора") ----

struct ProcWatchdogForm {
  DialogTarget target;
  std::vector<std::string> sources;  // "Источник": the sources' names (alias)
  int source = -1;                   // selected index, -1 none
  std::string isAliveTag;            // "Адрес тэга IsAlive (на запись)"
  std::string itIsAliveTag;          // "Адрес тэга ItIsAlive (на чтение)"
  std::string aliveTime;             // "Время ожидания связи", as shown
};

// The dialog for the current processor; none without one.
std::optional<ProcWatchdogForm> OpenProcWatchdogDialog(Workspace& ws);

struct ProcWatchdogInput {
  int source = -1;
  std::string isAliveTag;
  std::string itIsAliveTag;
  std::string aliveTime;
};

// "Применить". The waiting time is read only when its text was changed (a shown value rounded to
// four digits never rounds the model); a text that is not a number, or a negative one, is an
// Error and nothing is stored.
TargetRun ApplyProcWatchdogDialog(Workspace& ws, const ProcWatchdogForm& form,
                                  const ProcWatchdogInput& in);

// ---- The check before saving ----

struct WatchdogReport {
  bool checked = false;  // false: no application, or one without processors
  bool ok = true;        // false: the warning window is shown with `lines`
  std::vector<std::string> lines;
};

// Every processor of the current application: a watchdog without a source or variable, an MV
// without a watchdog, a processor without watchdogs or variables.
WatchdogReport CheckWatchdogs(const Workspace& ws);

// Texts of this file's own refusals.
inline constexpr std::string_view kWatchdogsFullMessage =
    "В процессоре уже 30 сторожей MV: больше добавить нельзя.";
inline constexpr std::string_view kChooseWatchdogVariableMessage =
    "Выберите переменную, для которой добавляется сторож.";
inline constexpr std::string_view kSourcesChangedMessage =
    "Список источников процессора изменился, пока окно было открыто. Ничего не изменено. "
    "Откройте окно заново.";
inline constexpr std::string_view kAliveTimeField = "Время ожидания связи";

}  // namespace vantrel
