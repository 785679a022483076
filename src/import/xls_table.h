// The value table of a processor, `XlsTable`: the first worksheet of its workbook (or a text
// table) laid out as the table window shows it. Grid row 0 holds the columns' role marks, grid
// row 1 the bound variables' names, grid rows 2 to XLSrows + 1 the table rows; grid column 0
// holds the row numbers and the "Title:" and "Data:" marks. The value of table row r, column c
// is grid cell (c, r + 1).
//
// Reading (XlsReadTable) touches no model record, so it may run on a worker with progress and a
// cancel flag; applying the result (XlsApplyTable) belongs to the thread that owns the model.
#pragma once

#include <string>
#include <string_view>

#include "import/sheet_cells.h"
#include "model/records.h"
#include "model/status.h"

namespace vantrel {

// Whose table it is: a table read for one processor is never taken for another's, nor for the
// same processor after it was given another file.
struct XlsTableOwner {
  int App = 0;        // position of the application
  int ProcOrder = 0;  // identity of the processor in it
  std::string FileName;
  friend bool operator==(const XlsTableOwner&, const XlsTableOwner&) = default;
};
XlsTableOwner XlsOwnerOf(int app, const TProcessor& proc);

class XlsTable {
 public:
  // An empty table: one grid row pair and the row-number column, owned by nobody.
  XlsTable() = default;
  // A grid for `rows` table rows and `cols` table columns, all cells empty.
  XlsTable(int rows, int cols);
  // The grid of `cells` laid out (moved, not copied), its labels still empty.
  explicit XlsTable(SheetCells&& cells);

  int XLSrows() const { return rows_; }
  int XLScols() const { return cols_; }
  int GridRows() const { return rows_ + 2; }
  int GridCols() const { return cols_ + 1; }
  // Cells by grid column and grid row; outside the grid a read gives "" and a write does
  // nothing.
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, std::string_view text);
  // The memory the cells take.
  size_t Bytes() const { return cells_.Bytes(); }

  XlsTableOwner owner;

 private:
  bool Inside(int col, int row) const {
    return col >= 0 && row >= 0 && col < GridCols() && row < GridRows();
  }
  int rows_ = 0;
  int cols_ = 0;
  CellGrid cells_;
};

enum class XlsFileKind { kNone, kXlsx, kXls, kOds, kText };
// The kind of table a file name stands for, by the exact end of the name: "xlsx", "xls", "ods",
// "txt". The test is case-sensitive, so "data.XLSX" stands for none.
XlsFileKind XlsKindOfName(std::string_view fileName);

// Reads the file into a new table owned by `owner` (whose FileName names the file). The
// messages are the user's: a missing file, a name of no known kind, a damaged, protected or
// oversized workbook, a cancelled load.
Result<XlsTable> XlsReadTable(const XlsTableOwner& owner, const CellTextOptions& options,
                              const LoadControl& control);

// Takes a table read for the processor: XLSrows and XLScols from it, the loaded flag on, the
// labels of XlsLabelTable; `table` gets it.
void XlsApplyTable(TProcessor& proc, XlsTable&& read, XlsTable& table);

// The labels of the table window: "Var" and the column number in grid row 1, the table row
// numbers in grid column 0 with "Title:" and "Data:" on the title and first data rows, and for
// every column bound to a variable its role mark in grid row 0 and its name in grid row 1.
void XlsLabelTable(const TProcessor& proc, XlsTable& table);

// The whole load of a processor's table (XlsLoadTable): nothing when it names no file;
// otherwise the file is read and applied. A load that fails leaves `table` as it was (still
// owned by whoever it was read for), turns the processor's loaded flag off and returns the
// message to show.
Status XlsLoadTable(int app, TProcessor& proc, XlsTable& table, const CellTextOptions& options,
                    const LoadControl& control = {});

// Whether `table` holds the processor's own file, read for it.
bool XlsTableIsFor(const XlsTable& table, int app, const TProcessor& proc);

// The name a new variable gets from grid row 1 of a column: a model text of at most 30
// characters, so a title with line breaks or tabs gives blanks instead.
std::string XlsVariableName(const XlsTable& table, int col);

}  // namespace vantrel
