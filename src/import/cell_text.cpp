#include "import/cell_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "model/codepage.h"

namespace vantrel {

namespace {

// The significant digits of a positive number, without trailing zeros, and the power of ten of
// the first.
struct Digits {
  char d[24];
  size_t n = 0;
  int exponent = 0;
};

// Reads "d.ddde+X" as to_chars writes it in scientific form.
Digits SplitScientific(const char* begin, const char* end) {
  Digits out;
  const char* p = begin;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') out.d[out.n++] = *p;
  }
  while (out.n > 1 && out.d[out.n - 1] == '0') --out.n;
  ++p;  // 'e'
  if (p != end && *p == '+') ++p;
  std::from_chars(p, end, out.exponent);
  return out;
}

// The number rounded to 15 significant digits. The shortest text that reads back as the same
// number is much cheaper to find than a rounding to a fixed precision; when it has no more than
// 15 digits it is that rounding, because a normal double lies closer to it than half a unit of
// the 15th digit. Subnormal numbers have too few bits for that and always take the rounding.
Digits FifteenDigits(double x) {
  char buf[40];
  if (x >= std::numeric_limits<double>::min()) {
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    Digits shortest = SplitScientific(buf, res.ptr);
    if (shortest.n <= 15) return shortest;
  }
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  return SplitScientific(buf, res.ptr);
}

}  // namespace

std::string WorkbookNumberText(double x, char separator) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  if (x == 0) return "0";
  const Digits g = FifteenDigits(std::fabs(x));
  const std::string_view digits(g.d, g.n);
  const int exponent = g.exponent;

  char out[48];
  char* o = out;
  const auto put = [&o](std::string_view s) { o = std::copy(s.begin(), s.end(), o); };
  if (x < 0) *o++ = '-';
  if (exponent < -4 || exponent >= 15) {
    *o++ = digits[0];
    if (digits.size() > 1) {
      *o++ = separator;
      put(digits.substr(1));
    }
    put(exponent < 0 ? "E-" : "E+");
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, out + sizeof out, magnitude).ptr;
  } else if (exponent < 0) {
    *o++ = '0';
    *o++ = separator;
    o = std::fill_n(o, -exponent - 1, '0');
    put(digits);
  } else {
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      put(digits);
      o = std::fill_n(o, whole - digits.size(), '0');
    } else {
      put(digits.substr(0, whole));
      *o++ = separator;
      put(digits.substr(whole));
    }
  }
  return std::string(out, o);
}

namespace {

// Civil date of a day count from 1 January 1970 (proleptic Gregorian).
ArchiveDateTime CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  ArchiveDateTime t;
  t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.Year = static_cast<int>(yoe + era * 400 + (t.Month <= 2 ? 1 : 0));
  return t;
}

constexpr long long kDays1899_12_30 = -25569;  // the 1900 system's day 0 (after 28 Feb 1900)
constexpr long long kDays1904_01_01 = -24107;
constexpr double kLastSerial1900 = 2958466;  // 1 January 10000

}  // namespace

std::optional<std::string> WorkbookDateText(double serial, bool date1904,
                                            const DateTimeFormat& format) {
  if (!(serial >= 0) || serial >= kLastSerial1900 - (date1904 ? 1462 : 0)) return std::nullopt;
  long long days = static_cast<long long>(std::floor(serial));
  // The time of day to the millisecond, then whole seconds, as the date type's own decoding.
  long long ms = std::llround((serial - static_cast<double>(days)) * 86'400'000.0);
  if (ms >= 86'400'000) {
    ++days;
    ms -= 86'400'000;
  }
  const bool timeOnly = days == 0;
  long long fromEpoch;
  if (date1904) {
    fromEpoch = kDays1904_01_01 + days;
  } else if (days == 60) {
    return std::nullopt;
  } else {
    fromEpoch = kDays1899_12_30 + days + (days < 60 ? 1 : 0);
  }
  ArchiveDateTime t = CivilFromDays(fromEpoch);
  if (t.Year > 9999) return std::nullopt;
  const long long seconds = ms / 1000;
  t.Hour = static_cast<int>(seconds / 3600);
  t.Minute = static_cast<int>(seconds / 60 % 60);
  t.Second = static_cast<int>(seconds % 60);
  return WorkbookDateTimeText(t, timeOnly, format);
}

std::string WorkbookDateTimeText(const ArchiveDateTime& t, bool timeOnly,
                                 const DateTimeFormat& format) {
  if (timeOnly) return FormatArchiveTime(t, format);
  std::string out = FormatArchiveDate(t, format);
  if (t.Hour != 0 || t.Minute != 0 || t.Second != 0) {
    out += ' ';
    out += FormatArchiveTime(t, format);
  }
  return out;
}

bool IsBuiltinDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

bool IsDateFormatCode(std::string_view code) {
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    switch (c) {
      case ';':
        return false;  // only the first section decides
      case '"': {
        const size_t close = code.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is shown, padded or repeated, never a field
        break;
      case '[': {
        // Colours and conditions are skipped; elapsed-time fields ([h], [mm], [ss]) are times.
        const size_t close = code.find(']', i + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view inner = code.substr(i + 1, close - i - 1);
        if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos)
          return true;
        i = close;
        break;
      }
      case 'd':
      case 'D':
      case 'm':
      case 'M':
      case 'y':
      case 'Y':
      case 'h':
      case 'H':
      case 's':
      case 'S':
        return true;
      default:
        break;
    }
  }
  return false;
}

std::string WorkbookBoolText(bool value) {
  return value ? "True" : "False";
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of an escape "_xHHHH_" at `at`, or -1.
int EscapeAt(std::string_view text, size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
    return -1;
  int v = 0;
  for (size_t k = at + 2; k < at + 6; ++k) {
    const int h = HexValue(text[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

std::string DecodeXmlEscapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int unit = EscapeAt(text, i);
    if (unit < 0) {
      out += text[i++];
      continue;
    }
    i += 7;
    char32_t cp = static_cast<char32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int low = EscapeAt(text, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
             (static_cast<char32_t>(low) - 0xDC00);
        i += 7;
      } else {
        cp = U'\uFFFD';
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = U'\uFFFD';
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace vantrel
