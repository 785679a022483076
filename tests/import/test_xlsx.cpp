// Reading .xlsx workbooks: layouts of different writers, cell types, the first sheet, and
// hostile or oversized parts refused.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "import/xls_table.h"
#include "import/zip_package.h"
#include "support/workbook_files.h"

namespace vantrel {
namespace {

using testing::Rel;
using testing::SheetXml;
using testing::TempFolder;
using testing::WorkbookParts;
using testing::WorkbookShape;
using testing::WriteZip;

// Only the decimal separator is set; every other option keeps its default. The default '.' is what
// the expected texts in these tests assume unless a case asks for ','.
CellTextOptions Options(char separator = '.') {
  CellTextOptions o;
  o.separator = separator;
  return o;
}

// Every read in this file goes through here or through XlsReadTable with the same leading pair and
// an empty load control. Only the large-sheet test passes its own control, to watch progress.
Result<XlsTable> Read(const std::filesystem::path& path, const CellTextOptions& o = Options()) {
  return XlsReadTable({1, 1, path.string()}, o, {});
}

// Rows 1..120 with cells in A..F of every tenth row, and B3 and F120 always: the used range
// ends at F120 although no row is full.
std::string SparseRows(bool shared) {
  std::string rows;
  for (int r = 1; r <= 120; ++r) {
    std::string cells;
    // B3 holds "flow" either as shared string 0 or as an inline string. Both layouts must then
    // give the same cell text, which is what the layout test compares.
    if (r == 3) {
      cells += shared ? "<c r=\"B3\" t=\"s\"><v>0</v></c>"
                      : "<c r=\"B3\" t=\"inlineStr\"><is><t>flow</t></is></c>";
    }
    // Every tenth row gets a cell in A holding its row number, so A10 holds 10 and A120 holds 120.
    // Row 120 also gets F120, which sets the used range to six columns.
    if (r % 10 == 0)
      cells += "<c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c>";
    if (r == 120) cells += "<c r=\"F120\"><v>0.25</v></c>";
    // Rows without cells are left out of the XML. Only 13 row elements exist: row 3 and rows 10
    // through 120 in steps of ten. The gaps between them must still count as rows.
    if (!cells.empty()) rows += "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
  }
  return rows;
}

TEST(Xlsx, ExcelAndOpenpyxlLayoutsGiveTheSameTable) {
  TempFolder dir;
  WorkbookShape excel;
  // This shape stores "flow" as shared string index 0, so it goes with shared = true in the cases
  // below. The openpyxl shape has no shared strings and goes with inline texts.
  excel.sharedStrings = "<si><t>flow</t></si>";
  WorkbookShape openpyxl;
  openpyxl.absolute = true;
  const struct {
    const char* name;
    WorkbookShape shape;
    bool shared;
  } cases[] = {{"excel.xlsx", excel, true}, {"openpyxl.xlsx", openpyxl, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteZip(dir / c.name, WorkbookParts(c.shape, SheetXml(SparseRows(c.shared)))));
    auto t = Read(dir / c.name);
    ASSERT_TRUE(t) << t.message();
    // The grid is larger than the used range: 120 rows give 122 grid rows and 6 columns give 7.
    // Cell takes (column, row) with the row shifted by one, so Cell(2, 4) is B3 and Cell(1, 11) is
    // A10.
    EXPECT_EQ(t->XLSrows(), 120);
    EXPECT_EQ(t->XLScols(), 6);
    EXPECT_EQ(t->GridRows(), 122);
    EXPECT_EQ(t->GridCols(), 7);
    EXPECT_EQ(t->Cell(2, 4), "flow");
    EXPECT_EQ(t->Cell(1, 11), "10");
    EXPECT_EQ(t->Cell(6, 121), "0.25");
    // Cell(6, 120) is F119, which was never written. It must read as empty and not pick up a
    // neighbour's value.
    EXPECT_EQ(t->Cell(6, 120), "");
  }
}

TEST(Xlsx, CellTextsFollowTheirTypesAndFormats) {
  TempFolder dir;
  WorkbookShape shape;
  // Shared string 0 joins two runs, keeps the trailing space because of xml:space, and drops the
  // phonetic rPh text. Shared string 1 decodes _x000D__x000A_ to CR LF, while _x005F_ escapes the
  // underscore so "_x0041_" stays literal.
  shape.sharedStrings =
      "<si><r><t>Темп</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ература </t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh></si><si><t>a_x000D__x000A_b "
      "_x005F_x0041_</t></si>";
  const std::string rows =
      "<row r=\"1\">"
      "<c r=\"A1\" t=\"s\"><v>0</v></c>"
      "<c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\"><v>1234.5</v></c>"
      "<c r=\"D1\"><v>1E-05</v></c>"
      "<c r=\"E1\"><v>123456789012345678</v></c>"
      "<c r=\"F1\" t=\"b\"><v>1</v></c>"
      "<c r=\"G1\" t=\"b\"><v>0</v></c>"
      "<c r=\"H1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
      "<c r=\"I1\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"J1\" t=\"str\"><f>\"x\"&amp;\"y\"</f><v>xy</v></c>"
      "<c r=\"K1\"><f>2*3</f><v>6</v></c>"
      "<c r=\"L1\" s=\"1\"><v>45000</v></c>"
      "<c r=\"M1\" s=\"2\"><v>45000.5</v></c>"
      "<c r=\"N1\" s=\"2\"><v>0.75</v></c>"
      "<c r=\"O1\" s=\"3\"><v>45000</v></c>"
      "<c r=\"P1\" s=\"1\"/>"
      "<c r=\"Q1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
      "<c r=\"R1\"><v>-0.5</v></c>"
      "</row>";
  ASSERT_TRUE(WriteZip(dir / "types.xlsx", WorkbookParts(shape, SheetXml(rows))));
  const struct {
    char separator;
    const char* c1;
    const char* r1;
  } seps[] = {{'.', "1234.5", "-0.5"}, {',', "1234,5", "-0,5"}};
  for (const auto& s : seps) {
    auto t = Read(dir / "types.xlsx", Options(s.separator));
    ASSERT_TRUE(t) << t.message();
    // R1 is the 18th column, so the used range is A..R. This holds even though P1 has a style but
    // no value.
    EXPECT_EQ(t->XLScols(), 18);
    EXPECT_EQ(t->Cell(1, 2), "Температура ");
    EXPECT_EQ(t->Cell(2, 2), "a\r\nb _x0041_");
    EXPECT_EQ(t->Cell(3, 2), s.c1);
    EXPECT_EQ(t->Cell(4, 2), "1E-05");
    // The 18-digit integer is shown with 15 significant digits in exponent form, and even there
    // the chosen separator replaces the point. 1E-05 in D1 stays as written.
    EXPECT_EQ(t->Cell(5, 2), s.separator == '.' ? "1.23456789012346E+17" : "1,23456789012346E+17");
    EXPECT_EQ(t->Cell(6, 2), "True");
    EXPECT_EQ(t->Cell(7, 2), "False");
    EXPECT_EQ(t->Cell(8, 2), "#DIV/0!");
    EXPECT_EQ(t->Cell(9, 2), "#N/A");
    EXPECT_EQ(t->Cell(10, 2), "xy");
    EXPECT_EQ(t->Cell(11, 2), "6");
    // The expectations show style 1 giving a date, style 2 a date and time (or a time alone below
    // one day, as 0.75 gives 18:00:00), and style 3 the plain number.
    EXPECT_EQ(t->Cell(12, 2), "15.03.2023");
    EXPECT_EQ(t->Cell(13, 2), "15.03.2023 12:00:00");
    EXPECT_EQ(t->Cell(14, 2), "18:00:00");
    EXPECT_EQ(t->Cell(15, 2), "45000");
    EXPECT_EQ(t->Cell(16, 2), "");
    EXPECT_EQ(t->Cell(17, 2), "inline");
    EXPECT_EQ(t->Cell(18, 2), s.r1);
  }
}

TEST(Xlsx, The1904DateSystemCountsFromItsOwnEpoch) {
  TempFolder dir;
  WorkbookShape shape;
  // In the 1904 system 43538 is the same day that 45000 is in the 1900 system, since 45000 - 43538
  // = 1462 days between the epochs. The reader must take the flag from workbookPr.
  shape.workbookPr = "<workbookPr date1904=\"1\"/>";
  ASSERT_TRUE(WriteZip(dir / "mac.xlsx",
                       WorkbookParts(shape, SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43538</v>"
                                                     "</c></row>"))));
  auto t = Read(dir / "mac.xlsx");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->Cell(1, 2), "15.03.2023");
}

