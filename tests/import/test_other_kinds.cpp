// OpenDocument spreadsheets, Excel 97-2003 workbooks and text tables laid out like .xlsx ones.
#include <gtest/gtest.h>

#include "import/xls_table.h"
#include "support/workbook_files.h"

namespace vantrel {
namespace {

using testing::TempFolder;
using testing::WriteFile;
using testing::WriteZip;

// Reads through XlsReadTable with the given decimal separator, which is '.' unless a test asks for
// ','.
Result<XlsTable> Read(const std::filesystem::path& path, char separator = '.') {
  CellTextOptions o;
  o.separator = separator;
  return XlsReadTable({1, 1, path.string()}, o, {});
}

// Wraps the rows in the first sheet of a document that declares 1024 empty columns and has a
// second sheet holding 9. The row counts the tests expect leave that second sheet out.
std::string OdsContent(const std::string& rows) {
  return std::string(testing::kXmlHead) +
         "<office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
         "<office:spreadsheet><table:table table:name=\"First\">"
         "<table:table-column table:number-columns-repeated=\"1024\"/>" +
         rows +
         "</table:table><table:table table:name=\"Second\"><table:table-row><table:table-cell "
         "office:value-type=\"float\" office:value=\"9\"/></table:table-row></table:table>"
         "</office:spreadsheet></office:body></office:document-content>";
}

// The first row mixes the value types: a string split by a span with two written blanks, a float
// whose office:value wins over its shown text, dates with and without a time, a duration, a
// boolean and a percentage, then 16000 empty cells. The next two rows repeat empty, valued,
// covered and plain-text cells, and 1048570 empty rows follow.
TEST(Ods, RepeatsExpandAndTrailingEmptyRowsAndColumnsAreTrimmed) {
  TempFolder dir;
  const std::string rows =
      "<table:table-row>"
      "<table:table-cell office:value-type=\"string\"><text:p>Темп<text:span>ература</text:span>"
      "<text:s text:c=\"2\"/>x</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"float\" office:value=\"1234.5\"><text:p>1 234,50"
      "</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2023-03-15T12:00:00\"/>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2023-03-15\"/>"
      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT18H00M00S\"/>"
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
      "<table:table-cell office:value-type=\"percentage\" office:value=\"0.05\"/>"
      "<table:table-cell table:number-columns-repeated=\"16000\"/>"
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\">"
      "<table:table-cell table:number-columns-repeated=\"2\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"1E-05\" "
      "table:number-columns-repeated=\"2\"/>"
      "<table:covered-table-cell/>"
      "<table:table-cell><text:p>#DIV/0!</text:p></table:table-cell>"
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
      "table:number-columns-repeated=\"1024\"/></table:table-row>";
  ASSERT_TRUE(
      WriteZip(dir / "book.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                  {"content.xml", OdsContent(rows)}}));
  auto t = Read(dir / "book.ods", ',');
  ASSERT_TRUE(t) << t.message();
  // Trailing empty cells and rows do not count, so the table is 3 rows by 7 columns although the
  // XML spans far more.
  EXPECT_EQ(t->XLSrows(), 3);
  EXPECT_EQ(t->XLScols(), 7);
  const char* first[] = {
      "Температура  x", "1234,5", "15.03.2023 12:00:00", "15.03.2023", "18:00:00", "True", "0,05"};
  // Grid row 2 is the table's first row; the percentage shows its stored value 0.05, not a
  // percent.
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(t->Cell(c, 2), first[c - 1]) << c;
  for (int r = 3; r <= 4; ++r) {
    EXPECT_EQ(t->Cell(1, r), "");
    // The repeated valued cell fills columns 3 and 4 of both repeated rows, and the covered cell
    // leaves column 5 empty.
    EXPECT_EQ(t->Cell(3, r), "1E-05");
    EXPECT_EQ(t->Cell(4, r), "1E-05");
    EXPECT_EQ(t->Cell(5, r), "");
    EXPECT_EQ(t->Cell(6, r), "#DIV/0!");
  }
}

// 20000 copies of a value run past column 16384, so the read fails and names XFE1, the first
// column beyond the edge.
TEST(Ods, ARepeatedValuePastTheSheetsEdgeIsRefused) {
  TempFolder dir;
  ASSERT_TRUE(WriteZip(
      dir / "wide.ods",
      {{"content.xml", OdsContent("<table:table-row><table:table-cell office:value-type=\"float\" "
                                  "office:value=\"1\" table:number-columns-repeated=\"20000\"/>"
                                  "</table:table-row>")}}));
  auto t = Read(dir / "wide.ods");
  ASSERT_FALSE(t);
  EXPECT_NE(t.message().find("XFE1"), std::string::npos) << t.message();
  // Counts as large as a number can be, on empty cells and rows before a value, place it past the
  // edge too (they once overflowed the position).
  const std::string huge = "9223372036854775807";
  // The largest 64-bit count of empty rows, and then of empty cells, puts the value past both
  // edges; the message gives XFE1048577, one beyond the last column and the last row.
  ASSERT_TRUE(WriteZip(
      dir / "huge.ods",
      {{"content.xml",
        OdsContent("<table:table-row table:number-rows-repeated=\"" + huge +
                   "\"><table:table-cell/></table:table-row><table:table-row><table:table-cell "
                   "table:number-columns-repeated=\"" +
                   huge +
                   "\"/><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
                   "</table:table-row>")}}));
  t = Read(dir / "huge.ods");
  ASSERT_FALSE(t);
  EXPECT_NE(t.message().find("XFE1048577"), std::string::npos) << t.message();
  // A zip with no content.xml is refused with a message that names that part.
  ASSERT_TRUE(WriteZip(dir / "none.ods", {{"mimetype", "x"}}));
  t = Read(dir / "none.ods");
  ASSERT_FALSE(t);
  EXPECT_NE(t.message().find("content.xml"), std::string::npos) << t.message();
}

std::string OdsCell(const std::string& paragraph) {
  return "<table:table-cell office:value-type=\"string\"><text:p>" + paragraph +
         "</text:p></table:table-cell>";
}

// Each call overwrites book.ods in the folder, and a failed write comes back as an error result
// instead of a table.
Result<XlsTable> ReadOds(const TempFolder& dir, const std::string& rows) {
  const auto path = dir / "book.ods";
  if (!WriteZip(path, {{"content.xml", OdsContent(rows)}})) return Status::Error("not written");
  return Read(path);
}

// An outline of two levels (row groups in row groups, header rows in them) counts its rows in
// document order, as a flat table would.
TEST(Ods, RowsInNestedGroupsCountInOrder) {
  TempFolder dir;
  const auto row = [](const std::string& text) {
    return "<table:table-row>" + OdsCell(text) + "</table:table-row>";
  };
  // Row 2 is in one group, rows 3 and 4 are in a group inside it, and row 5 is in header rows
  // inside the outer group. Still, the rows take table rows 1 to 6 in document order.
  auto t = ReadOds(dir, row("1") + "<table:table-row-group>" + row("2") +
                            "<table:table-row-group>" + row("3") + row("4") +
                            "</table:table-row-group>" + "<table:table-header-rows>" + row("5") +
                            "</table:table-header-rows>" + "</table:table-row-group>" + row("6"));
  ASSERT_TRUE(t) << t.message();
  ASSERT_EQ(t->XLSrows(), 6);
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(t->Cell(1, r + 1), std::to_string(r));
}

// The blanks of a paragraph's XML collapse as the format says, across spans too; blanks written
// as counts, tabs and line breaks stand as they are.
TEST(Ods, BlanksOfTheXmlCollapseAndWrittenBlanksStand) {
  TempFolder dir;
  // A run of XML blanks, newlines and tabs included, becomes one blank and is dropped at a
  // paragraph's ends. text:s with its c count, text:tab and text:line-break add characters that
  // neither collapse nor get trimmed, so a <text:s/> and a literal blank before it make two.
  const struct {
    const char* paragraph;
    const char* text;
  } cases[] = {
      {"<text:span>TI</text:span> <text:span>205</text:span>", "TI 205"},
      {"TI<text:span> </text:span>205", "TI 205"},
      {"\n    flow \t\r\n  rate\n  ", "flow rate"},
      {"a <text:span> b</text:span>", "a b"},
      {"a <text:s/>b<text:s text:c=\"2\"/> <text:tab/>c<text:line-break/> d", "a  b   \tc\n d"},
      {"<text:s/>x<text:s/>", " x "},
  };
  std::string cells;
  for (const auto& c : cases) cells += OdsCell(c.paragraph);
  auto t = ReadOds(dir, "<table:table-row>" + cells + "</table:table-row>");
  ASSERT_TRUE(t) << t.message();
  // Cell i of the one row lands in column i + 1 of grid row 2.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(t->Cell(static_cast<int>(i) + 1, 2), cases[i].text) << cases[i].paragraph;
  }
}

// Hostile content of a few kilobytes: nesting deep enough to take the stack of a recursive
// reader, and blanks written as counts that would make gigabytes of text. Each is refused with a
// message.
TEST(Ods, HostileNestingAndBlankCountsAreRefused) {
  // 100000 levels lie far past the 256 the messages name. Forty blanks of count 1024 ask for 40960
  // characters in B1, past the 32767 limit, from a few kilobytes of XML.
  TempFolder dir;
  // Well formed: every element is closed.
  constexpr int kDepth = 100000;
  // Odd levels are header rows and even levels are row groups, so the two kinds nest inside each
  // other.
  const auto group = [](int i) {
    return i % 2 ? std::string("table:table-header-rows") : std::string("table:table-row-group");
  };
  std::string spans, groups;
  for (int i = 0; i < kDepth; ++i) spans += "<text:span>";
  spans += "x";
  for (int i = 0; i < kDepth; ++i) spans += "</text:span>";
  for (int i = 0; i < kDepth; ++i) groups += "<" + group(i) + ">";
  groups += "<table:table-row>" + OdsCell("x") + "</table:table-row>";
  // Closing from the deepest level outward keeps the document well formed, so only its depth is
  // left to refuse.
  for (int i = kDepth - 1; i >= 0; --i) groups += "</" + group(i) + ">";
  std::string blanks;
  for (int i = 0; i < 40; ++i) blanks += "<text:s text:c=\"1024\"/>";
  const struct {
    const char* name;
    std::string rows;
    const char* message;
  } cases[] = {
      {"nested spans", "<table:table-row>" + OdsCell(spans) + "</table:table-row>",
       "вложены глубже 256 уровней"},
      {"nested row groups", groups, "вложены глубже 256 уровней"},
      {"blank counts", "<table:table-row>" + OdsCell("x") + OdsCell(blanks) + "</table:table-row>",
       "в ячейке B1 текст длиннее 32767 знаков"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = ReadOds(dir, c.rows);
    ASSERT_FALSE(t);
    EXPECT_NE(t.message().find(c.message), std::string::npos) << t.message();
  }
}

// The fixture comes from table.csv (see make_table_xls.sh), written by another program than the
// tests' own writer; its stream is short enough to live in the container's mini stream. Its C3
// holds 15.03.2023 12:00 under a date and time format.
TEST(Xls, TheFirstWorksheetReadsLikeTheOthers) {
  // The first worksheet gives 4 rows by 5 columns, and cells with nothing stay empty. The last row
  // holds only -0.5 in column 5, the When column shows dates, and C3 shows its date and time.
  auto t = Read(std::string(VANTREL_SOURCE_DIR) + "/tests/import/fixtures/table.xls");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), 4);
  EXPECT_EQ(t->XLScols(), 5);
  const char* expected[4][5] = {
      {"Name", "Value", "When", "Time", ""},
      {"flow", "1234.5", "15.03.2023", "12:30:00", ""},
      {"Температура", "1E-05", "15.03.2023 12:00:00", "", ""},
      {"", "", "", "", "-0.5"},
  };
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 5; ++c) {
      EXPECT_EQ(t->Cell(c, r + 1), expected[r - 1][c - 1]) << r << ", " << c;
    }
  }
}

