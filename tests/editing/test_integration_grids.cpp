// The integration tab's grids: sources and links with their texts and colours, their sorting
// and filtering.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "editing/integration_grids.h"
#include "model/tables.h"
#include "support/integration_fixture.h"

namespace vantrel {
namespace {

using testing_edit::IntegrationFixture;

// The link numbers of the shown rows, top to bottom.
std::vector<int> Shown(const LinkGrid& g) {
  std::vector<int> out;
  for (int row = 1; row <= g.shown; ++row) out.push_back(LinkAtRow(g, row));
  return out;
}

TEST(SourcesGrid, HeaderThenOneGreyRowPerSourceOrOneEmptyRow) {
  IntegrationFixture f;
  ASSERT_EQ(SourcesGridRows(f.proc()), 3);
  const std::string cells[3][2] = {
      {"Название источника", "Сервер"}, {"Цех", "opc.tcp://Цех"}, {"Склад", "opc.tcp://Склад"}};
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 2; ++c) {
      const GridCell cell = SourcesGridCell(f.proc(), row, c);
      EXPECT_EQ(cell.text, cells[row][c]);
      EXPECT_EQ(cell.background, row == 0 ? kColourIntegrationHeader : kColourPOV);
      EXPECT_EQ(cell.align, CellAlign::Left);
    }
  }
  f.proc().Servers.Clear();
  ASSERT_EQ(SourcesGridRows(f.proc()), 2);
  EXPECT_EQ(SourcesGridCell(f.proc(), 1, 0).text, "");
  EXPECT_EQ(SourcesGridCell(f.proc(), 1, 1).background, kColourPOV);
}

TEST(LinkGridFill, EachDirectionShowsItsTextsAndColour) {
  IntegrationFixture f;
  f.TagLink(1, 2, "ns=2;s=FIC101.PV", kLinkRead);
  f.TagLink(2, 1, "FIC102.SP", kLinkWrite, "SSValue");
  f.ProcLink(3, 2);
  f.TagLink(3, 5, "lost", kLinkRead);   // names no source
  f.ProcLink(1, 2).ServerID = 77;       // names no processor
  f.ProcLink(2, 1).InputVarOrder = 99;  // names no variable there
  f.TagLink(1, 1, "odd", 4);            // a direction no link has
  const LinkGrid g = FillLinkGrid(f.app(), f.proc(), LinkOrder::None);
  ASSERT_EQ(LinkGridRows(g), 8);
  const struct {
    std::array<std::string, 5> text;
    Rgb colour;
  } rows[] = {
      {{"Переменная", "Сервер / Контроллер", "Адрес тэга", "Направление", "Значение"},
       kColourIntegrationHeader},
      {{"V1.Value", "Склад", "ns=2;s=FIC101.PV", "Чтение из тэга", "-"}, kColourTagRead},
      {{"V2.SSValue", "Цех", "FIC102.SP", "Запись в тэг", "-"}, kColourTagWrite},
      {{"V3.Value", "Котёл", "W2.Value", "Чтение из переменной", "-"}, kColourFromProcessor},
      {{"V3.Value", "", "lost", "Чтение из тэга", "-"}, kColourTagRead},
      {{"V1.Value", "", "", "Чтение из переменной", "-"}, kColourFromProcessor},
      {{"V2.Value", "", "", "Чтение из переменной", "-"}, kColourFromProcessor},
      {{"V1.Value", "", "", "", "-"}, kColourWhite},
  };
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    for (int c = 0; c < 5; ++c) {
      const GridCell cell = LinkGridCell(g, row, c);
      EXPECT_EQ(cell.text, rows[row].text[c]);
      EXPECT_EQ(cell.background, rows[row].colour);
      EXPECT_EQ(cell.align, CellAlign::Left);
    }
    EXPECT_EQ(LinkAtRow(g, row), row);
  }
  EXPECT_EQ(LinkGridCell(g, 8, 0), GridCell{});  // beyond the grid
  EXPECT_EQ(LinkGridCell(g, 1, 5), GridCell{});
}

TEST(LinkGridFill, WithoutLinksOneWhiteEmptyRowThatNamesNoLink) {
  IntegrationFixture f;
  const LinkGrid g = FillLinkGrid(f.app(), f.proc(), LinkOrder::OnlyTagRead);
  ASSERT_EQ(LinkGridRows(g), 2);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(LinkGridCell(g, 1, c).text, "");
    EXPECT_EQ(LinkGridCell(g, 1, c).background, kColourWhite);
  }
  EXPECT_EQ(LinkAtRow(g, 1), 0);
  EXPECT_EQ(LinkAtRow(g, 0), 0);
}

TEST(LinkGridFill, TheLinkedVariableIsFoundByIdentityAfterItMoved) {
  IntegrationFixture f;
  f.TagLink(3, 1, "T", kLinkRead).VarID = 1;  // position stale, identity names V3
  f.ProcLink(1, 1).InputVarID = 2;            // likewise on the other processor: W1
  const LinkGrid g = FillLinkGrid(f.app(), f.proc(), LinkOrder::None);
  EXPECT_EQ(LinkGridCell(g, 1, 0).text, "V3.Value");
  EXPECT_EQ(LinkGridCell(g, 2, 2).text, "W1.Value");
}

