// The .xls reader on freexl: the first worksheet of an Excel 97-2003 workbook. freexl gives
// dates and times already decoded as ISO texts; they are shown in the locale's forms here.
#include <freexl.h>

#include <charconv>
#include <memory>

#include "import/cell_text.h"
#include "import/readers.h"

namespace vantrel {

namespace {

struct Closer {
  void operator()(const void* handle) const { freexl_close(handle); }
};

Status FreexlError(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return Status::Error("книга не открывается для чтения");
    case FREEXL_INSUFFICIENT_MEMORY:
      return Status::Error("для книги не хватает памяти");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return Status::Error("книга записана в неизвестной кодировке");
    default:
      return Status::Error("книга повреждена или не является книгой Excel 97-2003 (код freexl " +
                           std::to_string(code) + ")");
  }
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
std::string FreexlDateText(const char* iso, bool hasDate, bool hasTime,
                           const DateTimeFormat& format) {
  const std::string_view s(iso);
  int f[6] = {0, 0, 0, 0, 0, 0};
  const int first = hasDate ? 0 : 3;
  const int last = hasTime ? 6 : 3;
  size_t i = 0;
  for (int k = first; k < last && i < s.size(); ++k) {
    const auto res = std::from_chars(s.data() + i, s.data() + s.size(), f[k]);
    if (res.ec != std::errc()) return std::string(s);
    i = static_cast<size_t>(res.ptr - s.data()) + 1;
  }
  return WorkbookDateTimeText({f[0], f[1], f[2], f[3], f[4], f[5]}, !hasDate, format);
}

}  // namespace

Result<SheetCells> ReadXlsSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                const LoadControl& control) {
  const void* raw = nullptr;
  if (const int rc = freexl_open(path.c_str(), &raw); rc != FREEXL_OK) {
    if (raw != nullptr) freexl_close(raw);
    return FreexlError(rc);
  }
  const std::unique_ptr<const void, Closer> handle(raw);
  unsigned int info = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    return Status::Error("книга защищена паролем");
  }
  if (const int rc = freexl_select_active_worksheet(raw, 0); rc != FREEXL_OK) {
    return rc == FREEXL_BIFF_ILLEGAL_SHEET_INDEX
               ? Status::Error("в книге нет ни одного рабочего листа")
               : FreexlError(rc);
  }
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (const int rc = freexl_worksheet_dimensions(raw, &rows, &cols); rc != FREEXL_OK) {
    return FreexlError(rc);
  }
  if (rows > static_cast<unsigned>(kSheetMaxRows) || cols > kSheetMaxCols) {
    return CellOutsideSheet(CellReference(static_cast<int>(std::min(rows, 1u << 30)), cols));
  }
  SheetCells cells;
  const int total = static_cast<int>(rows);
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(raw, r, c, &v) != FREEXL_OK) continue;
      std::string text;
      switch (v.type) {
        case FREEXL_CELL_INT:
          text = std::to_string(v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = WorkbookNumberText(v.value.double_value, options.separator);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          if (v.value.text_value != nullptr) text = v.value.text_value;
          break;
        case FREEXL_CELL_DATE:
          text = FreexlDateText(v.value.text_value, true, false, options.dates);
          break;
        case FREEXL_CELL_DATETIME:
          text = FreexlDateText(v.value.text_value, true, true, options.dates);
          break;
        case FREEXL_CELL_TIME:
          text = FreexlDateText(v.value.text_value, false, true, options.dates);
          break;
        default:
          break;
      }
      cells.Add(static_cast<int>(r) + 1, static_cast<int>(c) + 1, std::move(text));
      if (static_cast<long long>(cells.Count()) > kMaxTableCells) return TooManyCells();
    }
    if ((r + 1) % 256 == 0) {
      if (control.Cancelled()) return LoadCancelled();
      control.Report(static_cast<int>(r) + 1, total);
    }
  }
  control.Report(total, total);
  return cells;
}

}  // namespace vantrel
