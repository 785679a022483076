// The .xlsx reader: the package's relationships lead from the root to the workbook, and from the
// workbook's sheet list (in tab order) to the first worksheet; chart sheets are passed over.
// Part names may be relative to the part that names them or absolute, as different writers
// choose.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <vector>

#include "import/cell_text.h"
#include "import/readers.h"
#include "import/xml_slices.h"
#include "import/xml_util.h"
#include "import/zip_package.h"

namespace vantrel {

namespace {

constexpr size_t kSmallPartCap = 16u << 20;   // relationships, workbook, styles
constexpr size_t kLargePartCap = 256u << 20;  // the sheet and its shared strings
constexpr size_t kMaxSharedStrings = 8'000'000;
// A target resolved against the folder of the part that names it ("xl/"): absolute targets
// start at the package root; "." and ".." segments are folded.
std::string ResolvePart(std::string_view folder, std::string_view target) {
  std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                               : std::string(folder) + std::string(target);
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string seg = joined.substr(start, slash - start);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

std::string FolderOf(std::string_view part) {
  const size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string RelsOf(std::string_view part) {
  const size_t slash = part.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return FolderOf(part) + "_rels/" + std::string(name) + ".rels";
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

struct Relationship {
  std::string type;
  std::string part;  // resolved
};

// Relationships of a part by their Id; external targets are left out. A missing relationships
// part gives none.
Result<std::map<std::string, Relationship>> ReadRels(const ZipPackage& pkg,
                                                     std::string_view source) {
  std::map<std::string, Relationship> rels;
  const std::string name = RelsOf(source);
  if (!pkg.Has(name)) return rels;
  auto bytes = pkg.Read(name, kSmallPartCap);
  if (!bytes) return bytes.status();
  pugi::xml_document doc;
  if (Status s = ParseXmlInPlace(doc, *bytes, name); !s) return s;
  const std::string folder = FolderOf(source);
  for (pugi::xml_node r = ChildNamed(doc, "Relationships").first_child(); r; r = r.next_sibling()) {
    if (LocalName(r.name()) != "Relationship") continue;
    const char* mode = AttributeNamed(r, "TargetMode");
    if (mode != nullptr && std::strcmp(mode, "External") == 0) continue;
    const char* id = AttributeNamed(r, "Id");
    const char* type = AttributeNamed(r, "Type");
    const char* target = AttributeNamed(r, "Target");
    if (id == nullptr || type == nullptr || target == nullptr) continue;
    rels.emplace(id, Relationship{type, ResolvePart(folder, target)});
  }
  return rels;
}

// The first relationship of a type (by the type's last path segment).
const Relationship* FindRel(const std::map<std::string, Relationship>& rels,
                            std::string_view typeTail) {
  for (const auto& [id, rel] : rels) {
    if (EndsWith(rel.type, typeTail)) return &rel;
  }
  return nullptr;
}

// Text of a string item (shared or inline): its plain text or all its runs, without the
// phonetic guides.
std::string ItemText(pugi::xml_node item) {
  std::string out;
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
    const std::string_view n = LocalName(c.name());
    if (n == "t") {
      out += c.text().get();
    } else if (n == "r") {
      out += ChildNamed(c, "t").text().get();
    }
  }
  return DecodeXmlEscapes(out);
}

// The shared strings, each kept once in the sheet's cells for every cell that shows it.
Result<std::vector<CellText>> ReadSharedStrings(const ZipPackage& pkg, const std::string& part,
                                                SheetCells& cells) {
  std::vector<CellText> strings;
  Status s = ForEachChildElement(pkg, part, kLargePartCap, "sst", [&](pugi::xml_node si, double) {
    if (LocalName(si.name()) != "si") return Status::Ok();
    if (strings.size() >= kMaxSharedStrings) {
      return Status::Error("в книге больше " + std::to_string(kMaxSharedStrings) + " строк");
    }
    auto kept = cells.Keep(ItemText(si));
    if (!kept) return kept.status();
    strings.push_back(*kept);
    return Status::Ok();
  });
  if (!s) return s;
  return strings;
}

// For each cell format (the s attribute of a cell), whether it shows a date or a time.
Result<std::vector<bool>> ReadDateStyles(const ZipPackage& pkg, const std::string& part) {
  auto bytes = pkg.Read(part, kSmallPartCap);
  if (!bytes) return bytes.status();
  pugi::xml_document doc;
  if (Status s = ParseXmlInPlace(doc, *bytes, part); !s) return s;
  const pugi::xml_node root = ChildNamed(doc, "styleSheet");
  std::map<long, bool> custom;
  for (pugi::xml_node f = ChildNamed(root, "numFmts").first_child(); f; f = f.next_sibling()) {
    const char* id = AttributeNamed(f, "numFmtId");
    const char* code = AttributeNamed(f, "formatCode");
    if (id != nullptr && code != nullptr)
      custom[std::strtol(id, nullptr, 10)] = IsDateFormatCode(code);
  }
  std::vector<bool> dates;
  for (pugi::xml_node xf = ChildNamed(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
    if (LocalName(xf.name()) != "xf") continue;
    const char* idText = AttributeNamed(xf, "numFmtId");
    const long id = idText != nullptr ? std::strtol(idText, nullptr, 10) : 0;
    const auto it = custom.find(id);
    dates.push_back(it != custom.end() ? it->second : IsBuiltinDateFormat(static_cast<int>(id)));
  }
  return dates;
}

// "F120" -> row 120, column 6. False when the text is no cell reference or lies outside the
// sheet.
bool ParseReference(std::string_view ref, int& row, int& col) {
  size_t i = 0;
  long c = 0, r = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4)
    c = c * 26 + (ref[i++] - 'A' + 1);
  if (i == 0) return false;
  const size_t digits = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8)
    r = r * 10 + (ref[i++] - '0');
  if (i != ref.size() || i == digits) return false;
  if (c > kSheetMaxCols || r < 1 || r > kSheetMaxRows) return false;
  row = static_cast<int>(r);
  col = static_cast<int>(c);
  return true;
}

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.empty())
    return std::nullopt;
  return v;
}

// An ISO 8601 date or date and time ("2023-03-12", "2023-03-12T09:05:07"), as cells of type
// "d" hold them.
std::optional<std::string> IsoDateText(std::string_view text, const DateTimeFormat& format) {
  ArchiveDateTime t;
  int fields[6] = {0, 0, 0, 0, 0, 0};
  size_t i = 0;
  for (int f = 0; f < 6 && i < text.size(); ++f) {
    const auto res = std::from_chars(text.data() + i, text.data() + text.size(), fields[f]);
    if (res.ec != std::errc()) return std::nullopt;
    i = static_cast<size_t>(res.ptr - text.data());
    if (i < text.size()) ++i;  // the separator: '-', 'T', ':' or '.'
    if (f == 5) break;
  }
  t = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  const auto check = ParseArchiveDate(FormatArchiveDate(t, DateTimeFormat{}), DateTimeFormat{});
  if (!check || t.Year < 1 || t.Hour > 23 || t.Minute > 59 || t.Second > 59) return std::nullopt;
  return WorkbookDateTimeText(t, false, format);
}

// What the workbook part says of every sheet.
struct BookSettings {
  bool date1904 = false;
  // The writer stored no trustworthy results (often 0 for every formula) and asked for a full
  // recalculation on opening.
  bool recalcOnLoad = false;
};

// The rows of the sheet's data, each entered for its number, and their cells, each taken alone;
// the rest of the sheet is passed over, and nothing after the data is read.
class SheetWalk : public XmlVisitor {
 public:
  // `cells` holds the shared strings already.
  SheetWalk(SheetCells&& cells, const std::vector<CellText>& strings,
            const std::vector<bool>& dateStyles, const BookSettings& book,
            const CellTextOptions& options, const LoadControl& control)
      : cells_(std::move(cells)),
        strings_(strings),
        dateStyles_(dateStyles),
        book_(book),
        options_(options),
        control_(control) {}