TEST(Xlsx, FirstWorksheetInTabOrderSkippingCharts) {
  TempFolder dir;
  WorkbookShape shape;
  // Tab order: a chart sheet, then sheet2.xml, then sheet1.xml; relationship ids out of order.
  shape.sheetsXml =
      "<sheet name=\"Chart\" sheetId=\"3\" r:id=\"rId3\"/>"
      "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/>"
      "<sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/>";
  // The sheet order in the sheets element decides, not sheetId or relationship id. The chart sheet
  // comes first and must be skipped. Second resolves to sheet2.xml only if "./" and ".." in its
  // target are normalised.
  shape.bookRels = Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                   Rel("rId2", "worksheet", "./worksheets/../worksheets/sheet2.xml") +
                   Rel("rId3", "chartsheet", "chartsheets/sheet1.xml");
  auto parts = WorkbookParts(shape, SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  // The chosen sheet uses an "x" namespace prefix on every element. Its single cell B2 gives a 2
  // by 2 range, which tells it apart from sheet1's A1.
  parts.push_back({"xl/worksheets/sheet2.xml",
                   SheetXml("<x:row r=\"2\"><x:c r=\"B2\"><x:v>2</x:v></x:c></x:row>", "x")});
  parts.push_back({"xl/chartsheets/sheet1.xml", "<chartsheet/>"});
  ASSERT_TRUE(WriteZip(dir / "tabs.xlsx", parts));
  auto t = Read(dir / "tabs.xlsx");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), 2);
  EXPECT_EQ(t->XLScols(), 2);
  EXPECT_EQ(t->Cell(2, 3), "2");
}

