/*
 * Loads a processor's table file into an XlsTable and puts the window's labels on it. XlsReadTable
 * checks the file, picks a reader by the name's ending and, for xls and xlsx names, by the first
 * bytes, and wraps any failure in a message naming the file. XlsApplyTable then moves the result
 * into the processor's table, copies its size into proc.xls and writes the labels. XlsLoadTable
 * runs both in turn, and XlsTableIsFor compares the table's owner with the processor's current
 * application, order and file name.
 */
#include "import/xls_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "import/readers.h"
#include "model/enums.h"
#include "model/text.h"

namespace vantrel {

// XlsTableIsFor compares all three fields, so a new file name or order stops an old table
// matching.
XlsTableOwner XlsOwnerOf(int app, const TProcessor& proc) {
  return {app, proc.Order, proc.xls.XLSfileName};
}

XlsTable::XlsTable(int rows, int cols) : rows_(rows), cols_(cols) {}

// rows_ and cols_ are declared before cells_, so the counts are read before TakeGrid empties
// cells.
XlsTable::XlsTable(SheetCells&& cells)
    : rows_(cells.Rows()), cols_(cells.Cols()), cells_(std::move(cells).TakeGrid()) {
  cells_.Compact();
}

// Callers give column first; the grid takes row first.
std::string XlsTable::Cell(int col, int row) const {
  return Inside(col, row) ? cells_.Text(row, col) : std::string();
}

void XlsTable::SetCell(int col, int row, std::string_view text) {
  if (Inside(col, row)) cells_.SetText(row, col, text);
}

// No dot is required, so a name ending "dataxls" counts as xls.
XlsFileKind XlsKindOfName(std::string_view fileName) {
  if (fileName.ends_with("xlsx")) return XlsFileKind::kXlsx;
  if (fileName.ends_with("xls")) return XlsFileKind::kXls;
  if (fileName.ends_with("ods")) return XlsFileKind::kOds;
  if (fileName.ends_with("txt")) return XlsFileKind::kText;
  return XlsFileKind::kNone;
}

namespace {

constexpr unsigned char kZipMagic[] = {'P', 'K'};
constexpr unsigned char kCompoundMagic[] = {0xD0, 0xCF, 0x11, 0xE0};

// The first bytes of a file, to tell a zip package from a compound document: Excel opens a
// workbook by what it holds, whatever its name ends with, and an .xlsx protected by a password
// is a compound document.
std::string Lead(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // An unreadable file gives an empty lead, which matches neither signature and ends as "not an
  // Excel book".
  if (f == nullptr) return {};
  char buf[4];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  return std::string(buf, n);
}

bool Starts(const std::string& lead, const unsigned char* magic, size_t n) {
  return lead.size() >= n && std::memcmp(lead.data(), magic, n) == 0;
}

// txt and ods go by the name alone; xls and xlsx names go by content, so a zip named .xls goes to
// the xlsx reader, and a compound document named .xlsx is refused.
Result<SheetCells> ReadByKind(XlsFileKind kind, const std::filesystem::path& path,
                              const CellTextOptions& options, const LoadControl& control) {
  if (kind == XlsFileKind::kText) return ReadTextTable(path, control);
  if (kind == XlsFileKind::kOds) return ReadOdsSheet(path, options, control);
  const std::string lead = Lead(path);
  if (Starts(lead, kCompoundMagic, sizeof kCompoundMagic)) {
    if (kind == XlsFileKind::kXlsx) {
      return Status::Error("книга защищена паролем или записана не в формате xlsx");
    }
    return ReadXlsSheet(path, options, control);
  }
  if (Starts(lead, kZipMagic, sizeof kZipMagic)) return ReadXlsxSheet(path, options, control);
  return Status::Error("файл не является книгой Excel");
}

}  // namespace

Result<XlsTable> XlsReadTable(const XlsTableOwner& owner, const CellTextOptions& options,
                              const LoadControl& control) {
  const std::string& name = owner.FileName;
  const std::filesystem::path path(name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return Status::Error("Файла " + name + " на указанном месте не обнаружено!");
  }
  const XlsFileKind kind = XlsKindOfName(name);
  if (kind == XlsFileKind::kNone) {
    return Status::Error("Файл " + name +
                         " не загружен: загружаются книги Excel (xls, xlsx), книги ods и "
                         "текстовые таблицы (txt)");
  }
  // Progress starts at zero before the reader reports its own.
  control.Report(0, 1);
  auto cells = ReadByKind(kind, path, options, control);
  if (!cells) return Status::Error("Файл " + name + " не загружен: " + cells.message());
  // A cancel that arrives after the reader's last check still discards the result.
  if (control.Cancelled()) {
    return Status::Error("Файл " + name + " не загружен: " + LoadCancelled().message());
  }
  XlsTable table(std::move(*cells));
  table.owner = owner;
  return table;
}

void XlsLabelTable(const TProcessor& proc, XlsTable& table) {
  const XlsDescriptor& xls = proc.xls;
  for (int c = 1; c <= table.XLScols(); ++c) table.SetCell(c, 1, "Var" + std::to_string(c));
  for (int r = 1; r <= table.XLSrows(); ++r) table.SetCell(0, r + 1, std::to_string(r));
  // The marks go after the row numbers and replace them: a title on table row 3 puts "Title:" at
  // grid row 4, column 0.
  if (xls.XLStitlerow > 0) table.SetCell(0, xls.XLStitlerow + 1, "Title:");
  if (xls.XLSDataRow > 0) table.SetCell(0, xls.XLSDataRow + 1, "Data:");
  // Bindings are counted from 1; one whose id finds no variable keeps its column's "Var" label.
  const int bindings = std::clamp(xls.XLSvarColN, 0, kMaxXlsBindings);
  for (int b = 1; b <= bindings; ++b) {
    const TPV* pv = proc.PVs.Find(xls.XLSID[b]);
    if (pv == nullptr) continue;
    table.SetCell(xls.XLStablI[b], 0, RoleText(pv->role));
    table.SetCell(xls.XLStablI[b], 1, pv->name);
  }
}

void XlsApplyTable(TProcessor& proc, XlsTable&& read, XlsTable& table) {
  // The table is replaced first because XlsLabelTable reads its size and writes into it.
  table = std::move(read);
  proc.xls.XLSrows = table.XLSrows();
  proc.xls.XLScols = table.XLScols();
  proc.xls.loaded = true;
  XlsLabelTable(proc, table);
}

Status XlsLoadTable(int app, TProcessor& proc, XlsTable& table, const CellTextOptions& options,
                    const LoadControl& control) {
  // With no file name the table and the loaded flag are left as they are.
  if (proc.xls.XLSfileName.empty()) return Status::Ok();
  auto read = XlsReadTable(XlsOwnerOf(app, proc), options, control);
  if (!read) {
    proc.xls.loaded = false;
    return read.status();
  }
  XlsApplyTable(proc, std::move(*read), table);
  return Status::Ok();
}

bool XlsTableIsFor(const XlsTable& table, int app, const TProcessor& proc) {
  // The loaded flag and a file name are required as well, so a table whose owner fields match the
  // processor's does not count while no file is loaded.
  return proc.xls.loaded && !proc.xls.XLSfileName.empty() && table.owner == XlsOwnerOf(app, proc);
}

std::string XlsVariableName(const XlsTable& table, int col) {
  return ModelText(table.Cell(col, 1), kShortText);
}

}  // namespace vantrel