  XmlStep Meet(std::string_view local) override {
    if (dataDepth_ == 0) return XmlStep::kEnter;  // on the way to the data
    if (depth_ == dataDepth_) return local == "row" ? XmlStep::kEnter : XmlStep::kSkip;
    return local == "c" ? XmlStep::kTake : XmlStep::kSkip;
  }

  Status Enter(pugi::xml_node start) override {
    ++depth_;
    if (dataDepth_ == 0) {
      if (LocalName(start.name()) == "sheetData") dataDepth_ = depth_;
      return Status::Ok();
    }
    // A row beyond the sheet is refused only when a cell is placed in it.
    if (const char* rn = AttributeNamed(start, "r")) {
      const long n = std::strtol(rn, nullptr, 10);
      row_ = n < 1 || n > kSheetMaxRows ? kSheetMaxRows + 1 : static_cast<int>(n);
    } else {
      row_ = std::min(row_ + 1, kSheetMaxRows + 1);
    }
    col_ = 0;
    return Status::Ok();
  }

  Status Take(pugi::xml_node c, double) override {
    int cellRow = row_;
    if (const char* ref = AttributeNamed(c, "r")) {
      if (!ParseReference(ref, cellRow, col_)) return CellOutsideSheet(ref);
    } else if (++col_ > kSheetMaxCols || row_ > kSheetMaxRows) {
      return CellOutsideSheet(CellReference(row_, col_));
    }
    auto text = CellValue(c, cellRow, col_);
    if (!text) return text.status();
    return cells_.Put(cellRow, col_, *text);
  }