TEST(Xlsx, CellsWithoutReferencesFollowTheirNeighbours) {
  TempFolder dir;
  // A cell without r takes the column after the previous cell, and a row without r follows the
  // previous row. So the first row is A1=1, B1=2 and the second is C2=3, D2=4: four columns, with
  // Cell(4, 3) being D2.
  ASSERT_TRUE(WriteZip(dir / "noref.xlsx",
                       WorkbookParts({}, SheetXml("<row><c><v>1</v></c><c><v>2</v></c></row>"
                                                  "<row><c r=\"C2\"><v>3</v></c><c><v>4</v></c>"
                                                  "</row>"))));
  auto t = Read(dir / "noref.xlsx");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), 2);
  EXPECT_EQ(t->XLScols(), 4);
  EXPECT_EQ(t->Cell(2, 2), "2");
  EXPECT_EQ(t->Cell(4, 3), "4");
}

TEST(Xlsx, RowsAreReadOneByOneWhateverStandsBetweenThem) {
  TempFolder dir;
  const struct {
    const char* name;
    const char* rows;
    int XLSrows, XLScols;
  } cases[] = {
      {"empty.xlsx", "", 0, 0},
      {"comments.xlsx",
       "<!-- <row r=\"9\"> --><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\n <?pi x?>"
       "<row r=\"5\"/><row r=\"2\" spans=\"1:2\"><c r=\"B2\" t=\"inlineStr\"><is><t>"
       "<![CDATA[</row>]]></t></is></c></row>",
       2, 2},
      {"rowlike.xlsx",
       "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><rowBreaks/><row r=\"3\"><c r=\"C3\">"
       "<v>3</v></c></row>",
       3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteZip(dir / c.name, WorkbookParts({}, SheetXml(c.rows))));
    auto t = Read(dir / c.name);
    ASSERT_TRUE(t) << t.message();
    EXPECT_EQ(t->XLSrows(), c.XLSrows);
    EXPECT_EQ(t->XLScols(), c.XLScols);
  }
  // The sheetData element is never closed, so the read fails with a message about the unclosed
  // element instead of returning the rows it saw.
  ASSERT_TRUE(WriteZip(dir / "open.xlsx",
                       WorkbookParts({},
                                     "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1"
                                     "</v></c></row>")));
  auto t = Read(dir / "open.xlsx");
  ASSERT_FALSE(t);
  EXPECT_NE(t.message().find("sheetData не закрыт"), std::string::npos) << t.message();
}

