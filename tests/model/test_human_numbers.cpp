// Numbers for people to read: readable texts, round steps and ranges for chart axes.

#include "model/human_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/text.h"

namespace vantrel {
namespace {

// digits counts significant digits, 6 unless a case sets it; only the decimal sign differs between
// the two columns, and past a range the text turns to exponent form with at least two exponent
// digits, as in 1.5E-07.
TEST(HumanNumbers, ReadableTexts) {
  const struct {
    double x;
    const char* point;  // under '.'
    const char* comma;  // under ','
    int digits = 6;     // significant digits asked for
  } cases[] = {
      {353.08029197080305, "353.08", "353,08"},
      {16650, "16650", "16650"},
      {-2.5, "-2.5", "-2,5"},
      {0.1 + 0.2, "0.3", "0,3"},
      {1234567.891, "1234568", "1234568"},
      {999999.96, "1000000", "1000000"},
      {0.000123456789, "0.000123457", "0,000123457"},
      {1.5e-7, "1.5E-07", "1,5E-07"},
      {-3.25e15, "-3.25E15", "-3,25E15"},
      {0, "0", "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
      {13.5019, "13.5", "13,5", 4},
      {9.99996, "10", "10", 4},
      {-0.141643, "-0.1416", "-0,1416", 4},
      {16650.4, "16650", "16650", 4},
      {0.0855144, "0.086", "0,086", 2},
      {2.1e-5, "2.1E-05", "2,1E-05", 2},
  };
  // The separator is shared state, so it is set for each pass and put back to '.' after the loop
  // for the tests that follow.
  for (const char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (const auto& c : cases) {
      const std::string text = FormatReadable(c.x, c.digits);
      EXPECT_EQ(text, separator == '.' ? c.point : c.comma) << c.x;
      // What people read is what the program reads back, to the significant digits asked for.
      if (std::isfinite(c.x) && c.x != 0) {
        // The tolerance is half a unit in the last asked digit, relative to x: 353.08029… at 6
        // digits allows 353.08 × 5e-6 ≈ 0.00177, and "353.08" is off by 0.0003.
        EXPECT_NEAR(ParseReal(text), c.x, std::fabs(c.x) * 5 * std::pow(10.0, -c.digits)) << text;
      }
    }
  }
  SetDecimalSeparator('.');
}

TEST(HumanNumbers, RoundStepsAndRanges) {
  const struct {
    double lo, hi;
    int ticks;
    double step, niceLo, niceHi;
  } cases[] = {
      {0, 12.5977, 5, 5, 0, 15},   {-0.3, 9.29828, 5, 2, -2, 10},
      {0, 1, 5, 0.2, 0, 1},        {17.3, 17.9, 4, 0.2, 17.2, 18},
      {0, 3000, 5, 1000, 0, 3000}, {5, 5, 5, 1, 5, 6},  // no span: one unit step
  };
  for (const auto& c : cases) {
    // For 0..12.5977 with 5 ticks the step is 5 and the range widens outward to 0..15; for
    // -0.3..9.29828 the step is 2 and the low end drops to -2.
    const NiceRange r = NiceRangeOf(c.lo, c.hi, c.ticks);
    EXPECT_DOUBLE_EQ(r.step, c.step) << c.lo << ".." << c.hi;
    EXPECT_NEAR(r.lo, c.niceLo, 1e-12) << c.lo << ".." << c.hi;
    EXPECT_NEAR(r.hi, c.niceHi, 1e-12) << c.lo << ".." << c.hi;
  }
  // An infinite or negative span gives a step of 1.
  EXPECT_EQ(NiceStep(std::numeric_limits<double>::infinity(), 5), 1);
  EXPECT_EQ(NiceStep(-1, 5), 1);
}

}  // namespace
}  // namespace vantrel
