/*
 * Converts archive stamps to and from a zone-free count of seconds, maps series names onto header
 * columns, and reads the archive in one pass. ReadGraphHistory passes the header line to
 * FindGraphColumns and builds a table from column number to the series that want it. For each row
 * it then parses the stamp, walks the cells only as far as the rightmost wanted column, and
 * appends one point per series.
 */
#include "reports/graph_history.h"

#include <algorithm>
#include <cmath>

#include "archive/lines.h"
#include "archive/lookup.h"
#include "model/text.h"

namespace vantrel {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so the leap day falls last and doy needs no leap test; January
  // and February belong to the year before. Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy
  // 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the first occurrence of `lowerName` in `cell` (compared in lower case) ends, or npos.
size_t FirstEnd(std::string_view cell, std::string_view lowerName) {
  if (lowerName.empty() || lowerName.size() > cell.size()) return std::string_view::npos;
  for (size_t i = 0; i + lowerName.size() <= cell.size(); ++i) {
    size_t j = 0;
    while (j < lowerName.size() && Lower(cell[i + j]) == lowerName[j]) ++j;
    // Only the first occurrence counts: name "pv" in cell "pv1.pv" ends at 2, not 6, so the end
    // test in FindGraphColumns fails although the cell ends with the name. Lower changes ASCII
    // letters only, so other bytes must match exactly.
    if (j == lowerName.size()) return i + j;
  }
  return std::string_view::npos;
}

}  // namespace

int64_t GraphSeconds(const ArchiveDateTime& t) {
  return DaysFromCivil(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
}

ArchiveDateTime GraphDateTime(int64_t seconds) {
  // Division truncates toward zero, so a negative remainder borrows a day: -1 gives day -1 and
  // 86399, which is 1969-12-31 23:59:59.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  ArchiveDateTime t;
  CivilFromDays(days, t.Year, t.Month, t.Day);
  t.Hour = static_cast<int>(rest / 3600);
  t.Minute = static_cast<int>(rest / 60 % 60);
  t.Second = static_cast<int>(rest % 60);
  return t;
}

std::vector<int> FindGraphColumns(std::string_view header, const std::vector<std::string>& names) {
  std::vector<std::string> lower;
  lower.reserve(names.size());
  for (const std::string& n : names) lower.push_back(AsciiLower(n));
  std::vector<int> columns(names.size(), 0);
  std::vector<std::string_view> cells;
  SplitCells(header, cells);
  for (size_t c = 0; c < cells.size(); ++c) {
    for (size_t k = 0; k < lower.size(); ++k) {
      const size_t end = FirstEnd(cells[c], lower[k]);
      // The match must end at the cell's last character or the one before it. With name "average",
      // cell "Processor1.PV3.averageA" has end = size - 1 and matches, while "averageAB" leaves
      // two characters and does not.
      if (end != std::string_view::npos && end + 1 >= cells[c].size()) {
        columns[k] = static_cast<int>(c + 1);
        // A cell goes to the first name it matches, so of two equal names only the earlier one can
        // get a column, and the other stays 0.
        break;
      }
    }
  }
  return columns;
}

double GraphCellValue(std::string_view cell) {
  const std::optional<double> v = TryParseReal(cell);
  return (v && std::isfinite(*v)) ? *v : 0.0;
}

Status ReadGraphHistory(const std::filesystem::path& archive, const std::vector<std::string>& names,
                        const DateTimeFormat& format, std::vector<GraphPoints>& series) {
  series.resize(names.size());
  LineReader reader;
  if (Status s = reader.Open(archive); !s) return s;
  std::string_view line;
  if (!reader.Next(line)) return reader.status();
  const std::vector<int> columns = FindGraphColumns(line, names);
  const int last = columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end());

  // The series wanting each column, so that a row's cells are visited once, left to right.
  std::vector<std::vector<size_t>> wanted(static_cast<size_t>(last) + 1);
  for (size_t k = 0; k < columns.size(); ++k) {
    // A name that matched column 1, the stamp, is listed in wanted[1], which the row loop never
    // visits, so its values stay 0.
    if (columns[k] > 0) wanted[static_cast<size_t>(columns[k])].push_back(k);
  }
  std::vector<double> values(names.size(), 0.0);
  while (reader.Next(line)) {
    if (line.empty()) continue;
    const size_t firstEnd = line.find(';');
    const std::string_view stampCell = line.substr(0, firstEnd);
    const std::optional<ArchiveDateTime> stamp = ParseArchiveStamp(stampCell, format);
    if (!stamp || firstEnd == std::string_view::npos) {
      return Status::Error(BadStampMessage(archive, reader.number(), stampCell, format));
    }
    // Cells 2.. up to the last one any series needs; the rest of the line is never looked at.
    const char* p = line.data() + firstEnd + 1;
    const char* const end = line.data() + line.size();
    for (int c = 2; c <= last; ++c) {
      const char* start = p;
      while (p != end && *p != ';') ++p;  // cells are short: a plain scan beats a call per cell
      // A cell counts only when a ';' closes it, so text after a row's last ';' is treated as an
      // absent cell.
      if (p == end) break;                // no c-th cell: the values carry over
      if (!wanted[static_cast<size_t>(c)].empty()) {
        const double v = GraphCellValue(std::string_view(start, static_cast<size_t>(p - start)));
        for (const size_t k : wanted[static_cast<size_t>(c)]) values[k] = v;
      }
      ++p;
    }
    const auto x = static_cast<double>(GraphSeconds(*stamp));
    for (size_t k = 0; k < series.size(); ++k) series[k].Append(x, values[k]);
  }
  return reader.status();
}

}  // namespace vantrel
