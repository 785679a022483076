// The relation page ("RelProp") without the window: opening it on one relation of the current
// matrix, the checks of its formulas, its "OK", and the step response of the relation as the
// page's fields describe it (or as the matrix holds it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editing/edit_reply.h"
#include "engine/step_response.h"
#include "model/workspace.h"

namespace vantrel {

// The relation a page was opened for, by identities: the application (by position: applications
// have no identity), the processor, the matrix, its input and its output variable. The page finds
// its cell again on every command, so that a matrix edited meanwhile (a row removed, the tree
// switched to another processor) is never written at a stale cell.
struct RelCell {
  int appPos = 0;
  int procOrder = 0;
  int tunOrder = 0;
  int inputOrder = 0;
  int outputOrder = 0;
};

// The page's edits and choices.
struct RelPageFields {
  // "Равенство (=)" 3, "Линейная ф-ия" 1, "Алг. функция" 5, "Передаточная функция" 2,
  // "Нет связи (удалить)" 0.
  int kind = 0;
  std::string linearK = "1", linearA = "0";  // "Output = K*Input+a"
  std::string fx = "1";                      // "Output =" of "Вид функции"
  // The transfer function: K (a number, or the formula K = F(x) when kFunction), numerator,
  // denominator, dead time and free term.
  std::string k = "1";
  bool kFunction = false;  // "К - функция"
  std::string num = "1", denum = "3 1", delay = "0", freeTerm = "0";
  bool control = false;  // "применить в управлении"
};

// The page's number fields, as a refusal's badField names them.
enum class RelField { LinearK, LinearA, K, Num, Denum, Delay, FreeTerm };

struct RelPageView {
  RelCell cell;
  std::string heading;  // "Параметры связи  " input " -> " output
  RelPageFields fields;
  bool controlVisible = true;  // hidden when the input is a DV
  std::string checkLabel = "Проверка не проведена";
};

// Opens the page on relation (input, output) of the current matrix: the defaults, then what the
// stored relation holds. For a cell without a relation whose input is an MV, "применить в
// управлении" starts ticked; nothing is stored until "OK". Nothing when there is no such cell.
std::optional<RelPageView> RelPageOpen(Workspace& ws, int input, int output);

// The cell (input, output) of the current matrix that `cell` names now, if any.
std::optional<std::pair<int, int>> RelCellFind(Workspace& ws, const RelCell& cell);

// "OK": stores the chosen kind and its parameters into the relation, with its Ctrl from
// "применить в управлении" ("Нет связи (удалить)" clears both), and prepares it seated at the
// current values. Every number is read before anything is stored: a field that does not hold a
// number it accepts (the polynomials lists of numbers, the dead time not negative) changes
// nothing and comes back as an Error reply naming it, its RelField in badField; a relation that
// is gone is said so. When the formula the kind uses (F(x), or K = F(x)) fails its check,
// nothing is stored yet: the reply asks (Confirm) and EditRelPageStore stores on OK.
EditReply EditRelPageOk(Workspace& ws, const RelCell& cell, const RelPageFields& fields);
// What "OK" stores, its formula checked or not (a formula that fails gives 0, as the engine
// evaluates it).
EditReply EditRelPageStore(Workspace& ws, const RelCell& cell, const RelPageFields& fields);
// What "OK" stores, written into relation (i, j) of `tun` of `proc` without asking: the path every
// command that writes a relation as the page would goes through.
EditReply RelStore(Workspace& ws, TProcessor& proc, TTun& tun, int i, int j,
                   const RelPageFields& fields);

// "Проверка" of either formula: `text` checked against the current processor's variables, as
// the formula would be stored. The relation itself is not touched (its formula is stored by
// "OK").
struct FormulaCheckResult {
  std::string message;
  bool ok = false;
};
FormulaCheckResult RelFormulaCheck(Workspace& ws, std::string_view text);
// The formula the fields' kind computes with: F(x), K = F(x), or none.
const std::string* RelFieldsFormula(const RelPageFields& fields);

// "Подстановка имени Х": the name of the relation's input variable, appended to the formula edit.
std::string RelInputName(Workspace& ws, const RelCell& cell);

// The step response of the relation as the fields describe it, at the step a run of the
// application uses (RunStepLength). `check` is the last check of the formula the fields use
// (F(x), or K = F(x)) when the formula was not changed since; an unchecked formula is not
// computed, and one that failed its check says why.
StepResponse RelPageStepResponse(Workspace& ws, const RelCell& cell, const RelPageFields& fields,
                                 const std::optional<FormulaCheckResult>& check);
// The step response of relation (input, output) of the current matrix as stored.
StepResponse StoredStepResponse(Workspace& ws, int input, int output);

// The line under a step response: its gain and time to 95 % (in `timeUnit`), the ramp of an
// integrating relation, or why there is no response.
std::string StepSummary(const StepResponse& r, const std::string& timeUnit);

}  // namespace vantrel
