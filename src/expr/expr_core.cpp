#include "expr/expr_core.h"

#include <cmath>
#include <utility>

#include "expr/expr_math.h"
#include "model/codepage.h"

namespace vantrel::exprcore {
namespace {

// Bytes that are not valid UTF-8 travel as U+DC80..U+DCFF, which valid UTF-8 never yields.
constexpr char32_t kRawByteBase = 0xDC00;

// The smallest magnitude of the extended type that a division accepts.
constexpr long double kMinDivisor = 3.4e-4932L;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF) {
    out.push_back(static_cast<char>(c - kRawByteBase));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void ReplaceAll(Text& s, View from, char32_t to) {
  size_t pos = s.find(from);
  if (pos == Text::npos) return;
  Text out;
  out.reserve(s.size());
  size_t start = 0;
  while (pos != Text::npos) {
    out.append(s, start, pos - start);
    out.push_back(to);
    start = pos + from.size();
    pos = s.find(from, start);
  }
  out.append(s, start, Text::npos);
  s = std::move(out);
}

bool IsLevel1(char32_t c) {
  return c == U'+' || c == U'-' || c == U'|';
}
bool IsLevel2(char32_t c) {
  return c == U'*' || c == U'/' || c == U'&' || c == U';';
}
bool IsLevel3(char32_t c) {
  return c == U'^' || c == U'<' || c == U'>' || c == kGe || c == kLe || c == kEq || c == kNe;
}
bool IsLevel4(char32_t c) {
  return c == U'!';
}

long double Truth(bool b) {
  return b ? 1.0L : 0.0L;
}

Outcome Checked(long double v) {
  if (!std::isfinite(v)) return Failure(ExprFault::kArithmetic);
  return Success(v);
}

Outcome Factorial(long double n) {
  if (n < 0 || n != std::round(n)) return Failure(ExprFault::kArithmetic);
  if (n == 0) return Success(0);  // 0! is 0 in this language
  long double p = 1;
  for (long double i = 2; i <= n; i += 1) {
    p *= i;
    if (std::isinf(p)) return Failure(ExprFault::kArithmetic);  // no need to go on to n
  }
  return Success(p);
}

}  // namespace

Text Decode(std::string_view utf8) {
  Text out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t at = i;
    const char32_t c = NextCodePoint(utf8, i);
    // A byte that starts no valid character passes through as itself.
    out.push_back(c == kInvalidCodePoint ? kRawByteBase + static_cast<unsigned char>(utf8[at]) : c);
  }
  return out;
}