// A workbook cut to its first 1200 bytes, plain text named .xls and a fuzzed file are each refused
// with a not-loaded message instead of a table.
TEST(Xls, DamagedWorkbooksAreRefused) {
  TempFolder dir;
  std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/tests/import/fixtures/table.xls",
                   std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  WriteFile(dir / "cut.xls", bytes.substr(0, 1200));
  WriteFile(dir / "text.xls", "Name;Value\n");
  // freexl_overrun.xls, found by fuzzing, made the library once used here write below a stack
  // buffer.
  const std::filesystem::path overrun =
      std::string(VANTREL_SOURCE_DIR) + "/tests/import/fixtures/freexl_overrun.xls";
  for (const std::filesystem::path& path : {dir / "cut.xls", dir / "text.xls", overrun}) {
    SCOPED_TRACE(path);
    auto t = Read(path);
    ASSERT_FALSE(t);
    EXPECT_NE(t.message().find("не загружен: "), std::string::npos) << t.message();
  }
}

// Lines split into cells on blanks and tabs, and CR LF ends a line like LF does. An empty line in
// the middle is an empty row while the last one is not, so six lines make 5 rows. Words over 30
// characters are cut, and 2,5 stays as text.
TEST(TextTable, LinesAreRowsAndWordsAreCells) {
  TempFolder dir;
  WriteFile(dir / "table.txt",
            "Time  Flow\tTemp\r\n"
            "1 2,5 100\n"
            "\n"
            "an_extremely_long_word_of_more_than_thirty_characters 7 -\n"
            "\xD2\xE5\xEC\xEF 3\n"
            "\n");
  auto t = Read(dir / "table.txt");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), 5);
  EXPECT_EQ(t->XLScols(), 3);
  EXPECT_EQ(t->Cell(3, 2), "Temp");
  EXPECT_EQ(t->Cell(2, 3), "2,5");
  EXPECT_EQ(t->Cell(1, 4), "");
  EXPECT_EQ(t->Cell(1, 5), "an_extremely_long_word_of_more");
  EXPECT_EQ(t->Cell(3, 5), "");      // a last word "-" is dropped, as in every word list
  EXPECT_EQ(t->Cell(1, 6), "Темп");  // Windows-1251 lines are converted
}

// The three-byte UTF-8 byte order mark is skipped, so it neither joins Time nor adds a column.
TEST(TextTable, AByteOrderMarkIsNoText) {
  TempFolder dir;
  WriteFile(dir / "bom.txt", "\xEF\xBB\xBFTime Flow\n1 2\n");
  auto t = Read(dir / "bom.txt");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLScols(), 2);
  EXPECT_EQ(t->Cell(1, 2), "Time");
}

}  // namespace
}  // namespace vantrel
