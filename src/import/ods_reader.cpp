// The .ods reader: the first table of content.xml. Rows and cells may stand for many by their
// repeat counts; trailing empty ones (written to fill the sheet to its edge) are only counted,
// and a repeated non-empty cell is kept as many times as it stands, within the sheet's limits.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "import/cell_text.h"
#include "import/readers.h"
#include "import/xml_slices.h"
#include "import/xml_util.h"
#include "import/zip_package.h"

namespace vantrel {

namespace {

constexpr size_t kContentCap = 256u << 20;

// A repeat count, held to what can matter: a count past the sheet's edge lands outside it
// whatever its size, and positions stay far from overflowing.
long RepeatOf(pugi::xml_node node, std::string_view attr) {
  const char* v = AttributeNamed(node, attr);
  if (v == nullptr) return 1;
  const long n = std::strtol(v, nullptr, 10);
  return std::clamp(n, 1L, static_cast<long>(kSheetMaxRows) + 1);
}

// The most characters a cell's text may hold, as in a cell of Excel: blanks written as counts
// could otherwise turn a few bytes into gigabytes.
constexpr size_t kMaxCellChars = 32767;

bool IsXmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Appends the text of a paragraph with its spans, blanks (text:s), tabs and line breaks. Blanks
// of the XML itself (blanks, tabs, line ends) collapse as the format says: a run of them is one
// blank, even across spans, and there is none at the paragraph's start or end. The spans are
// walked without recursion. False when the text passes the bytes a cell may hold.
bool AppendParagraph(pugi::xml_node p, std::string& out) {
  constexpr size_t kMaxBytes = 4 * kMaxCellChars;
  const size_t start = out.size();
  bool blank = true;  // the last character is a blank that collapses, or the paragraph starts
  for (pugi::xml_node c = p.first_child(); c;) {
    bool inside = false;
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      for (const char* v = c.value(); *v != '\0'; ++v) {
        if (!IsXmlBlank(*v)) {
          out += *v;
          blank = false;
        } else if (!blank) {
          out += ' ';
          blank = true;
        }
      }
    } else if (c.type() == pugi::node_element) {
      const std::string_view n = LocalName(c.name());
      if (n == "s") {
        const auto count = static_cast<size_t>(RepeatOf(c, "c"));
        if (out.size() - start + count > kMaxBytes) return false;
        out.append(count, ' ');
        blank = false;
      } else if (n == "tab") {
        out += '\t';
        blank = false;
      } else if (n == "line-break") {
        out += '\n';
        blank = false;
      } else {
        inside = n != "annotation" && n != "note";
      }
    }
    if (out.size() - start > kMaxBytes) return false;
    // The next node in document order within the paragraph.
    if (inside && c.first_child()) {
      c = c.first_child();
      continue;
    }
    while (c != p && !c.next_sibling()) c = c.parent();
    c = c == p ? pugi::xml_node() : c.next_sibling();
  }
  if (blank && out.size() > start) out.pop_back();
  return true;
}

// The cell's paragraphs, one line each; nothing when the text is longer than a cell may hold.
std::optional<std::string> CellParagraphs(pugi::xml_node cell) {
  std::string out;
  bool first = true;
  for (pugi::xml_node c = cell.first_child(); c; c = c.next_sibling()) {
    if (LocalName(c.name()) != "p") continue;
    if (!first) out += '\n';
    first = false;
    if (!AppendParagraph(c, out)) return std::nullopt;
  }
  size_t chars = 0;
  for (char ch : out) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  if (chars > kMaxCellChars) return std::nullopt;
  return out;
}

// "2023-03-12" or "2023-03-12T09:05:07.5".
std::optional<std::string> OdsDateText(std::string_view text, const DateTimeFormat& format) {
  int f[6] = {0, 0, 0, 0, 0, 0};
  size_t i = 0;
  for (int k = 0; k < 6 && i < text.size(); ++k) {
    const auto res = std::from_chars(text.data() + i, text.data() + text.size(), f[k]);
    if (res.ec != std::errc()) return std::nullopt;
    i = static_cast<size_t>(res.ptr - text.data());
    if (i < text.size()) ++i;
  }
  const ArchiveDateTime t{f[0], f[1], f[2], f[3], f[4], f[5]};
  if (!ParseArchiveDate(FormatArchiveDate(t, DateTimeFormat{}), DateTimeFormat{}) || t.Hour > 23 ||
      t.Minute > 59 || t.Second > 59) {
    return std::nullopt;
  }
  return WorkbookDateTimeText(t, false, format);
}

// "PT12H30M05S" (a duration): shown as the time of day when below a day, else as the date and
// time of the 1900 system, as a time serial of that size would be.
std::optional<std::string> OdsTimeText(std::string_view text, const DateTimeFormat& format) {
  if (!text.starts_with("PT")) return std::nullopt;
  double h = 0, m = 0, s = 0;
  size_t i = 2;
  while (i < text.size()) {
    double v = 0;
    const auto res = std::from_chars(text.data() + i, text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr == text.data() + text.size()) return std::nullopt;
    i = static_cast<size_t>(res.ptr - text.data());
    const char unit = text[i++];
    if (unit == 'H') {
      h = v;
    } else if (unit == 'M') {
      m = v;
    } else if (unit == 'S') {
      s = v;
    } else {
      return std::nullopt;
    }
  }
  return WorkbookDateText((h * 3600 + m * 60 + s) / 86400, false, format);
}

std::optional<std::string> OdsCellText(pugi::xml_node cell, const CellTextOptions& options) {
  const char* type = AttributeNamed(cell, "value-type");
  if (type != nullptr) {
    const std::string_view t = type;
    if (t == "float" || t == "percentage" || t == "currency") {
      if (const char* v = AttributeNamed(cell, "value")) {
        double x = 0;
        const std::string_view s = v;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), x);
        if (res.ec == std::errc()) return WorkbookNumberText(x, options.separator);
      }
    } else if (t == "date") {
      if (const char* v = AttributeNamed(cell, "date-value")) {
        if (auto d = OdsDateText(v, options.dates)) return *d;
      }
    } else if (t == "time") {
      if (const char* v = AttributeNamed(cell, "time-value")) {
        if (auto d = OdsTimeText(v, options.dates)) return *d;
      }
    } else if (t == "boolean") {
      if (const char* v = AttributeNamed(cell, "boolean-value")) {
        return WorkbookBoolText(std::strcmp(v, "true") == 0);
      }
    }
  }
  return CellParagraphs(cell);
}