std::string Encode(View text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

Text Normalize(View text) {
  Text s(text);
  for (char32_t& c : s)
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  // XOR before OR, so that it is not read as X followed by OR.
  ReplaceAll(s, U"AND", U'&');
  ReplaceAll(s, U"XOR", U';');
  ReplaceAll(s, U"OR", U'|');
  ReplaceAll(s, U">=", kGe);
  ReplaceAll(s, U"<=", kLe);
  ReplaceAll(s, U"<>", kNe);
  ReplaceAll(s, U"!=", kNe);
  ReplaceAll(s, U"==", kEq);
  size_t lo = 0;
  size_t hi = s.size();
  while (lo < hi && IsBlank(s[lo])) ++lo;
  while (hi > lo && IsBlank(s[hi - 1])) --hi;
  return s.substr(lo, hi - lo);
}

Buffer::Buffer(Text text) : text_(std::move(text)), match_(text_.size(), -1) {
  std::vector<int> open;
  for (int i = 0; i < static_cast<int>(text_.size()); ++i) {
    if (text_[static_cast<size_t>(i)] == U'(') {
      open.push_back(i);
    } else if (text_[static_cast<size_t>(i)] == U')' && !open.empty()) {
      match_[static_cast<size_t>(i)] = open.back();
      match_[static_cast<size_t>(open.back())] = i;
      open.pop_back();
    }
  }
}

Range Trim(const Buffer& b, Range r) {
  while (r.lo < r.hi && IsBlank(b.at(r.lo))) ++r.lo;
  while (r.hi > r.lo && IsBlank(b.at(r.hi - 1))) --r.hi;
  return r;
}

bool Balanced(const Buffer& b, Range r) {
  int depth = 0;
  for (int i = r.lo; i < r.hi; ++i) {
    const char32_t c = b.at(i);
    if (c == U'(') {
      ++depth;
    } else if (c == U')') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

Range Unwrap(const Buffer& b, Range r) {
  while (r.lo < r.hi && b.at(r.lo) == U'+') ++r.lo;
  // In a balanced range the first '(' is matched by the last ')' exactly when they are partners.
  // A blank next to a parenthesis ends the removal: "+ (5)" and "( (1) )" keep "(5)" and "(1)".
  while (r.hi - r.lo >= 2 && b.at(r.lo) == U'(' && b.partner(r.lo) == r.hi - 1)
    r = {r.lo + 1, r.hi - 1};
  return r;
}

Range Strip(const Buffer& b, Range r) {
  return Trim(b, Unwrap(b, r));
}

std::optional<Split> FindSplit(const Buffer& b, Range r) {
  // One right-to-left pass notes the rightmost operator of every level and how many there are.
  int at[5] = {-1, -1, -1, -1, -1};
  int count[5] = {0, 0, 0, 0, 0};
  for (int i = r.hi - 1; i >= r.lo; --i) {
    const char32_t c = b.at(i);
    if (c == U')') {
      i = b.partner(i);  // skip the group; the loop steps left of its '('
      continue;
    }
    int level = 0;
    if (IsLevel1(c)) {
      level = 1;
    } else if (IsLevel2(c)) {
      level = 2;
    } else if (IsLevel3(c)) {
      level = 3;
    } else if (IsLevel4(c)) {
      level = 4;
    }
    if (level == 0) continue;
    if (at[level] < 0) at[level] = i;
    ++count[level];
    if (level == 1) break;  // nothing binds looser; the rest of the text need not be read
  }
  for (int level = 1; level <= 4; ++level)
    if (at[level] >= 0) return Split{at[level], b.at(at[level]), count[level]};
  return std::nullopt;
}

std::optional<Call> FunctionShape(const Buffer& b, Range r) {
  if (r.hi - r.lo < 2 || b.at(r.hi - 1) != U')') return std::nullopt;
  int open = -1;
  for (int i = r.lo; i < r.hi - 1; ++i) {
    if (b.at(i) == U'(') {
      open = i;
      break;
    }
  }
  if (open < 0) return std::nullopt;
  return Call{open, Trim(b, {r.lo, open}), Trim(b, {open + 1, r.hi - 1})};
}

std::optional<Fn> FunctionByName(View name) {
  if (name == U"SIN") return Fn::kSin;
  if (name == U"COS") return Fn::kCos;
  if (name == U"SQR") return Fn::kSqr;
  if (name == U"SQRT") return Fn::kSqrt;
  if (name == U"ABS") return Fn::kAbs;
  if (name == U"LN") return Fn::kLn;
  if (name == U"EXP") return Fn::kExp;
  if (name == U"LOG") return Fn::kLog;
  if (name == U"NOT") return Fn::kNot;
  return std::nullopt;
}

Outcome ApplyFunction(Fn fn, long double x) {
  switch (fn) {
    // The C library computes the extended sine and cosine in software (no x87 fsin or fcos), so
    // they agree on every processor; the logarithms and the exponential come from expr_math.
    case Fn::kSin:
      return Checked(std::sin(x));
    case Fn::kCos:
      return Checked(std::cos(x));
    case Fn::kSqr:
      return Checked(x * x);
    case Fn::kSqrt:
      if (x < 0) return Failure(ExprFault::kArithmetic);
      return Checked(std::sqrt(x));
    case Fn::kAbs:
      return Checked(std::fabs(x));
    case Fn::kLn:
      if (!(x > 0)) return Failure(ExprFault::kArithmetic);
      return Checked(Ln(x));
    case Fn::kExp:
      return Checked(Exp(x));
    case Fn::kLog:
      if (!(x > 0)) return Failure(ExprFault::kArithmetic);
      return Checked(Log10(x));
    case Fn::kNot:
      return Success(Truth(!(x > 0.5L)));
  }
  return Failure(ExprFault::kFunction);
}

Outcome ApplyOperator(char32_t op, long double l, long double r, bool leftEmpty, bool rightEmpty) {
  const bool loose = op == U'+' || op == U'-' || op == U'|';
  if (op == U'!') {
    if (!rightEmpty) return Failure(ExprFault::kOperand);
  } else if (rightEmpty || (!loose && leftEmpty)) {
    return Failure(ExprFault::kOperand);
  }
  switch (op) {
    case U'+':
      return Checked(l + r);
    case U'-':
      return Checked(l - r);
    case U'|':
      return Success(Truth(l > 0.5L || r > 0.5L));
    case U'*':
      return Checked(l * r);
    case U'/':
      if (std::fabs(r) < kMinDivisor) return Failure(ExprFault::kArithmetic);
      return Checked(l / r);
    case U'&':
      return Success(Truth(l > 0.5L && r > 0.5L));
    case U';':
      return Success(Truth((l > 0.5L && r < 0.5L) || (l < 0.5L && r > 0.5L)));
    case U'^':
      return Checked(Power(l, r));
    case U'<':
      return Success(Truth(l - r < -0.01L));
    case U'>':
      return Success(Truth(l - r > 0.01L));
    case kGe:
      return Success(Truth(l > r || std::fabs(l - r) < 0.0001L));
    case kLe:
      return Success(Truth(l < r || std::fabs(l - r) < 0.0001L));
    case kEq:
      return Success(Truth(std::fabs(l - r) < 0.0001L));
    case kNe:
      return Success(Truth(!(std::fabs(l - r) < 0.0001L)));
    case U'!':
      return Factorial(l);
    default:
      return Failure(ExprFault::kOperand);
  }
}

namespace {

Outcome EvalChild(const Buffer& b, Range r, int depth, bool normalised) {
  if (normalised) return EvalRange(b, r, depth, true);
  // The first split of a text that was not normalised: from here on every sub-text is a piece
  // of a normalised text, which is normalised itself.
  const Buffer child(Normalize(b.view(r)));
  return EvalRange(child, child.All(), depth, true);
}

}  // namespace

Outcome EvalRange(const Buffer& b, Range r, int depth, bool normalised) {
  if (depth > kMaxDepth) return Failure(ExprFault::kDepth);
  if (r.Empty()) return Success(0);
  r = Strip(b, r);
  if (r.Empty()) return Failure(ExprFault::kOperand);
  if (const auto split = FindSplit(b, r)) {
    // (Only in a normalised text: normalising a raw text's sides may bring out looser operators.)
    if (normalised && depth + split->chain > kMaxDepth) return Failure(ExprFault::kDepth);
    const Range left = Trim(b, {r.lo, split->pos});
    const Range right = Trim(b, {split->pos + 1, r.hi});
    const Outcome l = EvalChild(b, left, depth + 1, normalised);
    if (!l.ok) return Failure(l.fault);
    const Outcome rr = EvalChild(b, right, depth + 1, normalised);
    if (!rr.ok) return Failure(rr.fault);
    return ApplyOperator(split->op, l.value, rr.value, left.Empty(), right.Empty());
  }
  if (const auto call = FunctionShape(b, r)) {
    // The argument is balanced only when the first '(' pairs with the final ')'.
    if (b.partner(call->open) != r.hi - 1) return Failure(ExprFault::kParens);
    if (call->arg.Empty()) return Failure(ExprFault::kOperand);
    const Outcome a = EvalChild(b, call->arg, depth + 1, normalised);
    if (!a.ok) return Failure(a.fault);
    const auto fn = FunctionByName(b.view(call->name));
    if (!fn) return Failure(ExprFault::kFunction);
    return ApplyFunction(*fn, a.value);
  }
  return ReadLiteral(b.view(r), depth == 0);
}

Outcome EvalText(const Buffer& b, bool normalised) {
  // Removing matched pairs and blanks keeps the balance, so testing it once for the whole text
  // covers every sub-text split off at an operator; arguments are tested where they are cut.
  if (!Balanced(b, b.All())) return Failure(ExprFault::kParens);
  return EvalRange(b, b.All(), 0, normalised);
}

}  // namespace vantrel::exprcore
