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

// The output of the relation with gain 1 over one piece of input u[0..n), seated on u[0] as
// the engine seats a relation prepared at the current values: its output and its dead-time line
// start at u[0] (the gain times the input). A lag then follows the input; an integrator adds
// the input as it stands each step, as the engine's does, so it rests only while its input is
// 0. Undelayed: until the first sample leaves the dead-time line the output stays at u[0].
void IdentSimulate(const IdentForm& form, double step, const double* u, size_t n, double* out);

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
