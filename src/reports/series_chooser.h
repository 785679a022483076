// The lists of the series chooser ("Выбор переменной") and its rows: which processors, sets,
// types, variables and attribute keys it offers for the current application, and the checks
// of "Добавить". The dialog only shows these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/workspace.h"
#include "reports/graph_report.h"

namespace vantrel {

// Names of the current application's processors, in table order.
std::vector<std::string> ChooserProcessors(const Workspace& ws);
// Names of the sets of processor `proc` (1-based), in order.
std::vector<std::string> ChooserSets(const Workspace& ws, int proc);
// "CV", "DV", "MV", "POV", each only when set `set` has a variable of that role.
std::vector<std::string> ChooserTypes(const Workspace& ws, int proc, int set);
// The set's variables of the role named by `type`, in the set's order: name and Order.
struct ChooserVar {
  std::string name;
  int order = 0;
};
std::vector<ChooserVar> ChooserVariables(const Workspace& ws, int proc, int set,
                                         const std::string& type);
// The catalogue keys a chart may show for `type`, in catalogue order.
std::vector<std::string> ChooserParameters(const std::string& type);

// "Добавить": the new row, or the refusal to show (and whether it is the error box of a full list).
struct ChooserAdd {
  std::optional<SeriesChoiceRow> row;
  std::string message;
  bool full = false;
};
struct ChooserFields {
  int proc = 0;  // 1-based positions in the lists; 0 = nothing chosen
  int set = 0;
  int type = 0;
  int var = 0;
  std::string parameter, unit, comment, colour;
};
ChooserAdd ChooserAddRow(const Workspace& ws, const ChooserFields& fields, int rowsHeld);

// A cell of the chooser's grid: row 0 the titles, rows 1.. texts 1 to 7 of each row, column 0
// painted with the row's colour.
GridCell ChooserGridCell(const std::vector<SeriesChoiceRow>& rows, int row, int column);

// The colour a new row starts with: the first colour of a palette made for line plots (Tableau 10)
// that none of `rows` uses yet, so that every series of a page can be told apart on white; when
// all ten are taken, the palette starts again.
std::string ChooserNextColour(const std::vector<SeriesChoiceRow>& rows);

// The question before a row is removed.
std::string ChooserRemoveQuestion(const SeriesChoiceRow& row);

}  // namespace vantrel
