// The used cells of a worksheet as a reader found them, before they are laid out in the value
// table. Only cells that hold a text are kept, so memory follows the cells and not the size of
// the file or of the sheet's claimed dimensions.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string>

#include "model/datetime.h"
#include "model/status.h"

namespace vantrel {

// The largest sheet a workbook can hold.
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxCols = 16384;
// The value table is a dense grid of texts: a used range beyond this many cells is refused
// rather than allowed to take the machine's memory.
inline constexpr long long kMaxTableCells = 4'000'000;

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

struct SheetCell {
  int row = 0;  // 1-based
  int col = 0;  // 1-based
  std::string text;
};

class SheetCells {
 public:
  // Keeps a cell at a position the caller has checked against the sheet's limits; empty texts
  // are not kept and do not count as used.
  void Add(int row, int col, std::string text) {
    if (text.empty()) return;
    if (row > rows_) rows_ = row;
    if (col > cols_) cols_ = col;
    cells_.push_back({row, col, std::move(text)});
  }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  size_t Count() const { return cells_.size(); }
  const std::deque<SheetCell>& Cells() const { return cells_; }
  // The cells to take their texts away (the counts stay).
  std::deque<SheetCell>& TakeCells() { return cells_; }

 private:
  // A sheet may hold millions of cells: they are kept in blocks that never move, rather than in
  // one array copied whenever it grows.
  std::deque<SheetCell> cells_;
  int rows_ = 0;
  int cols_ = 0;
};

// "F120" for row 120, column 6.
std::string CellReference(int row, int col);

// The common refusals of the readers.
Status CellOutsideSheet(std::string_view reference);
Status TooManyCells();
Status LoadCancelled();

}  // namespace vantrel
