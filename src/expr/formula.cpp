#include "expr/formula.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "expr/evaluator.h"
#include "expr/expr_tree.h"
#include "model/text.h"

namespace vantrel {
namespace {

constexpr std::string_view kErrorPrefix = "Ошибка в выражении: ";

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsDelimiter(char c) {
  return std::string_view(" !&()*+-/;<=>^|").find(c) != std::string_view::npos;
}

bool IsReserved(std::string_view token) {
  static constexpr std::string_view kWords[] = {"SIN", "COS", "EXP", "SQR", "SQRT", "ABS",
                                                "LN",  "LOG", "AND", "OR",  "NOT",  "XOR"};
  std::string upper(token);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (std::string_view w : kWords)
    if (upper == w) return true;
  return false;
}

// Position of the variable named `token` (its first 30 characters, case-sensitive); the last
// one in table order when several carry the name; 0 when none does.
int FindVariable(const TProcessor& proc, std::string_view token) {
  const std::string_view name = token.substr(0, kShortText);
  int found = 0;
  for (int pos = 1; pos <= proc.PVN(); ++pos)
    if (proc.PVs[pos].name == name) found = pos;
  return found;
}

// The first `count` characters of a UTF-8 text.
std::string CutChars(const std::string& s, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == count) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

std::string_view FaultText(ExprFault f) {
  switch (f) {
    case ExprFault::kParens:
      return "непарные скобки";
    case ExprFault::kOperand:
      return "пропущен операнд";
    case ExprFault::kFunction:
      return "неизвестная функция";
    case ExprFault::kNumber:
      return "неверная запись числа или операции";
    case ExprFault::kArithmetic:
      return "ошибка вычисления";
    case ExprFault::kDepth:
      return "слишком глубокая вложенность";
    case ExprFault::kNone:
      break;
  }
  return "";
}

void Clear(TFormula& f) {
  f.Template.clear();
  f.VarIndex.clear();
  f.VarOrder.clear();
  f.Count = 0;
  f.Checked = false;
  f.Tree.reset();
}

using Values = std::array<double, kMaxFormulaRefs>;

// The value of every reference, read by `attr` from its variable; 0 for a variable that is gone.
template <class Attr>
std::span<const double> ReadValues(const TFormula& f, const TProcessor& proc, Values& out,
                                   Attr attr) {
  const int n = std::min(f.Count, kMaxFormulaRefs);
  for (int k = 1; k <= n; ++k) {
    const int pos = static_cast<size_t>(k) < f.VarIndex.size() ? f.VarIndex[k] : 0;
    const TPV* pv = proc.PVs.Find(pos);
    out[static_cast<size_t>(k - 1)] = pv ? attr(*pv) : 0.0;
  }
  return std::span<const double>(out.data(), static_cast<size_t>(n));
}

ExprResult Run(const TFormula& f, std::span<const double> values) {
  return f.Tree && f.Tree->Template() == f.Template
             ? f.Tree->Evaluate(values)
             : ExprEvaluate(ExprSubstitute(f.Template, values));
}

// The success flag is not looked at: a failed evaluation leaves its value at 0 (the digits of a
// lone malformed number cannot reach here, as such a template never passes the check). A value
// beyond the double range counts as a failure.
double Evaluate(const TFormula& f, std::span<const double> values) {
  const double v = static_cast<double>(Run(f, values).value);
  return std::isfinite(v) ? v : 0.0;
}

// The same, telling a failure apart: nothing where Evaluate gives 0 for one.
std::optional<double> TryEvaluate(const TFormula& f, std::span<const double> values) {
  const ExprResult r = Run(f, values);
  const double v = static_cast<double>(r.value);
  if (!r.ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

void FormulaInit(TFormula& f) {
  f.Source.clear();
  Clear(f);
}

std::string FormulaCheck(TFormula& f, const TProcessor& proc) {
  if (f.Source.empty()) {
    // Nothing may keep running that the saved formula no longer says.
    Clear(f);
    return "Нет выражения";
  }
  const char separator = DecimalSeparator();
  std::string tmpl;
  std::string token;
  std::string missing;
  std::vector<int> index{0};
  std::vector<int> order{0};
  bool inName = false;
  bool inNumber = false;
  bool separatorSeen = false;
  auto endToken = [&] {
    if (inNumber) {
      tmpl += token;
    } else if (inName) {
      if (IsReserved(token)) {
        tmpl += token;
      } else {
        tmpl += '$';
        const int pos = FindVariable(proc, token);
        index.push_back(pos);
        order.push_back(pos ? proc.PVs[pos].Order : 0);
        if (pos == 0) missing += token + ", ";
      }
    }
    token.clear();
    inName = inNumber = false;
  };
  for (const char c : f.Source) {
    if (IsLetter(c)) {
      if (!inName && !inNumber) {
        inName = true;
        token.clear();
      }
      token += c;
    } else if (IsDigit(c)) {
      if (!inName && !inNumber) {
        inNumber = true;
        token.clear();
        separatorSeen = false;
      }
      token += c;
    } else if (c == '.' || c == ',') {
      if (inNumber && !separatorSeen) {
        token += separator;
        separatorSeen = true;
      }
    } else if (IsDelimiter(c)) {
      endToken();
      tmpl += c;
    }
    // Any other character, every byte of a non-ASCII one included, is dropped and the token
    // goes on.
  }
  endToken();

  const int count = static_cast<int>(index.size()) - 1;
  if (count > kMaxFormulaRefs) {
    Clear(f);
    return std::string(kErrorPrefix) + "больше " + std::to_string(kMaxFormulaRefs) +
           " ссылок на переменные";
  }
  f.Template = CutChars(ExprNormalize(tmpl), kLongText);
  f.Count = count;
  f.VarIndex = std::move(index);
  f.VarOrder = std::move(order);
  f.Tree = ExprTree::Compile(f.Template);
  f.Checked = false;
  if (!missing.empty()) return "Не найдены переменные: " + missing;
  if (const ExprFault fault = f.Tree->NeverEvaluates(); fault != ExprFault::kNone)
    return std::string(kErrorPrefix) + std::string(FaultText(fault));
  f.Checked = true;
  return "Проверка OK!";
}

double FormulaEvalCurrent(const TFormula& f, const TProcessor& proc) {
  if (!f.Checked) return 0;
  Values v;
  return Evaluate(f, ReadValues(f, proc, v, [](const TPV& pv) { return pv.CorrValue; }));
}

std::optional<double> FormulaTryEvalCurrent(const TFormula& f, const TProcessor& proc) {
  if (!f.Checked) return std::nullopt;
  Values v;
  return TryEvaluate(f, ReadValues(f, proc, v, [](const TPV& pv) { return pv.CorrValue; }));
}

double FormulaEvalSteady(const TFormula& f, const TProcessor& proc) {
  if (!f.Checked) return 0;
  Values v;
  return Evaluate(f, ReadValues(f, proc, v, [](const TPV& pv) { return pv.SSvalue; }));
}

double FormulaEvalZero(const TFormula& f, const TProcessor& proc) {
  if (!f.Checked) return 0;
  Values v;
  return Evaluate(f, ReadValues(f, proc, v, [](const TPV&) { return 0.0; }));
}

double FormulaSlope(const TFormula& f, const TProcessor& proc, int index) {
  if (!f.Checked) return 0;
  int pos = index;
  if (index == 0) {
    if (f.Count == 0 || f.VarIndex.size() < 2) return 0;
    pos = f.VarIndex[1];
  }
  const TPV* pv = proc.PVs.Find(pos);
  if (!pv) return 0;
  Values v;
  std::span<const double> values = ReadValues(f, proc, v, [](const TPV& p) { return p.CorrValue; });
  const double x = pv->CorrValue;
  const double f0 = Evaluate(f, values);
  // The same as raising the variable's CorrValue by the step: every reference to it moves.
  const double stepped = x + 0.0001;
  for (size_t k = 0; k < values.size(); ++k)
    if (k + 1 < f.VarIndex.size() && f.VarIndex[k + 1] == pos) v[k] = stepped;
  const double f1 = Evaluate(f, values);
  const double run = x - stepped;  // the step as actually represented
  if (run == 0) return 0;          // a step lost against a huge value
  const double slope = (f0 - f1) / run;
  return std::isfinite(slope) ? slope : 0.0;
}

}  // namespace vantrel
