// Each function reduces its argument by exact steps to a small range and sums a series there. The
// parts that carry the leading bits of a result are kept as unevaluated sums of two extended
// values (the error-free sums and products below), so that one final rounding dominates the
// error. No step rounds differently from one processor to another: the x87 unit's +, -, *, / are
// correctly rounded to the 64-bit significand, and the compiler has no fused multiply-add for the
// extended type.
#include "expr/expr_math.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace vantrel::exprcore {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the x87 extended format is expected");

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr int kBias = 16383;

// ln 2 in two parts, the first of 48 significant bits so that its product with any exponent of
// the extended type (15 bits) is exact; 1 / ln 10 in two parts; log2(e); sqrt(2).
constexpr long double kLn2Hi = 0xb.17217f7d1cfp-4L;
constexpr long double kLn2Lo = 0xf.35793c7673007e6p-53L;
constexpr long double kInvLn10Hi = 0xd.e5bd8a937287195p-5L;
constexpr long double kInvLn10Lo = 0xd.56eaabeb4cf70c9p-71L;
constexpr long double kLog2E = 0xb.8aa3b295c17f0bcp-3L;
constexpr long double kSqrt2 = 0xb.504f333f9de6484p-3L;

// Past ln of the largest extended value (11356.52) every exponential overflows; below ln of the
// smallest subnormal (-11398.80) it is 0.
constexpr long double kExpMax = 11357;
constexpr long double kExpMin = -11400;

// 1/3!, 1/4!, ..., 1/16!: with |r| <= ln 2 / 2 the next term of e^r is below 2^-74.
constexpr std::array<long double, 14> kInvFactorial = [] {
  std::array<long double, 14> c{};
  long double f = 2;
  for (size_t i = 0; i < c.size(); ++i) {
    f *= static_cast<long double>(i + 3);
    c[i] = 1 / f;
  }
  return c;
}();

// 2 atanh(u/2) = u + u^3/12 + u^5/80 + ...: the coefficient of u^(2j+1) is 1 / ((2j+1) 4^j).
// These are j = 2..13; with |u| <= 0.344 the next term is below 2^-76 of the sum.
constexpr int kAtanhFirst = 2;
constexpr int kAtanhLast = 13;
constexpr std::array<long double, kAtanhLast - kAtanhFirst + 1> kAtanh = [] {
  std::array<long double, kAtanhLast - kAtanhFirst + 1> c{};
  long double power = 4;
  for (int j = kAtanhFirst; j <= kAtanhLast; ++j) {
    power *= 4;
    c[static_cast<size_t>(j - kAtanhFirst)] = 1 / ((2 * j + 1) * power);
  }
  return c;
}();

// hi + lo exactly, where hi is the rounded result of the operation and lo its rounding error.
struct Pair {
  long double hi;
  long double lo;
};

Pair TwoSum(long double a, long double b) {
  const long double s = a + b;
  const long double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| or a is 0.
Pair FastTwoSum(long double a, long double b) {
  const long double s = a + b;
  return {s, b - (s - a)};
}

// a as two halves of at most 32 significant bits each, whose products are exact.
Pair Split(long double a) {
  const long double c = 0x1.00000001p32L * a;  // 2^32 + 1
  const long double hi = c - (c - a);
  return {hi, a - hi};
}

Pair TwoProduct(long double a, long double b) {
  const long double p = a * b;
  const Pair x = Split(a);
  const Pair y = Split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// The extended layout: 64-bit significand with its leading bit, then sign and 15-bit exponent.
long double FromBits(uint64_t significand, int exponentField) {
  const auto field = static_cast<uint16_t>(exponentField);
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + sizeof significand, &field, sizeof field);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// 2^k for k in the normal range, -16382..16383.
long double Pow2(int k) {
  return FromBits(uint64_t{1} << 63, k + kBias);
}

// v * 2^k for v within a few powers of two of 1. Multiplying by a power of two is exact until the
// result leaves the normal range, where it rounds once.
long double Scale(long double v, long long k) {
  constexpr long long kStep = 16000;
  k = std::clamp(k, -3 * kStep, 3 * kStep);  // beyond this every result is 0 or infinite
  for (; k > kStep; k -= kStep) v *= Pow2(kStep);
  for (; k < -kStep; k += kStep) v *= Pow2(-kStep);
  return v * Pow2(static_cast<int>(k));
}

// x > 0 and finite as significand * 2^(exponent - 63), the significand's top bit set.
struct Parts {
  uint64_t significand = 0;
  int exponent = 0;
};

Parts Decompose(long double x) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof x);
  Parts p;
  uint16_t field = 0;
  std::memcpy(&p.significand, bytes, sizeof p.significand);
  std::memcpy(&field, bytes + sizeof p.significand, sizeof field);
  field &= 0x7FFF;
  if (field == 0) {  // subnormal: normalise the significand
    const int shift = std::countl_zero(p.significand);
    p.significand <<= shift;
    p.exponent = 1 - kBias - shift;
  } else {
    p.exponent = field - kBias;
  }
  return p;
}

