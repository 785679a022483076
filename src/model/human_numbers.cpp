#include "model/human_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/text.h"

namespace vantrel {

namespace {

constexpr double kFixedFrom = 1e-4;
constexpr double kFixedBelow = 1e12;

// Drops the zeros that end the fraction of "d.ddd" (and the point when nothing is left of it).
void TrimFraction(std::string& s) {
  if (s.find('.') == std::string::npos) return;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
}

}  // namespace

std::string FormatReadable(double x, int digits) {
  digits = std::max(1, digits);
  if (!std::isfinite(x)) return FormatReal(x);
  if (x == 0) return "0";
  const double a = std::fabs(x);
  char buf[64];
  std::string s;
  if (a >= kFixedFrom && a < kFixedBelow) {
    const int magnitude = static_cast<int>(std::floor(std::log10(a)));  // of the first digit
    const int decimals = std::max(0, digits - 1 - magnitude);
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    s.assign(buf, r.ptr);
    TrimFraction(s);
  } else {
    const auto r =
        std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, digits - 1);
    const std::string text(buf, r.ptr);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    TrimFraction(mantissa);
    // The exponent as FormatReal writes it: a sign only when negative, at least two digits.
    std::string exponent = text.substr(e + 1);
    if (exponent.front() == '+') exponent.erase(0, 1);
    s = mantissa + "E" + exponent;
  }
  std::replace(s.begin(), s.end(), '.', DecimalSeparator());
  return s;
}

double NiceStep(double span, int maxTicks) {
  if (!(span > 0) || !std::isfinite(span) || maxTicks < 1) return 1;
  const double raw = span / maxTicks;
  // A negative power as a quotient, so that 0.1 and 0.01 are the nearest doubles themselves.
  const double e = std::floor(std::log10(raw));
  const double power = e >= 0 ? std::pow(10.0, e) : 1 / std::pow(10.0, -e);
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

NiceRange NiceRangeOf(double lo, double hi, int maxTicks) {
  NiceRange r;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return r;
  if (hi < lo) std::swap(lo, hi);
  r.step = NiceStep(hi - lo, maxTicks);
  r.lo = std::floor(lo / r.step) * r.step;
  r.hi = std::ceil(hi / r.step) * r.step;
  if (r.hi <= r.lo) r.hi = r.lo + r.step;
  return r;
}

}  // namespace vantrel