  Status Leave(std::string_view, double done) override {
    if (depth_-- == dataDepth_) {
      finished_ = true;
    } else if (dataDepth_ > 0 && depth_ == dataDepth_ && ++rows_ % 256 == 0) {
      // The rows still to come are not counted ahead: the total is estimated from the share of
      // the text read so far.
      if (control_.Cancelled()) return LoadCancelled();
      control_.Report(rows_, static_cast<int>(std::clamp(rows_ / done, 1.0 * rows_, 1e9)));
    }
    return Status::Ok();
  }

  bool Finished() const override { return finished_; }

  // The cells read, once the walk is over; a sheet without data, or with formulas whose results
  // the book does not hold, is refused.
  Result<SheetCells> Cells(std::string_view part) {
    if (dataDepth_ == 0) return XmlDamaged(part, "нет элемента sheetData", 0);
    if (formulasWithoutResult_ > 0) return FormulasWithoutResult();
    control_.Report(rows_, rows_);
    return std::move(cells_);
  }

 private:
  static constexpr size_t kFormulasNamed = 5;

  Status FormulasWithoutResult() const {
    std::string cells;
    for (const std::string& ref : formulaCells_) cells += (cells.empty() ? "" : ", ") + ref;
    if (formulasWithoutResult_ > formulaCells_.size()) {
      cells += " и ещё " + std::to_string(formulasWithoutResult_ - formulaCells_.size());
    }
    return Status::Error(
        std::string(book_.recalcOnLoad
                        ? "программа, записавшая книгу, не сохранила вычисленные значения формул"
                          " и просит пересчитать их при открытии"
                        : "в книге нет вычисленных значений формул") +
        " (формулы в ячейках " + cells +
        "). Откройте книгу в программе электронных таблиц (Excel, LibreOffice Calc), сохраните её "
        "один раз и загрузите снова.");
  }

  // The cell's text kept in the cells; a shared string's is kept once for all its cells.
  Result<CellText> CellValue(pugi::xml_node c, int row, int col) {
    const char* typeAttr = AttributeNamed(c, "t");
    const std::string_view type = typeAttr != nullptr ? typeAttr : "n";
    if (type == "inlineStr") return cells_.Keep(ItemText(ChildNamed(c, "is")));
    const pugi::xml_node vNode = ChildNamed(c, "v");
    const std::string_view v = vNode.text().get();
    if (ChildNamed(c, "f")) {
      // A formula's result is its stored value; an empty one stands for an empty text only
      // where the result is a text.
      if (book_.recalcOnLoad || (v.empty() && type != "str")) {
        if (formulaCells_.size() < kFormulasNamed) formulaCells_.push_back(CellReference(row, col));
        ++formulasWithoutResult_;
        return CellText();
      }
    }
    if (v.empty()) return CellText();
    if (type == "s") {
      unsigned long index = 0;
      const auto res = std::from_chars(v.data(), v.data() + v.size(), index);
      if (res.ec != std::errc() || res.ptr != v.data() + v.size() || index >= strings_.size()) {
        return Status::Error("ячейка " + CellReference(row, col) + " ссылается на строку «" +
                             std::string(v.substr(0, 40)) + "», которой в книге нет (строк " +
                             std::to_string(strings_.size()) + ")");
      }
      return strings_[index];
    }
    if (type == "str") return cells_.Keep(DecodeXmlEscapes(v));
    if (type == "e") return cells_.Keep(v);
    if (type == "b") return cells_.Keep(WorkbookBoolText(v == "1" || v == "true"));
    if (type == "d") {
      if (auto d = IsoDateText(v, options_.dates)) return cells_.Keep(*d);
      return cells_.Keep(v);
    }
    const auto number = ParseNumber(v);
    if (!number) {
      return Status::Error("в ячейке " + CellReference(row, col) + " вместо числа стоит «" +
                           std::string(v.substr(0, 40)) + "»");
    }
    if (const char* s = AttributeNamed(c, "s")) {
      const unsigned long style = std::strtoul(s, nullptr, 10);
      if (style < dateStyles_.size() && dateStyles_[style]) {
        if (auto d = WorkbookDateText(*number, book_.date1904, options_.dates)) {
          return cells_.Keep(*d);
        }
      }
    }
    return cells_.Keep(WorkbookNumberText(*number, options_.separator));
  }

