/*
 * Each cell is computed afresh from the processor at its row, so nothing is kept between calls.
 */
#include "editing/app_page.h"

#include <algorithm>
#include <string_view>

#include "model/enums.h"

namespace vantrel {

namespace {

constexpr std::string_view kHeaders[kAppProcGridColumns] = {"Имя", "Тип", "Комментарий", "ActMode",
                                                            "ReqMode"};

}  // namespace

int AppProcGridRows(const TApp* app) {
  // The header plus at least one body row: no processors give 2 rows, three processors give 4.
  return 1 + std::max(app ? app->ProcN() : 0, 1);
}

GridCell AppProcGridCell(const TApp* app, int row, int column) {
  if (column < 0 || column >= kAppProcGridColumns) return {};
  if (row == 0) return {std::string(kHeaders[column]), std::nullopt, CellAlign::Left, true};
  // Body row r shows the processor at position r. A null app or a missing position gives an empty
  // cell.
  const TProcessor* proc = app ? app->Procs.Find(row) : nullptr;
  GridCell cell;
  if (!proc) return cell;
  switch (column) {
    case 0:
      cell.text = proc->name;
      break;
    case 1:
      cell.text = "Processor";
      break;
    case 2:
      cell.text = proc->comment;
      break;
    case 3:
      cell.text = ModeDisplayText(proc->ActMode);
      break;
    default:
      cell.text = ModeDisplayText(proc->ReqMode);
      break;
  }
  return cell;
}

}  // namespace vantrel
