// Transfer-function models: one relation TTF from an input variable to an output variable of a
// relation matrix. A relation is an equality, a linear function K*x + c, an algebraic formula
// F(x), or a transfer function K * num(s)/den(s) * e^(-tau*s) + c discretised into a
// second-order difference equation followed by a dead-time line.
//
// Every function takes the processor that owns the relation: its variable table is what the
// relation's inputID/outputID index. A position of 0 or beyond the table reads as 0 and is never
// written. Nothing here throws; a formula that fails yields 0.
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "model/text.h"

namespace vantrel {

// Relation kinds (TTF::typ).
enum : int {
  kTFNone = 0,       // "Нет связи (удалить)": output 0
  kTFLinear = 1,     // "Линейная ф-ия": K*x + c
  kTFTransfer = 2,   // "Передаточная функция": delayed filter output + c
  kTFEquality = 3,   // "Равенство (=)": x
  kTFAlgebraic = 5,  // "Алг. функция": F(x)
};

// The static gain that marks an integrating relation (denominator without constant term).
inline constexpr double kTFIntegratingGain = 2.1e9;
// Capacity of a dead-time line; longer dead times are held at a coarser resolution.
inline constexpr int kTFDelayCells = 1000;

// What a preparation needs to know beyond the relation itself.
struct TFContext {
  // T of the discretisation: the timeStep of the application being initialised or stepped.
  double stepLength = 1;
  // Also seat the filter's past values, the static gain G and the dead-time line from the
  // current values. Set only when an application file has just been loaded and when the user
  // confirms a relation on its page; re-linearisation during a run leaves the state alone.
  bool initFromValues = false;
  // VarNamesKey() of the processor, when the caller prepares many relations in a row: a formula
  // whose source was already checked against the same key is not checked again. 0 means
  // unknown, and every formula is checked.
  uint64_t namesKey = 0;
  // No relation of the matrix changed since its last set-up, which was made for this step: the
  // relation's prepared state holds (its num, denum and initial read, its filter designed for
  // its gain and this step), so its texts are not compared again.
  bool textsKept = false;
};

// A fingerprint of the processor's variable names, identities and positions; it changes when a
// variable is added, deleted, renamed or moved, i.e. whenever a formula's binding could. Never 0.
uint64_t VarNamesKey(const TProcessor& proc);

// Reads a coefficient text: numbers separated by blanks, either decimal separator, a leading
// minus, an exponent ("1.08E04", "2e-3", "1E-05"). Any other character is skipped. A piece that
// holds no usable number (a lone "-" or ".") or overflows gives no value.
std::vector<double> ParseCoefficients(std::string_view text);

// Clears a relation to "no relation" (all numbers 0 except a0 = 1, empty texts, empty formula).
// The filter and the dead-time line are left as they are.
void TFInit(TTF& tf);

// Binds inputID/outputID from the identities (a relation that holds only positions, from an
// older file, takes the identities of the variables there) and (re)designs the relation at the
// current operating point; for a transfer function with ctx.initFromValues also seats its state.
// The relation's output (and the output variable's CalcValue when its CorrValue is near zero)
// starts at the relation's initial output.
void TFPrepare(TTF& tf, TProcessor& proc, const TFContext& ctx);

// A transfer function's output right after its preparation, from y = K * x + c (or the gain
// function's value + c): its initial output when it has one.
inline double TFStartOutput(const TFPrepared& pr, double y) {
  return pr.initialSet ? pr.initialOutput : y;
}

// Test builds: stops the program when the relation's prepared state is not that of its texts,
// gain and this step (a relation changed without marking its matrix's revision).
void TFCheckKept(const TTF& tf, double stepLength);

// Whether a repeated set-up may prepare the relation from what it kept: a transfer function
// without a gain formula, its texts read and its filter designed, bound to the variables of its
// identities. `in` and `out` are the variables at the relation's inputID and outputID (nullptr
// where there is none).
inline bool TFKeepable(const TTF& tf, const TPV* in, const TPV* out) {
  const TFPrepared& pr = tf.prepared;
  return tf.typ == kTFTransfer && !tf.KFunction && pr.parsed && pr.filterValid && in && out &&
         tf.inputOrder >= 1 && in->Order == tf.inputOrder && tf.OutputOrder >= 1 &&
         out->Order == tf.OutputOrder;
}

// TFPrepare, inline, for what a repeated set-up meets nearly always: a keepable relation (see
// above), its prepared state kept (ctx.textsKept), no seating asked. Gives what TFPrepare gives;
// returns false, having done nothing, for any other relation. Reads only the relation's first
// three cache lines.
inline bool TFPrepareKept(TTF& tf, const TPV* in, TPV* out, const TFContext& ctx) {
  if (!ctx.textsKept || ctx.initFromValues || !TFKeepable(tf, in, out)) return false;
  const TFPrepared& pr = tf.prepared;
#ifndef NDEBUG
  TFCheckKept(tf, ctx.stepLength);
#endif
  const double y0 = TFStartOutput(pr, tf.k * in->CorrValue + tf.c);
  tf.output = y0;
  if (IsZero(out->CorrValue)) out->CalcValue = y0;
  return true;
}

// Advances the relation one step with input value x and returns its output (also kept in
// tf.output). A relation of no known kind returns 0 and keeps its output.
double TFStep(TTF& tf, const TProcessor& proc, double x);

// Transfer functions only: seats the relation at output y, as if it had been there for ever:
// the past inputs at the input's current value, the past outputs and the dead-time line at y.
void TFReseat(TTF& tf, const TProcessor& proc, double y, double stepLength);

// Local gain dy/dx at the current operating point (kTFIntegratingGain for an integrating
// transfer function; the formula's slope for F(x) and for K = F(x)).
double TFGain(const TTF& tf, const TProcessor& proc);
// The output at zero input.
double TFFreeTerm(const TTF& tf, const TProcessor& proc);
// The steady-state output for input x (formulas are taken at the variables' SSvalue).
double TFSteady(const TTF& tf, const TProcessor& proc, double x);

// The parts, for the matrix and for tests.

// The lead d of the corrector of an input: an estimate of the dominant time constant of the
// denominator a2 s^2 + a1 s + a0 of a relation of that input.
double CorrectorLead(double a2, double a1, double a0);

// The lead of the corrector of an input with this transfer function: CorrectorLead of its
// denominator text (taken from the prepared state while that holds the same text).
double TFLead(const TTF& tf);

// Designs the filter of K * (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0) by the backward
// difference s = (1 - 1/z) / T. Only the coefficients change. A model whose discrete
// denominator a0*T^2 + a1*T + a2 vanishes (a denominator "0", or a step of 0 on a static model)
// cannot be computed: all its coefficients become 0, so it contributes its free term only.
void TFDesignFilter(TFFilter& f, double K, double b0, double b1, double b2, double a0, double a1,
                    double a2, double T);

// Sets a dead-time line for dead time tau at step T and fills it with v. A negative (or not a
// number) tau changes nothing.
void TFDelayInit(TFDelay& d, double tau, double T, double v);
// Pushes v into the line and returns what leaves it (v itself when the line has fewer than two
// cells).
// TFDelayInit keeps n and the number of cells equal; a line set up any other way has n = 0.
inline double TFDelayStep(TFDelay& d, double v) {
  if (d.n < 2) return v;
  assert(static_cast<int>(d.cells.size()) >= d.n);
  if (d.pos < 1 || d.pos > d.n) d.pos = 1;
  double& cell = d.cells[static_cast<size_t>(d.pos - 1)];
  const double out = cell;
  if (d.sub >= d.e) {
    cell = v;
    d.pos = d.pos >= d.n ? 1 : d.pos + 1;
    d.sub = 1;
  } else {
    ++d.sub;
  }
  return out;
}

// One step of the discrete filter with filter input x; returns the filter's output.
inline double TFFilterStep(TFFilter& f, double x) {
  const double y = f.b0c * x + f.b1c * f.x1 + f.b2c * f.x2 + f.a1c * f.y1 + f.a2c * f.y2;
  f.x2 = f.x1;
  f.y2 = f.y1;
  f.x1 = x;
  f.y1 = y;
  return y;
}

}  // namespace vantrel
