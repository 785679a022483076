// The processor page's grids and fields: its variables by role colour, and every attribute of a
// set's members.

#include <gtest/gtest.h>

#include "editing/proc_page_grids.h"
#include "model/catalogue.h"
#include "model/enums.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;

// With no variables the grid still has a header row and one data row; neither row sets a
// background, and each blank cell holds a single space rather than empty text.
TEST(VariablesGrid, WithoutVariablesOneRowOfBlanksAndNoColour) {
  EditFixture f(0);
  ASSERT_EQ(VariablesGridRows(f.proc()), 2);
  for (int c = 0; c < 5; ++c) {
    const GridCell head = VariablesGridCell(f.proc(), 0, c);
    EXPECT_EQ(head.text, kVariablesHeaders[c]);
    EXPECT_FALSE(head.background);
    const GridCell blank = VariablesGridCell(f.proc(), 1, c);
    EXPECT_EQ(blank.text, " ");
    EXPECT_FALSE(blank.background);
  }
}

TEST(VariablesGrid, RowsShowTheVariablesInTheirRoleColours) {
  // Six variables, one per case below, so case i lands at variable position i+1 and on grid row
  // i+1.
  EditFixture f(6);
  // Cases cover the four named roles plus kRoleNone and the out-of-range role 9; both of those
  // show "-" on sky blue, and io 7 shows "None".
  const struct {
    uint8_t role, io;
    const char* roleText;
    const char* ioText;
    Rgb colour;
  } cases[] = {
      {kRoleCV, kIoBasic, "CV", "B", kColourCV},   {kRoleMV, kIoCalc, "MV", "Calc", kColourMV},
      {kRoleDV, kIoLab, "DV", "Lab", kColourDV},   {kRolePOV, kIoEF, "POV", "EF", kColourWhite},
      {kRoleNone, 7, "-", "None", kColourSkyBlue},  // None stays sky blue
      {9, kIoBasic, "-", "B", kColourSkyBlue},
  };
  // Only role, io, unit and comment are set; the "V"+row name in column 2 comes from the fixture's
  // default names.
  for (int i = 0; i < 6; ++i) {
    TPV& pv = f.proc().PVs[i + 1];
    pv.role = cases[i].role;
    pv.io = cases[i].io;
    pv.unitstr = "кг/ч";
    pv.comment = "расход " + std::to_string(i + 1);
  }
  // Six variables give six data rows under the header.
  ASSERT_EQ(VariablesGridRows(f.proc()), 7);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const int row = i + 1;
    const std::string texts[] = {cases[i].ioText, cases[i].roleText, "V" + std::to_string(row),
                                 "кг/ч", "расход " + std::to_string(row)};
    for (int c = 0; c < 5; ++c) {
      const GridCell cell = VariablesGridCell(f.proc(), row, c);
      EXPECT_EQ(cell.text, texts[c]);
      EXPECT_EQ(cell.background, cases[i].colour);
    }
  }
}

// With at least one variable the header gets a sky-blue background, unlike the zero-variable grid
// where no row is coloured.
TEST(VariablesGrid, SkyBlueHeaderAndCentredTypeRoleUnit) {
  EditFixture f(1);
  // Type, role and unit columns are centred; name and comment stay left-aligned.
  const CellAlign data[] = {CellAlign::Center, CellAlign::Center, CellAlign::Left,
                            CellAlign::Center, CellAlign::Left};
  for (int c = 0; c < 5; ++c) {
    const GridCell head = VariablesGridCell(f.proc(), 0, c);
    EXPECT_EQ(head.background, kColourSkyBlue);
    EXPECT_EQ(head.align, CellAlign::Center);
    EXPECT_EQ(VariablesGridCell(f.proc(), 1, c).align, data[c]) << c;
  }
  // With one variable, row 2 lies past the last row and yields a default GridCell.
  EXPECT_EQ(VariablesGridCell(f.proc(), 2, 0), GridCell{});  // outside the grid
}

// The name "Процессор 1" is the fixture's default; the period 0.123456 is shown rounded to four
// decimals, "0.1235".
TEST(ProcPageFields, ShowTheProcessorAndTheRunModes) {
  EditFixture f(0);
  f.proc().ProcPeriod = 0.123456;
  f.proc().comment = "печь";
  f.proc().InitInnoToZero = true;
  f.app().SimMode = false;
  const ProcPageFields p = ProcPageFieldsOf(f.app(), f.proc());
  EXPECT_EQ(p.name, "Процессор 1");
  EXPECT_EQ(p.comment, "печь");
  EXPECT_EQ(p.period, "0.1235");
  EXPECT_FALSE(p.simMode);
  EXPECT_TRUE(p.initInnoToZero);
  // A freshly built field set counts the period as edited, so OK would read it back from the
  // rounded text.
  EXPECT_FALSE(p.periodUntouched);
}

// With periodUntouched set, OK keeps the stored period with all its digits; once cleared, the
// shown "0.1235" is parsed and stored, so 0.123456 becomes 0.1235.
TEST(ProcPageFields, AnUntouchedPeriodKeepsItsDigits) {
  EditFixture f(0);
  f.proc().ProcPeriod = 0.123456;
  ProcPageFields p = ProcPageFieldsOf(f.app(), f.proc());
  p.name = "Печь";
  p.periodUntouched = true;
  // Kind None means OK accepted the fields and wrote them to the processor.
  ASSERT_EQ(EditProcPageOk(f.ws, p).kind, EditReply::Kind::None);
  EXPECT_EQ(f.proc().ProcPeriod, 0.123456);
  EXPECT_EQ(f.proc().name, "Печь");
  p.periodUntouched = false;  // typed: read from the text
  EditProcPageOk(f.ws, p);
  EXPECT_EQ(f.proc().ProcPeriod, 0.1235);
}

