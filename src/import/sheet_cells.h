// The used cells of a worksheet as a reader found them, before they are laid out in the value
// table. Only cells that hold a text are kept, so memory follows the cells and not the size of
// the file or of the sheet's claimed dimensions.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "import/cell_store.h"
#include "model/datetime.h"
#include "model/status.h"

namespace vantrel {

// The largest sheet a workbook can hold.
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxCols = 16384;
// The value table is a grid of sixteen-byte cells: a used range beyond this many grid cells
// (about 320 MB) is refused as soon as a cell passes it, rather than allowed to take the
// machine's memory. 100,000 rows of 199 columns fit.
inline constexpr long long kMaxTableCells = 20'000'000;
// Texts too long to stand in a cell are kept once each; together they may take this much.
inline constexpr size_t kMaxTableTextBytes = size_t{256} << 20;

// How a long load reports and stops: `progress(rowsDone, rowsTotal)` as rows are read, and a
// flag another thread may set to abandon the load (which then changes nothing).
struct LoadControl {
  std::function<void(int rowsDone, int rowsTotal)> progress;
  const std::atomic<bool>* cancel = nullptr;

  bool Cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
  void Report(int done, int total) const {
    if (progress) progress(done, total);
  }
};

// What the readers need to turn cell values into texts: the decimal separator and the short
// date and long time formats of the user's locale.
struct CellTextOptions {
  char separator = '.';
  DateTimeFormat dates;
};

// The cells of a sheet, held where the value table will show them (table row r in grid row
// r + 1), so that laying them out moves them and copies nothing.
class SheetCells {
 public:
  // Keeps a cell at a position the caller has checked against the sheet's limits; empty texts
  // are not kept and do not count as used. Refused when the used range would pass
  // kMaxTableCells grid cells or the long texts kMaxTableTextBytes.
  Status Add(int row, int col, std::string_view text);
  // A text for many cells (a shared string, a repeated cell): kept once, put with Put.
  Result<CellText> Keep(std::string_view text);
  Status Put(int row, int col, const CellText& text);
  // Whether the used range may reach `row`, `col` (refused with the message Add would give).
  Status Fits(int row, int col) const;

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // The used cells.
  size_t Count() const { return count_; }
  // "" where the sheet holds nothing.
  std::string Text(int row, int col) const { return grid_.Text(row + 1, col); }
  // The memory the cells take.
  size_t Bytes() const { return grid_.Bytes(); }
  // Every used cell, row by row: each(row, col, text).
  template <class F>
  void ForEach(F&& each) const {
    grid_.ForEach([&](int r, int c, const CellText& t) { each(r - 1, c, grid_.Texts().Text(t)); });
  }
  // The grid of the value table, its rows 0 and 1 and column 0 still empty.
  CellGrid TakeGrid() && { return std::move(grid_); }

 private:
  CellGrid grid_;
  int rows_ = 0;
  int cols_ = 0;
  size_t count_ = 0;
};

// "F120" for row 120, column 6.
std::string CellReference(int row, int col);

// The common refusals of the readers.
Status CellOutsideSheet(std::string_view reference);
Status LoadCancelled();

}  // namespace vantrel