// The sheet's data is its sheetData element, not text that looks like one in a comment, and
// rows may hold any number of elements that are no cells.
TEST(Xlsx, TheDataIsTheRealElementWhateverStandsAroundIt) {
  TempFolder dir;
  std::string others;
  // Each "<x/>" is four bytes, so the row carries 400,000 bytes of non-cell elements on each side
  // of B2. The reader must still find the cell.
  for (int i = 0; i < 100000; ++i) others += "<x/>";
  const std::string sheet =
      std::string(testing::kXmlHead) +
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<!-- <sheetData><row r=\"1\"><c r=\"A1\"><v>9</v></c></row></sheetData> -->"
      "<sheetData><row r=\"2\">" +
      others + "<c r=\"B2\"><v>1</v></c>" + others + "</row></sheetData></worksheet>";
  ASSERT_TRUE(WriteZip(dir / "comment.xlsx", WorkbookParts({}, sheet)));
  auto t = Read(dir / "comment.xlsx");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), 2);
  EXPECT_EQ(t->XLScols(), 2);
  // A1 with 9 exists only inside the comment, so it stays empty.
  EXPECT_EQ(t->Cell(1, 2), "");
  EXPECT_EQ(t->Cell(2, 3), "1");
}

// A formula's value is the result the writer stored. A writer that stored none (an empty value)
// or asked for a recalculation on opening (storing 0s) gives no values to read: the book is
// refused with a message that names the formula cells and says what to do, never read as 0.
TEST(Xlsx, FormulasWithoutStoredResultsAreRefusedByName) {
  TempFolder dir;
  WorkbookShape recalc;
  // The calcPr element asks for a full recalculation on load. B1's stored 0 therefore cannot be
  // trusted as a result and is refused, unlike in a book without this flag.
  recalc.workbookPr = "<calcPr calcId=\"0\" fullCalcOnLoad=\"1\"/>";
  std::string seven;
  // Seven rows each hold a formula in B with an empty value. The message lists the first five
  // cells and counts the rest, as in "B5 and 2 more".
  for (int r = 1; r <= 7; ++r) {
    seven += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
             "\"><v>1</v></c><c r=\"B" + std::to_string(r) + "\"><f>A" + std::to_string(r) +
             "*2</f><v></v></c></row>";
  }
  const struct {
    const char* name;
    WorkbookShape shape;
    std::string rows;
    const char* cells;
  } refused[] = {
      {"recalc.xlsx", recalc,
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*2</f><v>0</v></c>"
       "<c r=\"C1\" t=\"str\"><f>\"x\"</f><v></v></c></row>",
       "(формулы в ячейках B1, C1)"},
      {"empty.xlsx", {}, seven, "(формулы в ячейках B1, B2, B3, B4, B5 и ещё 2)"},
      {"nov.xlsx",
       {},
       "<row r=\"1\"><c r=\"D1\" t=\"b\"><f>TRUE()</f></c></row>",
       "(формулы в ячейках D1)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteZip(dir / c.name, WorkbookParts(c.shape, SheetXml(c.rows))));
    auto t = Read(dir / c.name);
    ASSERT_FALSE(t);
    EXPECT_NE(t.message().find(c.cells), std::string::npos) << t.message();
    EXPECT_NE(t.message().find("сохраните её один раз"), std::string::npos) << t.message();
    EXPECT_TRUE(t.message().ends_with(".")) << t.message();
  }
  // An empty result of a text formula is an empty text; an empty value without a formula is an
  // empty cell.
  ASSERT_TRUE(WriteZip(dir / "texts.xlsx",
                       WorkbookParts({}, SheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"\"</f>"
                                                  "<v></v></c><c r=\"B1\"><v/></c><c r=\"C1\">"
                                                  "<f>1+1</f><v>2</v></c></row>"))));
  // A1 is a text formula with an empty stored result and is read as empty text. B1 is an empty
  // value without a formula. C1 has its stored 2, so the book loads.
  auto t = Read(dir / "texts.xlsx");
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLScols(), 3);
  EXPECT_EQ(t->Cell(1, 2), "");
  EXPECT_EQ(t->Cell(2, 2), "");
  EXPECT_EQ(t->Cell(3, 2), "2");
}

