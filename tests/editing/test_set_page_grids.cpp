// The variable set page's member grid: columns by role, colours, alignment and rows by identity.

#include <gtest/gtest.h>

#include "editing/set_page_grids.h"
#include "model/enums.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;

// Rebuilds set 1's member list from the given variable positions and prepares the set again. VarN
// is reset to zero first, so earlier members are dropped. For example, {3, 1} leaves VarN at 2,
// with V3's order in slot 1 and V1's in slot 2.
void SetMembers(EditFixture& f, std::initializer_list<int> positions) {
  TVarSet& set = f.proc().VSs[1];
  set.VarN = 0;
  // The pre-increment puts the first member at index 1, so slot 0 of VarOrder is never filled.
  for (int v : positions) set.VarOrder[++set.VarN] = f.order(v);
  VSPrepare(f.proc(), set);
}

// With no members the grid still has two rows: row 0 holds the fourteen headers and row 1 is fully
// blank with no colour. Only the header row's background is checked here.
TEST(MembersGrid, ASetWithoutMembersShowsTheHeadersOverAnEmptyRow) {
  EditFixture f(3);
  const TVarSet& set = f.proc().VSs[1];
  ASSERT_EQ(MembersGridRows(set), 2);
  for (int c = 0; c < 14; ++c) {
    EXPECT_EQ(MembersGridCell(f.proc(), set, 0, c).text, kMembersHeaders[c]);
    EXPECT_EQ(MembersGridCell(f.proc(), set, 1, c), GridCell{});
    EXPECT_FALSE(MembersGridCell(f.proc(), set, 0, c).background);
  }
}

// Each of the seven fields gets a distinct value, so the digit in a cell tells which field the
// column shows. For example, "5" appears only under the MV, which makes column 10 its move.
TEST(MembersGrid, EachRoleShowsItsColumns) {
  EditFixture f(5);
  f.proc().PVs[4].role = kRolePOV;
  f.proc().PVs[5].role = kRoleNone;
  for (int v = 1; v <= 5; ++v) {
    TPV& pv = f.proc().PVs[v];
    pv.SSvalue = 1;
    pv.ControlMin = 2;
    pv.ControlMax = 3;
    pv.ProcAverage = 4;
    pv.move = 5;
    pv.MaxMoveUp = 6;
    pv.MaxMoveDown = 7;
  }
  // The POV member after the DV one: empty cells, not "-".
  SetMembers(f, {1, 2, 3, 4, 5});
  TVarSet& set = f.proc().VSs[1];
  // Only the first member is marked, so the CV row's last column reads "1" and the MV row's reads
  // "0".
  set.Essential[1] = 1;
  const std::vector<std::string> want[] = {
      {"1", "2", "3", "4", "-", "-", "-", "1"},  // CV
      {"1", "2", "3", "-", "5", "6", "7", "0"},  // MV
      {"-", "-", "-", "-", "-", "-", "-", "-"},  // DV
      {"", "", "", "", "", "", "", ""},          // POV
      {"", "", "", "", "", "", "", ""},          // None
  };
  // Five members plus the header row give six rows.
  ASSERT_EQ(MembersGridRows(set), 6);
  for (int row = 1; row <= 5; ++row) {
    for (int c = 6; c < 14; ++c) {
      EXPECT_EQ(MembersGridCell(f.proc(), set, row, c).text, want[row - 1][c - 6])
          << "row " << row << " column " << c;
    }
  }
}

TEST(MembersGrid, CommonColumnsColoursAndAlignment) {
  EditFixture f(5);
  f.proc().PVs[4].role = kRolePOV;
  f.proc().PVs[5].role = kRoleNone;
  TPV& cv = f.proc().PVs[1];
  cv.io = kIoCalc;
  cv.comment = "давление";
  cv.unitstr = "МПа";
  // 1234.567 is shown rounded to "1235" in column 5.
  cv.CalcValue = 1234.567;
  SetMembers(f, {1, 2, 3, 4, 5});
  const TVarSet& set = f.proc().VSs[1];
  const char* texts[] = {"Calc", "CV", "V1", "давление", "МПа", "1235"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(MembersGridCell(f.proc(), set, 1, c).text, texts[c]);

  // The role colour sits in column 7. A member with no role gets sky blue, the same colour as the
  // headers.
  const Rgb colours[] = {kColourCV, kColourMV, kColourDV, kColourPOV, kColourSkyBlue};
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(MembersGridCell(f.proc(), set, row, 7).background, colours[row - 1]) << row;
  }
  for (int c = 0; c < 14; ++c) {
    const GridCell head = MembersGridCell(f.proc(), set, 0, c);
    EXPECT_EQ(head.background, kColourSkyBlue);
    EXPECT_EQ(head.align, CellAlign::Center);
    // Only the name and comment columns (2 and 3) are left-aligned in member rows. Every header
    // cell is centred.
    const bool left = c == 2 || c == 3;
    EXPECT_EQ(MembersGridCell(f.proc(), set, 1, c).align,
              left ? CellAlign::Left : CellAlign::Center)
        << c;
  }
}

TEST(MembersGrid, RowsFollowTheMembersByIdentity) {
  EditFixture f(3);
  SetMembers(f, {3, 1});
  TVarSet& set = f.proc().VSs[1];
  set.VarID[1] = 2;  // a stale position: the identity wins
  EXPECT_EQ(MembersGridCell(f.proc(), set, 1, 2).text, "V3");
  EXPECT_EQ(MembersGridCell(f.proc(), set, 2, 2).text, "V1");
  set.VarOrder[2] = 999;  // a member naming no variable shows nothing
  EXPECT_EQ(MembersGridCell(f.proc(), set, 2, 2).text, "");
}

}  // namespace
}  // namespace vantrel
