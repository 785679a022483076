// Post-processing of a processor's variables after the model has predicted them: the mode is
// settled, limits and alarms are evaluated, moving averages and previous values move on, MV moves
// are limited, and a CV's prediction is given a bias (its innovation) when the measurement is
// steady and away from the prediction. Also the values a variable takes when it is created and
// when a run goes back to its start.
//
// Every operation names its variable by position in the processor's table; a position that names
// no variable is ignored.
#pragma once

#include "model/records.h"

namespace vantrel {

// What the post-processing needs to know about the run around it.
struct CycleFlags {
  bool appRunning = false;  // the owning application runs (its GoApp)
  bool tableMode = false;   // a table replay is in progress: averages and the steady-state
                            // calibration run as if the application ran and the variable were
                            // Active
};

// Once per cycle for each variable, after the relation matrices and the estimators, and once
// per row of a table replay for the replayed variable.
//   Mode: ActMode := ReqMode, except that a requested Active runs as Simulate while the
//   processor's OPC exchange is off. An Inactive variable gets ValueStatus NaN and nothing else.
//   CV: limits and alarms, EV, averages, steady-state calibration (Active or table mode),
//       prediction error.
//   MV: limits and alarms, move limits (MoveControl), averages, CorrValue := CalcValue,
//       prediction error.
//   DV: innovation := 0, values from the measurement (Active) or the model (Simulate), validity
//       clamp, averages.
//   POV and None: nothing beyond the mode.
// When a limited CV's or MV's steady state is outside [ControlMin, ControlMax], optRequest is set
// to the variable's Order (the caller resets it before the first variable of a cycle).
void VarPostCycle(TProcessor& proc, int pos, const CycleFlags& flags, int& optRequest);

// Steady-state detection. A steady state is reported for one cycle and then re-examined from the
// cycle after next: when SSdetected was true it becomes false; otherwise it becomes true when
// both the corrected and the measured value lie within 5 % of their moving averages
// (|CorrAverage - OldCorrValue| < 0.05 |CorrAverage| and the same for ProcAverage and OldValue).
void SteadyDetect(TProcessor& proc, int pos);

// Steady-state calibration by CalibrationStatus, after SteadyDetect (called by it):
//   1 MinMax: in a steady state, a measurement above CorrValue + calibrationHiLimit sets
//     innovation := calibrationHiLimit (when calibrationHiLimitAction), then one below
//     CorrValue - calibrationLoLimit sets innovation := -calibrationLoLimit (when
//     calibrationLoLimitAction).
//   2 average: in a steady state, when ProcAverage leaves the band [CorrAverage -
//     calibrationLoLimit, CorrAverage + calibrationHiLimit], innovation := ProcAverage -
//     CalcAverage, limited to +-maxInnovationSize.
//   0 and other codes: nothing (not even the detection).
// Called for CVs from VarPostCycle, and by the processor cycle for every estimator's output.
void SteadyCalibrate(TProcessor& proc, int pos);

// Creation values of a new variable whose attributes already hold their defaults: Kalman from
// averageTime, the averages and previous values from ProcAverage and CalcValue + innovation,
// SSdetected true, EventType 0.
void VarCreationValues(TProcessor& proc, int pos);

// Start values of one variable: ProcValue, CalcValue, CorrValue, the previous values, SSvalue and
// the six averages := InitValue; innovation, EV and EventType := 0.
void VarStartValues(TProcessor& proc, int pos);

// Start values for every variable of the processor's current variable set (other variables keep
// their values). The relation matrices are seated afterwards by the caller.
void ProcessorStartValues(TProcessor& proc);

// Limits a bias to [-maxSize, maxSize]: first to the upper bound, then to the lower one; a value
// that is not a number fails the lower test and becomes -maxSize.
double LimitInnovation(double innovation, double maxSize);

}  // namespace vantrel
