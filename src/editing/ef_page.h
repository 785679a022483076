// The estimator page ("EF") without the window: what its fields and its term grid show for the
// current estimator, and its commands: "OK", "таблица"/"формула", the optimisation settings,
// "Проверка" of the formula, opening the term dialog on a term row and the laboratory entry.
// Adding and removing terms are in editing/terms.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/edit_reply.h"
#include "engine/estimator.h"
#include "model/grid_cell.h"
#include "model/workspace.h"

namespace vantrel {

// The term dialog's mode when it changes an existing term (beside kEditAddTerm, which adds one,
// and kEditFreeTerm, which sets the free term).
inline constexpr uint8_t kEditChangeTerm = 26;

// The term grid: row 0 the headers, rows 1..PVNum the terms, row PVNum + 1 the free term.
inline constexpr int kTermGridColumns = 2;
int TermGridRows(const TEF& ef);
GridCell TermGridCell(const TProcessor& proc, const TEF& ef, int row, int column);

// Layouts of the page body by the estimator's kind.
enum class EFLayout { Unchanged, Table, Formula };

struct EFPageView {
  std::vector<std::string> outputs;  // "Результат записывать в": every variable
  int outputIndex = -1;              // the output in that list, -1 for none
  int direction = -1;                // OptimizationDirect in its list, -1 when out of it
  bool enabled = false;              // "Включена"
  std::string name, comment;
  std::string header;  // name, four blanks, comment
  std::string formula;
  EFLayout layout = EFLayout::Unchanged;
  bool labVisible = false;  // " Данные для калибровки ": only for an output of type Lab
  std::string labLabel;  // beside "Предыдущее значение функции:"
};

// What the page shows for the current estimator; nothing when there is none.
std::optional<EFPageView> EFPageFill(Workspace& ws);

// "OK" of the top bar: name, comment and the output variable (`outputIndex` in the list of
// variables, -1 for none); for an output of type EF also the direction and the switch. A
// formula typed and not yet checked is stored and checked too, so that it is not lost.
struct EFPageFields {
  std::string name;
  std::string comment;
  int outputIndex = -1;
  int direction = -1;
  bool enabled = false;
  std::string formula;
};
EditReply EditEFPageOk(Workspace& ws, const EFPageFields& fields);

// "таблица" (1) and "формула" (2): stored at the click, nothing to show.
EditReply EditEFKind(Workspace& ws, uint8_t typ);
// The direction list and "Включена": stored, and a new optimisation is asked for the next step.
// A direction outside the list (-1) keeps the stored one. Nothing to show.
EditReply EditEFOptimisation(Workspace& ws, int direction, bool enabled);
// "Проверка": the formula edit becomes the estimator's formula and is checked. `message` is for
// the memo under the button; the reply shows nothing.
struct FormulaChecked {
  EditReply reply;
  std::string message;
};
FormulaChecked EditEFCheck(Workspace& ws, std::string_view text);

// A double click on row `row` of the term grid: the term dialog "Изменить слагаемое" on that
// term (mode kEditChangeTerm, every variable offered, the term's coefficient), or on the last
// row "Свободный член выражения" (mode kEditFreeTerm). `choice.positions` holds every variable
// in table order; the term's own variable is the position PVID[row].
EditReply EditTermOpenAsk(Workspace& ws, int row);

// "Передать показания": the laboratory reading of date, time and value applied to the output
// of the current estimator (the archive answered through `lookup`). A refused reading comes
// back as a Notice with the warning, a value that is not a number as an Error naming the field
// (badField 0); an applied one refreshes the page.
EditReply EditEFLabEntry(Workspace& ws, const LabReading& reading, const ArchiveLookup& lookup);

}  // namespace vantrel
