// Dates and times in the short date and long time formats: the archive writes and reads them in
// the first cell of every row (date, "/", time), and the workbook import shows date cells in
// them. They live with the model so that both layers reach them. The formats are a plain
// value chosen once at start-up and handed to every reader and writer, so that tests (and two
// workspaces in one process) never share hidden state, and the clock is passed in by the caller.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A wall-clock date and time to the second. Fields compare in order, which is chronological.
struct ArchiveDateTime {
  int Year = 2000;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  friend auto operator<=>(const ArchiveDateTime&, const ArchiveDateTime&) = default;
};

// Three-way comparisons of the date part alone and of the time of day alone.
std::strong_ordering CompareDates(const ArchiveDateTime& a, const ArchiveDateTime& b);
std::strong_ordering CompareTimesOfDay(const ArchiveDateTime& a, const ArchiveDateTime& b);

// The short date and long time formats. Patterns are made of fields and literal characters:
// dates use D or DD (day), M or MM (month), YY or YYYY (year); times use H or HH (hour), M or MM
// (minute), S or SS (second). A doubled letter writes two digits; a single one writes no leading
// zero. Readers accept one or two digits for any field but the year.
struct DateTimeFormat {
  std::string ShortDate = "DD.MM.YYYY";
  std::string LongTime = "H:MM:SS";
};

// The formats of this platform. Archives travel between machines and are read back by the
// graph report and the lab entry with whatever formats that machine has, so every locale gets
// the Russian forms "DD.MM.YYYY" and "H:MM:SS" (a Russian locale by its own right, the others
// because a date with "/" would break the "date/time" cell and a day-month order that changes
// with the locale would misread old files).
DateTimeFormat DateTimeFormatFromLocale();

// A format is usable when the date holds a day, a month and a year, the time an hour and a
// minute (seconds optional), each once, and neither holds "/", ";", a digit or a line break.
bool IsUsableDateTimeFormat(const DateTimeFormat& format);

std::string FormatArchiveDate(const ArchiveDateTime& t, const DateTimeFormat& format);
std::string FormatArchiveTime(const ArchiveDateTime& t, const DateTimeFormat& format);
// The first cell of a row: date, "/", time (12.03.2023/9:05:07).
std::string FormatArchiveStamp(const ArchiveDateTime& t, const DateTimeFormat& format);

// Readers; blanks around the text are ignored, nothing else is. A time may leave out its last
// field (the seconds), as typed times often do. Dates and times that do not exist (31.04, 24:00)
// give nothing.
std::optional<ArchiveDateTime> ParseArchiveDate(std::string_view text,
                                                const DateTimeFormat& format);  // at 0:00:00
std::optional<ArchiveDateTime> ParseArchiveTime(std::string_view text,
                                                const DateTimeFormat& format);  // on 01.01.2000
// The text before the first "/" as a date and the rest as a time.
std::optional<ArchiveDateTime> ParseArchiveStamp(std::string_view text,
                                                 const DateTimeFormat& format);
// A date's fields with a time's fields.
ArchiveDateTime CombineDateTime(const ArchiveDateTime& date, const ArchiveDateTime& time);

// The local wall-clock time now. Only the outermost callers use it; everything below takes the
// time as an argument.
ArchiveDateTime LocalNow();

}  // namespace vantrel