// ln x for x > 0 and finite, good to about 2^-75 of its value.
Pair LnPair(long double x) {
  const Parts parts = Decompose(x);
  long double m = FromBits(parts.significand, kBias);  // x = m 2^e, 1 <= m < 2
  int e = parts.exponent;
  if (m > kSqrt2) {
    m *= 0.5L;
    ++e;
  }
  const long double f = m - 1;  // exact, as m lies within a factor 2 of 1
  // ln m = 2 atanh(u/2) with u = 2f / (2 + f), |u| <= 0.344; the quotient u is kept as a pair
  // through the remainder of its division.
  const Pair d = FastTwoSum(2, f);
  const long double u = 2 * f / d.hi;
  const Pair q = TwoProduct(u, d.hi);
  const long double uLo = (((2 * f - q.hi) - q.lo) - u * d.lo) / d.hi;
  // The first term of the rest, u^3/12, is also kept as a pair (with the share of the low part of
  // u); the terms after it are below 2^-3 of it and are summed plainly.
  const Pair u2 = TwoProduct(u, u);
  const Pair u3 = TwoProduct(u, u2.hi);
  const long double u3Lo = u3.lo + u * u2.lo + 3 * u2.hi * uLo;
  const long double c = u3.hi / 12;
  const Pair c12 = TwoProduct(c, 12);
  const long double cLo = (((u3.hi - c12.hi) - c12.lo) + u3Lo) / 12;
  long double series = kAtanh.back();
  for (size_t j = kAtanh.size() - 1; j-- > 0;) series = series * u2.hi + kAtanh[j];
  const Pair lead = TwoSum(u, c);
  const Pair lnM = FastTwoSum(lead.hi, lead.lo + (uLo + (cLo + u3.hi * u2.hi * series)));
  // Plus e ln 2, whose first part is exact.
  const auto le = static_cast<long double>(e);
  const Pair sum = TwoSum(le * kLn2Hi, lnM.hi);
  return FastTwoSum(sum.hi, sum.lo + (lnM.lo + le * kLn2Lo));
}

// e^(hi + lo), lo far below hi.
long double ExpPair(long double hi, long double lo) {
  if (hi > kExpMax) return kInf;
  if (hi < kExpMin) return 0;
  // hi + lo = k ln 2 + r with |r| <= ln 2 / 2; e^(hi + lo) = 2^k e^r.
  const long double t = hi * kLog2E;
  const auto k = static_cast<long long>(t < 0 ? t - 0.5L : t + 0.5L);
  const auto lk = static_cast<long double>(k);
  const Pair a = TwoSum(hi, -(lk * kLn2Hi));
  const Pair r = TwoSum(a.hi, a.lo + (lo - lk * kLn2Lo));
  // e^r = 1 + r + r^2/2 + r^3 (1/3! + r/4! + ...), the first three terms as pairs; the low part
  // of r enters through its first-order terms.
  const Pair sq = TwoProduct(r.hi, r.hi);
  long double series = kInvFactorial.back();
  for (size_t i = kInvFactorial.size() - 1; i-- > 0;) series = series * r.hi + kInvFactorial[i];
  const Pair one = FastTwoSum(1, r.hi);
  const Pair lead = FastTwoSum(one.hi, sq.hi / 2);
  const long double rest =
      lead.lo + (one.lo + (sq.lo / 2 + (r.lo + r.hi * r.lo + r.hi * sq.hi * series)));
  return Scale(lead.hi + rest, k);
}