// Hostile and damaged workbooks: each is refused with a message naming the trouble.
TEST(Xlsx, HostileWorkbooksAreRefusedWithAMessage) {
  TempFolder dir;
  WorkbookShape shared;
  shared.sharedStrings = "<si><t>only</t></si>";
  WorkbookShape noSheets;
  noSheets.sheetsXml = "";
  std::string wide;
  // Twenty cells without references in row 1048577, one past the last row. The message names the
  // row.
  for (int c = 0; c < 20; ++c) wide += "<c><v>1</v></c>";
  const struct {
    const char* name;
    testing::Parts parts;
    const char* message;
  } cases[] = {
      {"million.xlsx",
       WorkbookParts({}, SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"AAAAA1\"><v>1</v>"
                                  "</c></row>")),
       "AAAAA1"},
      {"beyond.xlsx",
       WorkbookParts({}, SheetXml("<row r=\"1048577\"><c r=\"XFD1048577\"><v>1</v></c></row>")),
       "XFD1048577"},
      {"beyondrow.xlsx", WorkbookParts({}, SheetXml("<row r=\"1048577\">" + wide + "</row>")),
       "1048577"},
      {"index.xlsx",
       WorkbookParts(shared, SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c>"
                                      "</row>")),
       "строку «7»"},
      {"corner.xlsx",
       WorkbookParts({}, SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\">"
                                  "<c r=\"XFD1048576\"><v>1</v></c></row>")),
       "XFD1048576"},
      {"broken.xlsx", WorkbookParts({}, "<worksheet><sheetData><row>"), "повреждена"},
      {"nosheet.xlsx", WorkbookParts(noSheets, SheetXml("")), "нет ни одного"},
      {"notnumber.xlsx",
       WorkbookParts({}, SheetXml("<row r=\"1\"><c r=\"A1\"><v>x1</v></c></row>")),
       "в ячейке A1 вместо числа стоит «x1»"},
      {"hugecell.xlsx",
       WorkbookParts({}, SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                  std::string(5u << 20, 'x') + "</t></is></c></row>")),
       "элемент c длиннее 4 МБ"},
  };
  // The cases are a column far past the last, a row past the last, shared string 7 when only one
  // exists, and A1 together with the last cell of the grid. They also cover a truncated sheet, no
  // sheets, a non-number value, and one cell of 5 MiB against the 4 MB element cap.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteZip(dir / c.name, c.parts));
    auto t = Read(dir / c.name);
    ASSERT_FALSE(t);
    EXPECT_NE(t.message().find(c.message), std::string::npos) << t.message();
    // Each message must start with the fixed prefix that names the file's full path. It must never
    // end in a bare colon, that is, a reason left empty.
    EXPECT_EQ(t.message().rfind("Файл " + (dir / c.name).string() + " не загружен: ", 0), 0u)
        << t.message();
    EXPECT_FALSE(t.message().ends_with(": ") || t.message().ends_with(":")) << t.message();
  }
}

// A sheet and shared strings of several hundred kilobytes are read as they inflate, in pieces
// whose ends fall anywhere in their XML: every text comes out whole, and the progress grows to
// the rows read.
TEST(Xlsx, ALargeSheetIsReadWholeAsItInflates) {
  TempFolder dir;
  // 3000 rows are enough to pass the size checks below: over 512 KiB of sheet and 256 KiB of
  // shared strings. The reader then has to take both in pieces whose ends fall mid-element.
  constexpr int kRows = 3000;
  const std::string pad(60, '.');
  WorkbookShape shape;
  std::string rows;
  for (int r = 1; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    // Each shared string is two runs with an &amp; entity and a &#x41; character reference. The
    // second run's leading space is preserved, so row n reads "s&n A" followed by sixty dots.
    shape.sharedStrings += "<si><r><t>s&amp;" + n + "</t></r><r><t xml:space=\"preserve\"> &#x41;" +
                           pad + "</t></r></si>";
    // Each row carries a comment holding a false "</x:row>", a CDATA inline text that looks like a
    // tag, and an empty D cell. Because D is empty, the used range has three columns, not four.
    rows += "<x:row r=\"" + n + "\"><!-- </x:row> --><x:c r=\"A" + n + "\" t=\"s\"><x:v>" +
            std::to_string(r - 1) + "</x:v></x:c><x:c t=\"inlineStr\" r=\"B" + n +
            "\"><x:is><x:t><![CDATA[<" + n + ">]]></x:t></x:is></x:c><x:c r=\"C" + n + "\"><x:v>" +
            n + ".25</x:v></x:c><x:c r=\"D" + n + "\"/></x:row>\n";
  }
  ASSERT_GT(rows.size(), 512u << 10);
  ASSERT_GT(shape.sharedStrings.size(), 256u << 10);
  ASSERT_TRUE(WriteZip(dir / "large.xlsx", WorkbookParts(shape, SheetXml(rows, "x"))));
  std::vector<std::pair<int, int>> progress;
  LoadControl control;
  // Every progress report is recorded as (done, total) so that the sequence can be checked after
  // the read.
  control.progress = [&](int done, int total) { progress.emplace_back(done, total); };
  auto t = XlsReadTable({1, 1, (dir / "large.xlsx").string()}, Options(), control);
  ASSERT_TRUE(t) << t.message();
  ASSERT_EQ(t->XLSrows(), kRows);
  ASSERT_EQ(t->XLScols(), 3);
  for (int r = 1; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    ASSERT_EQ(t->Cell(1, r + 1), "s&" + n + " A" + pad);
    ASSERT_EQ(t->Cell(2, r + 1), "<" + n + ">");
    ASSERT_EQ(t->Cell(3, r + 1), n + ".25");
  }
  // There must be more than two reports, done must never fall or pass total, and the last must be
  // (3000, 3000).
  ASSERT_GT(progress.size(), 2u);
  for (size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_LE(progress[i].first, progress[i].second);
  }
  EXPECT_EQ(progress.back(), std::make_pair(kRows, kRows));
}

