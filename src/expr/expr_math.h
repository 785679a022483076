// The logarithms, the exponential and the power of the expression language, computed from the
// extended type's correctly rounded operations alone (+, -, *, / and exact scaling by powers of
// two), so that a formula gives the same bits on every x86-64 processor. The C library's extended
// versions of these run on x87 instructions (fyl2x, f2xm1) whose last bit differs between
// processor makers, and its double versions choose FMA or SSE2 code by processor.
#pragma once

namespace vantrel::exprcore {

// Natural and base-10 logarithm of x > 0, within about half a unit in the last place; the
// logarithm of a power of ten as the evaluator reads it (1E27, 0.001) is that whole number.
long double Ln(long double x);
long double Log10(long double x);

// e raised to x, within about half a unit in the last place; infinity past the extended range,
// 0 below it.
long double Exp(long double x);

// x raised to y, within about one unit in the last place. A whole exponent gives the exact result
// whenever it is representable (2^10, (-3)^3, 10^(-2) as the nearest value to 0.01). NaN for a
// negative x and a fractional y; infinity for 0 and a negative y, and past the extended range.
long double Power(long double x, long double y);

}  // namespace vantrel::exprcore
