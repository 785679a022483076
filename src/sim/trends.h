// What the trend charts of the simulation page draw, without the charts: the eight series of a
// variable (titles, colours, the value of a new point, which are shown), the guide lines of its
// limits and steady-state target, the texts of the labels above a chart and of the time axis, the
// time windows shown, the column counts offered and the size of a chart's cell.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/grid_cell.h"
#include "model/records.h"

namespace vantrel {

inline constexpr int kTrendSeries = 8;
inline constexpr int kTrendMaxCharts = 100;
// Points kept per series unless the page is told otherwise: a day of one-second steps.
inline constexpr int kTrendDefaultPoints = 86400;

struct TrendSeriesStyle {
  std::string_view title;
  Rgb colour;
};
inline constexpr std::array<TrendSeriesStyle, kTrendSeries> kTrendSeriesStyles = {{
    {"Смещение", {128, 128, 128}},
    {"Cp. Proc Value", {0, 170, 170}},
    {"Cp. Calc Value", {0, 170, 170}},
    {"Process Value", {0, 0, 119}},
    {"Calc Value", {0, 0, 255}},
    {"SSValue", {0, 128, 0}},
    {"HLValue", {255, 0, 0}},
    {"LLValue", {255, 0, 0}},
}};

// The Y values of a new point of each series.
std::array<double, kTrendSeries> TrendPointValues(const TPV& v);

// The guide lines drawn dashed beside the value, with a legend entry each: the control limits
// the optimizer holds the variable in (the setpoint for a CV held at it) and its steady-state
// target, the value the optimizer settles it at. They stand in for "HLValue", "LLValue" and
// "SSValue" while switched on.
inline constexpr int kTrendGuides = 3;
enum TrendGuide { kGuideHigh, kGuideLow, kGuideTarget };
inline constexpr std::array<TrendSeriesStyle, kTrendGuides> kTrendGuideStyles = {{
    {"Верхняя граница", {192, 0, 0}},
    {"Нижняя граница", {192, 0, 0}},
    {"Цель", {0, 128, 0}},
}};
// The guides' Y values of a new point; NaN where the line is not drawn at that step: a limit
// that is switched off (`limited` clear) or of a DV, and the target of a variable the optimizer
// does not steer (neither CV nor MV).
std::array<double, kTrendGuides> TrendGuideValues(const TPV& v);

// Which series are shown.
struct TrendSwitches {
  bool opcMode = false;      // the processor's OPC exchange is on
  bool showBounds = true;    // "Показывать границы"
  bool showOffsets = false;  // "Показывать смещения и средн."
  bool limitLines = false;   // "Границы": the limits as guide lines
  bool targetLine = false;   // "Цель": the target as a guide line
};
std::array<bool, kTrendSeries> TrendSeriesShown(const TPV& v, const TrendSwitches& s);
std::array<bool, kTrendGuides> TrendGuidesShown(const TPV& v, const TrendSwitches& s);
// A chart keeps the eight series and then the guides, in that order, per step.
inline constexpr int kTrendLines = kTrendSeries + kTrendGuides;

// m:s of a model time taken to an integer, each part with at least two digits: 75 -> "01:15".
std::string TrendTime(double x);
// What the unit label beside a TrendTime text says. TrendTime splits the model time into sixties,
// so in minutes (the default "мин") it reads hours and minutes, "ч:мм", and in seconds minutes
// and seconds, "мин:сек"; any other unit is shown as it is.
std::string TrendTimeUnit(std::string_view timeUnit);
// Seconds in one model time unit when the unit is minutes (60) or seconds (1); none otherwise.
std::optional<double> TrendUnitSeconds(std::string_view timeUnit);
// A model time on the clock of the time axis, for units of `unitSeconds`: hours and minutes,
// "1:05", with the seconds, "0:01:15", when `withSeconds`; a day and more is written before the
// hours, "1д 2:05". The time is taken to a whole second.
std::string TrendClock(double x, double unitSeconds, bool withSeconds);
// Whether axis labels `step` model time units apart need their seconds.
bool TrendClockSeconds(double step, double unitSeconds);
// The step between the labels of a trend chart's time axis, at least `x` and at least 1 model
// time unit, round on a clock: 1, 2, 5, 10, 15, 30 units, 1, 2, 3, 6, 12 sixties, a day of them
// (1440) and 1, 2 or 5 times a power of ten days beyond.
double TrendAxisStep(double x);
// The value labels: rounded to two decimals (a tie to the even one) in the shortest form with
// the decimal separator: 0.125 -> "0.12", 3 -> "3".
std::string TrendValueText(double x);
// The role label: "POV", "CV", "MV", "DV", "-" for any other code.
std::string TrendRoleText(uint8_t role);

// The time windows offered, in seconds of the run (0: the whole history), and the span of model
// time a chart shows for its first and last points: the newest `window` units, or all of them
// while the history is shorter.
struct TrendWindowChoice {
  std::string_view text;
  double seconds;
};
inline constexpr std::array<TrendWindowChoice, 3> kTrendWindows = {{
    {"10 мин", 600},
    {"1 ч", 3600},
    {"всё", 0},
}};
struct TrendSpan {
  double from = 0;
  double to = 1;
};
TrendSpan TrendShownSpan(double first, double last, double window);

// "Число столбцов" offers these counts; TrendsSetup offers 1 for a set of fewer than two members,
// else 3; once built, the present count (1 for any count not offered).
inline constexpr std::array<int, 6> kTrendColumnCounts = {1, 2, 3, 4, 6, 8};
int TrendColumnsOffered(int memberCount, bool created, int presentColumns);

// The size of a chart's cell in a scrolling area of the given size: 96 % of its width shared
// by the columns (at least 200 pixels), and the area's proportions.
struct TrendCellSize {
  int w = 0;
  int h = 0;
};
TrendCellSize TrendCell(int areaWidth, int areaHeight, int columns);

}  // namespace vantrel
