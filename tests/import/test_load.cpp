// The whole load of a processor's table: the layout the table window shows, the owner tag, and
// what a failed load leaves behind.
#include <gtest/gtest.h>

#include "import/xls_table.h"
#include "model/tables.h"
#include "support/workbook_files.h"

namespace vantrel {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// The variables get Order 10 and 11 because PVN() counts the ones already appended; FIC101 stays
// MV, and TI7, the second, becomes CV.
TProcessor ProcessorWithTwoVariables() {
  TProcessor proc;
  proc.Order = 4;
  for (const char* name : {"FIC101", "TI7"}) {
    auto pv = std::make_unique<TPV>();
    pv->name = name;
    pv->role = kRoleMV;
    pv->Order = proc.PVN() + 10;
    proc.PVs.Append(std::move(pv));
  }
  proc.PVs.Find(2)->role = kRoleCV;
  return proc;
}

// The grid adds a marks row and a names row on top and a label column on the left, so three table
// rows and three columns make a 5 by 4 grid. The label column shows Title: and Data: on the marked
// rows and row numbers on the others. Column 2 has no binding, so its name cell shows Var2.
TEST(XlsLoad, TheGridIsLabelledAsTheTableWindowShowsIt) {
  TempFolder dir;
  WriteFile(dir / "t.txt", "Flow Temp Level\n1 2 3\n4 5 6\n");
  TProcessor proc = ProcessorWithTwoVariables();
  proc.xls.XLSfileName = (dir / "t.txt").string();
  proc.xls.XLStitlerow = 1;
  proc.xls.XLSDataRow = 2;
  proc.xls.XLSvarColN = 2;
  // Binding 1 ties table column 3 to variable 2 (Order 11), and binding 2 ties column 1 to
  // variable 1 (Order 10).
  proc.xls.XLSID[1] = 2, proc.xls.XLStablI[1] = 3, proc.xls.XLSOrder[1] = 11;
  proc.xls.XLSID[2] = 1, proc.xls.XLStablI[2] = 1, proc.xls.XLSOrder[2] = 10;
  XlsTable table;
  std::vector<std::pair<int, int>> progress;
  LoadControl control;
  control.progress = [&](int done, int total) { progress.emplace_back(done, total); };
  ASSERT_TRUE(XlsLoadTable(3, proc, table, {}, control));
  EXPECT_TRUE(proc.xls.loaded);
  EXPECT_EQ(proc.xls.XLSrows, 3);
  EXPECT_EQ(proc.xls.XLScols, 3);
  const std::vector<std::vector<std::string>> grid = {
      {"", "MV", "", "CV"},     {"", "FIC101", "Var2", "TI7"}, {"Title:", "Flow", "Temp", "Level"},
      {"Data:", "1", "2", "3"}, {"3", "4", "5", "6"},
  };
  ASSERT_EQ(table.GridRows(), 5);
  ASSERT_EQ(table.GridCols(), 4);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(table.Cell(c, r), grid[r][c]) << c << ", " << r;
  }
  // The number passed to the load becomes part of the table's owner, so asking with 2 does not
  // match.
  EXPECT_TRUE(XlsTableIsFor(table, 3, proc));
  EXPECT_FALSE(XlsTableIsFor(table, 2, proc));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(3, 3));
}

