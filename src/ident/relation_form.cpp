#include "ident/relation_form.h"

#include "engine/transfer.h"
#include "model/records.h"
#include "model/text.h"

namespace vantrel {

namespace {

// The denominator a2 s^2 + a1 s + a0 the page's text gives the engine.
void Denominator(const IdentForm& f, double& a2, double& a1, double& a0) {
  switch (f.kind) {
    case IdentKind::First:
      a2 = 0, a1 = f.t1, a0 = 1;
      return;
    case IdentKind::Second:
      a2 = f.t1 * f.t2, a1 = f.t1 + f.t2, a0 = 1;
      return;
    case IdentKind::Integrating:
      a2 = 0, a1 = 1, a0 = 0;
      return;
  }
}

}  // namespace

void IdentSimulate(const IdentForm& form, double step, const double* u, size_t n, double* out) {
  if (n == 0) return;
  double a2 = 0, a1 = 0, a0 = 1;
  Denominator(form, a2, a1, a0);
  TFFilter f;
  TFDesignFilter(f, 1, 1, 0, 0, a0, a1, a2, step);
  // The engine's filter step with the numerator 1 it has here (b1c = b2c = 0), the terms added
  // so that each step waits on the last output through one product and one sum only: the fit
  // runs thousands of these, and the order moves the result by rounding alone.
  double y1 = u[0], y2 = u[0];
  for (size_t k = 0; k < n; ++k) {
    const double y = (f.b0c * u[k] + f.a2c * y2) + f.a1c * y1;
    y2 = y1;
    y1 = y;
    out[k] = y;
  }
}

double IdentDeadTime(int steps, double step) {
  return steps < 2 ? 0 : (steps - 0.5) * step;
}

int IdentDelaySteps(double dead, double step) {
  TFDelay d;
  TFDelayInit(d, dead, step, 0);
  return d.n < 2 ? 0 : d.n * d.e;
}

void IdentDescribe(IdentRelation& rel, const IdentForm& form, double step) {
  rel.kind = form.kind;
  rel.t1 = form.kind == IdentKind::Integrating ? 0 : form.t1;
  rel.t2 = form.kind == IdentKind::Second ? form.t2 : 0;
  rel.delaySteps = form.delay;
  rel.dead = IdentDeadTime(form.delay, step);
  double a2 = 0, a1 = 0, a0 = 1;
  Denominator(form, a2, a1, a0);
  rel.k = FormatRealExact(rel.gain);
  rel.num = "1";
  switch (form.kind) {
    case IdentKind::First:
      rel.denum = FormatRealExact(a1) + " 1";
      break;
    case IdentKind::Second:
      rel.denum = FormatRealExact(a2) + " " + FormatRealExact(a1) + " 1";
      break;
    case IdentKind::Integrating:
      rel.denum = "1 0";
      break;
  }
  rel.timeDelay = FormatRealExact(rel.dead);
}

}  // namespace vantrel