TEST(LinkTextOrder, LettersWithoutRegardToCaseThenLowerCaseFirst) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"a", "B", -1},         {"B", "a", 1},         {"a", "A", -1},    {"A", "b", -1},
      {"abc", "abc", 0},      {"", "a", -1},         {"ab", "abc", -1}, {"Var10", "Var2", -1},
      {"насос", "Насос", -1}, {"е", "ё", -1},        {"ё", "ж", -1},    {"Ё", "е", 1},
      {"Я", "а", 1},          {"zeta", "альфа", -1}, {"1", "a", -1},    {"ЯЩИК", "ящик2", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const int r = CompareLinkTexts(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

class LinkGridOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Link:          1      2      3         4      5
    // name column:   V2     V1     V3        v1     V1
    // server column: Склад  Цех    Котёл     Цех    Склад
    // tag column:    b      C      W1.Value  a      c
    // direction:     1      0      2         1      0
    f.proc().PVs[3].name = "v1";
    f.proc().PVs[PVAdd(f.proc())].name = "V3";
    f.TagLink(2, 2, "b", kLinkRead);
    f.TagLink(1, 1, "C", kLinkWrite);
    f.ProcLink(4, 1);
    f.TagLink(3, 1, "a", kLinkRead);
    f.TagLink(1, 2, "c", kLinkWrite);
  }
  LinkGrid Fill(LinkOrder order) { return FillLinkGrid(f.app(), f.proc(), order); }
  IntegrationFixture f;
};

TEST_F(LinkGridOrder, EachChoiceSortsOrFiltersTheRows) {
  // The sorts exchange a row with any later one whose key is smaller, so rows of equal keys may
  // change their order (links 4 and 2 by server, 4 and 1 by direction).
  const struct {
    LinkOrder order;
    std::vector<int> links;
  } cases[] = {
      {LinkOrder::None, {1, 2, 3, 4, 5}},        {LinkOrder::ByName, {4, 2, 5, 1, 3}},
      {LinkOrder::ByServer, {3, 1, 5, 4, 2}},    {LinkOrder::ByTag, {4, 1, 5, 2, 3}},
      {LinkOrder::ByDirection, {2, 5, 4, 1, 3}}, {LinkOrder::OnlyTagRead, {1, 4}},
      {LinkOrder::OnlyTagWrite, {2, 5}},         {LinkOrder::OnlyFromProcessor, {3}},
  };
  const LinkGrid plain = Fill(LinkOrder::None);
  for (const auto& c : cases) {
    SCOPED_TRACE(kLinkOrderTexts[static_cast<int>(c.order)]);
    const LinkGrid g = Fill(c.order);
    EXPECT_EQ(Shown(g), c.links);
    EXPECT_EQ(LinkGridRows(g), static_cast<int>(c.links.size()) + 1);
    // Whole rows move: every shown row's texts and colour are those of its link.
    for (int row = 1; row <= g.shown; ++row) {
      for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(LinkGridCell(g, row, col), LinkGridCell(plain, LinkAtRow(g, row), col));
      }
    }
  }
}

TEST_F(LinkGridOrder, ASecondFilterSearchesOnlyWhatTheFirstLeft) {
  LinkGrid g = Fill(LinkOrder::OnlyTagRead);
  OrderLinkGrid(g, LinkOrder::OnlyTagWrite);
  EXPECT_EQ(g.shown, 0);
  EXPECT_EQ(LinkGridRows(g), 1);  // the header alone
  EXPECT_EQ(LinkAtRow(g, 1), 0);

  OrderLinkGrid(g, LinkOrder::None);  // every row again, in the order the filters left
  ASSERT_EQ(g.shown, 5);
  std::vector<int> all = Shown(g);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5}));

  // A sort under a filter sorts the matches only; the others wait behind them.
  g = Fill(LinkOrder::OnlyTagWrite);
  OrderLinkGrid(g, LinkOrder::ByTag);
  EXPECT_EQ(Shown(g), (std::vector<int>{5, 2}));
  OrderLinkGrid(g, LinkOrder::None);
  EXPECT_EQ(Shown(g).size(), 5u);
}

TEST_F(LinkGridOrder, ValuesFollowLinksAndNewFillsReset) {
  const double values[] = {1.5, 1234.567, -0.25, 3};
  for (int pos = 1; pos <= 4; ++pos) f.proc().PVs[pos].ProcValue = values[pos - 1];
  LinkGrid g = Fill(LinkOrder::ByTag);
  ShowLinkValues(g, f.proc());
  // Link -> its variable: 1 V2, 2 V1, 3 V3 (position 4), 4 v1 (position 3), 5 V1.
  const std::map<int, std::string> expected{
      {1, "1235"}, {2, "1.5"}, {3, "3"}, {4, "-0.25"}, {5, "1.5"}};
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(LinkGridCell(g, row, 4).text, expected.at(LinkAtRow(g, row))) << row;
  }
  OrderLinkGrid(g, LinkOrder::ByName);
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(LinkGridCell(g, row, 4).text, expected.at(LinkAtRow(g, row))) << row;
  }
  // A link whose variable went shows "-"; a new fill shows "-" everywhere.
  f.proc().Links[1].VarOrder = 99;
  ShowLinkValues(g, f.proc());
  for (int row = 1; row <= 5; ++row) {
    if (LinkAtRow(g, row) == 1) {
      EXPECT_EQ(LinkGridCell(g, row, 4).text, "-");
    }
  }
  g = Fill(LinkOrder::None);
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(LinkGridCell(g, row, 4).text, "-");
}

}  // namespace
}  // namespace vantrel
