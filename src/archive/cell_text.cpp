#include "archive/cell_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "model/codepage.h"

namespace vantrel {

// The digits below are laid out for a little-endian processor.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint64_t kPow10[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL};
// 10^(i - 4), i = 0..19.
constexpr double kPow10Double[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                                   1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr uint64_t k1e14 = 100000000000000ULL;
constexpr uint64_t k1e15 = 1000000000000000ULL;

// The four decimal digits of every n < 10^4, one per byte, the first in the lowest byte
// (numbers, not characters). A look-up takes a few cycles where computing the digits takes a
// chain of multiplications; the 40 KB stay in the second-level cache while a row is written.
struct Digits4Table {
  uint32_t digits[10000];
  constexpr Digits4Table() : digits() {
    for (uint32_t n = 0; n < 10000; ++n) {
      digits[n] = (n / 1000) | ((n / 100 % 10) << 8) | ((n / 10 % 10) << 16) | ((n % 10) << 24);
    }
  }
};
constexpr Digits4Table kDigits4;

// The eight decimal digits of n < 10^8, one per byte, the first in the lowest byte.
uint64_t Digits8(uint32_t n) {
  return kDigits4.digits[n / 10000] | (static_cast<uint64_t>(kDigits4.digits[n % 10000]) << 32);
}

// The fixed-notation range of the general format for a non-integer 1e-4 <= |x| < 1e15, by exact
// integer arithmetic: x = m * 2^-k, and the 15 digits are m * 10^s / 2^k rounded to the nearest
// for the s that puts the unrounded value in [10^14, 10^15). A tie, or a rounding that carries
// into the exponential notation, is left to the caller (returns nullptr).
char* WriteFixedReal(char* p, double x, char separator) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int k = 1075 - biased;  // x = m * 2^-k; 3 <= k <= 66 in this range
  if (k <= 0 || k > 100) return nullptr;
  // 10^e <= |x| < 10^(e+1): from the binary exponent e is one of two values, and a comparison
  // picks it without a branch (which would guess wrong half the time). The comparison is exact:
  // the doubles of 10^-1 .. 10^-4 lie above the powers, with no double in between.
  int e = ((biased - 1023) * 78913) >> 18;
  if (e < -5 || e > 14) return nullptr;
  e += std::fabs(x) >= kPow10Double[e + 5] ? 1 : 0;
  if (e < -4 || e > 14) return nullptr;
  // The 15 digits: |x| * 10^(14 - e) rounded to the nearest, by adding a half before the shift.
  // An exact half (a tie) is left to the caller.
  using U128 = unsigned __int128;
  const U128 half = static_cast<U128>(1) << (k - 1);
  const U128 sum = static_cast<U128>(m) * kPow10[14 - e] + half;
  if ((sum & ((half << 1) - 1)) == 0) return nullptr;
  uint64_t q = static_cast<uint64_t>(sum >> k);
  if (q < k1e14 || q > k1e15) return nullptr;  // cannot happen with e right; kept as a guard
  if (q == k1e15) {                            // 9.99...95 rounds up to the next power of ten
    if (e == 14) return nullptr;
    q = k1e14;
    ++e;
  }
  // Fifteen digit characters, the first in the lowest byte, and how many of them stay once the
  // trailing zeros of the fraction go.
  const uint64_t high = Digits8(static_cast<uint32_t>(q / 100000000));  // a zero, then 7 digits
  const uint64_t low = Digits8(static_cast<uint32_t>(q % 100000000));
  const int trailingZeros = low != 0 ? __builtin_clzll(low) / 8 : 8 + __builtin_clzll(high) / 8;
  constexpr U128 kZeroChars =
      (static_cast<U128>(0x0030303030303030ULL) << 64) | 0x3030303030303030ULL;
  const U128 digits = ((static_cast<U128>(low) << 56) | (high >> 8)) + kZeroChars;
  const int intDigits = e >= 0 ? e + 1 : 0;
  const int kept = std::max(15 - trailingZeros, intDigits);
  // Sixteen bytes are stored at a time (the caller's room allows it) and the next store
  // overwrites what lies past the text.
  if (x < 0) *p++ = '-';
  if (e >= 0) {
    std::memcpy(p, &digits, 16);
    p += intDigits;
    if (kept > intDigits) {
      *p++ = separator;
      const U128 fraction = digits >> (8 * intDigits);
      std::memcpy(p, &fraction, 16);
      p += kept - intDigits;
    }
  } else {
    // "0", the separator, then -e - 1 zeros (at most three).
    static constexpr char kLead[8] = {'0', '.', '0', '0', '0', '0', '0', '0'};
    std::memcpy(p, kLead, sizeof kLead);
    p[1] = separator;
    p += 1 - e;
    std::memcpy(p, &digits, 16);
    p += kept;
  }
  return p;
}

}  // namespace

char* WriteArchiveInt(char* p, long long v) {
  return std::to_chars(p, p + kMaxIntCell, v).ptr;
}

char* WriteArchiveReal(char* p, double x, char separator) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  if (((bits >> 52) & 0x7FF) == 0x7FF) {
    const bool nan = (bits & ((1ULL << 52) - 1)) != 0;
    const char* text = nan ? "NAN" : (x > 0 ? "INF" : "-INF");
    const size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
  }
  // Whole numbers are most of an archive (counters, codes, limits); they need no rounding.
  if (x > -1e15 && x < 1e15) {
    const auto whole = static_cast<long long>(x);
    if (static_cast<double>(whole) == x) return WriteArchiveInt(p, whole);
    if (x >= 1e-4 || x <= -1e-4) {
      if (char* end = WriteFixedReal(p, x, separator)) return end;
    }
  }
  // %.15g chooses exactly the general format's notation: fixed for 1e-4 <= |x| < 1e15 after
  // rounding, otherwise mantissa and exponent. Only the exponent's spelling differs: "e+20"
  // and "e-05" become "E20" and "E-05", as FormatReal writes them.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  for (const char* q = buf; q != r.ptr; ++q) {
    switch (*q) {
      case '.':
        *p++ = separator;
        break;
      case 'e':
        *p++ = 'E';
        break;
      case '+':
        break;
      default:
        *p++ = *q;
    }
  }
  return p;
}

char* WriteArchiveText(char* p, std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      *p++ = c == ';' ? ',' : (c == '\r' || c == '\n') ? ' ' : static_cast<char>(c);
      ++i;
    } else {
      const char32_t cp = NextCodePoint(utf8, i);
      const auto b = cp == kInvalidCodePoint ? std::nullopt : Cp1251FromCodePoint(cp);
      *p++ = b ? static_cast<char>(*b) : '?';
    }
  }
  return p;
}

bool SameArchiveTextConverted(std::string_view utf8, std::string_view cell, std::string& scratch) {
  scratch.resize(utf8.size());
  const char* end = WriteArchiveText(scratch.data(), utf8);
  return std::string_view(scratch.data(), static_cast<size_t>(end - scratch.data())) == cell;
}

}  // namespace vantrel
