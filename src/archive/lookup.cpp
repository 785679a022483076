#include "archive/lookup.h"

#include <vector>

#include "archive/lines.h"
#include "model/codepage.h"
#include "model/text.h"

namespace vantrel {

std::string BadStampMessage(const std::filesystem::path& archive, long long line,
                            std::string_view cell, const DateTimeFormat& format) {
  // The cell comes from outside: only a displayable, short piece of it goes into the message.
  const std::string shown = ModelText(Cp1251ToUtf8(cell.substr(0, 40)), 40);
  return "Файл " + QuotedPath(archive) + ", строка " + std::to_string(line) + ": \"" + shown +
         "\" не является датой и временем вида " + format.ShortDate + "/" + format.LongTime;
}

Result<std::string> ArchiveValueAt(const std::filesystem::path& archive, std::string_view dateText,
                                   std::string_view timeText, std::string_view column,
                                   const DateTimeFormat& format) {
  const auto date = ParseArchiveDate(dateText, format);
  if (!date) {
    return Status::Error("\"" + ModelText(dateText, 40) + "\" не является датой вида " +
                         format.ShortDate);
  }
  const auto time = ParseArchiveTime(timeText, format);
  if (!time) {
    return Status::Error("\"" + ModelText(timeText, 40) + "\" не является временем вида " +
                         format.LongTime);
  }
  const ArchiveDateTime target = CombineDateTime(*date, *time);

  LineReader reader;
  if (Status s = reader.Open(archive); !s) return s;
  std::string_view line;
  if (!reader.Next(line)) {
    if (Status s = reader.status(); !s) return s;
    return std::string(kArchiveNoValue);
  }
  std::vector<std::string_view> cells;
  SplitCells(line, cells);
  size_t col = cells.size();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (EqualsNoCase(cells[i], column)) {
      col = i;
      break;
    }
  }
  if (col == cells.size()) return std::string(kArchiveNoValue);

  // Only the answering cell is kept (as text, since the reader reuses its buffer); a row too
  // short to have it answers "NaN".
  std::string chosen;
  bool haveRow = false;
  bool haveCell = false;
  while (reader.Next(line)) {
    if (line.empty()) continue;  // a blank line is no row
    SplitCells(line, cells);
    const std::string_view stampCell = cells.empty() ? line : cells.front();
    const auto stamp = ParseArchiveStamp(stampCell, format);
    if (!stamp) return Status::Error(BadStampMessage(archive, reader.number(), stampCell, format));
    if (*stamp > target) break;  // the row before this one, if any, answers
    haveRow = true;
    haveCell = col < cells.size();
    if (haveCell) chosen.assign(cells[col]);
    if (*stamp == target) break;
  }
  if (Status s = reader.status(); !s) return s;
  if (!haveRow || !haveCell) return std::string(kArchiveNoValue);
  return Cp1251ToUtf8(chosen);
}

}  // namespace vantrel
