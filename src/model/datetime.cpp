/*
 * Writes and reads the archive's date and time texts by splitting a pattern into numeric fields
 * and literal characters with Pieces, then walking those pieces either to append digits (Format)
 * or to consume them from the text (Parse). Parse fills only the fields the pattern names and
 * checks no ranges, so each public reader starts from a default ArchiveDateTime and rejects
 * impossible values through Valid. A stamp is parsed as two halves joined by CombineDateTime.
 */
#include "model/datetime.h"

#include <cstdlib>
#include <ctime>
#include <tuple>
#include <vector>

namespace vantrel {

namespace {

// One piece of a pattern: a numeric field ('D', 'M', 'Y' in dates; 'H', 'N' for minutes, 'S' in
// times) with the number of letters written, or a literal character (field 0).
struct Piece {
  char field = 0;
  int width = 0;
  char literal = 0;
};

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A run of one field letter, in either case, makes one piece whose width is the run length; any
// other character is a literal of its own. In a time pattern M is stored as 'N' so that minutes
// never land in the month: "H:MM:SS" gives H/1, ':', N/2, ':', S/2, while in a date pattern H and
// S are plain literals.
std::vector<Piece> Pieces(std::string_view pattern, bool time) {
  std::vector<Piece> out;
  for (size_t i = 0; i < pattern.size();) {
    const char c = Upper(pattern[i]);
    const bool field =
        time ? (c == 'H' || c == 'M' || c == 'S') : (c == 'D' || c == 'M' || c == 'Y');
    if (!field) {
      out.push_back({0, 0, pattern[i]});
      ++i;
      continue;
    }
    size_t j = i;
    while (j < pattern.size() && Upper(pattern[j]) == c) ++j;
    out.push_back({time && c == 'M' ? 'N' : c, static_cast<int>(j - i), 0});
    i = j;
  }
  return out;
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool Valid(const ArchiveDateTime& t) {
  // The month is range-checked before DaysInMonth runs, so the short-circuit keeps a month outside
  // 1..12 from indexing past the day table.
  return t.Year >= 1 && t.Year <= 9999 && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 &&
         t.Day <= DaysInMonth(t.Year, t.Month) && t.Hour >= 0 && t.Hour <= 23 && t.Minute >= 0 &&
         t.Minute <= 59 && t.Second >= 0 && t.Second <= 59;
}

int& FieldOf(ArchiveDateTime& t, char field) {
  switch (field) {
    case 'D':
      return t.Day;
    case 'M':
      return t.Month;
    case 'Y':
      return t.Year;
    case 'H':
      return t.Hour;
    case 'N':
      return t.Minute;
    default:
      return t.Second;
  }
}

// Pads with zeros on the left up to `digits` and never cuts a longer number: 5 with 2 digits gives
// "05", 2023 with 2 gives "2023".
void AppendNumber(std::string& out, int value, int digits) {
  const std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) out.append(digits - text.size(), '0');
  out += text;
}

std::string Format(const ArchiveDateTime& t, std::string_view pattern, bool time) {
  std::string out;
  ArchiveDateTime copy = t;
  for (const Piece& p : Pieces(pattern, time)) {
    if (p.field == 0) {
      out += p.literal;
    } else if (p.field == 'Y') {
      // Y or YY writes the last two digits (2023 -> "23"); three or more letters write the full
      // year padded to four.
      AppendNumber(out, p.width <= 2 ? copy.Year % 100 : copy.Year, p.width <= 2 ? 2 : 4);
    } else {
      AppendNumber(out, FieldOf(copy, p.field), p.width >= 2 ? 2 : 1);
    }
  }
  return out;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads `text` against the pattern into `t`, touching only the fields the pattern names.
bool Parse(std::string_view text, std::string_view pattern, bool time, ArchiveDateTime& t) {
  text = Trimmed(text);
  const std::vector<Piece> pieces = Pieces(pattern, time);
  size_t pos = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    // Lets a time stop right before its last separator and seconds: with "H:MM:SS" the text "9:05"
    // is used up when k = 3, the ':' before SS, so the seconds become zero.
    if (time && pos == text.size() && k + 2 == pieces.size() && p.field == 0 &&
        pieces[k + 1].field == 'S') {
      t.Second = 0;  // "9:05" for "H:MM:SS"
      return true;
    }
    if (p.field == 0) {
      if (pos >= text.size() || text[pos] != p.literal) return false;
      ++pos;
      continue;
    }
    // Digits are taken greedily, up to four for a year and two otherwise, so "123" against "DD"
    // reads 12 and leaves the 3 for the next piece.
    const size_t most = p.field == 'Y' ? 4 : 2;
    size_t n = 0;
    int value = 0;
    while (pos + n < text.size() && n < most && text[pos + n] >= '0' && text[pos + n] <= '9') {
      value = value * 10 + (text[pos + n] - '0');
      ++n;
    }
    if (n == 0) return false;
    // One or two year digits mean 20xx ("23" -> 2023, "5" -> 2005); three or four are kept as
    // written.
    if (p.field == 'Y' && n <= 2) value += 2000;
    FieldOf(t, p.field) = value;
    pos += n;
  }
  return pos == text.size();
}

int Count(const std::vector<Piece>& pieces, char field) {
  int n = 0;
  for (const Piece& p : pieces) n += p.field == field;
  return n;
}

// A '/' would split a stamp in the wrong place, and a digit literal next to a field would be
// swallowed by that field's digit run.
bool CleanLiterals(std::string_view pattern) {
  for (const char c : pattern) {
    if (c == '/' || c == ';' || c == '\r' || c == '\n' || (c >= '0' && c <= '9')) return false;
  }
  return true;
}

}  // namespace

std::strong_ordering CompareDates(const ArchiveDateTime& a, const ArchiveDateTime& b) {
  return std::tie(a.Year, a.Month, a.Day) <=> std::tie(b.Year, b.Month, b.Day);
}

std::strong_ordering CompareTimesOfDay(const ArchiveDateTime& a, const ArchiveDateTime& b) {
  return std::tie(a.Hour, a.Minute, a.Second) <=> std::tie(b.Hour, b.Minute, b.Second);
}

DateTimeFormat DateTimeFormatFromLocale() {
  // POSIX precedence of the variables that name the time locale.
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      name = v;
      break;
    }
  }
  // Only the first two characters count, so "ru" and "ru_RU.UTF-8" both match; a one-letter name
  // stops at its terminator.
  const bool russian = name != nullptr && name[0] == 'r' && name[1] == 'u';
  // Both branches give the same forms on purpose (see the header); the test keeps the choice
  // visible for the day a locale needs its own.
  return russian ? DateTimeFormat{"DD.MM.YYYY", "H:MM:SS"} : DateTimeFormat{};
}

