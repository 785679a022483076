// Identification from the processor's value table ("Идентификация" of the simulation page): the
// table columns that can take part (those bound to a CV as outputs, to an MV or a DV as inputs),
// the fit problem a choice of them makes over the table's data rows, the texts of the tab's grid
// of fitted relations, their step responses, and the command that applies them to a matrix.
// The fit itself is Identify's (ident/ident.h); it reads no model record, so the window may run
// it on a worker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editing/ident_apply.h"
#include "engine/step_response.h"
#include "ident/ident.h"
#include "model/records.h"
#include "model/status.h"
#include "sim/table_calibration.h"

namespace vantrel {

// A table column bound to a variable (by the column's last binding).
struct IdentTableColumn {
  int col = 0;    // table column, 1-based
  int order = 0;  // the variable's identity
  std::string name;
};
struct IdentTableColumns {
  std::vector<IdentTableColumn> outputs;  // bound to CVs
  std::vector<IdentTableColumn> inputs;   // bound to MVs and DVs
};
// The columns inside a grid of `gridCols` grid columns, in column order.
IdentTableColumns IdentColumnsOf(const TProcessor& proc, int gridCols);

// The tab's choices, as typed.
struct IdentTableChoice {
  int outputOrder = 0;
  std::vector<std::pair<int, IdentStructure>> inputs;  // identity and structure of each input
  std::string fromRow, toRow;  // table rows; empty: the first data row, the last row
  std::string deadMin = "0";   // dead times searched, in the time unit; empty deadMax: default
  std::string deadMax;
  IdentDrift drift = IdentDrift::Bias;
};

// The tab's fields, as IdentTableProblem::badField names them.
enum class IdentTableField { FromRow, ToRow, DeadMin, DeadMax };

struct IdentTableProblem {
  IdentProblem problem;  // sample k is table row firstRow + k
  int firstRow = 0;      // the first data row
  std::string message;   // why there is no problem to fit; empty when there is one
  int badField = -1;     // the refused field (IdentTableField)
};

// The problem of the current choice over the processor's table `grid`, with the step a run of
// `app` uses as the sample time. Refused with a message when the processor has no table, no
// first data row is marked, no output or no input is chosen, more than kIdentMaxInputs inputs
// are, a chosen variable is no longer bound to a column of the grid, or a typed row or dead
// time is not one (rows inside the data rows, FROM <= TO; dead times not negative, FROM <= TO).
IdentTableProblem IdentProblemOf(const TApp& app, const TProcessor& proc, const CalibGrid& grid,
                                 const IdentTableChoice& choice);

// The texts of the tab's lists and grid.
inline constexpr std::string_view kIdentStructureTexts[] = {"авто", "1-й порядок", "2-й порядок",
                                                            "интегрирующее"};
inline constexpr std::string_view kIdentDriftTexts[] = {"нет", "смещение", "смещение и дрейф"};
std::string_view IdentKindText(IdentKind kind);
// The grid's column headings: "Вход", "Вид", "K", "± K", "T1", "T2", "Запаздывание", with the
// time unit after the times.
std::vector<std::string> IdentGridHeadings(const std::string& timeUnit);
// A relation's row of the grid: the fitted figures with kIdentFigureDigits significant digits,
// the gain's standard error with kIdentErrorDigits (more would claim a precision the fit lacks).
inline constexpr int kIdentFigureDigits = 4;
inline constexpr int kIdentErrorDigits = 2;
std::vector<std::string> IdentGridRow(const IdentRelation& rel);
// The line over the grid: the fit and the residual's spread (as an error, kIdentErrorDigits),
// and the samples used.
std::string IdentFitSummary(const IdentResult& result);

// The step response of a fitted relation as the engine would run it in processor `proc` at
// `step`.
StepResponse IdentStepResponse(const TProcessor& proc, const IdentRelation& rel, double step);

// "Применить": the chosen relations (indices into result.relations, whose order is that of
// choice.inputs) as the command that writes them into a matrix.
IdentApply IdentApplyOf(const TApp& app, const TProcessor& proc, const IdentTableChoice& choice,
                        const IdentResult& result, const std::vector<size_t>& chosen);

}  // namespace vantrel
