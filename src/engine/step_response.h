// The unit step response of one relation, for the relation pages: how the output of a relation
// moves when its input rises by 1 after resting, computed by the same design and stepping code
// the cycle uses, at a given step length. A relation that cannot be computed says why instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace vantrel {

struct StepPoint {
  double t = 0;  // in the application's time unit, from the step
  double y = 0;  // the change of the relation's output
};

struct StepResponse {
  // From (0, 0); the cycle that first sees the raised input is at t = 0, each later cycle one
  // step further. Empty when `error` is set.
  std::vector<StepPoint> points;
  double gain = 0;           // where the response settles (not set for an integrating relation)
  bool integrating = false;  // the output ramps and never settles
  // The time from which the response stays within 5 % of its gain (of its peak when the gain
  // is 0); none for an integrating relation.
  std::optional<double> t95;
  std::string error;  // why no response can be shown
};

// The longest run computed and the most points handed back (longer runs are thinned evenly).
inline constexpr int kStepResponseMaxSteps = 1000000;
inline constexpr int kStepResponseMaxPoints = 2000;

// The response of relation `tf` of processor `proc` at step length `step`. A transfer function
// is designed as a preparation does it and stepped from rest (every past value and dead-time
// cell 0) with a unit input; the free term does not enter. Where the relation's gain or value is
// a formula (K = F(x), F(x)), the formula is checked against the processor's variables and taken
// at their current values: the step is that of the input variable from its current value.
// Nothing of `tf` or `proc` changes.
StepResponse StepResponseOf(const TTF& tf, const TProcessor& proc, double step);

}  // namespace vantrel
