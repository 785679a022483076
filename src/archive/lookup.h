// Looking up one value in the archive: the cell of a named column in the row that was current at
// a given date and time. The lab entry of an estimator uses it to fetch the measured value at
// the time of a sample.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/datetime.h"
#include "model/status.h"

namespace vantrel {

inline constexpr std::string_view kArchiveNoValue = "NaN";

// The text (UTF-8) of column `column` (its name matched without regard to letter case) in the
// row written at `dateText` `timeText`, or, between rows, in the last row before it; after the
// last row, in the last row. "NaN" when the column is unknown, the time lies before the first row,
// the file has no rows or the chosen row has no such cell. An unreadable file, a date or time
// that does not read in `format`, or a row whose first cell is not a date and time reached
// before the answer is found, is an error naming the text and, for a row, its line.
Result<std::string> ArchiveValueAt(const std::filesystem::path& archive, std::string_view dateText,
                                   std::string_view timeText, std::string_view column,
                                   const DateTimeFormat& format);

// The message for a first cell that is not a date and time.
std::string BadStampMessage(const std::filesystem::path& archive, long long line,
                            std::string_view cell, const DateTimeFormat& format);

}  // namespace vantrel
