// The texts of single archive cells, written straight into a caller's buffer. A full processor
// has a million and a half cells per row, so these avoid every string operation; the string
// forms in columns.h are built on them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// Room a real or an integer needs at most ("-1.23456789012346E-308", "-9223372036854775808");
// a real's writer may store a little past its text, within this room.
inline constexpr size_t kMaxRealCell = 48;
inline constexpr size_t kMaxIntCell = 24;

// A real in the general format with 15 significant digits: fixed notation for
// 1e-4 <= |x| < 1e15 after rounding, otherwise mantissa and "E" exponent ("1E-05", "1.5E20");
// "NAN", "INF", "-INF"; -0 as "0". Returns the end of the text.
char* WriteArchiveReal(char* p, double x, char separator);
char* WriteArchiveInt(char* p, long long v);

// A text as the file holds it: Windows-1251, ";" turned into "," and line breaks into blanks.
// Writes at most utf8.size() bytes.
char* WriteArchiveText(char* p, std::string_view utf8);

// Whether `utf8` written by WriteArchiveText gives exactly `cell`. Costs one comparison for plain
// ASCII texts; others are converted in `scratch`.
bool SameArchiveTextConverted(std::string_view utf8, std::string_view cell, std::string& scratch);
inline bool SameArchiveText(std::string_view utf8, std::string_view cell, std::string& scratch) {
  if (utf8.size() == cell.size()) {
    size_t i = 0;
    for (; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c != static_cast<unsigned char>(cell[i]) || c >= 0x80 || c == ';' || c == '\r' ||
          c == '\n') {
        break;
      }
    }
    if (i == utf8.size()) return true;
  }
  // The written text is never longer than its source; a longer source needs the conversion.
  if (utf8.size() < cell.size()) return false;
  return SameArchiveTextConverted(utf8, cell, scratch);
}

}  // namespace vantrel
