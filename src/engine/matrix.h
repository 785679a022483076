// The relation matrix TTun at run time: the process model of a processor, a grid of relations
// (engine/transfer.h) from input variables (rows: the MVs, then the DVs of a variable set) to
// output variables (columns: its measured CVs). Each cycle it moves the MVs towards their planned
// values through a corrector and an actuator lag, predicts every output as the sum of its
// relations plus the output's bias (`innovation`), and predicts the steady state of every
// output. At set-up it re-linearises every relation and builds the gain matrix Kmodel that the
// move optimizer reads.
//
// Structural edits (removing an input or an output, removing every use of a variable,
// re-binding positions from identities) are in engine/tun_edit.h; they carry the
// correctors and the relations' working state along with their rows and columns.
#pragma once

#include "engine/transfer.h"
#include "model/records.h"

namespace vantrel {

// Ctrl codes of a relation cell.
enum : uint8_t { kCtrlNone = 0, kCtrlControl = 1, kCtrlPredict = 2 };
// Kinds of regulator links (RegLink::kind).
enum : uint8_t { kRegLinkI = 1, kRegLinkIntegrating = 2 };
// OptimizationDirect of a CV held at its setpoint.
inline constexpr uint8_t kOptDirectSV = 4;
// Kmodel above this marks an integrating relation.
inline constexpr double kIntegratingGainLimit = 2e9;

// Fills the matrix's inputs and outputs from the variable set at position setPos (button
// "Синхронизировать"): inputs are the set's MVs in member order, then its DVs; outputs are its
// CVs of type B (measured). Nothing happens when setPos names no set or names the set the matrix
// is already associated with. Every relation, with its Ctrl and Kmodel, stays with its own pair
// of variables, and the per-input (T, actuator lag, corrector) and per-output (K0, KK, Tr) data
// stay with their variable; cells whose pair is no longer in the lists are cleared. A new input
// gets a unit actuator lag acting on its own variable.
void TunBuild(TTun& tun, TProcessor& proc, int setPos);

// Set-up (at application initialisation and when the range check asks for it); does nothing
// without an associated set or without inputs or outputs:
//  1. completes the lists (positions from identities where only the identity is known, and the
//     reverse), and binds each input's actuator lag and corrector to the input's variable when
//     they name none;
//  2. prepares every actuator lag and relation (TFPrepare with ctx);
//  3. designs the lead-lag correctors from the transfer functions and the outputs' KK, and Tr;
//  4. builds Kmodel (the relations' gains; 0 where Ctrl is 0 or a variable is Inactive) and
//     classes each input as MV (some Ctrl = 1) or DV, in MVI/DVI;
//  5. CVI := the outputs of role CV;
//  6. builds the regulator links.
// Repeated set-ups re-read no coefficient text and re-check no formula that did not change.
// A set-up at another step than the last one (or after a start at another step) seats every
// relation, actuator lag and corrector from the current values, as ctx.initFromValues does:
// the filters and dead-time lines are laid out for the new step.
void TunSetup(TTun& tun, TProcessor& proc, const TFContext& ctx);

// One cycle (nothing without inputs or outputs): MV chain, regulator links, MV limits, output
// prediction, steady-state prediction; in automatic mode (ControlMode != 0) then the range
// check, which runs TunSetup at once when an output's steady state left its control range.
//
// The k-th MV is input i = MVI[k] and is moved through corrector[i] and MVTF[i]: the actuator
// lag and corrector of an input belong to that input (the page writes T and MVTF there), also
// when an input of role MV without a Ctrl = 1 relation is classed DV and the MV entries shift.
void TunStep(TTun& tun, TProcessor& proc, const TFContext& ctx);

// The output prediction of a step alone (a table replay): each output not inactive gets
// CalcValue := the sum of its relations stepped with their inputs' CorrValue, and CorrValue :=
// that sum + its innovation. The MVs, the steady states and the range check are left alone.
// Nothing without inputs or outputs.
void TunPredictOutputs(TTun& tun, TProcessor& proc);

// Seats the matrix at the start of a run, the variables having their start values: every
// relation at the steady output for its input's InitValue, each output's CalcValue and
// CalcAverage at the sum and CorrValue at its InitValue, then (unless the processor's
// InitInnoToZero) each output's innovation := CorrValue - CalcValue. The actuator lags and
// correctors are seated at their input's InitValue, so that a reset MV starts where it stands. The
// lines are laid out for stepLength; when that is not the step of the last set-up, the next set-up
// lays out and seats the whole matrix for its own step.
void TunStart(TTun& tun, TProcessor& proc, double stepLength);

// Designs the correctors of the inputs and the settling times Tr again from the transfer
// functions and the outputs' KK, as the set-up does (for each input the last output with a
// transfer function sets its corrector, for each output the last such input its Tr), and
// prepares the correctors at `stepLength`. Nothing else changes: the dynamics page's "OK" of
// the CVs runs it after storing KK.
void TunDesignCorrectors(TTun& tun, TProcessor& proc, double stepLength);

// The parts, for the pages and for tests.

// The corrector's lag g for lead d (CorrectorLead of the relation's denominator) and the speed
// factor kk of the output.
double CorrectorLag(double d, double kk);

// The MV limits of one planned value: the move limits against OldCalcValue when MoveControl is
// set, then the control range (a value that is not a number becomes ControlMin).
double MVLimited(const TPV& mv, double planned);

}  // namespace vantrel
