#include "import/sheet_cells.h"

#include <algorithm>

namespace vantrel {

std::string CellReference(int row, int col) {
  std::string letters;
  for (int c = col; c > 0; c = (c - 1) / 26) letters += static_cast<char>('A' + (c - 1) % 26);
  std::reverse(letters.begin(), letters.end());
  return letters + std::to_string(row);
}

Status CellOutsideSheet(std::string_view reference) {
  return Status::Error("ячейка " + std::string(reference.substr(0, 40)) +
                       " лежит за пределами листа (" + CellReference(kSheetMaxRows, kSheetMaxCols) +
                       ")");
}

Status TooManyCells() {
  return Status::Error("таблица больше " + std::to_string(kMaxTableCells) + " ячеек");
}

Status LoadCancelled() {
  return Status::Error("загрузка прервана");
}

}  // namespace vantrel
