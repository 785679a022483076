// The start of the fit: every input's step response estimated by linear least squares on a bank
// of first-order lags and an integrator of all inputs together (a model linear in its unknowns,
// so it cannot stop in a local minimum), then each input's form of every kind fitted to its
// estimated response over a grid of time constants and dead times. The refinement begins from
// the form of the kind that fits best; a structure tried later begins from its own kind's form.
#pragma once

#include <array>
#include <vector>

#include "ident/normal_equations.h"

namespace vantrel {

// The search space: each input's dead times in steps, the logarithms of the time constants.
struct IdentLimits {
  std::vector<int> dMin, dMax;
  double tLo = 0, tHi = 0;
};
IdentLimits IdentLimitsOf(const IdentSeries& s, const IdentProblem& p);

struct IdentStart {
  // Per input, per kind (indexed by IdentKind): the best form of that kind on the estimated
  // response; its dead time is negative where none could be fitted.
  std::vector<std::array<IdentForm, 3>> kinds;
  // Per input: the simplest kind within reach of the best, among those `asked` allows.
  std::vector<IdentForm> chosen;
};

// A richer form is taken only when it lowers the sum of squares by more than this share.
inline constexpr double kIdentClearlyBetter = 0.02;

// `rows`: the rows of the range.
IdentStart IdentEstimateStart(const IdentNormal& eq, double step, size_t rows,
                              const IdentLimits& limits, const std::vector<IdentStructure>& asked);

}  // namespace vantrel
