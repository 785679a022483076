// The readers of the first worksheet of a workbook, one per kind of file. Each treats every byte
// as hostile: a damaged, protected or oversized file gives a message, never a half-read sheet.
#pragma once

#include <filesystem>

#include "import/sheet_cells.h"
#include "model/status.h"

namespace vantrel {

// Office Open XML workbooks (.xlsx): the first worksheet in tab order.
Result<SheetCells> ReadXlsxSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                 const LoadControl& control);
// OpenDocument spreadsheets (.ods): the first table.
Result<SheetCells> ReadOdsSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                const LoadControl& control);
// Excel 97-2003 and Excel 5.0/95 workbooks (.xls): the first worksheet.
Result<SheetCells> ReadXlsSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                const LoadControl& control);
// Plain text tables: one table row per line, its words (split at blanks, each cut to 30
// characters) the row's cells. Lines that are not UTF-8 are read as Windows-1251.
Result<SheetCells> ReadTextTable(const std::filesystem::path& path, const LoadControl& control);

}  // namespace vantrel