  SheetCells cells_;
  const std::vector<CellText>& strings_;
  const std::vector<bool>& dateStyles_;
  const BookSettings& book_;
  const CellTextOptions& options_;
  const LoadControl& control_;
  std::vector<std::string> formulaCells_;  // the first few formulas without a result
  size_t formulasWithoutResult_ = 0;
  int depth_ = 0;      // of the element last entered and not left
  int dataDepth_ = 0;  // of the sheet's data once entered
  int row_ = 0;        // the row entered last
  int col_ = 0;        // the cell taken last in it
  int rows_ = 0;
  bool finished_ = false;
};

}  // namespace

Result<SheetCells> ReadXlsxSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                 const LoadControl& control) {
  auto pkg = ZipPackage::Open(path);
  if (!pkg) return pkg.status();

  // The workbook part: named by the package's relationships; "xl/workbook.xml" when a writer
  // left them out.
  auto rootRels = ReadRels(*pkg, "");
  if (!rootRels) return rootRels.status();
  const Relationship* office = FindRel(*rootRels, "/officeDocument");
  const std::string workbookPart = office != nullptr ? office->part : "xl/workbook.xml";

  BookSettings settings;
  std::string sheetPart;
  std::map<std::string, Relationship> bookRels;
  {
    auto bytes = pkg->Read(workbookPart, kSmallPartCap);
    if (!bytes) return bytes.status();
    pugi::xml_document doc;
    if (Status s = ParseXmlInPlace(doc, *bytes, workbookPart); !s) return s;
    const pugi::xml_node book = ChildNamed(doc, "workbook");
    if (const char* d = AttributeNamed(ChildNamed(book, "workbookPr"), "date1904")) {
      settings.date1904 = std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0;
    }
    if (const char* r = AttributeNamed(ChildNamed(book, "calcPr"), "fullCalcOnLoad")) {
      settings.recalcOnLoad = std::strcmp(r, "1") == 0 || std::strcmp(r, "true") == 0;
    }
    auto rels = ReadRels(*pkg, workbookPart);
    if (!rels) return rels.status();
    bookRels = std::move(*rels);
    for (pugi::xml_node s = ChildNamed(book, "sheets").first_child(); s; s = s.next_sibling()) {
      if (LocalName(s.name()) != "sheet") continue;
      const char* id = AttributeNamed(s, "id");
      if (id == nullptr) continue;
      const auto it = bookRels.find(id);
      if (it != bookRels.end() && EndsWith(it->second.type, "/worksheet")) {
        sheetPart = it->second.part;
        break;
      }
    }
  }
  if (sheetPart.empty()) return Status::Error("в книге нет ни одного рабочего листа");

  SheetCells cells;
  std::vector<CellText> strings;
  if (const Relationship* sst = FindRel(bookRels, "/sharedStrings"); sst && pkg->Has(sst->part)) {
    auto read = ReadSharedStrings(*pkg, sst->part, cells);
    if (!read) return read.status();
    strings = std::move(*read);
  }
  std::vector<bool> dateStyles;
  if (const Relationship* st = FindRel(bookRels, "/styles"); st && pkg->Has(st->part)) {
    auto read = ReadDateStyles(*pkg, st->part);
    if (!read) return read.status();
    dateStyles = std::move(*read);
  }
  if (control.Cancelled()) return LoadCancelled();

  SheetWalk walk(std::move(cells), strings, dateStyles, settings, options, control);
  if (Status s = WalkXml(*pkg, sheetPart, kLargePartCap, walk); !s) return s;
  return walk.Cells(sheetPart);
}

}  // namespace vantrel
