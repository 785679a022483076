/*
 * Computes the values and visibility flags a trend chart records per step for a variable, and the
 * texts and sizes around the charts. The value and guide arrays follow the order of
 * kTrendSeriesStyles and kTrendGuideStyles. The Shown functions decide, per switch state, whether
 * the limits and the steady-state value appear as the last series or as guide lines, never both.
 * The remaining functions are formatting and layout helpers that share no state.
 */
#include "sim/trends.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/enums.h"
#include "model/text.h"

namespace vantrel {

std::array<double, kTrendSeries> TrendPointValues(const TPV& v) {
  // A CV optimized to its setpoint plots SV as both its high and its low.
  const bool atSetpoint = v.role == kRoleCV && v.OptimizationDirect == kOptSV;
  return {v.innovation,
          v.ProcAverage,
          v.CorrAverage,
          v.ProcValue,
          v.CorrValue,
          v.SSvalue,
          atSetpoint ? v.SV : v.ControlMax,
          atSetpoint ? v.SV : v.ControlMin};
}

namespace {

bool Steered(const TPV& v) {
  return v.role == kRoleCV || v.role == kRoleMV;
}

}  // namespace

std::array<double, kTrendGuides> TrendGuideValues(const TPV& v) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  const bool atSetpoint = v.role == kRoleCV && v.OptimizationDirect == kOptSV;
  const bool limits = v.role != kRoleDV && v.limited;
  return {limits ? (atSetpoint ? v.SV : v.ControlMax) : none,
          limits ? (atSetpoint ? v.SV : v.ControlMin) : none, Steered(v) ? v.SSvalue : none};
}

std::array<bool, kTrendSeries> TrendSeriesShown(const TPV& v, const TrendSwitches& s) {
  // HL and LL show only when bounds are on, the variable is a limited non-DV, and the limit guide
  // lines are off, so the limits are not drawn twice.
  const bool bounds = s.showBounds && v.role != kRoleDV && v.limited && !s.limitLines;
  // The SS series hides while the target guide replaces it for a CV or an MV.
  const bool ss = !(s.targetLine && Steered(v));
  return {s.showOffsets, s.showOffsets, s.showOffsets, s.opcMode, true, ss, bounds, bounds};
}

std::array<bool, kTrendGuides> TrendGuidesShown(const TPV& v, const TrendSwitches& s) {
  // The limit guides don't check `limited`; their values are NaN then, so nothing is drawn.
  const bool limits = s.limitLines && v.role != kRoleDV;
  return {limits, limits, s.targetLine && Steered(v)};
}

std::string TrendTime(double x) {
  const double r = RoundHalfEven(x);
  const long long t = std::isfinite(r) ? static_cast<long long>(r) : 0;
  const auto two = [](long long n) {
    std::string s = std::to_string(n);
    // Minutes are not wrapped into hours: 3725 gives "62:05".
    return n >= 0 && n <= 9 ? "0" + s : s;
  };
  return two(t / 60) + ":" + two(t % 60);
}

std::string TrendTimeUnit(std::string_view timeUnit) {
  const std::optional<double> seconds = TrendUnitSeconds(timeUnit);
  if (!seconds) return std::string(timeUnit);
  // A unit of 60 seconds is minutes.
  return *seconds == 60 ? "ч:мм" : "мин:сек";
}

namespace {

constexpr std::array<std::string_view, 3> kMinuteUnits = {"мин", "мин.", "min"};
constexpr std::array<std::string_view, 6> kSecondUnits = {"с", "с.", "сек", "сек.", "s", "sec"};

bool OneOf(std::string_view unit, const auto& names) {
  return std::find(names.begin(), names.end(), unit) != names.end();
}

}  // namespace

std::optional<double> TrendUnitSeconds(std::string_view timeUnit) {
  // Matches are exact and case-sensitive; any other spelling gives none.
  if (OneOf(timeUnit, kMinuteUnits)) return 60;
  if (OneOf(timeUnit, kSecondUnits)) return 1;
  return std::nullopt;
}

