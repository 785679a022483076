// Formulas of the model (estimators, F(x) and K = F(x) of relations): the check compiles the
// typed source into a template with one '$' per variable reference and binds every reference
// to a variable of the owning processor by name; evaluation writes the variables' values into
// the template and evaluates it. A formula that has not passed its check evaluates to 0.
#pragma once

#include <optional>
#include <string>

#include "model/records.h"

namespace vantrel {

// Empty source and template, no references, not checked.
void FormulaInit(TFormula& f);

// Compiles f.Source against the variables of `proc` and returns the message for the user:
//   "Проверка OK!"                      every name found and the template can be evaluated;
//   "Не найдены переменные: A, B, "     names that match no variable (lookup is case-sensitive);
//   "Ошибка в выражении: <why>"          the template can never be evaluated, whatever the values
//                                        (e.g. unbalanced parentheses, a missing operand), or it
//                                        holds more than 100 variable references;
//   "Нет выражения"                     the source is empty; the formula is cleared.
// Checked is true only with "Проверка OK!".
std::string FormulaCheck(TFormula& f, const TProcessor& proc);

// The formula at the variables' CorrValue, at their SSvalue, and with every reference set to 0
// (the free term). 0 when the formula is not checked, when its evaluation fails, and when the
// value lies beyond the range of a double.
double FormulaEvalCurrent(const TFormula& f, const TProcessor& proc);
double FormulaEvalSteady(const TFormula& f, const TProcessor& proc);
double FormulaEvalZero(const TFormula& f, const TProcessor& proc);
// FormulaEvalCurrent for a reader that must tell a failure from a value of 0 (the step response
// of a relation): nothing where FormulaEvalCurrent gives 0 for a failure.
std::optional<double> FormulaTryEvalCurrent(const TFormula& f, const TProcessor& proc);

// Forward difference of the formula with respect to the variable at position `index` of the
// processor (0: the first referenced variable), with the step 0.0001 added to its CorrValue:
// (f0 - f1) / (x - (x + 0.0001)) in double precision. The variable itself is not touched. 0 when
// the formula is not checked, the position holds no variable, the step is lost against a huge x,
// or the result is no finite number.
double FormulaSlope(const TFormula& f, const TProcessor& proc, int index);

}  // namespace vantrel
