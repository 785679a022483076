// Cell values of workbooks as texts, the way the workbench has always shown them: numbers with up
// to 15 significant digits, dates in the locale's short date and long time, truth values and
// error values by their names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/datetime.h"

namespace vantrel {

// 15 significant digits, the given separator, no grouping; exponent form when the exponent is
// below -4 or at least 15: 0.5 -> "0.5", 1e-5 -> "1E-05", 123456789012345678 ->
// "1.23456789012346E+17"; -0 -> "0"; "NAN", "INF", "-INF".
std::string WorkbookNumberText(double x, char separator);

// A date serial number of a workbook (days since its epoch; the fraction is the time of day) as
// the short date, a blank and the long time when the time is not midnight, or the time alone
// below one day. The 1900 system counts its fictitious 29 February 1900 (serial 60), which
// exists in no calendar, so that serial and any negative or beyond-9999 serial give nothing.
std::optional<std::string> WorkbookDateText(double serial, bool date1904,
                                            const DateTimeFormat& format);
// A calendar date and time in the same form; `timeOnly` shows the time alone.
std::string WorkbookDateTimeText(const ArchiveDateTime& t, bool timeOnly,
                                 const DateTimeFormat& format);

// Whether a number format shows dates or times: the built-in formats 14 to 22 and 45 to 47, or a
// format code whose first section holds a date or time field outside quoted and escaped text.
bool IsBuiltinDateFormat(int id);
bool IsDateFormatCode(std::string_view code);

// Truth values as the automation's conversion gives them.
std::string WorkbookBoolText(bool value);

// Decodes the "_xHHHH_" escapes that workbook XML uses for characters XML cannot carry
// (control characters, and "_x005F_" for the underscore itself).
std::string DecodeXmlEscapes(std::string_view text);

}  // namespace vantrel
