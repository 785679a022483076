// The .xls reader: the first worksheet of an Excel 97-2003 (BIFF8) or Excel 5.0/95 (BIFF5)
// workbook, record by record from the workbook stream of its compound document. Cells show what
// the spreadsheet program last showed: a formula cell its stored result, a truth value "True" or
// "False", an error value its name, and a number under a date or time format the date the other
// readers give for the same serial number.
#include <cstring>
#include <map>
#include <vector>

#include "import/cell_text.h"
#include "import/compound_file.h"
#include "import/readers.h"
#include "import/xls_records.h"

namespace vantrel {

namespace {

constexpr size_t kFileCap = 512u << 20;
constexpr size_t kMaxSharedStrings = 8'000'000;

enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kDateMode = 0x0022,
  kCodePage = 0x0042,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};
constexpr uint16_t kBiff8 = 0x0600;

std::string ErrorText(uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      return "#N/A";
  }
}

// An RK number: a 30-bit integer or the high 30 bits of a double, either divided by 100.
double RkValue(uint32_t rk) {
  double v;
  if ((rk & 2) != 0) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) != 0 ? v / 100 : v;
}

Status Damaged() {
  return Status::Error("книга повреждена: её записи обрываются");
}

// What the workbook's global records say about its cells.
struct Globals {
  uint16_t version = kBiff8;
  uint16_t codePage = 1252;
  bool date1904 = false;
  size_t firstSheet = 0;  // the offset of the first worksheet's records
  bool hasSheet = false;
  std::vector<uint16_t> xfFormats;            // the number format of each cell format
  std::map<uint16_t, bool> customDateFormat;  // whether each format of the book shows a date
  std::vector<CellText> strings;              // the shared strings
};

class SheetReader {
 public:
  SheetReader(const Globals& g, const CellTextOptions& options, SheetCells& cells)
      : g_(g), options_(options), cells_(cells) {}

  Status Record(const BiffRecord& r, BiffRecords& records) {
    BiffReader in(r.data);
    switch (r.type) {
      case kNumber: {
        [[maybe_unused]] const auto [row, col, xf] = Position(in);
        return Number(row, col, xf, in.F64(), in);
      }
      case kRk: {
        [[maybe_unused]] const auto [row, col, xf] = Position(in);
        return Number(row, col, xf, RkValue(in.U32()), in);
      }
      case kMulRk: {
        const uint16_t row = in.U16();
        uint16_t col = in.U16();
        while (in.ok() && in.Left() >= 8) {
          const uint16_t xf = in.U16();
          if (Status s = Number(row, col++, xf, RkValue(in.U32()), in); !s) return s;
        }
        return Status::Ok();
      }
      case kLabelSst: {
        [[maybe_unused]] const auto [row, col, xf] = Position(in);
        const uint32_t index = in.U32();
        if (!in.ok()) return Damaged();
        if (index >= g_.strings.size()) {
          return Status::Error("ячейка " + CellReference(row + 1, col + 1) +
                               " ссылается на строку " + std::to_string(index) +
                               ", которой в книге нет (строк " + std::to_string(g_.strings.size()) +
                               ")");
        }
        return Put(row, col, g_.strings[index]);
      }
      case kLabel:
      case kRString: {
        [[maybe_unused]] const auto [row, col, xf] = Position(in);
        const std::string text = String(in);
        if (!in.ok()) return Damaged();
        return Text(row, col, text);
      }
      case kBoolErr: {
        [[maybe_unused]] const auto [row, col, xf] = Position(in);
        const uint8_t value = in.U8();
        const bool error = in.U8() != 0;
        if (!in.ok()) return Damaged();
        return Text(row, col, error ? ErrorText(value) : WorkbookBoolText(value != 0));
      }
      case kFormula:
        return Formula(in);
      case kString: {
        // The text result of the formula just before, carried on in CONTINUE records.
        BiffReader text(Continued(r, records));
        std::string value = String(text);
        if (!text.ok()) return Damaged();
        if (pendingRow_ < 0) return Status::Ok();
        const int row = pendingRow_;
        pendingRow_ = -1;
        return Text(row, pendingCol_, value);
      }
      default:
        return Status::Ok();
    }
  }

 private:
  struct Where {
    int row, col, xf;
  };
  Where Position(BiffReader& in) {
    const int row = in.U16(), col = in.U16(), xf = in.U16();
    pendingRow_ = -1;  // a cell record ends the wait for a formula's text
    return {row, col, xf};
  }

  static std::vector<std::string_view> Continued(const BiffRecord& r, BiffRecords& records) {
    std::vector<std::string_view> parts{r.data};
    for (std::string_view p : records.TakeContinues()) parts.push_back(p);
    return parts;
  }

  std::string String(BiffReader& in) const {
    return g_.version == kBiff8 ? in.UnicodeString(false) : in.ByteString(false, g_.codePage);
  }

  bool IsDate(int xf) const {
    if (xf < 0 || static_cast<size_t>(xf) >= g_.xfFormats.size()) return false;
    const uint16_t format = g_.xfFormats[static_cast<size_t>(xf)];
    const auto it = g_.customDateFormat.find(format);
    return it != g_.customDateFormat.end() ? it->second : IsBuiltinDateFormat(format);
  }

  Status Number(int row, int col, int xf, double value, const BiffReader& in) {
    if (!in.ok()) return Damaged();
    if (IsDate(xf)) {
      if (auto d = WorkbookDateText(value, g_.date1904, options_.dates)) return Text(row, col, *d);
    }
    return Text(row, col, WorkbookNumberText(value, options_.separator));
  }

