// Reading the history of the graph report's series from the archive: each series names a column
// ("Processor1.PV3.ProcValue"), found in the header by the end of its name, and the file is read
// once, top to bottom, taking from each row only its date and the cells the series need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/datetime.h"
#include "model/status.h"

namespace vantrel {

// A point's time as whole seconds on a calendar that knows no time zones: it orders and spaces
// the rows as their stamps read, whatever the clock of the machine that draws them.
int64_t GraphSeconds(const ArchiveDateTime& t);
ArchiveDateTime GraphDateTime(int64_t seconds);

// The points of one series, in the order they were read or appended.
struct GraphPoints {
  std::vector<double> X;  // GraphSeconds of each point
  std::vector<double> Y;
  size_t size() const { return Y.size(); }
  bool empty() const { return Y.empty(); }
  void Append(double x, double y) {
    X.push_back(x);
    Y.push_back(y);
  }
};

// The column (numbered from 1, "SystemTime" being 1) of each requested name in the header line,
// 0 for none. A cell matches a name when the name's first occurrence in it, letter case aside,
// ends at the cell's last character or the one before it ("average" finds "...averageA"). A cell
// goes to the first name it matches; a later cell overwrites an earlier one, so with several
// applications in the archive the last one wins.
std::vector<int> FindGraphColumns(std::string_view header, const std::vector<std::string>& names);

// One number of a row: the cell read as a real; a cell that does not read as a finite number
// (an empty cell, "True", a text) gives 0.
double GraphCellValue(std::string_view cell);

// Appends to series[k] (one per name) a point for every data row of the archive. A value carries
// over from row to row when the row is too short to hold its column, and is 0 before the first
// row and for a name that found no column. A row whose first cell is no date and time ends the
// reading with a message naming it; the points read before it stay. An empty line is no row.
Status ReadGraphHistory(const std::filesystem::path& archive, const std::vector<std::string>& names,
                        const DateTimeFormat& format, std::vector<GraphPoints>& series);

}  // namespace vantrel
