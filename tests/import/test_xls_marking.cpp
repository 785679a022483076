// The table window's logic without a window: the click modes, the title and data row marks, the
// column marks with the name dialog, creating the pending variables on close, and the colours.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "editing/xls_bindings.h"
#include "import/xls_marking.h"
#include "model/tables.h"

namespace vantrel {
namespace {

// A workspace whose processor has the variables F1 (MV), T1 (CV), F2 (MV) and a loaded table:
//   title row "Flow Temp Level", then two rows of numbers.
struct Marking {
  Marking() {
    AppAddWithProcessor(ws);
    for (auto [name, role] : {std::pair{"F1", kRoleMV}, {"T1", kRoleCV}, {"F2", kRoleMV}}) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = name;
      pv.role = role;
    }
    proc().xls.XLSfileName = "plant.xlsx";
    XlsTable read(3, 3);
    const char* cells[3][3] = {{"Flow", "Temp", "Level"}, {"1", "2", "3"}, {"4", "5", "6"}};
    for (int r = 1; r <= 3; ++r) {
      for (int c = 1; c <= 3; ++c) read.SetCell(c, r + 1, cells[r - 1][c - 1]);
    }
    read.owner = XlsOwnerOf(1, proc());
    XlsApplyTable(proc(), std::move(read), table);
  }
  TProcessor& proc() { return ws.Apps[1].Procs[1]; }
  XlsClick Click(XlsMode mode, int col, int row) {
    return XlsGridClick(1, proc(), table, mode, col, row);
  }
  std::vector<std::string> Column0() const {
    std::vector<std::string> out;
    for (int r = 0; r < table.GridRows(); ++r) out.push_back(table.Cell(0, r));
    return out;
  }