// A set of the fixture's five variables (CV, MV, DV, CV, MV) with members 5, 1, 3, 4.
struct AttrFixture : EditFixture {
  // VarN is pre-incremented, so members fill VarOrder[1..4] in the order 5, 1, 3, 4; order(v)
  // gives variable v's position, and VSPrepare runs only after every member is in.
  AttrFixture() {
    TVarSet& set = proc().VSs[1];
    for (int v : {5, 1, 3, 4}) set.VarOrder[++set.VarN] = order(v);
    VSPrepare(proc(), set);
  }
};

// The first fill with set 1 gives four members plus the header; asking again with set 0 returns a
// message and leaves those five rows untouched.
TEST(AllAttributes, WithoutAChosenSetTheMessageAndTheGridStays) {
  AttrFixture f;
  AllAttributesTable table;
  ASSERT_EQ(FillAllAttributes(f.proc(), 1, AttrRoleFilter::All, table).kind, EditReply::Kind::None);
  const EditReply r = FillAllAttributes(f.proc(), 0, AttrRoleFilter::CV, table);
  EXPECT_EQ(r.kind, EditReply::Kind::Message);
  EXPECT_EQ(r.text, "Выберите набор переменных!");
  EXPECT_EQ(AllAttributesRows(table), 5);
}

// Each filter lists its members in member order, with every attribute.
TEST(AllAttributes, EachFilterListsMembersWithEveryAttribute) {
  AttrFixture f;
  const struct {
    AttrRoleFilter filter;
    std::vector<std::string> names;
  } cases[] = {
      {AttrRoleFilter::All, {"V5", "V1", "V3", "V4"}},
      {AttrRoleFilter::CV, {"V1", "V4"}},
      {AttrRoleFilter::MV, {"V5"}},
      {AttrRoleFilter::DV, {"V3"}},
  };
  // Filters keep member order: with roles CV, MV, DV, CV, MV, the members 5, 1, 3, 4 give MV, CV,
  // DV, CV, so CV keeps V1 then V4.
  for (const auto& c : cases) {
    SCOPED_TRACE(kAttrRoleFilterTexts[static_cast<int>(c.filter)]);
    AllAttributesTable table;
    FillAllAttributes(f.proc(), 1, c.filter, table);
    ASSERT_EQ(AllAttributesRows(table), static_cast<int>(c.names.size()) + 1);
    // The column count is fixed at 98 whatever the filter.
    ASSERT_EQ(AllAttributesColumns(), 98);
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(AllAttributesCell(table, static_cast<int>(i) + 1, 0).text, c.names[i]);
    }
  }
}

// Under the CV filter row 1 is V1, since it precedes V4 among the members; every column's header
// is catalogue key c and its cell is GetAttrText for that key.
TEST(AllAttributes, HeadersAreTheKeysAndCellsTheAttributeTexts) {
  AttrFixture f;
  f.proc().PVs[1].io = kIoLab;
  f.proc().PVs[1].SV = 1234.567;
  AllAttributesTable table;
  FillAllAttributes(f.proc(), 1, AttrRoleFilter::CV, table);
  for (int c = 0; c < kAttrCount; ++c) {
    const std::string_view key = AttrCatalogue()[c].Name;
    EXPECT_EQ(AllAttributesCell(table, 0, c).text, key);
    EXPECT_FALSE(AllAttributesCell(table, 0, c).background);  // the header keeps its look
    EXPECT_EQ(AllAttributesCell(table, 1, c).text, GetAttrText(f.proc().PVs[1], key));
  }
  EXPECT_EQ(AllAttributesCell(table, 1, 4).text, "Lab");
  EXPECT_EQ(AllAttributesCell(table, 1, 5).text, "CV");
  // 1234.567 is shown rounded to the whole number "1235".
  EXPECT_EQ(AllAttributesCell(table, 1, 14).text, "1235");  // SV
  EXPECT_EQ(AllAttributesCell(table, 1, 15).text, "null");  // FV has no text form
}

// Rows follow members 5, 1, 3, 4: V5 is MV, V1 CV, V3 now POV and V4 now None, and None takes the
// same POV colour.
TEST(AllAttributes, RowsAreColouredByTheirRoleText) {
  AttrFixture f;
  f.proc().PVs[4].role = kRoleNone;  // written "-": grey
  f.proc().PVs[3].role = kRolePOV;
  AllAttributesTable table;
  FillAllAttributes(f.proc(), 1, AttrRoleFilter::All, table);
  const Rgb colours[] = {kColourMV, kColourCV, kColourPOV, kColourPOV};
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(AllAttributesCell(table, row, 0).background, colours[row - 1]) << row;
    // Column 97 is the last of the 98, so the colour spans the whole row.
    EXPECT_EQ(AllAttributesCell(table, row, 97).background, colours[row - 1]) << row;
    EXPECT_EQ(AllAttributesCell(table, row, 0).align, CellAlign::Left);
  }
  // Four members fill rows 1..4; row 5 is past the end.
  EXPECT_EQ(AllAttributesCell(table, 5, 0), GridCell{});
  EXPECT_EQ(AllAttributesRows(AllAttributesTable{}), 0);  // empty until the first fill
}

}  // namespace
}  // namespace vantrel