// Each case first loads good.txt and then fails on another name: a missing file, an empty file
// whose upper-case ending is no known kind, and a file that is not a workbook. The old grid and
// its owner stay, and XLSrows keeps good.txt's 2, while loaded turns off and the owner no longer
// matches the new file name.
TEST(XlsLoad, FailedLoadKeepsOldTableAndTurnsLoadedOff) {
  TempFolder dir;
  WriteFile(dir / "good.txt", "1 2\n3 4\n");
  WriteFile(dir / "data.XLSX", "");
  WriteFile(dir / "bad.xlsx", "not a workbook");
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {(dir / "missing.xlsx").string(),
       "Файла " + (dir / "missing.xlsx").string() + " на указанном месте не обнаружено!"},
      {(dir / "data.XLSX").string(), "Файл " + (dir / "data.XLSX").string() + " не загружен: "},
      {(dir / "bad.xlsx").string(), "Файл " + (dir / "bad.xlsx").string() + " не загружен: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TProcessor proc;
    proc.Order = 1;
    proc.xls.XLSfileName = (dir / "good.txt").string();
    XlsTable table;
    ASSERT_TRUE(XlsLoadTable(1, proc, table, {}));
    proc.xls.XLSfileName = c.name;
    const Status s = XlsLoadTable(1, proc, table, {});
    ASSERT_FALSE(s);
    // rfind at position 0 checks that the message starts with the case's text; the reason after
    // the colon is not compared.
    EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
    EXPECT_FALSE(proc.xls.loaded);
    EXPECT_EQ(proc.xls.XLSrows, 2);
    EXPECT_EQ(table.Cell(2, 3), "4");
    EXPECT_EQ(table.owner.FileName, (dir / "good.txt").string());
    EXPECT_FALSE(XlsTableIsFor(table, 1, proc));
  }
}

// Cancelling after 256 of the 1000 rows leaves the table at its empty grid of two header rows and
// leaves XLSrows at 0.
TEST(XlsLoad, ACancelledLoadChangesNothing) {
  TempFolder dir;
  std::string text;
  for (int r = 0; r < 1000; ++r) text += "1 2 3\n";
  WriteFile(dir / "long.txt", text);
  TProcessor proc;
  proc.xls.XLSfileName = (dir / "long.txt").string();
  std::atomic<bool> cancel = false;
  LoadControl control;
  control.cancel = &cancel;
  control.progress = [&](int done, int) {
    if (done >= 256) cancel = true;
  };
  XlsTable table;
  const Status s = XlsLoadTable(1, proc, table, {}, control);
  ASSERT_FALSE(s);
  EXPECT_NE(s.message().find("прервана"), std::string::npos);
  EXPECT_EQ(table.GridRows(), 2);
  EXPECT_EQ(proc.xls.XLSrows, 0);
}

// With the flag set before the start, the .xls reader stops at once. Once the flag is cleared, the
// same file loads, with flow in column 1 of the table's second row.
TEST(XlsLoad, ACancelledXlsLoadStopsItsReader) {
  TProcessor proc;
  proc.xls.XLSfileName = std::string(VANTREL_SOURCE_DIR) + "/tests/import/fixtures/table.xls";
  std::atomic<bool> cancel = true;
  LoadControl control;
  control.cancel = &cancel;
  XlsTable table;
  const Status s = XlsLoadTable(1, proc, table, {}, control);
  ASSERT_FALSE(s);
  EXPECT_NE(s.message().find("прервана"), std::string::npos) << s.message();
  cancel = false;
  ASSERT_TRUE(XlsLoadTable(1, proc, table, {}, control));
  EXPECT_EQ(table.Cell(1, 3), "flow");
}

// Each control character becomes one blank, so CR LF gives two. A name is cut to 30 characters,
// and a column the table lacks gives an empty name.
TEST(XlsLoad, NamesFromColumnTitlesLoseControlCharacters) {
  XlsTable table(1, 2);
  table.SetCell(1, 1, "Flow\r\nrate\t(t/h)");
  table.SetCell(2, 1, "a title that runs on well past thirty characters");
  EXPECT_EQ(XlsVariableName(table, 1), "Flow  rate (t/h)");
  EXPECT_EQ(XlsVariableName(table, 2), "a title that runs on well past");
  EXPECT_EQ(XlsVariableName(table, 3), "");
}

TEST(XlsLoad, TheKindOfFileIsTheExactEndOfItsName) {
  const struct {
    const char* name;
    XlsFileKind kind;
  } cases[] = {{"a.xlsx", XlsFileKind::kXlsx},    {"a.xls", XlsFileKind::kXls},
               {"a.ods", XlsFileKind::kOds},      {"a.txt", XlsFileKind::kText},
               {"data.XLSX", XlsFileKind::kNone}, {"a.Xls", XlsFileKind::kNone},
               {"a.csv", XlsFileKind::kNone},     {"xlsx", XlsFileKind::kXlsx}};
  for (const auto& c : cases) EXPECT_EQ(XlsKindOfName(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace vantrel
