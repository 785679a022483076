// How numbers enter and leave formula texts: the literal reader of every radix form, and the
// writing of a variable's value into a template, with the one conversion both share.
#include "expr/expr_core.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vantrel::exprcore {
namespace {

// Powers of ten that the extended type holds exactly (5^27 < 2^64).
constexpr int kExactPow10 = 27;
const std::array<long double, kExactPow10 + 1>& Pow10Table() {
  static const std::array<long double, kExactPow10 + 1> table = [] {
    std::array<long double, kExactPow10 + 1> t{};
    t[0] = 1;
    for (int i = 1; i <= kExactPow10; ++i) t[i] = t[i - 1] * 10;
    return t;
  }();
  return table;
}

// The extended value nearest to n x 10^exp10, n without trailing zeros. With a small exponent one
// exact operand meets one exact power of ten, so a single rounded multiplication or division gives
// the nearest value; otherwise the C library's correctly rounded reader does it. Literal texts and
// placeholders both come here with the same (n, exp10), which keeps the two paths equal.
long double DecimalValue(unsigned long long n, long long exp10) {
  if (n == 0) return 0;
  if (exp10 >= -kExactPow10 && exp10 <= kExactPow10) {
    const long double ln = static_cast<long double>(n);
    const auto& p = Pow10Table();
    return exp10 >= 0 ? ln * p[static_cast<size_t>(exp10)] : ln / p[static_cast<size_t>(-exp10)];
  }
  const std::string s = std::to_string(n) + 'E' + std::to_string(exp10);
  return std::strtold(s.c_str(), nullptr);
}

// The same for a digit string without leading or trailing zeros, of any length.
long double DecimalValue(std::string_view digits, long long exp10) {
  if (digits.size() <= 19) {
    unsigned long long n = 0;
    for (char c : digits) n = n * 10 + static_cast<unsigned>(c - '0');
    return DecimalValue(n, exp10);
  }
  std::string s(digits);
  s.push_back('E');
  s += std::to_string(exp10);
  return std::strtold(s.c_str(), nullptr);
}

// Significant digits and exponent of a decimal mantissa: strips leading and trailing zeros.
void Canonical(std::string& digits, long long& exp10) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    digits.clear();
    exp10 = 0;
    return;
  }
  digits.erase(0, first);
  size_t last = digits.find_last_not_of('0');
  exp10 += static_cast<long long>(digits.size() - 1 - last);
  digits.resize(last + 1);
}

Outcome ReadDecimal(View t, bool top) {
  const size_t n = t.size();
  size_t i = 0;
  std::string digits;
  long long exp10 = 0;
  long double partial = 0;  // the mantissa digits read so far, as an integer
  auto take = [&](char32_t c) {
    digits.push_back(static_cast<char>(c));
    partial = partial * 10 + static_cast<long double>(c - U'0');
  };
  while (i < n && IsDigit(t[i])) take(t[i++]);
  if (i < n && t[i] == U'.') {
    ++i;
    while (i < n && IsDigit(t[i])) {
      take(t[i++]);
      --exp10;
    }
  }
  bool good = !digits.empty();
  if (good && i < n && t[i] == U'E') {
    ++i;
    if (i < n && IsDigit(t[i])) {
      long long e = 0;
      while (i < n && IsDigit(t[i])) {
        if (e < 1000000) e = e * 10 + (t[i] - U'0');
        ++i;
      }
      exp10 += e;
    } else {
      good = false;
    }
  }
  if (!good || i != n) return Failure(ExprFault::kNumber, top ? partial : 0);
  Canonical(digits, exp10);
  exp10 = std::clamp(exp10, -1000000LL, 1000000LL);
  const long double v = DecimalValue(digits, exp10);
  if (!std::isfinite(v)) return Failure(ExprFault::kNumber);
  return Success(v);
}

int RadixDigit(char32_t c) {
  if (IsDigit(c)) return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return 99;
}

// Integer part, optional '.', fraction part; at least one digit.
Outcome ReadRadix(View body, int radix, size_t limit) {
  if (body.size() > limit) return Failure(ExprFault::kNumber);
  long double ip = 0;
  long double fp = 0;
  long double scale = 1;
  bool dot = false;
  bool any = false;
  for (char32_t c : body) {
    if (c == U'.' && !dot) {
      dot = true;
      continue;
    }
    const int d = RadixDigit(c);
    if (d >= radix) return Failure(ExprFault::kNumber);
    any = true;
    if (dot) {
      fp = fp * radix + d;
      scale *= radix;
    } else {
      ip = ip * radix + d;
    }
  }
  if (!any) return Failure(ExprFault::kNumber);
  return Success(ip + fp / scale);
}

using u128 = unsigned __int128;

int BitWidth(u128 x) {
  const auto hi = static_cast<unsigned long long>(x >> 64);
  const auto lo = static_cast<unsigned long long>(x);
  if (hi != 0) return 128 - __builtin_clzll(hi);
  return lo != 0 ? 64 - __builtin_clzll(lo) : 0;
}

// 5^k for k = 0..27, all below 2^63.
const std::array<u128, kExactPow10 + 1>& Pow5() {
  static const std::array<u128, kExactPow10 + 1> table = [] {
    std::array<u128, kExactPow10 + 1> t{};
    t[0] = 1;
    for (int i = 1; i <= kExactPow10; ++i) t[i] = t[i - 1] * 5;
    return t;
  }();
  return table;
}

