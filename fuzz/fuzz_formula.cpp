// The formula check and evaluation over any typed source and any set of variable names.
//
// Input: the first line declares the processor's variables, separated by blanks: NAME, or
// NAME=CURRENT or NAME=CURRENT/STEADY with numbers in C notation; a lone "," makes ',' the
// decimal separator. The rest of the input is the formula's source.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "expr/evaluator.h"
#include "expr/expr_tree.h"
#include "expr/formula.h"
#include "fuzz_support.h"

using namespace vantrel;

namespace {

double Number(std::string_view text, double fallback) {
  double v = fallback;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

void Declare(std::string_view line, TProcessor& proc) {
  while (!line.empty()) {
    const std::string_view token = fuzz::TakeUntil(line, ' ');
    if (token.empty()) continue;
    if (token == ",") {
      SetDecimalSeparator(',');
      continue;
    }
    TPV* pv = proc.PVs.Append();
    if (pv == nullptr) return;
    std::string_view rest = token;
    pv->name = std::string(fuzz::TakeUntil(rest, '='));
    const double plain = 0.75 * proc.PVN() - 1.5;
    pv->CorrValue = Number(fuzz::TakeUntil(rest, '/'), plain);
    pv->SSvalue = Number(rest, plain + 1);
    pv->Order = 100 + proc.PVN();
  }
}

bool SameDouble(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  SetDecimalSeparator('.');
  TProcessor proc;
  Declare(fuzz::TakeUntil(rest, '\n'), proc);

  TFormula f;
  FormulaInit(f);
  f.Source = std::string(rest);
  const std::string message = FormulaCheck(f, proc);
  if (message.empty()) fuzz::Fail("the check gives no message");
  if (f.Checked != (message == "Проверка OK!")) fuzz::Fail("checked flag and message differ");

  const double current = FormulaEvalCurrent(f, proc);
  const double steady = FormulaEvalSteady(f, proc);
  const double zero = FormulaEvalZero(f, proc);
  for (const double v : {current, steady, zero})
    if (!std::isfinite(v)) fuzz::Fail("a formula value is not finite", f.Template);

  if (f.Checked) {
    // The compiled tree and the text must give the same current value.
    std::vector<double> values;
    for (int k = 1; k <= f.Count; ++k) {
      const TPV* pv = proc.PVs.Find(f.VarIndex[static_cast<size_t>(k)]);
      values.push_back(pv ? pv->CorrValue : 0.0);
    }
    const ExprResult text = ExprEvaluate(ExprSubstitute(f.Template, values));
    double expected = static_cast<double>(text.value);
    if (!std::isfinite(expected)) expected = 0;
    if (!SameDouble(expected, current)) fuzz::Fail("tree and text give other values", f.Template);
  }
  for (int index = 0; index <= proc.PVN() + 1; ++index) {
    const double slope = FormulaSlope(f, proc, index);
    if (!std::isfinite(slope)) fuzz::Fail("a slope is not finite", f.Template);
  }
  SetDecimalSeparator('.');
  return 0;
}
