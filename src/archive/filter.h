// Extracting chosen columns (and, optionally, the rows of a period) from the archive into a
// smaller file: the "Фильтрация архива" dialog and the command line both call this.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/datetime.h"
#include "model/status.h"

namespace vantrel {

// A date range combined with a daily time window: a row is in the period when its date lies
// between the two dates and its time of day between the two times, all bounds inclusive.
struct ArchivePeriod {
  ArchiveDateTime From;
  ArchiveDateTime To;
};

// Writes to `output` the header and the rows of `archive` (rows only within `period` when one is
// given), keeping the columns that a line of the mask file selects: a column is kept when, with
// its digits removed and in lower case, it ends with a mask line (trimmed, lower case), so
// "pv.procvalue" keeps every variable's ProcValue and an empty line keeps every column. The
// output replaces any earlier file whole, and never the archive or the mask file itself.
Status ArchiveFilter(const std::filesystem::path& archive, const std::filesystem::path& mask,
                     const std::filesystem::path& output,
                     const std::optional<ArchivePeriod>& period, const DateTimeFormat& format);

// The output name typed in the save dialog: ".csv" is appended unless it ends in "csv".
std::string ArchiveFilterOutputName(std::string name);
// The information shown when the filter is done: Файл "name.csv" успешно сохранен.
std::string ArchiveFilterDoneMessage(const std::filesystem::path& output);

}  // namespace vantrel
