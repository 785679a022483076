// The three grids of the simulation page (initial conditions, calibration monitor, control grid)
// and the value dialog of the control grid, without their widgets: which rows the control grid
// has, what every cell of the three grids shows and in which colour, and what the dialog shows
// and changes. The page asks these for every cell, so a refresh after a step is a repaint.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/grid_cell.h"
#include "model/records.h"
#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

// Group codes of the control grid's rows; a variable row holds the variable's position instead,
// which never reaches 100.
inline constexpr int kGroupPOV = 32000;
inline constexpr int kGroupCV = 32001;
inline constexpr int kGroupMV = 32002;
inline constexpr int kGroupDV = 32003;
inline constexpr int kControlGridCols = 12;
inline constexpr Rgb kColourGroupRow{176, 176, 255};
inline constexpr Rgb kColourCalc{255, 229, 180};
inline constexpr Rgb kColourLab{220, 230, 255};
inline constexpr Rgb kColourEF{196, 253, 151};

// "Примеч.": the text of a variable's EventType ("" for a code past the table).
std::string EventText(uint8_t eventType);

// The set the simulation page shows and a run takes: VSID, or the first set when VSID names
// none (the run's preparation makes it so); 0 when the processor has no set.
int ShownSetPos(const TProcessor& proc);

// Builds the control grid for the shown set: for each grid row, a variable position or a group
// code (the caption row and the title row of a group both hold its code). With 100 members the
// grid has more than 100 rows, so the map is a vector of its own, not a field of the processor.
// An empty vector when the processor has no set.
std::vector<int> ControlGridBuild(const TProcessor& proc);
// The simulation page's copies that the processor record keeps, saves and archives: CurVSID
// (the shown set) and the control grid's group indexes and counts. A run stores them as it
// starts; showing the page only reads them, so that looking at a processor changes nothing.
void SimPageCopiesStore(TProcessor& proc);

// A cell of the control grid. `rows` is what ControlGridBuild returned; a row whose variable is
// gone since (a deletion) shows nothing. Value columns show the variables' present values.
GridCell ControlGridCell(const TProcessor& proc, const std::vector<int>& rows, int row, int col);
// The variable position of a control grid row, 0 for a group row or a row outside the map.
int ControlGridVar(const TProcessor& proc, const std::vector<int>& rows, int row);

// The calibration grid: a title row and one row per CV member of set CurVSID.
inline constexpr int kCalibGridCols = 11;
int CalibGridRows(const TProcessor& proc);
GridCell CalibGridCell(const TProcessor& proc, int row, int col);

// The initial conditions grid: a title row and one row per member of set CurVSID; the user edits
// the variable rows' four columns (name, comment, start value, unit).
inline constexpr int kInitGridCols = 4;
int InitGridRows(const TProcessor& proc);
GridCell InitGridCell(const TProcessor& proc, int row, int col);
// "OK" on "Нач.условия": `texts[i - 1]` holds the four columns of grid row i. Every start value
// is read before anything is stored, so a text that is not a number changes nothing: the error
// names the column and the variable, with the cell in field() (column 2) and row().
Status ApplyInitialConditions(TProcessor& proc,
                              const std::vector<std::array<std::string, 4>>& texts);

// The time, mode and set labels of the "Управление" tab.
struct ControlLabels {
  std::string time;      // CurTime, readable (FormatReadable)
  std::string procMode;  // "Акт. режим" of the processor
  std::string setMode;   // "Акт. режим" of set VSID
  std::string setReq;    // "Зад. режим" of set VSID
};
ControlLabels ControlGridLabels(const TApp& app, const TProcessor& proc);

// The value dialog "Значение переменной".
inline constexpr std::string_view kNoVariablesYet =
    "Сначала необходимо добавить переменные в процессор";
inline constexpr std::string_view kValueVariableGone =
    "Переменная, для которой открыто окно, удалена из процессора. Окно закрыто без изменений.";

struct ValueDialogFields {
  std::string caption;  // the variable's name
  std::string value;    // "Значение"
  std::string min;      // "Минимум"
  std::string max;      // "Максимум"
  std::string second;   // "Уставка" (CV) or "Шаг" (MV)
  std::string secondTitle;
  int mode = 0;  // "Зад. состояние": 0 Active, 1 Inactive, 2 Simulate
  bool valueEnabled = true;
  bool secondEnabled = true;
  bool limitsShown = true;  // "Минимум", "Максимум" and the second field with their labels
  bool optShown = false;  // "Оптимизация включена"
  bool optChecked = false;
};
// What the dialog shows for the variable at `pos`. Numbers are written for people to read
// (FormatReadable); a field the user leaves alone is not read back (ValueDialogEdits), so the
// rounding of its text never reaches the model.
ValueDialogFields ValueDialogOpen(const TProcessor& proc, int pos);

// "Изменить": the texts the user changed (an absent field was left as shown and is not read, so
// a value is never rounded by the dialog), and the mode when the user chose one.
struct ValueDialogEdits {
  std::optional<std::string> value, min, max, second;
  std::optional<int> mode;
  bool optChecked = false;
};
// The dialog's number fields, as a refusal's field() names them.
enum class ValueDialogField { Value, Min, Max, Second };
// Applies the edits to the variable at `pos` as its role allows, puts the control limits in
// order inside the hard limits, switches the optimisation of the estimators writing it, and
// raises the optimise-all request. A text that is not a number changes nothing: the error names
// the field, with its ValueDialogField in field().
Status ValueDialogApply(Workspace& ws, TProcessor& proc, int pos, const ValueDialogEdits& edits);

}  // namespace vantrel
