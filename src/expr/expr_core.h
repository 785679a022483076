// The machinery shared by the text evaluator and the compiled expression tree: code-point texts,
// normalisation, the steps that split a text at its operators, the operators and functions
// (expr_core.cpp), the literal reader and the way a value is written into a template
// (expr_number.cpp). Both evaluation paths are built from these same pieces, which is what keeps
// their results identical.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/evaluator.h"

namespace vantrel::exprcore {

using Text = std::u32string;
using View = std::u32string_view;

// One-character codes of the two-character comparisons (Cyrillic capitals).
inline constexpr char32_t kGe = U'\u041F';  // "П", >=
inline constexpr char32_t kLe = U'\u041B';  // "Л", <=
inline constexpr char32_t kNe = U'\u041D';  // "Н", <> and !=
inline constexpr char32_t kEq = U'\u0420';  // "Р", ==

// Deepest nesting of sub-evaluations. Formulas of the model stay far below it (a 255-character
// formula nests at most about 130 levels); hostile texts fail here instead of exhausting the stack.
inline constexpr int kMaxDepth = 1000;

// The outcome of evaluating a (sub-)text: the value is meaningful only when ok, except for the
// one partial value of a malformed decimal literal at the top.
struct Outcome {
  bool ok = false;
  long double value = 0;
  ExprFault fault = ExprFault::kNone;
};
inline Outcome Success(long double v) {
  return {true, v, ExprFault::kNone};
}
inline Outcome Failure(ExprFault f, long double v = 0) {
  return {false, v, f};
}

// UTF-8 <-> code points. A byte that is not part of valid UTF-8 is carried through as a private
// code point and written back unchanged, so that normalising never alters what it does not own.
Text Decode(std::string_view utf8);
std::string Encode(View text);

// Blanks are trimmed from the ends of every (sub-)text: the space and the control characters.
inline bool IsBlank(char32_t c) {
  return c <= U' ';
}
inline bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

Text Normalize(View text);

// A half-open range of positions in a buffer.
struct Range {
  int lo = 0;
  int hi = 0;
  bool Empty() const { return lo >= hi; }
};

// A text being evaluated, with the partner of every parenthesis (-1 when it has none) so that
// groups are skipped in constant time.
class Buffer {
 public:
  explicit Buffer(Text text);
  const Text& text() const { return text_; }
  char32_t at(int i) const { return text_[static_cast<size_t>(i)]; }
  int partner(int i) const { return match_[static_cast<size_t>(i)]; }
  Range All() const { return {0, static_cast<int>(text_.size())}; }
  View view(Range r) const {
    return View(text_).substr(static_cast<size_t>(r.lo), static_cast<size_t>(r.hi - r.lo));
  }

 private:
  Text text_;
  std::vector<int> match_;
};

Range Trim(const Buffer& b, Range r);
// The parentheses of the range pair up in order: as many of each, and no ')' before its '('.
bool Balanced(const Buffer& b, Range r);
// Leading '+' signs, then enclosing parentheses matched with each other, are removed, with no
// trimming in between; the range must be balanced.
Range Unwrap(const Buffer& b, Range r);
// Unwrap, then the blanks at both ends are trimmed, once: what is left after "( (1) )" is
// "(1)", which reads as a call without a name and fails.
Range Strip(const Buffer& b, Range r);

// The rightmost operator of the loosest level outside parentheses.
struct Split {
  int pos = -1;
  char32_t op = 0;
  // Operators of that level outside parentheses (1 when the scan stopped early). Each one takes
  // the leftmost operand one level deeper, so a chain that cannot end within kMaxDepth is known
  // to fail before it is descended.
  int chain = 1;
};
std::optional<Split> FindSplit(const Buffer& b, Range r);

// A function call "NAME(ARG)": the text ends with ')' and has a '(' before; name and argument
// are trimmed.
struct Call {
  int open = -1;  // position of the first '('
  Range name;
  Range arg;
};
std::optional<Call> FunctionShape(const Buffer& b, Range r);

enum class Fn : uint8_t { kSin, kCos, kSqr, kSqrt, kAbs, kLn, kExp, kLog, kNot };
std::optional<Fn> FunctionByName(View name);
Outcome ApplyFunction(Fn fn, long double x);

// Applies a binary (or postfix) operator to evaluated sides, with its empty-side rule.
Outcome ApplyOperator(char32_t op, long double l, long double r, bool leftEmpty, bool rightEmpty);

// A numeric literal in any of its radix forms. At the top of an evaluation a malformed decimal
// literal leaves the digits read so far as the (failed) value.
Outcome ReadLiteral(View text, bool top);

// Evaluates a balanced range of a buffer at the given nesting depth. `normalised` tells that the
// buffer is already normalised, so sub-texts need not be normalised again.
Outcome EvalRange(const Buffer& b, Range r, int depth, bool normalised);
// Evaluates a whole text (depth 0), balanced or not.
Outcome EvalText(const Buffer& b, bool normalised);

// a > 0 rounded to 15 significant digits, to nearest with ties to even as printf's "%.14e" does:
// a ~ n x 10^(exp - 14) with 10^14 <= n < 10^15.
void Round15(double a, unsigned long long& n, int& exp);

// How a variable's value is written into a template: 0 below 1e-8 in magnitude, otherwise up
// to 15 significant digits without a signed exponent, negatives in parentheses; NaN and the
// infinities as texts in parentheses that never evaluate.
void AppendValueText(std::string& out, double v);
// What the evaluator reads from AppendValueText's text for one placeholder standing alone,
// without building the text. `depth` is the nesting depth of the placeholder's sub-text.
// `spaced`: the placeholder was left only by trimming blanks after the removal of the
// parentheses or '+' before it ("( $ )", "+ $"), so the parentheses of a negative value's
// "(-P)" stay and read as a call without a name.
Outcome PlaceholderOutcome(double v, int depth, bool spaced);

}  // namespace vantrel::exprcore