std::string TrendClock(double x, double unitSeconds, bool withSeconds) {
  // 75.25 minutes is 4515 seconds, giving "1:15", or "1:15:15" with seconds.
  const double r = std::round(x * unitSeconds);
  // Beyond a few thousand years of seconds the text no longer matters; it stays finite.
  const long long t = std::isfinite(r) ? static_cast<long long>(std::clamp(r, -1e15, 1e15)) : 0;
  // The sign is written once in front, and every part is taken from the absolute value.
  const long long a = t < 0 ? -t : t;
  const auto two = [](long long n) { return (n <= 9 ? "0" : "") + std::to_string(n); };
  const long long days = a / 86400;
  std::string s = t < 0 ? "-" : "";
  if (days > 0) s += std::to_string(days) + "д ";
  s += std::to_string(a % 86400 / 3600) + ":" + two(a % 3600 / 60);
  if (withSeconds) s += ":" + two(a % 60);
  return s;
}

bool TrendClockSeconds(double step, double unitSeconds) {
  // Seconds are needed when a step is not whole minutes: 0.5 min is 30 s and needs them, while 2
  // min is 120 s and doesn't.
  return std::fmod(std::round(step * unitSeconds), 60.0) != 0;
}

double TrendAxisStep(double x) {
  constexpr double kDay = 1440;
  // Returns the first listed step of at least x: 7 gives 10, and 400 gives 720. Past 720 it moves
  // on to days, so 2000 gives 2880.
  for (const double step : {1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720}) {
    if (step >= x) return step;
  }
  double days = 1;
  while (true) {
    for (const double m : {1.0, 2.0, 5.0}) {
      if (m * days * kDay >= x) return m * days * kDay;
    }
    days *= 10;
  }
}

std::string TrendValueText(double x) {
  if (!std::isfinite(x)) return FormatReal(x);
  // Comparing against 0 turns -0 into 0, so "-0" is never shown. to_chars writes the shortest
  // form.
  const double r = RoundHalfEven(x * 100) / 100;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, r == 0 ? 0.0 : r);
  std::string s(buf, res.ptr);
  std::replace(s.begin(), s.end(), '.', DecimalSeparator());
  return s;
}

std::string TrendRoleText(uint8_t role) {
  // Codes above kRoleDV have no role text.
  return role <= kRoleDV ? RoleText(role) : "-";
}

TrendSpan TrendShownSpan(double first, double last, double window) {
  TrendSpan span{first, last};
  // Non-finite ends fall back to 0..0, which the last step widens to 0..1.
  if (!std::isfinite(first) || !std::isfinite(last)) span = {0, 0};
  // With first 0, last 5000 and window 3600, the span is 1400..5000.
  if (window > 0) span.from = std::max(span.from, span.to - window);
  if (span.to <= span.from) span.to = span.from + 1;
  return span;
}

int TrendColumnsOffered(int memberCount, bool created, int presentColumns) {
  if (!created) return memberCount < 2 ? 1 : 3;
  // A present count is kept only when it is offered; 1 yields 1 either way.
  return presentColumns != 1 && std::find(kTrendColumnCounts.begin(), kTrendColumnCounts.end(),
                                          presentColumns) != kTrendColumnCounts.end()
             ? presentColumns
             : 1;
}

TrendCellSize TrendCell(int areaWidth, int areaHeight, int columns) {
  TrendCellSize c;
  // A zero width would divide below, so the cell stays 0 by 0.
  if (columns < 1 || areaWidth <= 0) return c;
  // For a 1000-by-600 area and 3 columns, the cell is 320 wide and 192 high.
  c.w = std::max(200, static_cast<int>(RoundHalfEven(areaWidth * 0.96 / columns)));
  c.h = static_cast<int>(RoundHalfEven(static_cast<double>(areaHeight) / areaWidth * c.w));
  return c;
}

}  // namespace vantrel