// round(num / den), ties to even; both below 2^127.
unsigned long long DivideRounded(u128 num, u128 den) {
  if ((den & (den - 1)) == 0) {
    // A power of two, as for every value below 10^15: a shift instead of a wide division.
    const int shift = BitWidth(den) - 1;
    u128 q = num >> shift;
    const u128 r2 = (num & (den - 1)) << 1;
    if (r2 > den || (r2 == den && (q & 1) != 0)) ++q;
    return static_cast<unsigned long long>(q);
  }
  u128 q = num / den;
  const u128 r2 = (num % den) * 2;
  if (r2 > den || (r2 == den && (q & 1) != 0)) ++q;
  return static_cast<unsigned long long>(q);
}

constexpr unsigned long long kLow15 = 100000000000000ULL;  // 10^14
constexpr unsigned long long kHigh15 = 10 * kLow15;

}  // namespace

// Exact integer arithmetic covers the magnitudes formulas meet; the rest goes through
// std::to_chars, which rounds the same way.
void Round15(double a, unsigned long long& n, int& exp) {
  // a = m x 2^q exactly, read from the bits; a subnormal a goes to the library below.
  const auto bits = std::bit_cast<unsigned long long>(a);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const unsigned long long m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int q = field - 1075;
  // a lies in [2^(q+52), 2^(q+53)): this guess of floor(log10 a) is exact or one too small, and
  // the loop corrects it, as it corrects a rounding up to 10^15.
  exp = static_cast<int>(std::floor((q + 52) * 0.30102999566398120));
  for (int attempt = 0; attempt < 3 && field != 0; ++attempt) {
    const int k = 14 - exp;  // n = round(a x 10^k) = round(m x 5^k x 2^(q + k))
    const int t = q + k;
    u128 num = m;
    u128 den = 1;
    bool fits = k >= -kExactPow10 && k <= kExactPow10 && t > -120 && t < 60;
    if (fits) {
      const u128 p5 = Pow5()[static_cast<size_t>(k < 0 ? -k : k)];  // below 2^63
      if (k >= 0) {
        num *= p5;
      } else {
        den = p5;
      }
      if (t >= 0) {
        fits = BitWidth(num) + t <= 126;
        if (fits) num <<= t;
      } else {
        fits = BitWidth(den) - t <= 126;
        if (fits) den <<= -t;
      }
    }
    if (!fits) break;
    n = DivideRounded(num, den);
    if (n >= kHigh15) {
      ++exp;
    } else if (n < kLow15) {
      --exp;
    } else {
      return;
    }
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  const std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = s.find('e');
  n = 0;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') n = n * 10 + static_cast<unsigned>(s[i] - '0');
  exp = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
}

Outcome ReadLiteral(View t, bool top) {
  const size_t n = t.size();
  auto endsWith = [&](char32_t c) { return n > 0 && t[n - 1] == c; };
  auto prefixed = [&](char32_t c) { return n > 2 && t[0] == U'0' && t[1] == c; };
  if (endsWith(U'H') && (IsDigit(t[0]) || (t[0] >= U'A' && t[0] <= U'F')))
    return ReadRadix(t.substr(0, n - 1), 16, 15);
  if (prefixed(U'X')) return ReadRadix(t.substr(2), 16, 15);
  if (endsWith(U'O') || endsWith(U'Q')) return ReadRadix(t.substr(0, n - 1), 8, 21);
  if (prefixed(U'O') || prefixed(U'Q')) return ReadRadix(t.substr(2), 8, 21);
  if (endsWith(U'B')) return ReadRadix(t.substr(0, n - 1), 2, 64);
  if (prefixed(U'B')) return ReadRadix(t.substr(2), 2, 64);
  return ReadDecimal(t, top);
}

void AppendValueText(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "(NAN)";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "(INF)" : "(-INF)";
    return;
  }
  if (std::fabs(v) < 1e-8) {
    out.push_back('0');
    return;
  }
  unsigned long long n = 0;
  int exp = 0;
  Round15(std::fabs(v), n, exp);
  std::string digits = std::to_string(n);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (v < 0) out += "(-";
  if (exp < 0) {
    // Small values are written out in full: the evaluator cannot read a signed exponent. The
    // 1e-8 floor keeps this short.
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else if (exp < 15) {
    const size_t intDigits = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out.push_back('.');
      out.append(digits, intDigits, std::string::npos);
    }
  } else {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('E');
    out += std::to_string(exp);
  }
  if (v < 0) out.push_back(')');
}

Outcome PlaceholderOutcome(double v, int depth, bool spaced) {
  if (depth > kMaxDepth) return Failure(ExprFault::kDepth);
  if (!std::isfinite(v)) return Failure(ExprFault::kNumber);  // "(NAN)", "(INF)", "(-INF)"
  if (std::fabs(v) < 1e-8) return Success(0);
  unsigned long long n = 0;
  int exp = 0;
  Round15(std::fabs(v), n, exp);
  long long exp10 = exp - 14;
  for (const auto& [p, z] : {std::pair{100000000ULL, 8}, {10000ULL, 4}, {100ULL, 2}, {10ULL, 1}}) {
    if (n % p == 0) {  // trailing zeros in halving steps; a 15-digit n has at most 14
      n /= p;
      exp10 += z;
    }
  }
  const long double magnitude = DecimalValue(n, exp10);
  if (v > 0) return Success(magnitude);
  // "(-P)": the parentheses go, then "-P" splits into an empty left side and P, one level down.
  // When they stay, "-P" is the argument of a call one level down and splits one further, and
  // the empty name fails after it.
  if (spaced) {
    return Failure(depth + 2 > kMaxDepth ? ExprFault::kDepth : ExprFault::kFunction);
  }
  if (depth + 1 > kMaxDepth) return Failure(ExprFault::kDepth);
  return Success(0 - magnitude);
}

}  // namespace vantrel::exprcore
