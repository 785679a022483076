/*
 * Keeps the cells a reader finds one grid row below their table row, so grid rows 0 and 1 and
 * column 0 stay free for the value table. Add runs Keep and then Put; readers that share a text
 * among many cells call Keep once and Put for each cell. Keep stores the text in the grid's text
 * store and refuses it once the stored texts pass kMaxTableTextBytes. Put first asks Fits, so the
 * extents and the count change only for a cell that is accepted. The refusal messages shared by
 * the readers are also built here.
 */
#include "import/sheet_cells.h"

#include <algorithm>

namespace vantrel {

namespace {

// The used range reaching `row`, `col` is too large for the value table.
Status TooManyCells(int row, int col) {
  return Status::Error("лист слишком велик: занятые ячейки доходят до " + CellReference(row, col) +
                       ", а таблица вмещает " + std::to_string(kMaxTableCells) + " ячеек");
}

Status TooMuchText() {
  return Status::Error("тексты ячеек листа занимают больше " +
                       std::to_string(kMaxTableTextBytes >> 20) + " МБ");
}

}  // namespace

Status SheetCells::Add(int row, int col, std::string_view text) {
  if (text.empty()) return Status::Ok();
  auto kept = Keep(text);
  if (!kept) return kept.status();
  return Put(row, col, *kept);
}

Result<CellText> SheetCells::Keep(std::string_view text) {
  const CellText kept = grid_.Texts().Keep(text);
  if (grid_.Texts().Bytes() > kMaxTableTextBytes) return TooMuchText();
  return kept;
}

Status SheetCells::Fits(int row, int col) const {
  const int rows = std::max(rows_, row), cols = std::max(cols_, col);
  // The +2 and +1 are the two header rows and the row-number column of the grid; the sums are
  // multiplied as long long so that no int overflows. For example, 99,998 rows of 199 columns make
  // 100,000 × 200 = 20,000,000 grid cells, which is exactly the limit and still fits.
  if ((static_cast<long long>(rows) + 2) * (static_cast<long long>(cols) + 1) > kMaxTableCells) {
    return TooManyCells(rows, cols);
  }
  return Status::Ok();
}

Status SheetCells::Put(int row, int col, const CellText& text) {
  if (text.Empty()) return Status::Ok();
  if (Status s = Fits(row, col); !s) return s;
  const int rows = std::max(rows_, row), cols = std::max(cols_, col);
  const CellText* was = grid_.At(row + 1, col);
  // Only an empty slot raises the count, so writing to the same cell twice still counts it once.
  if (was == nullptr || was->Empty()) ++count_;
  grid_.Set(row + 1, col, text);
  rows_ = rows;
  cols_ = cols;
  return Status::Ok();
}

std::string CellReference(int row, int col) {
  std::string letters;
  // Letters are counted from 1 with no zero digit: column 28 gives 'B' (27 % 26), then c = 1 gives
  // 'A', reversed to "AB". Column 0 gives no letters at all.
  for (int c = col; c > 0; c = (c - 1) / 26) letters += static_cast<char>('A' + (c - 1) % 26);
  std::reverse(letters.begin(), letters.end());
  return letters + std::to_string(row);
}

Status CellOutsideSheet(std::string_view reference) {
  return Status::Error("ячейка " + std::string(reference.substr(0, 40)) +
                       " лежит за пределами листа (" + CellReference(kSheetMaxRows, kSheetMaxCols) +
                       ")");
}

Status LoadCancelled() {
  return Status::Error("загрузка прервана");
}

}  // namespace vantrel
