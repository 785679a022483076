// table: a workbook or text table loaded as the table window holds it.
#include <iostream>

#include "cli/commands.h"
#include "import/xls_table.h"
#include "model/text.h"

namespace vantrel {

namespace {

// One grid row per line with tabs between cells, so a cell's own tabs and line breaks are
// printed as blanks.
void PrintCell(std::ostream& out, const std::string& text) {
  for (char c : text) out << (c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

}  // namespace

int CmdTable(const TableOptions& options) {
  TProcessor proc;
  proc.xls.XLSfileName = options.file;
  proc.xls.XLStitlerow = options.titleRow;
  proc.xls.XLSDataRow = options.dataRow;
  CellTextOptions text;
  text.separator = DecimalSeparator();
  text.dates = DateTimeFormatFromLocale();
  XlsTable table;
  if (Status s = XlsLoadTable(1, proc, table, text); !s) {
    std::cerr << "vantrel-cli: " << s.message() << '\n';
    return kExitError;
  }
  for (int r = 0; r < table.GridRows(); ++r) {
    for (int c = 0; c < table.GridCols(); ++c) {
      if (c > 0) std::cout << '\t';
      PrintCell(std::cout, table.Cell(c, r));
    }
    std::cout << '\n';
  }
  return kExitOk;
}

}  // namespace vantrel
