// Numbers meant to be read by people rather than by the program: read-outs such as a value in a
// dialog, the run time or a chart's tick label, and the round ("nice") steps of a chart's axis.
// Files and the grids whose texts are fixed keep FormatReal; these texts only need to be short,
// honest and read back by ParseReal.
#pragma once

#include <string>

namespace vantrel {

// At most `digits` significant digits (6 unless told; all the digits of the integer part below
// 1E12), without trailing zeros, with the current decimal separator; an exponent only for
// magnitudes below 1E-04 or from 1E12 on: 353.08029197080305 -> "353.08", 16650 -> "16650",
// 1234567.8 -> "1234568", 0.000123456789 -> "0.000123457", 1.5e-7 -> "1.5E-07"; with 4 digits
// 13.5019 -> "13.5", with 2 digits 0.0855144 -> "0.086"; "NAN", "INF", "-INF".
std::string FormatReadable(double x, int digits = 6);

// A round step for an axis spanning `span` with at most `maxTicks` steps: 1, 2 or 5 times a
// power of ten, the smallest that is large enough. 1 for a span that is not positive and finite.
double NiceStep(double span, int maxTicks);

// The range [lo, hi] widened to whole multiples of `step`.
struct NiceRange {
  double lo = 0, hi = 1, step = 1;
};
NiceRange NiceRangeOf(double lo, double hi, int maxTicks);

}  // namespace vantrel
