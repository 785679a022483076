// Plain text tables: each line a table row, its blank-separated words the row's cells, read by
// the same rules as every word list of the model.
#include <cerrno>
#include <cstring>
#include <fstream>

#include "import/readers.h"
#include "model/codepage.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr std::streamsize kTextTableCap = 256 << 20;

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (NextCodePoint(s, i) == kInvalidCodePoint) return false;
  }
  return true;
}

}  // namespace

Result<SheetCells> ReadTextTable(const std::filesystem::path& path, const LoadControl& control) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Error(std::string("файл не открывается: ") + std::strerror(errno));
  std::string bytes;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    if (static_cast<std::streamsize>(bytes.size()) + in.gcount() > kTextTableCap) {
      return Status::Error("текстовая таблица больше " + std::to_string(kTextTableCap >> 20) +
                           " МБ");
    }
    bytes.append(buf, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return Status::Error("файл не читается");

  int total = 0;
  for (char c : bytes) total += c == '\n';
  if (!bytes.empty() && bytes.back() != '\n') ++total;

  SheetCells cells;
  int row = 0;
  // A byte-order mark is no text of the first cell.
  const std::string_view bom = "\xEF\xBB\xBF";
  for (size_t start = std::string_view(bytes).starts_with(bom) ? bom.size() : 0;
       start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    if (++row > kSheetMaxRows) return CellOutsideSheet(CellReference(row, 1));
    // One word past the sheet's edge is enough to refuse the line: it is split no further.
    std::vector<std::string> words = IsUtf8(line)
                                         ? ParseWordList(line, kSheetMaxCols + 1)
                                         : ParseWordList(Cp1251ToUtf8(line), kSheetMaxCols + 1);
    if (words.size() > static_cast<size_t>(kSheetMaxCols)) {
      return CellOutsideSheet(CellReference(row, kSheetMaxCols + 1));
    }
    int col = 0;
    for (const std::string& w : words) {
      if (Status s = cells.Add(row, ++col, w); !s) return s;
    }
    if (row % 256 == 0) {
      if (control.Cancelled()) return LoadCancelled();
      control.Report(row, total);
    }
  }
  control.Report(total, total);
  return cells;
}

}  // namespace vantrel