Pair Multiply(Pair a, Pair b) {
  const Pair p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// Up to this count a power is taken by repeated squaring, which stays good to about 2^-100.
constexpr unsigned long long kSquaringCount = 1024;

// |x|^n for x != 0 and a whole n, 0 < |n| < 2^63, with |x| = m 2^e: m^|n| by repeated squaring
// in pairs, then the reciprocal for a negative n, then 2^(e n). Exact wherever the result is
// representable, otherwise rounded from a pair far more precise than the result (3^41, one bit
// too long, comes out rounded to even). nullopt where the count is too large for that, unless m
// is 1.
std::optional<long double> WholePower(long double ax, long long n) {
  const Parts parts = Decompose(ax);
  const long double m = FromBits(parts.significand, kBias);
  const unsigned long long count =
      n < 0 ? 0 - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  // Scale saturates long before the product of exponents would overflow.
  const long long e = parts.exponent * static_cast<long long>(std::min(count, kSquaringCount * 64));
  if (m == 1) return Scale(1, n > 0 ? e : -e);
  if (count > kSquaringCount) return std::nullopt;
  Pair power{1, 0};
  Pair base{m, 0};
  for (unsigned long long k = count;;) {
    if ((k & 1) != 0) power = Multiply(power, base);
    k >>= 1;
    if (k == 0) break;
    base = Multiply(base, base);
  }
  if (n > 0) return Scale(power.hi, e);
  // 1 / (hi + lo), through the remainder of the division.
  const long double q = 1 / power.hi;
  const Pair qh = TwoProduct(q, power.hi);
  const long double remainder = ((1 - qh.hi) - qh.lo) - q * power.lo;
  return Scale(q + remainder / power.hi, -e);
}

// Whether a whole y is odd; every extended value of 2^64 or more is even.
bool Odd(long double ay) {
  return ay < 0x1p64L && (static_cast<uint64_t>(ay) & 1) != 0;
}

}  // namespace

long double Ln(long double x) {
  return LnPair(x).hi;
}

long double Log10(long double x) {
  const Pair l = LnPair(x);
  const Pair p = TwoProduct(l.hi, kInvLn10Hi);
  return p.hi + (p.lo + (l.hi * kInvLn10Lo + l.lo * kInvLn10Hi));
}

long double Exp(long double x) {
  return ExpPair(x, 0);
}

long double Power(long double x, long double y) {
  if (y == 0) return 1;
  const long double ay = y < 0 ? -y : y;
  const bool whole = ay >= 0x1p63L || static_cast<long double>(static_cast<long long>(ay)) == ay;
  if (x < 0 && !whole) return kNaN;
  const bool negative = std::signbit(x) && whole && Odd(ay);  // (-0)^3 is -0, as in C
  const long double ax = x < 0 ? -x : x;
  long double magnitude = 0;
  if (ax == 0) {
    if (y < 0) return kInf;
    magnitude = 0;
  } else if (ax == 1) {
    magnitude = 1;
  } else if (const auto power =
                 whole && ay < 0x1p63L ? WholePower(ax, static_cast<long long>(y)) : std::nullopt) {
    magnitude = *power;
  } else {
    // e^(y ln |x|), the product kept as a pair. |ln |x|| >= 2^-64 here, so y is far from the
    // extended range wherever the product is not.
    const Pair l = LnPair(ax);
    const long double p = y * l.hi;
    if (p > 2 * kExpMax) {
      magnitude = kInf;
    } else if (p < 2 * kExpMin) {
      magnitude = 0;
    } else {
      const Pair yl = TwoProduct(y, l.hi);
      magnitude = ExpPair(yl.hi, yl.lo + y * l.lo);
    }
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace vantrel::exprcore
