// One identified relation's form as the engine runs it: the unit-gain output of a transfer
// function stepped by the engine's own filter design at the application's step and delayed by
// the engine's dead-time line, and the relation page's texts that make the engine run exactly
// that.
#pragma once

#include <cstddef>

#include "ident/ident.h"

namespace vantrel {

struct IdentForm {
  IdentKind kind = IdentKind::First;
  double t1 = 0, t2 = 0;  // time constants, in the time unit
  int delay = 0;          // dead time in steps: 0 or from 2 on (a line of one cell delays nothing)
};

// The output of the relation with gain 1 over one piece of input u[0..n), seated at rest on
// u[0] as a relation prepared at the current values is: a lag starts at u[0], an integrator at
// 0 and integrates u - u[0] (the plant is taken to be balanced at the start of the piece).
// Undelayed; IdentSeat gives what the dead-time line holds before the first sample leaves it.
void IdentSimulate(const IdentForm& form, double step, const double* u, size_t n, double* out);
double IdentSeat(const IdentForm& form, double u0);

// The dead time that makes the engine's line delay by `steps` steps at step length `step`:
// halfway between the dead times that give one step less and one more, so that rounding of
// the text cannot change the line. 0 for no delay.
double IdentDeadTime(int steps, double step);
// The steps of delay the engine's line gives for dead time `dead` at step length `step`.
int IdentDelaySteps(double dead, double step);

// Fills the relation's kind, time constants, dead time and page texts from the form; `gain` is
// already set.
void IdentDescribe(IdentRelation& rel, const IdentForm& form, double step);

}  // namespace vantrel