// The first table: its rows, inside row groups and header rows at any depth, each entered for
// its repeat count, and their cells, each taken alone; columns and the rest are passed over, and
// nothing after the table is read.
class TableWalk : public XmlVisitor {
 public:
  TableWalk(const CellTextOptions& options, const LoadControl& control)
      : options_(options), control_(control) {}

  XmlStep Meet(std::string_view n) override {
    if (tableDepth_ == 0) return XmlStep::kEnter;  // on the way to the table
    if (rowDepth_ > 0) {
      return n == "table-cell" || n == "covered-table-cell" ? XmlStep::kTake : XmlStep::kSkip;
    }
    return n == "table-row" || n == "table-row-group" || n == "table-header-rows" ||
                   n == "table-rows"
               ? XmlStep::kEnter
               : XmlStep::kSkip;
  }

  Status Enter(pugi::xml_node start) override {
    ++depth_;
    const std::string_view n = LocalName(start.name());
    if (tableDepth_ == 0) {
      if (n == "table") tableDepth_ = depth_;
    } else if (n == "table-row") {
      rowDepth_ = depth_;
      rowRepeat_ = RepeatOf(start, "number-rows-repeated");
      col_ = 0;
    }
    return Status::Ok();
  }

  // A cell, repeated as it says, placed from the column after the last.
  Status Take(pugi::xml_node c, double) override {
    const long colRepeat = RepeatOf(c, "number-columns-repeated");
    const auto read = OdsCellText(c, options_);
    if (!read) {
      return Status::Error(
          "в ячейке " +
          CellReference(static_cast<int>(std::min<long long>(row_ + 1, kSheetMaxRows)),
                        static_cast<int>(std::min<long long>(col_ + 1, kSheetMaxCols))) +
          " текст длиннее " + std::to_string(kMaxCellChars) +
          " знаков (больше не вмещает и ячейка Excel)");
    }
    // A repeated cell shares its one text.
    const auto text = cells_.Keep(*read);
    if (!text) return text.status();
    // A repeat that would pass the table's cells is refused before it is laid out.
    const long long rowsIn = std::min<long long>(rowRepeat_, kSheetMaxRows - row_);
    const long long colsIn = std::min<long long>(colRepeat, kSheetMaxCols - col_);
    if (!text->Empty() && rowsIn > 0 && colsIn > 0) {
      if (Status s = cells_.Fits(static_cast<int>(row_ + rowsIn), static_cast<int>(col_ + colsIn));
          !s)
        return s;
    }
    for (long rr = 0; rr < rowRepeat_ && !text->Empty(); ++rr) {
      for (long cc = 1; cc <= colRepeat; ++cc) {
        const long long rowAt = row_ + rr + 1;
        const long long colAt = col_ + cc;
        if (rowAt > kSheetMaxRows || colAt > kSheetMaxCols) {
          return CellOutsideSheet(
              CellReference(static_cast<int>(std::min<long long>(rowAt, kSheetMaxRows + 1)),
                            static_cast<int>(std::min<long long>(colAt, kSheetMaxCols + 1))));
        }
        if (Status s = cells_.Put(static_cast<int>(rowAt), static_cast<int>(colAt), *text); !s)
          return s;
      }
    }
    col_ = std::min<long long>(col_ + colRepeat, kSheetMaxCols + 1LL);
    return Status::Ok();
  }

