#include "model/text.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "model/codepage.h"

namespace vantrel {

namespace {

std::atomic<char> g_separator{'.'};

constexpr size_t kWordCapacity = 30;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A text quoted for an error message: made displayable and kept short.
std::string Quoted(std::string_view text) {
  return "\"" + ModelText(text, 60) + "\"";
}

// A decimal number as a digit string (no leading zeros unless it is "0") and the power of ten
// of its first digit: value = 0.d1d2d3... * 10^(exp + 1), i.e. d1.d2d3... * 10^exp.
struct Decimal {
  std::string digits;
  int exp = 0;
};

// The digits and exponent of |x| (finite, non-zero) as printed by to_chars in scientific form:
// "d.ddde+XX" or "de-XX".
Decimal SplitScientific(const char* first, const char* last) {
  Decimal d;
  const char* p = first;
  for (; p != last && *p != 'e'; ++p) {
    if (*p != '.') d.digits += *p;
  }
  if (p != last) {
    ++p;  // 'e'
    if (p != last && *p == '+') ++p;
    std::from_chars(p, last, d.exp);
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// How a number is laid out: fixed notation while the exponent lies in fixedMin..fixedMax,
// otherwise mantissa, "E", a "-" for a negative exponent and at least expDigits digits.
struct Notation {
  int fixedMin, fixedMax, expDigits;
};
// FormatReal's notation: fixed for 0.0001 <= |x| < 10000, otherwise a two-digit exponent.
constexpr Notation kShortNotation{-4, 3, 2};
// FloatToText's: fixed for 0.00001 <= |x| < 1E15, otherwise the exponent's own digits.
constexpr Notation kLongNotation{-5, 14, 1};

std::string Compose(bool negative, const Decimal& d, const Notation& n = kShortNotation) {
  const char sep = DecimalSeparator();
  std::string out;
  if (negative) out += '-';
  const std::string& g = d.digits;
  if (d.exp >= n.fixedMin && d.exp <= n.fixedMax) {
    if (d.exp >= 0) {
      const size_t intLen = static_cast<size_t>(d.exp) + 1;
      if (g.size() <= intLen) {
        out += g;
        out.append(intLen - g.size(), '0');
      } else {
        out.append(g, 0, intLen);
        out += sep;
        out.append(g, intLen, std::string::npos);
      }
    } else {
      out += '0';
      out += sep;
      out.append(static_cast<size_t>(-d.exp - 1), '0');
      out += g;
    }
    return out;
  }
  out += g[0];
  if (g.size() > 1) {
    out += sep;
    out.append(g, 1, std::string::npos);
  }
  out += 'E';
  if (d.exp < 0) out += '-';
  const std::string e = std::to_string(d.exp < 0 ? -d.exp : d.exp);
  if (e.size() < static_cast<size_t>(n.expDigits)) out.append(n.expDigits - e.size(), '0');
  out += e;
  return out;
}

enum class ScanResult { kEmpty, kValue };

// ParseReal's character rules and conversion. kEmpty when nothing (or only "-") was appended;
// throws when only a separator was, or when the number is too large for a double.
ScanResult ScanReal(std::string_view text, double& value) {
  std::string clean;  // [-][digits][.digits]
  clean.reserve(text.size() + 1);
  bool negative = false;
  bool separator = false;
  bool digit = false;
  long long exponent = 0;
  constexpr long long kExpLimit = 100000000;  // far beyond any double; keeps the sum in range
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      clean += c;
      digit = true;
    } else if (c == '.' || c == ',') {
      if (!separator) {
        clean += '.';
        separator = true;
      }
    } else if (c == '-') {
      if (clean.empty() && !negative) negative = true;
    } else if (c == 'E' || c == 'e') {
      size_t j = i + 1;
      int sign = 1;
      if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
        sign = text[j] == '-' ? -1 : 1;
        ++j;
      }
      if (j < text.size() && IsDigit(text[j])) {
        long long e = 0;
        for (; j < text.size() && IsDigit(text[j]); ++j) {
          if (e < kExpLimit) e = e * 10 + (text[j] - '0');
        }
        exponent += sign * e;
        if (exponent > kExpLimit) exponent = kExpLimit;
        if (exponent < -kExpLimit) exponent = -kExpLimit;
        i = j - 1;
      }
    }
    // Everything else (blanks, letters, '+') is skipped.
  }
  if (clean.empty()) return ScanResult::kEmpty;
  if (!digit) throw ConversionError(Quoted(text) + " не является правильным числом");

  // Where the first significant digit stands, to tell an overflow from an underflow.
  const size_t point = separator ? clean.find('.') : clean.size();
  const size_t firstNonZero = clean.find_first_not_of("0.");
  std::string number;
  number.reserve(clean.size() + 24);
  if (negative) number += '-';
  if (clean.front() == '.') number += '0';
  number += clean;
  if (number.back() == '.') number.pop_back();
  if (exponent != 0) {
    number += 'e';
    number += std::to_string(exponent);
  }
  double v = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // firstNonZero exists: an all-zero mantissa cannot be out of range.
    const long long lead = firstNonZero < point ? static_cast<long long>(point - firstNonZero) - 1
                                                : -static_cast<long long>(firstNonZero - point);
    if (lead + exponent > 0) throw ConversionError(Quoted(text) + " - слишком большое число");
    v = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc() || r.ptr != number.data() + number.size()) {
    throw ConversionError(Quoted(text) + " не является правильным числом");
  }
  value = v;
  return ScanResult::kValue;
}

