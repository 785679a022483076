// Pieces shared by the workbook fuzz targets: packages built from an input's parts, so that
// mutations reach the XML readers instead of dying on a zip checksum, and the promises every
// sheet reader keeps whether it accepts or refuses a file.
#pragma once

#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "import/xls_table.h"

namespace vantrel::fuzz {

// A stored (uncompressed) zip package of the given parts, written to a file of this process.
class PackageFile {
 public:
  explicit PackageFile(const char* name)
      : path_(std::filesystem::temp_directory_path() /
              (std::string(name) + "-" + std::to_string(::getpid()))) {}
  ~PackageFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  const std::filesystem::path& Write(
      const std::vector<std::pair<std::string, std::string_view>>& parts) {
    int error = 0;
    zip_t* z = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr) Fail("zip_open for writing");
    for (const auto& [name, bytes] : parts) {
      zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
      const zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) : -1;
      if (index < 0) Fail("zip_file_add", name);
      zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) Fail("zip_close");
    return path_;
  }

 private:
  std::filesystem::path path_;
};

// The input's pieces between NUL bytes.
inline std::vector<std::string_view> Pieces(std::string_view rest) {
  std::vector<std::string_view> pieces;
  while (!rest.empty()) pieces.push_back(TakeUntil(rest, '\0'));
  return pieces;
}

// What every reader promises: an accepted sheet has its cells inside the sheet and its counts,
// none empty, within the table's size, and lays out with every cell where it belongs; a refused
// one says why.
inline void CheckSheet(const Result<SheetCells>& read) {
  if (!read) {
    if (read.message().empty()) Fail("a refused workbook gives no message");
    return;
  }
  const SheetCells& cells = *read;
  if (cells.Rows() > kSheetMaxRows || cells.Cols() > kSheetMaxCols) Fail("used range too large");
  if ((cells.Rows() + 2LL) * (cells.Cols() + 1LL) > kMaxTableCells) Fail("more cells than the cap");
  size_t count = 0;
  int lastRow = 0, lastCol = 0;
  std::string last;
  cells.ForEach([&](int row, int col, const std::string& text) {
    if (row < 1 || col < 1 || row > cells.Rows() || col > cells.Cols())
      Fail("a cell outside the used range");
    if (text.empty()) Fail("an empty cell was kept");
    ++count;
    lastRow = row;
    lastCol = col;
    last = text;
  });
  if (count != cells.Count()) Fail("the count of used cells is wrong");
  const XlsTable table{SheetCells(cells)};
  if (table.XLSrows() != cells.Rows() || table.XLScols() != cells.Cols())
    Fail("the table's counts differ from the sheet's");
  if (count > 0 && table.Cell(lastCol, lastRow + 1) != last) Fail("a cell laid out elsewhere");
}

inline CellTextOptions FuzzTextOptions() {
  CellTextOptions o;
  o.separator = '.';
  return o;
}

}  // namespace vantrel::fuzz