  Status Leave(std::string_view, double done) override {
    if (depth_ == tableDepth_) finished_ = true;
    if (depth_-- != rowDepth_) return Status::Ok();
    rowDepth_ = 0;
    row_ = std::min<long long>(row_ + rowRepeat_, kSheetMaxRows + 1LL);
    if (++rows_ % 256 == 0) {
      if (control_.Cancelled()) return LoadCancelled();
      control_.Report(rows_, static_cast<int>(std::clamp(rows_ / done, 1.0 * rows_, 1e9)));
    }
    return Status::Ok();
  }

  bool Finished() const override { return finished_; }

  // The cells read, once the walk is over; content without a table is refused.
  Result<SheetCells> Cells() {
    if (tableDepth_ == 0) return XmlDamaged("content.xml", "нет элемента table", 0);
    control_.Report(rows_, rows_);
    return std::move(cells_);
  }

 private:
  const CellTextOptions& options_;
  const LoadControl& control_;
  SheetCells cells_;
  int depth_ = 0;       // of the element last entered and not left
  int tableDepth_ = 0;  // of the first table once entered
  int rowDepth_ = 0;    // of the row entered, 0 between rows
  long rowRepeat_ = 1;
  long long row_ = 0;  // rows before the one entered
  long long col_ = 0;  // columns before the next cell
  int rows_ = 0;
  bool finished_ = false;
};

}  // namespace

Result<SheetCells> ReadOdsSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                const LoadControl& control) {
  auto pkg = ZipPackage::Open(path);
  if (!pkg) return pkg.status();
  TableWalk walk(options, control);
  if (Status s = WalkXml(*pkg, "content.xml", kContentCap, walk); !s) return s;
  return walk.Cells();
}

}  // namespace vantrel