  Workspace ws;
  XlsTable table;
};

TEST(XlsMarking, ModeButtonsToggleTheirModeAndLabel) {
  using M = XlsMode;
  const struct {
    M current, pressed, result;
    const char* label;
  } cases[] = {
      {M::kNone, M::kTitle, M::kTitle, "Выбор заголовка"},
      {M::kTitle, M::kData, M::kData, "Выбор первой строки с данными"},
      {M::kData, M::kMV, M::kMV, "Выбор MV"},
      {M::kMV, M::kDV, M::kDV, "Выбор DV"},
      {M::kDV, M::kCV, M::kCV, "Выбор CV"},
      {M::kCV, M::kCV, M::kNone, ""},
      {M::kTitle, M::kTitle, M::kNone, ""},
  };
  for (const auto& c : cases) {
    const M m = XlsPressMode(c.current, c.pressed);
    EXPECT_EQ(m, c.result);
    EXPECT_EQ(XlsModeText(m), c.label);
  }
}

// Title and data row clicks move their marks and give rows their numbers back.
TEST(XlsMarking, TitleAndDataClicksMoveTheirMarks) {
  Marking m;
  using M = XlsMode;
  const struct {
    M mode;
    int row;
    int title, data;
    std::vector<std::string> column0;
  } steps[] = {
      {M::kTitle, 2, 1, 0, {"", "", "Title:", "2", "3"}},
      {M::kTitle, 3, 2, 0, {"", "", "1", "Title:", "3"}},  // the old title row is "1" again
      {M::kTitle, 3, 0, 0, {"", "", "1", "2", "3"}},       // the same row again clears it
      {M::kData, 3, 0, 2, {"", "", "1", "Data:", "3"}},
      {M::kTitle, 3, 2, 2, {"", "", "1", "Title:", "3"}},      // a title on the data row
      {M::kTitle, 2, 1, 2, {"", "", "Title:", "Data:", "3"}},  // which keeps its data mark
      {M::kData, 4, 1, 3, {"", "", "Title:", "2", "Data:"}},
      // Not table rows: the marks row, the names row, past the end.
      {M::kTitle, 0, 1, 3, {"", "", "Title:", "2", "Data:"}},
      {M::kData, 1, 1, 3, {"", "", "Title:", "2", "Data:"}},
      {M::kData, 5, 1, 3, {"", "", "Title:", "2", "Data:"}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const auto& s = steps[i];
    m.Click(s.mode, 1, s.row);
    EXPECT_EQ(m.proc().xls.XLStitlerow, s.title);
    EXPECT_EQ(m.proc().xls.XLSDataRow, s.data);
    EXPECT_EQ(m.Column0(), s.column0);
  }
}

// A column mark binds the column to nothing and offers the title and the role's variables.
TEST(XlsMarking, ColumnMarkUnbindsAndOffersRoleVariables) {
  Marking m;
  m.Click(XlsMode::kTitle, 0, 2);
  XlsBindColumn(m.proc().xls, 2, 2, PVOrderAt(m.proc(), 2));
  m.table.SetCell(2, 1, "T1");

  const XlsClick mv = m.Click(XlsMode::kMV, 2, 3);
  ASSERT_TRUE(mv.nameDialog);
  EXPECT_EQ(mv.nameDialog->column, 2);
  EXPECT_EQ(mv.nameDialog->texts, (std::vector<std::string>{"Temp", "F1", "F2"}));
  EXPECT_EQ(mv.nameDialog->orders,
            (std::vector<int>{0, PVOrderAt(m.proc(), 1), PVOrderAt(m.proc(), 3)}));
  EXPECT_EQ(m.table.Cell(2, 0), "MV");
  EXPECT_EQ(m.table.Cell(2, 1), "Var2");
  EXPECT_EQ(XlsVarOfColumn(m.proc().xls, 2), 0);

  // The same mark again clears it and opens nothing; the binding stays.
  XlsBindColumn(m.proc().xls, 2, kXlsNewTyped, kXlsNewTyped);
  const XlsClick again = m.Click(XlsMode::kMV, 2, 0);
  EXPECT_TRUE(again.changed);
  EXPECT_FALSE(again.nameDialog);
  EXPECT_EQ(m.table.Cell(2, 0), "");
  EXPECT_EQ(XlsVarOfColumn(m.proc().xls, 2), kXlsNewTyped);

  // Another mode's mark replaces it; CV offers T1.
  const XlsClick cv = m.Click(XlsMode::kCV, 2, 4);
  ASSERT_TRUE(cv.nameDialog);
  EXPECT_EQ(cv.nameDialog->texts, (std::vector<std::string>{"Temp", "T1"}));
}

TEST(XlsMarking, ClicksOutsideOrOnAnotherTableChangeNothing) {
  const struct {
    const char* what;
    XlsMode mode;
    int col, row;
    bool othersTable;
  } cases[] = {
      {"the row-number column", XlsMode::kMV, 0, 3, false},
      {"past the last column", XlsMode::kDV, 4, 3, false},
      {"a negative column", XlsMode::kCV, -1, 3, false},
      {"no mode", XlsMode::kNone, 1, 3, false},
      {"another processor's table", XlsMode::kMV, 1, 3, true},
      {"another processor's table, title", XlsMode::kTitle, 1, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Marking m;
    if (c.othersTable) m.table.owner.ProcOrder += 1;
    const XlsDescriptor before = m.proc().xls;
    const XlsClick r = m.Click(c.mode, c.col, c.row);
    EXPECT_FALSE(r.changed);
    EXPECT_FALSE(r.nameDialog);
    EXPECT_EQ(m.proc().xls.XLSvarColN, before.XLSvarColN);
    EXPECT_EQ(m.proc().xls.XLStitlerow, before.XLStitlerow);
    for (int col = 0; col < m.table.GridCols(); ++col) EXPECT_EQ(m.table.Cell(col, 0), "");
  }
}

TEST(XlsMarking, AFullBindingListRefusesANewColumnMarkWithAMessage) {
  Marking m;
  XlsDescriptor& xls = m.proc().xls;
  xls.XLSvarColN = kMaxXlsBindings;  // every binding taken by columns the table does not have
  for (int b = 1; b <= kMaxXlsBindings; ++b) xls.XLStablI[b] = 10 + b;
  const XlsClick r = m.Click(XlsMode::kMV, 1, 2);
  EXPECT_FALSE(r.nameDialog);
  EXPECT_EQ(r.message, "Нельзя привязать к переменным больше 100 столбцов таблицы!");
  EXPECT_EQ(m.table.Cell(1, 0), "");
}

TEST(XlsMarking, AddOfTheNameDialogBindsByWhatTheTextNames) {
  const struct {
    const char* what;
    std::string text;
    int position, order;  // -9: the variable F2's
    std::string name;
  } cases[] = {
      {"a typed new name", "Feed rate", kXlsNewTyped, kXlsNewTyped, "Feed rate"},
      {"a new name cut to the model's 30 characters", std::string(40, 'x'), kXlsNewTyped,
       kXlsNewTyped, std::string(30, 'x')},
      {"the column's title", "Flow", kXlsNewTitled, kXlsNewTitled, "Flow"},
      {"an offered variable, typed or chosen", "F2", 3, -9, "F2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Marking m;
    m.Click(XlsMode::kTitle, 0, 2);
    const XlsClick r = m.Click(XlsMode::kMV, 1, 3);
    ASSERT_TRUE(r.nameDialog);
    EXPECT_EQ(XlsNameAdd(1, m.proc(), m.table, *r.nameDialog, c.text), "");
    EXPECT_EQ(XlsVarOfColumn(m.proc().xls, 1), c.position);
    const int b = m.proc().xls.XLSvarColN;
    EXPECT_EQ(m.proc().xls.XLSOrder[b], c.order == -9 ? PVOrderAt(m.proc(), 3) : c.order);
    EXPECT_EQ(m.table.Cell(1, 1), c.name);
  }
}

TEST(XlsMarking, AddForAVariableDeletedMeanwhileBindsNothing) {
  Marking m;
  const XlsClick r = m.Click(XlsMode::kMV, 1, 3);
  ASSERT_TRUE(r.nameDialog);
  m.proc().PVs.Remove(3);
  EXPECT_EQ(XlsNameAdd(1, m.proc(), m.table, *r.nameDialog, "F2"),
            "Выбранная переменная удалена. Ничего не изменено.");
  EXPECT_EQ(XlsVarOfColumn(m.proc().xls, 1), 0);
}

TEST(XlsMarking, ClosingCreatesPendingVariablesByRole) {
  Marking m;
  m.Click(XlsMode::kTitle, 0, 2);
  // Column 1 DV under its title, column 3 CV with a typed name, column 2 bound to F1 (no new
  // variable); then column 1's mark is cleared, which leaves it pending without a mark.
  for (auto [mode, col, text] : {std::tuple{XlsMode::kDV, 1, "Flow"},
                                 {XlsMode::kCV, 3, "Level2"},
                                 {XlsMode::kMV, 2, "F1"}}) {
    const XlsClick r = m.Click(mode, col, 3);
    ASSERT_TRUE(r.nameDialog);
    ASSERT_EQ(XlsNameAdd(1, m.proc(), m.table, *r.nameDialog, text), "");
  }
  m.Click(XlsMode::kDV, 1, 3);
  m.ws.Apps[1].InitRequired = false;

  const XlsCreated created = XlsCreatePendingVars(m.ws, 1, m.proc(), m.table);
  EXPECT_EQ(created.created, 2);
  EXPECT_EQ(created.message, "");
  ASSERT_EQ(m.proc().PVN(), 5);
  const struct {
    int column, position;
    const char* name;
    uint8_t role;
  } expected[] = {{1, 4, "Flow", kRolePOV}, {2, 1, "F1", kRoleMV}, {3, 5, "Level2", kRoleCV}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.column);
    EXPECT_EQ(XlsVarOfColumn(m.proc().xls, e.column), e.position);
    EXPECT_EQ(XlsColumnOfVar(m.proc().xls, e.position), e.column);
    EXPECT_EQ(m.proc().PVs[e.position].name, e.name);
    EXPECT_EQ(m.proc().PVs[e.position].role, e.role);
  }
  EXPECT_TRUE(m.ws.Apps[1].InitRequired);
  // Nothing is pending any more: closing again creates nothing.
  EXPECT_EQ(XlsCreatePendingVars(m.ws, 1, m.proc(), m.table).created, 0);
}

TEST(XlsMarking, AFullVariableTableStopsCreatingAndDropsTheRest) {
  Marking m;
  while (PVAdd(m.proc()) != 0) {
  }
  m.proc().PVs.Remove(m.proc().PVN());  // room for one more
  for (auto [col, text] : {std::pair{1, "A"}, {2, "B"}, {3, "C"}}) {
    const XlsClick r = m.Click(XlsMode::kMV, col, 3);
    ASSERT_TRUE(r.nameDialog);
    XlsNameAdd(1, m.proc(), m.table, *r.nameDialog, text);
  }
  const XlsCreated created = XlsCreatePendingVars(m.ws, 1, m.proc(), m.table);
  EXPECT_EQ(created.created, 1);
  EXPECT_EQ(created.message,
            "В процессоре уже 100 переменных, больше добавить нельзя. Не созданы переменные: B, "
            "C.");
  EXPECT_EQ(m.proc().PVN(), kMaxVars);
  EXPECT_EQ(m.proc().PVs[kMaxVars].name, "A");
  EXPECT_EQ(XlsVarOfColumn(m.proc().xls, 1), kMaxVars);
  EXPECT_EQ(XlsVarOfColumn(m.proc().xls, 2), 0);
  EXPECT_EQ(XlsVarOfColumn(m.proc().xls, 3), 0);
}

TEST(XlsMarking, ChoosingAFileDropsEveryBinding) {
  Marking m;
  XlsBindColumn(m.proc().xls, 1, 1, PVOrderAt(m.proc(), 1));
  m.proc().xls.XLStitlerow = 1;
  EXPECT_FALSE(XlsChooseFile(m.proc(), ""));
  EXPECT_EQ(m.proc().xls.XLSvarColN, 1);  // an empty name changes no binding
  EXPECT_TRUE(XlsChooseFile(m.proc(), "plant.xlsx"));
  EXPECT_EQ(m.proc().xls.XLSvarColN, 0);
  EXPECT_FALSE(m.proc().xls.loaded);
  EXPECT_EQ(m.proc().xls.XLStitlerow, 1);
}

TEST(XlsMarking, GridCellColoursFollowTheMarksLaterRulesWinning) {
  Marking m;
  m.Click(XlsMode::kTitle, 0, 2);
  m.table.SetCell(1, 0, "MV");
  m.table.SetCell(2, 0, "POV");
  m.table.SetCell(3, 0, "CV");
  const struct {
    int col, row;
    Rgb colour;
  } cases[] = {
      {0, 3, kColourXlsFixed}, {1, 0, kColourMV},       {1, 3, kColourMV},
      {2, 4, kColourPOV},      {3, 1, kColourCV},       {0, 0, kColourXlsFixed},
      {1, 2, kColourXlsTitle}, {0, 2, kColourXlsTitle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
    const GridCell cell = XlsGridCell(m.table, true, c.col, c.row);
    EXPECT_EQ(cell.text, m.table.Cell(c.col, c.row));
    ASSERT_TRUE(cell.background);
    EXPECT_EQ(*cell.background, c.colour);
  }
  m.table.SetCell(3, 0, "DV");
  EXPECT_EQ(XlsGridCell(m.table, true, 3, 4).background, kColourDV);
  m.table.SetCell(3, 0, "");
  EXPECT_EQ(XlsGridCell(m.table, true, 3, 4).background, kColourWhite);
  EXPECT_EQ(XlsGridCell(m.table, false, 1, 3).background, std::nullopt);
}

}  // namespace
}  // namespace vantrel
