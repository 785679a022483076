#include "sim/trends.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/enums.h"
#include "model/text.h"

namespace vantrel {

std::array<double, kTrendSeries> TrendPointValues(const TPV& v) {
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

std::array<bool, kTrendSeries> TrendSeriesShown(const TPV& v, const TrendSwitches& s) {
  const bool bounds = s.showBounds && v.role != kRoleDV && v.limited;
  return {s.showOffsets, s.showOffsets, s.showOffsets, s.opcMode, true, true, bounds, bounds};
}

std::string TrendTime(double x) {
  const double r = RoundHalfEven(x);
  const long long t = std::isfinite(r) ? static_cast<long long>(r) : 0;
  const auto two = [](long long n) {
    std::string s = std::to_string(n);
    return n >= 0 && n <= 9 ? "0" + s : s;
  };
  return two(t / 60) + ":" + two(t % 60);
}

std::string TrendTimeUnit(std::string_view timeUnit) {
  for (const std::string_view minutes : {"мин", "мин.", "min"}) {
    if (timeUnit == minutes) return "ч:мм";
  }
  for (const std::string_view seconds : {"с", "с.", "сек", "сек.", "s", "sec"}) {
    if (timeUnit == seconds) return "мин:сек";
  }
  return std::string(timeUnit);
}

double TrendAxisStep(double x) {
  constexpr double kDay = 1440;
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
  const double r = RoundHalfEven(x * 100) / 100;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, r == 0 ? 0.0 : r);
  std::string s(buf, res.ptr);
  std::replace(s.begin(), s.end(), '.', DecimalSeparator());
  return s;
}

std::string TrendRoleText(uint8_t role) {
  return role <= kRoleDV ? RoleText(role) : "-";
}

int TrendColumnsOffered(int memberCount, bool created, int presentColumns) {
  if (!created) return memberCount < 2 ? 1 : 3;
  return presentColumns != 1 && std::find(kTrendColumnCounts.begin(), kTrendColumnCounts.end(),
                                          presentColumns) != kTrendColumnCounts.end()
             ? presentColumns
             : 1;
}

TrendCellSize TrendCell(int areaWidth, int areaHeight, int columns) {
  TrendCellSize c;
  if (columns < 1 || areaWidth <= 0) return c;
  c.w = std::max(200, static_cast<int>(RoundHalfEven(areaWidth * 0.96 / columns)));
  c.h = static_cast<int>(RoundHalfEven(static_cast<double>(areaHeight) / areaWidth * c.w));
  return c;
}

}  // namespace vantrel
