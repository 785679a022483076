// The application page's grid of processors: a header row, then one row per processor with its
// name, "Processor", its comment and its ActMode and ReqMode; an application without processors
// shows one empty row.
#pragma once

#include "model/grid_cell.h"
#include "model/records.h"

namespace vantrel {

inline constexpr int kAppProcGridColumns = 5;

// Rows of the grid, the header row included; `app` may be null (no application: an empty row).
int AppProcGridRows(const TApp* app);

// The cell at `row`, `column` (row 0 is the header row). Cells outside the grid are empty.
GridCell AppProcGridCell(const TApp* app, int row, int column);

}  // namespace vantrel
