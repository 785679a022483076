// Trend data: time and value texts, points, visibility and the columns offered.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "model/enums.h"
#include "model/text.h"
#include "sim/trends.h"

namespace vantrel {
namespace {

// Sets a process-wide decimal separator, so the test pins it to a point first and puts it back
// after the comma check, leaving later tests as they expect.
TEST(Trends, TimeAndValueTexts) {
  SetDecimalSeparator('.');
  const std::pair<double, const char*> times[] = {
      {0, "00:00"},    {59, "00:59"},    {75, "01:15"},  {600, "10:00"},
      {3600, "60:00"}, {6000, "100:00"}, {74.5, "01:14"}};  // a half goes to the even neighbour
  // Minutes keep counting past 59 instead of rolling into hours: 3600 reads "60:00" and 6000 reads
  // "100:00".
  for (const auto& [x, text] : times) EXPECT_EQ(TrendTime(x), text) << x;
  const std::pair<double, const char*> values[] = {
      {0.125, "0.12"}, {0.375, "0.38"},        {3, "3"},
      {-1.005, "-1"},  {1234.5678, "1234.57"}, {-0.001, "0"}};
  // At most two decimals, trailing zeros dropped, and a value that rounds to zero loses its minus
  // sign; exact halves go to the even digit, so 0.125 gives 0.12 and 0.375 gives 0.38.
  for (const auto& [x, text] : values) EXPECT_EQ(TrendValueText(x), text) << x;
  SetDecimalSeparator(',');
  EXPECT_EQ(TrendValueText(0.125), "0,12");
  SetDecimalSeparator('.');
  EXPECT_EQ(TrendRoleText(kRoleMV), "MV");
  // A variable with no role shows a dash.
  EXPECT_EQ(TrendRoleText(kRoleNone), "-");
}

TEST(Trends, TheTimeReadsOnAClock) {
  const std::pair<const char*, const char*> units[] = {
      {"мин", "ч:мм"}, {"min", "ч:мм"}, {"сек", "мин:сек"}, {"с", "мин:сек"}, {"ч", "ч"}, {"", ""}};
  // Minute units in either language read as hours and minutes, second units as minutes and
  // seconds; hours and unknown units get no clock label.
  for (const auto& [unit, label] : units) EXPECT_EQ(TrendTimeUnit(unit), label) << unit;
  // About four labels across: round minutes, then round hours, then whole days.
  const std::pair<double, double> steps[] = {
      {0, 1},     {0.3, 1},   {3, 5},      {12.5, 15},   {40, 60},     {61, 120},
      {150, 180}, {500, 720}, {721, 1440}, {1441, 2880}, {5000, 7200}, {15000, 28800}};
  // Each expected step is the first round value not below x: 61 skips 60 and gets 120, 721 gets a
  // whole day of 1440.
  for (const auto& [x, step] : steps) EXPECT_EQ(TrendAxisStep(x), step) << x;
}

// The time axis reads hours and minutes where the unit is minutes or seconds.
TEST(Trends, TheAxisClockReadsHoursAndMinutes) {
  struct Case {
    // unitSeconds is how many seconds one unit of x holds, so x = 1.5 with 60 reads "0:01:30".
    double x, unitSeconds;
    bool withSeconds;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, true, "0:00:00"},          {59, 1, true, "0:00:59"},
      {75, 1, true, "0:01:15"},         {75, 1, false, "0:01"},
      {3725, 1, true, "1:02:05"},       {86399, 1, true, "23:59:59"},
      {86400, 1, true, "1д 0:00:00"},   {0, 60, false, "0:00"},
      {75, 60, false, "1:15"},          {600, 60, false, "10:00"},
      {1439, 60, false, "23:59"},       {1440 + 125, 60, false, "1д 2:05"},
      {3 * 1440, 60, false, "3д 0:00"}, {1.5, 60, true, "0:01:30"},
      {-90, 1, true, "-0:01:30"},       {NAN, 60, false, "0:00"},
  };
  // A full day or more gets a day prefix, a negative time gets a leading minus, and NaN reads as
  // zero.
  for (const Case& c : cases) {
    EXPECT_EQ(TrendClock(c.x, c.unitSeconds, c.withSeconds), c.text) << c.x << " " << c.unitSeconds;
  }
  // Labels a step apart need their seconds only when the step is no whole minute.
  const std::tuple<double, double, bool> steps[] = {{1, 1, true},   {30, 1, true},
                                                    {60, 1, false}, {120, 1, false},
                                                    {1, 60, false}, {15, 60, false}};
  for (const auto& [step, unit, seconds] : steps) {
    // Seconds are needed only when the step in seconds is no multiple of 60: 30 × 1 needs them, 15
    // × 60 = 900 does not.
    EXPECT_EQ(TrendClockSeconds(step, unit), seconds) << step << " " << unit;
  }
  const std::pair<const char*, std::optional<double>> units[] = {
      {"мин", 60}, {"min", 60}, {"сек", 1}, {"с", 1}, {"ч", std::nullopt}, {"", std::nullopt}};
  // No value means the unit cannot be read on a clock.
  for (const auto& [unit, seconds] : units) EXPECT_EQ(TrendUnitSeconds(unit), seconds) << unit;
}

// A window shows the newest part of the history; a shorter history shows whole.
TEST(Trends, TheWindowFollowsTheNewestPoint) {
  struct Case {
    double first, last, window, from, to;
  };
  // A window of 0 shows the whole history; a history of one instant is widened to one unit, 7 to
  // 8, whatever the window.
  const Case cases[] = {
      {0, 30, 10, 20, 30}, {0, 5, 10, 0, 5}, {0, 30, 0, 0, 30},
      {7, 7, 0, 7, 8},     {7, 7, 10, 7, 8}, {100, 3700, 3600, 100, 3700},
  };
  for (const Case& c : cases) {
    const TrendSpan span = TrendShownSpan(c.first, c.last, c.window);
    EXPECT_EQ(span.from, c.from) << c.first << ".." << c.last << " / " << c.window;
    EXPECT_EQ(span.to, c.to) << c.first << ".." << c.last << " / " << c.window;
  }
}

TEST(Trends, PointsAndVisibility) {
  TPV v;
  v.role = kRoleCV;
  v.ControlMin = 1;
  v.ControlMax = 9;
  v.SV = 50;
  v.CorrValue = 4;
  // Series 4 holds the corrected value, 6 the upper limit and 7 the lower.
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
  // Series 4 and 5 show by default; the limit series 6 and 7 only for a limited CV, never for a
  // DV; the last switches bring in series 0 to 3 and drop the limits.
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

// The guide lines: the limits the optimizer holds a variable in (its setpoint when held there)
// while they are switched on, and the steady-state target of a CV or MV; they stand in for the
// solid limit and SSValue lines while shown.
TEST(Trends, GuideLinesOfLimitsAndTarget) {
  struct Case {
    uint8_t role;
    bool limited;
    int direction;
    std::array<double, kTrendGuides> values;  // NaN: not drawn at this step
  };
  // Guides are upper limit, lower limit, then target; an unlimited variable draws no limit guides,
  // and a variable with no role draws limits but no target.
  const Case cases[] = {
      {kRoleCV, true, kOptLim, {9, 1, 5}},       {kRoleCV, true, kOptSV, {50, 50, 5}},
      {kRoleCV, false, kOptLim, {NAN, NAN, 5}},  {kRoleMV, true, kOptLim, {9, 1, 5}},
      {kRoleDV, true, kOptLim, {NAN, NAN, NAN}}, {kRoleNone, true, kOptLim, {9, 1, NAN}},
  };
  for (const Case& c : cases) {
    TPV v;
    v.role = c.role;
    v.limited = c.limited;
    v.OptimizationDirect = static_cast<uint8_t>(c.direction);
    v.ControlMin = 1;
    v.ControlMax = 9;
    v.SV = 50;
    v.SSvalue = 5;
    const auto values = TrendGuideValues(v);
    for (size_t g = 0; g < kTrendGuides; ++g) {
      SCOPED_TRACE(testing::Message() << "role " << int(c.role) << " limited " << c.limited
                                      << " direction " << c.direction << " guide " << g);
      // NaN never equals itself, so a guide that must not be drawn is checked with isnan.
      if (std::isnan(c.values[g])) {
        EXPECT_TRUE(std::isnan(values[g])) << values[g];
      } else {
        EXPECT_EQ(values[g], c.values[g]);
      }
    }
  }

  struct Shown {
    uint8_t role;
    TrendSwitches s;
    std::array<bool, kTrendSeries> series;
    std::array<bool, kTrendGuides> guides;
  };
  // A shown limit guide hides the solid limit series 6 and 7, and a shown target guide hides
  // series 5; a DV shows no guides, so its series stay as they are.
  const Shown shown[] = {
      {kRoleCV, {}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0}},
      {kRoleCV, {false, true, false, true, false}, {0, 0, 0, 0, 1, 1, 0, 0}, {1, 1, 0}},
      {kRoleCV, {false, true, false, false, true}, {0, 0, 0, 0, 1, 0, 1, 1}, {0, 0, 1}},
      {kRoleMV, {false, true, false, true, true}, {0, 0, 0, 0, 1, 0, 0, 0}, {1, 1, 1}},
      {kRoleDV, {false, true, false, true, true}, {0, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 0}},
  };
  for (const Shown& c : shown) {
    TPV v;
    v.role = c.role;
    v.limited = true;
    EXPECT_EQ(TrendSeriesShown(v, c.s), c.series) << int(c.role);
    EXPECT_EQ(TrendGuidesShown(v, c.s), c.guides) << int(c.role);
  }
}

TEST(Trends, ColumnsOfferedAndCellSize) {
  EXPECT_EQ(TrendColumnsOffered(1, false, 1), 1);
  EXPECT_EQ(TrendColumnsOffered(2, false, 1), 3);
  EXPECT_EQ(TrendColumnsOffered(9, true, 6), 6);
  EXPECT_EQ(TrendColumnsOffered(9, true, 5), 1);
  // Both sides shrink by the same factor: 0.32 for 3 gives 320 by 128, 0.2 for 8 gives 200 by 80.
  EXPECT_EQ(TrendCell(1000, 400, 3).w, 320);
  EXPECT_EQ(TrendCell(1000, 400, 3).h, 128);
  EXPECT_EQ(TrendCell(1000, 400, 8).w, 200);
  EXPECT_EQ(TrendCell(1000, 400, 8).h, 80);
  EXPECT_EQ(TrendCell(0, 400, 3).w, 0);
}

}  // namespace
}  // namespace vantrel
