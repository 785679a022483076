// Trend data: time and value texts, points, visibility and the columns offered.

#include <gtest/gtest.h>

#include "model/enums.h"
#include "model/text.h"
#include "sim/trends.h"

namespace vantrel {
namespace {

TEST(Trends, TimeAndValueTexts) {
  SetDecimalSeparator('.');
  const std::pair<double, const char*> times[] = {
      {0, "00:00"},    {59, "00:59"},    {75, "01:15"},  {600, "10:00"},
      {3600, "60:00"}, {6000, "100:00"}, {74.5, "01:14"}};  // a half goes to the even neighbour
  for (const auto& [x, text] : times) EXPECT_EQ(TrendTime(x), text) << x;
  const std::pair<double, const char*> values[] = {
      {0.125, "0.12"}, {0.375, "0.38"},        {3, "3"},
      {-1.005, "-1"},  {1234.5678, "1234.57"}, {-0.001, "0"}};
  for (const auto& [x, text] : values) EXPECT_EQ(TrendValueText(x), text) << x;
  SetDecimalSeparator(',');
  EXPECT_EQ(TrendValueText(0.125), "0,12");
  SetDecimalSeparator('.');
  EXPECT_EQ(TrendRoleText(kRoleMV), "MV");
  EXPECT_EQ(TrendRoleText(kRoleNone), "-");
}

TEST(Trends, TheTimeReadsOnAClock) {
  const std::pair<const char*, const char*> units[] = {
      {"мин", "ч:мм"}, {"min", "ч:мм"}, {"сек", "мин:сек"}, {"с", "мин:сек"}, {"ч", "ч"}, {"", ""}};
  for (const auto& [unit, label] : units) EXPECT_EQ(TrendTimeUnit(unit), label) << unit;
  // About four labels across: round minutes, then round hours, then whole days.
  const std::pair<double, double> steps[] = {
      {0, 1},     {0.3, 1},   {3, 5},      {12.5, 15},   {40, 60},     {61, 120},
      {150, 180}, {500, 720}, {721, 1440}, {1441, 2880}, {5000, 7200}, {15000, 28800}};
  for (const auto& [x, step] : steps) EXPECT_EQ(TrendAxisStep(x), step) << x;
}

TEST(Trends, PointsAndVisibility) {
  TPV v;
  v.role = kRoleCV;
  v.ControlMin = 1;
  v.ControlMax = 9;
  v.SV = 50;
  v.CorrValue = 4;
  EXPECT_EQ(TrendPointValues(v)[4], 4);
  EXPECT_EQ(TrendPointValues(v)[6], 9);
  EXPECT_EQ(TrendPointValues(v)[7], 1);
  v.OptimizationDirect = kOptSV;  // both limit lines at the setpoint
  EXPECT_EQ(TrendPointValues(v)[6], 50);
  EXPECT_EQ(TrendPointValues(v)[7], 50);

  struct Case {
    uint8_t role;
    bool limited;
    TrendSwitches s;
    std::array<bool, kTrendSeries> shown;
  };
  const Case cases[] = {
      {kRoleCV, false, {}, {false, false, false, false, true, true, false, false}},
      {kRoleCV, true, {}, {false, false, false, false, true, true, true, true}},
      {kRoleDV, true, {}, {false, false, false, false, true, true, false, false}},
      {kRoleCV, true, {true, false, true}, {true, true, true, true, true, true, false, false}},
  };
  for (const Case& c : cases) {
    v.role = c.role;
    v.limited = c.limited;
    EXPECT_EQ(TrendSeriesShown(v, c.s), c.shown) << int(c.role) << c.limited;
  }
}

TEST(Trends, ColumnsOfferedAndCellSize) {
  EXPECT_EQ(TrendColumnsOffered(1, false, 1), 1);
  EXPECT_EQ(TrendColumnsOffered(2, false, 1), 3);
  EXPECT_EQ(TrendColumnsOffered(9, true, 6), 6);
  EXPECT_EQ(TrendColumnsOffered(9, true, 5), 1);
  EXPECT_EQ(TrendCell(1000, 400, 3).w, 320);
  EXPECT_EQ(TrendCell(1000, 400, 3).h, 128);
  EXPECT_EQ(TrendCell(1000, 400, 8).w, 200);
  EXPECT_EQ(TrendCell(1000, 400, 8).h, 80);
  EXPECT_EQ(TrendCell(0, 400, 3).w, 0);
}

}  // namespace
}  // namespace vantrel