  // The stored result: a number, or (when its last two bytes are all ones) a kind in its first
  // byte: a text (in the STRING record that follows), a truth value, an error, an empty text.
  Status Formula(BiffReader& in) {
    [[maybe_unused]] const auto [row, col, xf] = Position(in);
    unsigned char result[8];
    for (unsigned char& b : result) b = in.U8();
    if (!in.ok()) return Damaged();
    if (result[6] != 0xFF || result[7] != 0xFF) {
      double v;
      std::memcpy(&v, result, sizeof v);
      return Number(row, col, xf, v, in);
    }
    switch (result[0]) {
      case 0:
        pendingRow_ = row;
        pendingCol_ = col;
        return Status::Ok();
      case 1:
        return Text(row, col, WorkbookBoolText(result[2] != 0));
      case 2:
        return Text(row, col, ErrorText(result[2]));
      default:
        return Status::Ok();
    }
  }

  Status Text(int row, int col, const std::string& text) {
    if (text.empty()) return Status::Ok();
    auto kept = cells_.Keep(text);
    if (!kept) return kept.status();
    return Put(row, col, *kept);
  }

  Status Put(int row, int col, const CellText& text) {
    if (row + 1 > kSheetMaxRows || col + 1 > kSheetMaxCols) {
      return CellOutsideSheet(CellReference(row + 1, col + 1));
    }
    return cells_.Put(row + 1, col + 1, text);
  }

  const Globals& g_;
  const CellTextOptions& options_;
  SheetCells& cells_;
  int pendingRow_ = -1;
  int pendingCol_ = 0;
};

// The global records up to their end: formats, shared strings, the first worksheet.
Status ReadGlobals(std::string_view stream, Globals& g, SheetCells& cells) {
  BiffRecords records(stream, 0);
  BiffRecord r;
  if (!records.Next(r) || r.type != kBof || r.data.size() < 4) {
    return Status::Error("файл не является книгой Excel 97-2003");
  }
  g.version = BiffReader(r.data).U16();
  if (g.version != kBiff8 && g.version != 0x0500) {
    return Status::Error("книга записана в неизвестной версии Excel");
  }
  const bool biff8 = g.version == kBiff8;
  while (records.Next(r) && r.type != kEof) {
    BiffReader in(r.data);
    switch (r.type) {
      case kFilePass:
        return Status::Error("книга защищена паролем");
      case kCodePage:
        g.codePage = in.U16();
        break;
      case kDateMode:
        g.date1904 = in.U16() == 1;
        break;
      case kXf:
        in.Skip(2);
        if (const uint16_t format = in.U16(); in.ok()) g.xfFormats.push_back(format);
        break;
      case kFormat: {
        const uint16_t id = in.U16();
        const std::string code = biff8 ? in.UnicodeString(false) : in.ByteString(true, g.codePage);
        if (in.ok()) g.customDateFormat[id] = IsDateFormatCode(code);
        break;
      }
      case kBoundSheet: {
        const uint32_t at = in.U32();
        in.Skip(1);
        const uint8_t kind = in.U8();
        if (in.ok() && kind == 0 && !g.hasSheet) {
          g.hasSheet = true;
          g.firstSheet = at;
        }
        break;
      }
      case kSst: {
        if (!biff8) break;
        BiffReader sst([&] {
          std::vector<std::string_view> parts{r.data};
          for (std::string_view p : records.TakeContinues()) parts.push_back(p);
          return parts;
        }());
        sst.Skip(4);
        const uint32_t unique = sst.U32();
        for (uint32_t i = 0; i < unique && sst.ok() && !sst.AtEnd(); ++i) {
          if (g.strings.size() >= kMaxSharedStrings) {
            return Status::Error("в книге больше " + std::to_string(kMaxSharedStrings) + " строк");
          }
          std::string text = sst.UnicodeString(false);
          if (!sst.ok()) break;
          auto kept = cells.Keep(text);
          if (!kept) return kept.status();
          g.strings.push_back(*kept);
        }
        break;
      }
      default:
        break;
    }
  }
  if (records.damaged()) return Damaged();
  if (!g.hasSheet) return Status::Error("в книге нет ни одного рабочего листа");
  return Status::Ok();
}

}  // namespace

Result<SheetCells> ReadXlsSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                const LoadControl& control) {
  auto file = CompoundFile::Open(path, kFileCap);
  if (!file) return file.status();
  bool found = false;
  auto stream = file->Stream(u"Workbook", found);
  if (stream && !found) stream = file->Stream(u"Book", found);
  if (!stream) return stream.status();
  if (!found) return Status::Error("в файле нет книги Excel");

  SheetCells cells;
  Globals g;
  if (Status s = ReadGlobals(*stream, g, cells); !s) return s;
  if (control.Cancelled()) return LoadCancelled();

  // The sheet's own records; the charts and objects inside it bring their own BOF ... EOF.
  BiffRecords records(*stream, g.firstSheet);
  SheetReader sheet(g, options, cells);
  BiffRecord r;
  if (!records.Next(r) || r.type != kBof) return Damaged();
  // Progress in kilobytes of the stream.
  const int total = static_cast<int>(stream->size() >> 10) + 1;
  int depth = 1, done = 0;
  while (depth > 0 && records.Next(r)) {
    if (r.type == kBof) {
      ++depth;
    } else if (r.type == kEof) {
      --depth;
    } else if (depth == 1) {
      if (Status s = sheet.Record(r, records); !s) return s;
    }
    if (++done % 4096 == 0) {
      if (control.Cancelled()) return LoadCancelled();
      control.Report(static_cast<int>(records.Offset() >> 10), total);
    }
  }
  if (records.damaged() || depth > 0) return Damaged();
  control.Report(total, total);
  return cells;
}

}  // namespace vantrel
