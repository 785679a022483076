// Calibration by table ("Калибровка по таблице"): a recorded value table is replayed row by row
// through the current processor's model for one CV, so that calibration settings can be tried
// on historical data. Per row the CV takes its measured value from its column and the MVs bound
// to table columns take theirs; the relation matrices predict their outputs, the estimators are
// evaluated and the CV is post-processed with the settings of the tab's panel. The six values of
// the CV are collected per row for the tab's charts, and its final values for the memo.
//
// The value table itself belongs to the import layer: the replay reads it through CalibGrid,
// a view of its grid cells, which the caller's loader hands over once the processor's own table
// is in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/grid_cell.h"
#include "model/records.h"
#include "model/workspace.h"

namespace vantrel {

// The variable chosen under "Переменная для калибровки": CalibVar, its position in the
// processor's variable table, with the processor and the identity it was chosen in, so that a
// position left stale by a deletion or by another current processor is refused instead of
// being replayed into whatever variable now holds it.
struct CalibChoice {
  uint64_t appSerial = 0;  // TApp::Serial of the application
  int procOrder = 0;       // Order of the processor
  int CalibVar = 0;        // 0 = none
  int varOrder = 0;        // Order of the variable
};
// The choice of the variable at `pos` of the current processor (none when it names none).
CalibChoice CalibChoose(Workspace& ws, int pos);
// The variable a choice still names in the current processor, or nullptr.
TPV* CalibChosenVar(Workspace& ws, const CalibChoice& choice);

// CalibCandidates: the positions listed under "Переменная для калибровки", the measured CVs
// (role CV, io B) among the members of the set the simulation page shows (ShownSetPos), in set
// order.
std::vector<int> CalibCandidates(const TProcessor& proc);

// The texts of the tab's left panel.
struct CalibPanel {
  int kind = 0;  // "Вид калибровки": 0 "Не выполнять", 1 "MinMax", 2 "По среднему"
  std::string hiLimit = "0.01";   // "Верхний предел"
  std::string loLimit = "0.01";   // "Нижний предел"
  std::string maxShift = "1";     // "Макс. смещение"
  std::string averageTime = "1";  // "Время скользящего" / "среднего"
};
// The panel as a variable's settings show it (choosing a variable).
CalibPanel CalibPanelOf(const TPV& pv);

// The grid of the processor's value table: grid row 0 the role marks, row 1 the names, row r + 1
// table row r; grid column c table column c. `cell` is called only inside cols x rows.
struct CalibGrid {
  int cols = 0;
  int rows = 0;
  std::function<std::string(int col, int row)> cell;
};
// Makes the processor's own table available, loading it when it is not in memory; nullopt when
// that failed, the loader having told the user why.
using CalibTableLoader = std::function<std::optional<CalibGrid>()>;

// The six series of the charts, in order, with their titles, colours and chart (0, 1, 2).
inline constexpr int kCalibSeries = 6;
struct CalibSeriesStyle {
  std::string_view title;
  Rgb colour;
  int chart;
};
inline constexpr std::array<CalibSeriesStyle, kCalibSeries> kCalibSeriesStyles = {{
    {"ProcValue", {0, 0, 255}, 0},
    {"CalcValue", {0, 0, 0}, 0},
    {"ProcAverage", {255, 0, 0}, 0},
    {"CalcAverage", {0, 128, 0}, 0},
    {"innovation", {0, 0, 255}, 1},
    {"CalibrationError", {255, 0, 0}, 2},
}};
// The values of a point of each series: ProcValue, CorrValue, ProcAverage, CorrAverage,
// innovation, predictionError.
std::array<double, kCalibSeries> CalibPointValues(const TPV& pv);
// The values of the point the charts get when they are built: the same, but CalcValue and
// CalcAverage for the second and fourth series.
std::array<double, kCalibSeries> CalibFirstPointValues(const TPV& pv);

// The eleven memo lines of a variable: "ProcValue=", "OldProcValue=", "ProcAverage=",
// "CalcValue=", "OldCalcValue=", "CalcAverage=", "CorrValue=", "OldCorrValue=",
// "CorrAverage=", "innovation=", "predictionError=", each with FormatReal of the value.
std::vector<std::string> CalibMemoLines(const TPV& pv);

// A cell's number: the whole text (blanks around it aside) is a decimal number with either
// separator and an optional exponent. Empty cells, texts, dates, error values and numbers that
// are not finite have none.
std::optional<double> CalibCellNumber(std::string_view text);

inline constexpr std::string_view kCalibNoTableText =
    "Сначала необходимо загрузить в процессор таблицу с данными";

// The panel's number fields, as CalibOutcome::badField names them.
enum class CalibPanelField { HiLimit, LoLimit, MaxShift, AverageTime };

struct CalibOutcome {
  bool done = false;      // the replay ran: the series and the memo are new
  std::string message;    // what to tell the user; empty when there is nothing to say
  int badField = -1;      // a panel field refused as no number or negative (CalibPanelField)
  std::vector<double> x;  // the table rows replayed
  std::array<std::vector<double>, kCalibSeries> y;
  std::vector<std::string> memo;
};

// TableCalibration, the handler of "Калибровка", for the current processor. Refused, with the
// model untouched, when the processor has no table file (kCalibNoTableText), while its
// application runs with the OPC exchange on (the replayed values would reach the plant), while
// another replay runs, when no variable is chosen or the choice is stale, when a panel field is
// not a number, when the variable is bound to no table column and when no first data row is
// marked. Otherwise table mode goes on for the rest of the call, however it ends; the
// application is initialised and the table loaded (a failed load ends the call with nothing to
// say: the loader said it), and the checks are made again on what the load returned to; a
// column outside the loaded grid refuses the replay. The variable takes the panel's settings
// (an unknown kind reads as "Не выполнять"), and each table row from XLSDataRow to XLSrows
// whose CV cell and input MV cells all hold numbers is replayed; other rows are skipped. A
// replay of no row at all says so in the message (the memo is new all the same).
CalibOutcome TableCalibration(Workspace& ws, const CalibChoice& choice, const CalibPanel& panel,
                              const CalibTableLoader& loadTable);

}  // namespace vantrel