bool IsUsableDateTimeFormat(const DateTimeFormat& format) {
  const auto date = Pieces(format.ShortDate, false);
  const auto time = Pieces(format.LongTime, true);
  // LongTime is split in time mode, so its minutes count as 'N'; a pattern without seconds passes,
  // one with seconds twice does not.
  return CleanLiterals(format.ShortDate) && CleanLiterals(format.LongTime) &&
         Count(date, 'D') == 1 && Count(date, 'M') == 1 && Count(date, 'Y') == 1 &&
         Count(time, 'H') == 1 && Count(time, 'N') == 1 && Count(time, 'S') <= 1;
}

std::string FormatArchiveDate(const ArchiveDateTime& t, const DateTimeFormat& format) {
  return Format(t, format.ShortDate, false);
}

std::string FormatArchiveTime(const ArchiveDateTime& t, const DateTimeFormat& format) {
  return Format(t, format.LongTime, true);
}

std::string FormatArchiveStamp(const ArchiveDateTime& t, const DateTimeFormat& format) {
  return FormatArchiveDate(t, format) + "/" + FormatArchiveTime(t, format);
}

std::optional<ArchiveDateTime> ParseArchiveDate(std::string_view text,
                                                const DateTimeFormat& format) {
  ArchiveDateTime t;
  if (!Parse(text, format.ShortDate, false, t) || !Valid(t)) return std::nullopt;
  return t;
}

std::optional<ArchiveDateTime> ParseArchiveTime(std::string_view text,
                                                const DateTimeFormat& format) {
  ArchiveDateTime t;
  if (!Parse(text, format.LongTime, true, t) || !Valid(t)) return std::nullopt;
  return t;
}

std::optional<ArchiveDateTime> ParseArchiveStamp(std::string_view text,
                                                 const DateTimeFormat& format) {
  // Only the first '/' splits; any later one stays in the time text. Each half is trimmed on its
  // own, so "12.03.2023 / 9:05" reads.
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto date = ParseArchiveDate(text.substr(0, slash), format);
  const auto time = ParseArchiveTime(text.substr(slash + 1), format);
  if (!date || !time) return std::nullopt;
  return CombineDateTime(*date, *time);
}

ArchiveDateTime CombineDateTime(const ArchiveDateTime& date, const ArchiveDateTime& time) {
  ArchiveDateTime t = date;
  t.Hour = time.Hour;
  t.Minute = time.Minute;
  t.Second = time.Second;
  return t;
}

ArchiveDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The POSIX reentrant form; tm counts years from 1900 and months from 0.
  localtime_r(&now, &tm);
  ArchiveDateTime t;
  t.Year = tm.tm_year + 1900;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  t.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
  return t;
}

}  // namespace vantrel
