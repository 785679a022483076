// The value table's cells in sixteen bytes each: texts come back as they went in, long texts are
// kept once however many cells show them, and a sheet is refused for its size as soon as a cell
// passes the table's limit, not after the file was read.
#include <gtest/gtest.h>

#include "import/xls_table.h"
#include "support/workbook_files.h"

namespace vantrel {
namespace {

using testing::SheetXml;
using testing::TempFolder;
using testing::WorkbookParts;
using testing::WorkbookShape;
using testing::WriteZip;

TEST(CellStore, EveryKindOfTextComesBackAsItWentIn) {
  const std::string texts[] = {
      "",
      "1",
      "fourteen chars",                           // the longest text standing as it is
      "fifteen chars!!",                          // one more: stored
      "-1.23456789012345E+17",                    // a number: packed
      "15.03.2023 12:30:00",                      // a date and time: packed
      "0,000123456789012",                        // the other separator
      "123456789012345678901234",                 // 24 packable characters
      "1234567890123456789012345",                // 25: stored
      "Температура на входе в печь",              // more than 15 bytes of UTF-8
      std::string("a\0b with a NUL inside", 21),  // bytes, not C strings
  };
  TextStore store;
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const CellText cell = store.Keep(t);
    EXPECT_EQ(cell.Empty(), t.empty());
    EXPECT_EQ(store.Text(cell), t);
  }
}

TEST(CellStore, ALongTextIsKeptOnceForAllItsCells) {
  const std::string big(1 << 20, 'x');
  SheetCells cells;
  for (int c = 1; c <= 100; ++c) ASSERT_TRUE(cells.Add(1, c, big));
  EXPECT_LT(cells.Bytes(), size_t{2} << 20);
  const XlsTable table{SheetCells(cells)};
  EXPECT_EQ(table.Cell(100, 2), big);
  EXPECT_EQ(table.Cell(1, 2), big);
}

TEST(CellStore, SizeRefusedAtFirstCellPastTheLimit) {
  SheetCells cells;
  // 100,000 rows of 50 columns (a quarter of the table's room) are taken...
  ASSERT_TRUE(cells.Add(100000, 50, "1.5"));
  ASSERT_TRUE(cells.Add(1, 1, "Time"));
  // ...and a cell that would make the grid pass 20 million cells is not, whatever came before.
  const Status wide = cells.Add(100000, 200, "1");
  ASSERT_FALSE(wide);
  EXPECT_NE(wide.message().find("GR100000"), std::string::npos) << wide.message();
  EXPECT_EQ(cells.Rows(), 100000);
  EXPECT_EQ(cells.Cols(), 50);
  EXPECT_EQ(cells.Count(), 2u);
}

// Ten weeks of one-minute values of 50 tags, as a LibreOffice book holds equal rows: five
// million cells, more than the table once held, now take about 16 bytes each.
TEST(CellStore, AHundredThousandRowsOfFiftyColumnsLoad) {
  TempFolder dir;
  std::string row = "<table:table-row table:number-rows-repeated=\"100000\">";
  for (int c = 1; c <= 50; ++c) {
    row += "<table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(c) +
           ".12345678901234\"/>";
  }
  row += "</table:table-row>";
  const std::string content =
      std::string(testing::kXmlHead) +
      "<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body>"
      "<office:spreadsheet><table:table table:name=\"Data\">" +
      row + "</table:table></office:spreadsheet></office:body></office:document-content>";
  ASSERT_TRUE(WriteZip(dir / "weeks.ods", {{"content.xml", content}}));
  auto t = XlsReadTable({1, 1, (dir / "weeks.ods").string()}, {}, {});
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), 100000);
  EXPECT_EQ(t->XLScols(), 50);
  EXPECT_EQ(t->Cell(50, 100001), "50.1234567890123");
  EXPECT_LT(t->Bytes(), size_t{18} * 100002 * 51);
}

// One shared string of a megabyte in 4,000 cells: a 3 KB workbook once took gigabytes.
TEST(CellStore, ASharedStringIsKeptOnceForAllItsCells) {
  TempFolder dir;
  WorkbookShape shape;
  shape.sharedStrings = "<si><t>" + std::string(1 << 20, 'w') + "</t></si>";
  std::string rows;
  for (int r = 1; r <= 40; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < 100; ++c) rows += "<c t=\"s\"><v>0</v></c>";
    rows += "</row>";
  }
  ASSERT_TRUE(WriteZip(dir / "shared.xlsx", WorkbookParts(shape, SheetXml(rows))));
  auto t = XlsReadTable({1, 1, (dir / "shared.xlsx").string()}, {}, {});
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), 40);
  EXPECT_EQ(t->XLScols(), 100);
  EXPECT_EQ(t->Cell(100, 41).size(), size_t{1} << 20);
  EXPECT_LT(t->Bytes(), size_t{2} << 20);
}

}  // namespace
}  // namespace vantrel