// A part that inflates past its cap: a megabyte of blanks packs into a few kilobytes. (The
// readers' caps are hundreds of megabytes; the package is asked with a small one here.)
TEST(Xlsx, APartThatInflatesPastItsCapIsRefused) {
  TempFolder dir;
  // One MiB of spaces compresses to under 16 KiB, so only the inflated size, not the file size,
  // can reach the cap.
  ASSERT_TRUE(WriteZip(dir / "bomb.xlsx", {{"big.xml", std::string(1u << 20, ' ')}}));
  EXPECT_LT(std::filesystem::file_size(dir / "bomb.xlsx"), 16u << 10);
  auto pkg = ZipPackage::Open(dir / "bomb.xlsx");
  ASSERT_TRUE(pkg) << pkg.message();
  // A cap one byte below the part's size is refused, and the message names the part.
  auto refused = pkg->Read("big.xml", (1u << 20) - 1);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("big.xml"), std::string::npos) << refused.message();
  // Lookup ignores case, since "BIG.XML" finds big.xml, and a cap equal to the size is accepted.
  auto read = pkg->Read("BIG.XML", 1u << 20);
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(read->size(), 1u << 20);
}

// A part whose headers understate its size inflates past the room made for it: it is still read
// whole, and refused at its cap like any other.
TEST(Xlsx, APartLargerThanItsRecordedSizeIsReadWholeWithinItsCap) {
  TempFolder dir;
  std::string content;
  // There are 40000 varied numbers, so the part does not shrink to almost nothing and its inflated
  // size clearly exceeds the 16 bytes written below.
  for (int i = 0; i < 40000; ++i) content += std::to_string(i * 7919 % 100003) + ' ';
  ASSERT_TRUE(WriteZip(dir / "lie.xlsx", {{"part.xml", content}}));
  std::ifstream in(dir / "lie.xlsx", std::ios::binary);
  std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Finds the first header with the given signature and overwrites its 4-byte little-endian field
  // at sizeAt with 16. At offset 22 in a local header and 24 in a central directory entry, that
  // field is the uncompressed size.
  const auto understate = [&zip](std::string_view signature, size_t sizeAt) {
    const size_t at = zip.find(signature);
    ASSERT_NE(at, std::string::npos);
    const char small[4] = {'\x10', 0, 0, 0};  // 16 bytes
    zip.replace(at + sizeAt, 4, small, 4);
  };
  understate("PK\x03\x04", 22);  // the local header
  understate("PK\x01\x02", 24);  // the central directory
  testing::WriteFile(dir / "lie.xlsx", zip);

  auto pkg = ZipPackage::Open(dir / "lie.xlsx");
  ASSERT_TRUE(pkg) << pkg.message();
  auto read = pkg->Read("part.xml", 1u << 20);
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(*read, content);
  // Even with both headers claiming 16 bytes, the cap is checked against what actually inflates.
  // One byte short of the content is refused.
  auto refused = pkg->Read("part.xml", content.size() - 1);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("part.xml"), std::string::npos) << refused.message();
}

TEST(Xlsx, FilesThatAreNoWorkbooksAreRefused) {
  TempFolder dir;
  testing::WriteFile(dir / "text.xlsx", "just text");
  testing::WriteFile(dir / "cut.xlsx", "PK\x03\x04 cut short");
  // A workbook protected by a password is a compound document, whatever its name says.
  testing::WriteFile(dir / "locked.xlsx",
                     std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"text.xlsx", "не является книгой"}, {"cut.xlsx", "zip"}, {"locked.xlsx", "паролем"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Read(dir / c.name);
    ASSERT_FALSE(t);
    EXPECT_NE(t.message().find(c.message), std::string::npos) << t.message();
  }
}

}  // namespace
}  // namespace vantrel
