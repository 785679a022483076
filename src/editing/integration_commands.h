// The commands of the tab "Интеграция": the source dialog and the link dialog (what they show
// when they open, and their "Применить"), and the deletion of a source or a link. The dialogs
// stay open beside the main window, so each keeps what it was opened for and what its lists
// offered by identity; "Применить" finds all of it again and changes nothing, saying why, when
// any of it is gone or the current processor is no longer the dialog's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/dialog_target.h"
#include "editing/edit_reply.h"
#include "editing/integration_grids.h"
#include "model/workspace.h"

namespace vantrel {

inline constexpr std::string_view kSourceAddCaption = "Добавить новый ОРС-источник";
inline constexpr std::string_view kSourceEditCaption = "Параметры ОРС-источника";
inline constexpr std::string_view kLinkCaption = "Связь по интерфейсу";
inline constexpr std::string_view kLinkWriteLabel = "передать значение в ОРС-тэг";
inline constexpr std::string_view kLinkReadLabel = "читать значение из ОРС-тэга";
inline constexpr std::string_view kLinkOtherLabel =
    "получить значение переменной (Value) из другого процессора";
// The attributes the link dialog offers; any other key may be typed.
inline constexpr std::array<std::string_view, 10> kLinkAttributes{
    "Value",      "CorrValue", "SSValue", "ControlMin", "ControlMax",
    "Innovation", "LabValue",  "LabTime", "ReqMode",    "ActMode"};

inline constexpr std::string_view kNoVariablesForLink =
    "Сначала необходимо добавить переменные в процессор";
inline constexpr std::string_view kNoSourcesForLink = "Сначала необходимо добавить источники";
inline constexpr std::string_view kSourcesFull = "Достигнуто максимальное количество источников!";
inline constexpr std::string_view kLinksFull = "Достигнуто максимальное количество связей!";
inline constexpr std::string_view kChooseVariable = "Выберите переменную.";
inline constexpr std::string_view kChooseSource = "Выберите источник.";
inline constexpr std::string_view kChooseProcessor = "Выберите процессор.";
inline constexpr std::string_view kChooseOtherVariable = "Выберите переменную другого процессора.";
inline constexpr std::string_view kSourceGone = "Выбранный источник удалён. Ничего не изменено.";
inline constexpr std::string_view kProcessorGone =
    "Выбранный процессор удалён. Ничего не изменено.";

// What "Применить" of a dialog did: the reply to show, whether the sources or links changed
// (the tab is filled again and the plant connections hear of it) and whether the dialog closes.
struct IntegrationApply {
  EditReply reply;
  bool changed = false;
  bool close = true;
};

// A source as a dialog's list or edit knows it: its record (compared, never followed) and the
// texts it had, so that a record freed and made again is not taken for it.
struct SourceRef {
  uintptr_t record = 0;
  std::string name;
  std::string alias;
};

// --- The source dialog (TForm5) ---

struct SourceDialogOpening {
  DialogTarget target;
  bool add = true;
  SourceRef source;  // edit: the source edited
};

struct SourceDialogOpen {
  EditReply reply;  // shown instead of the dialog
  bool show = false;
  std::string caption;
  std::optional<TServer> fields;  // edit: the texts of the two fields; add keeps what they hold
  SourceDialogOpening opening;
};

// "Добавить источник": the dialog in add mode, or the message that the table is full.
SourceDialogOpen OpenSourceAdd(Workspace& ws);
// "Редактировать" or a double click on row `row` of the source grid; nothing for no source.
SourceDialogOpen OpenSourceEdit(Workspace& ws, int row);
// "Применить": adds or changes the source with the two fields' texts ("Название источника",
// "Название сервера"), each brought to the model's text form.
IntegrationApply SourceDialogApply(Workspace& ws, const SourceDialogOpening& opening,
                                   std::string_view alias, std::string_view name);

// "Удалить" of the source in row `row`: the confirmation (nothing for no source), and, on OK,
// the deletion with the tag links that go through it.
EditReply SourceDeleteAsk(Workspace& ws, int row);
EditReply SourceDeleteApply(Workspace& ws, int row);

// --- The link dialog (TFormLink) ---

// What the link dialog keeps from its opening: the processor, the link edited, and the
// identity of every entry of its lists.
struct LinkDialogOpening {
  DialogTarget target;
  bool add = true;
  uintptr_t link = 0;               // edit: the link record edited
  TLink shown;                      // edit: its fields at the opening
  std::vector<int> varOrders;       // "Имя" of both tabs
  std::vector<SourceRef> sources;   // "Источник"
  std::vector<int> procOrders;      // "Процессор"
  int otherProc = 0;                // the processor "Имя переменной" was filled for
  std::vector<int> otherVarOrders;  // "Имя переменной"
};

// What the dialog shows when it opens. Add mode leaves the direction toggle and the tab as the
// user left them (`read` and `betweenProcessors` empty).
struct LinkDialogView {
  std::vector<std::string> vars;
  std::vector<std::string> sources;
  std::vector<std::string> procs;
  std::vector<std::string> otherVars;
  int var = -1;  // selected in "Имя" of both tabs; -1 none
  std::string attr = std::string(kLinkAttributes[0]);
  std::string tag;
  int source = -1;
  int proc = -1;
  int otherVar = -1;
  std::optional<bool> read;
  std::optional<bool> betweenProcessors;
};

struct LinkDialogOpen {
  EditReply reply;  // shown instead of the dialog
  bool show = false;
  LinkDialogView view;
  LinkDialogOpening opening;
};

// "Добавить связь": the dialog in add mode, or the warning why it cannot open.
LinkDialogOpen OpenLinkAdd(Workspace& ws);
// "Редактировать" or a double click on row `row` of the link grid: the link that row shows.
LinkDialogOpen OpenLinkEdit(Workspace& ws, const LinkGrid& grid, int row);
// Choosing entry `procIndex` of "Процессор": the texts of that processor's variables for
// "Имя переменной", whose entries the opening now remembers.
std::vector<std::string> ChooseLinkProcessor(Workspace& ws, LinkDialogOpening& opening,
                                             int procIndex);

// The dialog's controls at "Применить".
struct LinkDialogInput {
  bool betweenProcessors = false;  // the tab "Между процессорами" is shown
  int var = -1;                    // "Имя" of the tab shown
  std::string attr;                // "Атрибут" of the tab shown
  int source = -1;
  std::string tag;
  bool read = true;  // the toggle shows "read"
  int proc = -1;
  int otherVar = -1;
};

IntegrationApply LinkDialogApply(Workspace& ws, const LinkDialogOpening& opening,
                                 const LinkDialogInput& input);

// "Удалить" of the link in row `row` of the link grid: the confirmation (nothing for no link),
// and, on OK, the deletion of link number `link`.
EditReply LinkDeleteAsk(Workspace& ws, const LinkGrid& grid, int row);
EditReply LinkDeleteApply(Workspace& ws, int link);

}  // namespace vantrel