template <class F>
void ForEachPiece(std::string_view text, F&& f) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start && !f(text.substr(start, i - start))) return;
  }
}

}  // namespace

void SetDecimalSeparator(char c) {
  g_separator.store(c == ',' ? ',' : '.');
}

char DecimalSeparator() {
  return g_separator.load();
}

void InitDecimalSeparatorFromLocale() {
  char sep = '.';
  if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    if (radix != nullptr && std::strcmp(radix, ",") == 0) sep = ',';
    freelocale(loc);
  }
  SetDecimalSeparator(sep);
}

std::string FormatReal(double x) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  if (x == 0) return "0";
  // Eighteen significant digits first, then rounding half away from zero to four: a value
  // whose digits stop exactly at a 5 (12345) rounds up, as users of the format expect.
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
  Decimal d = SplitScientific(buf, r.ptr);
  d.digits.resize(18, '0');
  const bool up = d.digits[4] >= '5';
  d.digits.resize(4);
  if (up) {
    int i = 3;
    for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      ++d.exp;
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return Compose(x < 0, d);
}

std::string FormatRealExact(double x) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  return Compose(x < 0, SplitScientific(buf, r.ptr));
}

std::string FloatToText(double x) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  if (x == 0) return "0";
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
  return Compose(x < 0, SplitScientific(buf, r.ptr), kLongNotation);
}

double ParseReal(std::string_view text) {
  double v = 0;
  return ScanReal(text, v) == ScanResult::kValue ? v : 0.0;
}

std::optional<double> TryParseReal(std::string_view text) {
  try {
    return ParseReal(text);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

std::vector<double> ParseRealList(std::string_view text, int capacity) {
  std::vector<double> out;
  if (capacity <= 0) return out;
  ForEachPiece(text, [&](std::string_view piece) {
    double v = 0;
    if (ScanReal(piece, v) == ScanResult::kValue) out.push_back(v);
    return static_cast<int>(out.size()) < capacity;
  });
  return out;
}

std::vector<std::string> ParseWordList(std::string_view text, int capacity) {
  const size_t most = static_cast<size_t>(std::max(capacity, 0));
  std::vector<std::string> out;
  // Past the capacity and one word more, the list is cut whatever follows (a last "-" included):
  // a long text is not split further than that.
  bool cut = false;
  ForEachPiece(text, [&](std::string_view piece) {
    cut = out.size() > most;
    if (!cut) out.push_back(ModelText(piece, kWordCapacity));
    return !cut;
  });
  if (!cut && !out.empty() && out.back() == "-") out.pop_back();
  if (out.size() > most) out.resize(most);
  return out;
}

std::string FormatBool(bool b) {
  return b ? "true" : "false";
}

bool ParseBool(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case 't':
    case 'T':
    case 'y':
    case 'Y':
    case '+':
    case '1':
      return true;
    default:
      break;
  }
  // "д" U+0434 and "Д" U+0414.
  return text.starts_with("\xD0\xB4") || text.starts_with("\xD0\x94");
}

std::optional<int> TryParseInt(std::string_view text, int lo, int hi) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    if (v <= (1LL << 40)) v = v * 10 + (text[i] - '0');  // saturates far outside int
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return std::nullopt;
  return static_cast<int>(v);
}

int ParseInt(std::string_view text, int lo, int hi) {
  if (auto v =
          TryParseInt(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) {
    if (*v < lo || *v > hi) {
      throw ConversionError("Число " + Quoted(text) + " вне допустимого диапазона (" +
                            std::to_string(lo) + ".." + std::to_string(hi) + ")");
    }
    return *v;
  }
  throw ConversionError(Quoted(text) + " не является правильным целым числом");
}

int ParseInt(std::string_view text) {
  return ParseInt(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

std::string ModelText(std::string_view utf8, size_t capacity) {
  std::string out;
  out.reserve(std::min(utf8.size(), capacity * 2));
  size_t pos = 0;
  for (size_t n = 0; n < capacity && pos < utf8.size(); ++n) {
    const char32_t cp = NextCodePoint(utf8, pos);
    if (cp == kInvalidCodePoint) {
      out += '?';
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) {
      out += ' ';
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (Cp1251FromCodePoint(cp)) {
      AppendUtf8(out, cp);
    } else {
      out += '?';
    }
  }
  return out;
}

size_t Utf8Length(std::string_view utf8) {
  size_t pos = 0;
  size_t n = 0;
  while (pos < utf8.size()) {
    NextCodePoint(utf8, pos);
    ++n;
  }
  return n;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  const double lower = std::floor(x);
  const double diff = x - lower;
  if (diff > 0.5) return lower + 1;
  if (diff < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

}  // namespace vantrel
