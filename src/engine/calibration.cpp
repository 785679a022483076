/*
 * Post-processes one variable of a processor's table per cycle. The mode is settled first, then a
 * role-specific chain runs in a fixed order, and each step reads what the one before it wrote,
 * such as the clamped CorrValue the averages take. optRequest is only ever set here, never
 * cleared. Start values reseat the same fields a run updates.
 */
#include "engine/calibration.h"

#include <algorithm>
#include <cmath>

#include "model/catalogue.h"
#include "model/enums.h"
#include "model/tables.h"

namespace vantrel {

namespace {

// Limit tests are written so that a value that is not a number fails the test against the
// minimum and becomes the minimum.
double ClampLow(double v, double lo) {
  return !(v >= lo) ? lo : v;
}
double ClampHigh(double v, double hi) {
  return v > hi ? hi : v;
}
double Clamp(double v, double lo, double hi) {
  // The low bound is applied first and the high bound last, so when lo exceeds hi the result is
  // hi: lo 5, hi 3, v 4 gives 3.
  return ClampHigh(ClampLow(v, lo), hi);
}

void SettleMode(const TProcessor& proc, TPV& pv) {
  switch (pv.ReqMode) {
    case kModeInactive:
    case kModeSimulate:
      pv.ActMode = pv.ReqMode;
      break;
    default:
      // Codes beyond Simulate are written and read back as Active, so they run as Active here.
      pv.ActMode = proc.OPCmode ? kModeActive : kModeSimulate;
      break;
  }
}

void LimitsAndAlarms(TPV& pv, int& optRequest) {
  pv.CorrValue = pv.CalcValue + pv.innovation;
  // Later checks overwrite EventType, so the last condition that holds wins. A CorrValue above
  // ControlMax gives 4 even when ProcValue is below LimitMin and first set 2.
  pv.EventType = 0;
  if (pv.limited) {
    pv.AlarmL = pv.ProcValue < pv.LimitMin;
    if (pv.AlarmL) pv.EventType = 2;
    pv.AlarmH = pv.ProcValue > pv.LimitMax;
    if (pv.AlarmH) pv.EventType = 1;
    if (!(pv.CorrValue >= pv.ControlMin)) pv.EventType = 3;
    if (pv.CorrValue > pv.ControlMax) pv.EventType = 4;
    // This test runs before the clamps below, so the request reflects the SSvalue the model
    // produced, not the limited one. A NaN SSvalue fails the >= test and also raises it.
    if (!(pv.SSvalue >= pv.ControlMin) || pv.SSvalue > pv.ControlMax) optRequest = pv.Order;
    if (pv.role != kRoleDV) {
      pv.CorrValue = Clamp(pv.CorrValue, pv.LimitMin, pv.LimitMax);
      pv.SSvalue = Clamp(pv.SSvalue, pv.LimitMin, pv.LimitMax);
    }
  }
  pv.CorrValue = Clamp(pv.CorrValue, pv.ValidLL, pv.ValidHL);
  pv.SSvalue = Clamp(pv.SSvalue, pv.ValidLL, pv.ValidHL);
}

void UpdateStep(TPV& pv, const CycleFlags& flags) {
  if (flags.appRunning || flags.tableMode) {
    const double a = pv.Kalman;
    // Exponential smoothing weighted by Kalman on the new value: a 0.2, old average 10 and value
    // 20 give 0.2*20 + 0.8*10 = 12.
    pv.CalcAverage = a * pv.CalcValue + (1 - a) * pv.OldCalcAverage;
    pv.ProcAverage = a * pv.ProcValue + (1 - a) * pv.OldProcAverage;
    pv.CorrAverage = a * pv.CorrValue + (1 - a) * pv.OldCorrAverage;
    pv.OldCalcAverage = pv.CalcAverage;
    pv.OldProcAverage = pv.ProcAverage;
    pv.OldCorrAverage = pv.CorrAverage;
  }
  // Previous values move on every cycle, even when the averages do not, so the next move limit and
  // steady-state test compare against this cycle.
  pv.OldCalcValue = pv.CalcValue;
  pv.OldValue = pv.ProcValue;
  pv.OldCorrValue = pv.CorrValue;
}

void PredictionError(TPV& pv) {
  pv.predictionError = pv.ProcValue - pv.CorrValue;
  if (pv.predictionControl) {
    pv.predictionValue = pv.predictionRaw + pv.innovation;
    pv.predictionError = pv.ProcValue - pv.predictionValue;
  }
}

void LimitMove(TPV& pv) {
  // The step from last cycle's CalcValue is capped by MaxMoveUp or MaxMoveDown and dropped when
  // smaller than MinMove. With old 50, MaxMoveUp 5 and MinMove 1, a new 58 gives 55 and a new 50.5
  // gives 50.
  double d = pv.CalcValue - pv.OldCalcValue;
  if (d > pv.MaxMoveUp) {
    d = pv.MaxMoveUp;
    pv.EventType = 5;
  }
  if (-pv.MaxMoveDown > d) {
    d = -pv.MaxMoveDown;
    pv.EventType = 6;
  }
  pv.CalcValue = std::abs(d) >= pv.MinMove ? pv.OldCalcValue + d : pv.OldCalcValue;
}

void Detect(TPV& pv) {
  // A true flag is cleared without testing, so two detections are at least two calls apart.
  if (pv.SSdetected) {
    pv.SSdetected = false;
    return;
  }
  // For one half of the test, CorrAverage 100 and OldCorrValue 97 pass because 3 < 5. A zero
  // average never passes, since no absolute difference is below 0.
  if (std::abs(pv.CorrAverage - pv.OldCorrValue) < 0.05 * std::abs(pv.CorrAverage) &&
      std::abs(pv.ProcAverage - pv.OldValue) < 0.05 * std::abs(pv.ProcAverage)) {
    pv.SSdetected = true;
  }
}

void Calibrate(TPV& pv) {
  switch (pv.CalibrationStatus) {
    case kCalibMinMax:
      Detect(pv);
      if (!pv.SSdetected) return;
      if (pv.ProcValue > pv.CorrValue + pv.calibrationHiLimit && pv.calibrationHiLimitAction) {
        pv.innovation = pv.calibrationHiLimit;
      }
      if (pv.CorrValue - pv.calibrationLoLimit > pv.ProcValue && pv.calibrationLoLimitAction) {
        pv.innovation = -pv.calibrationLoLimit;
      }
      break;
    case kCalibAverage:
      Detect(pv);
      if (!pv.SSdetected) return;
      if (pv.ProcAverage > pv.CorrAverage + pv.calibrationHiLimit ||
          pv.ProcAverage < pv.CorrAverage - pv.calibrationLoLimit) {
        pv.innovation = LimitInnovation(pv.ProcAverage - pv.CalcAverage, pv.maxInnovationSize);
      }
      break;
    default:
      break;
  }
}

void PostCV(TPV& pv, const CycleFlags& flags, int& optRequest) {
  LimitsAndAlarms(pv, optRequest);
  pv.EV = pv.SV - pv.CorrValue;
  UpdateStep(pv, flags);
  // Runs after UpdateStep, so Detect compares this cycle's averages with this cycle's values,
  // which were just copied into OldCorrValue and OldValue.
  if (pv.ActMode == kModeActive || flags.tableMode) Calibrate(pv);
  PredictionError(pv);
}

void PostMV(TPV& pv, const CycleFlags& flags, int& optRequest) {
  LimitsAndAlarms(pv, optRequest);
  if (pv.MoveControl) LimitMove(pv);
  UpdateStep(pv, flags);
  // CorrValue takes the move-limited CalcValue only after the averages. CorrAverage and
  // OldCorrValue therefore hold the value from before the move limit.
  pv.CorrValue = pv.CalcValue;
  PredictionError(pv);
}

void PostDV(TPV& pv, const CycleFlags& flags) {
  pv.innovation = 0;
  if (pv.ActMode == kModeActive) {
    // The measured disturbance feeds the relations' dynamic prediction as well as the steady
    // one: were the model to keep an older value, the CVs' calibration would take the
    // disturbance's effect into their bias and their steady state would count it twice.
    pv.CorrValue = pv.ProcValue;
    pv.SSvalue = pv.ProcValue;
  } else if (pv.ActMode == kModeSimulate) {
    pv.CorrValue = pv.CalcValue;
    pv.ProcValue = pv.CalcValue;
    pv.SSvalue = pv.CalcValue;
  }
  pv.CorrValue = Clamp(pv.CorrValue, pv.ValidLL, pv.ValidHL);
  pv.SSvalue = Clamp(pv.SSvalue, pv.ValidLL, pv.ValidHL);
  UpdateStep(pv, flags);
}

void StartValues(TPV& pv) {
  const double v = pv.InitValue;
  pv.ProcValue = pv.CalcValue = pv.CorrValue = v;
  pv.OldValue = pv.OldCalcValue = pv.OldCorrValue = v;
  pv.SSvalue = v;
  pv.ProcAverage = pv.CalcAverage = pv.CorrAverage = v;
  pv.OldProcAverage = pv.OldCalcAverage = pv.OldCorrAverage = v;
  pv.innovation = 0;
  pv.EV = 0;
  pv.EventType = 0;
}

}  // namespace

double LimitInnovation(double innovation, double maxSize) {
  if (innovation > maxSize) innovation = maxSize;
  if (!(innovation >= -maxSize)) innovation = -maxSize;
  return innovation;
}

void VarPostCycle(TProcessor& proc, int pos, const CycleFlags& flags, int& optRequest) {
  TPV* pv = proc.PVs.Find(pos);
  if (!pv) return;
  SettleMode(proc, *pv);
  if (pv->ActMode == kModeInactive) {
    // Returns after setting the status alone, so values, averages and alarms keep last cycle's
    // state.
    pv->ValueStatus = kValueNaN;
    return;
  }
  switch (pv->role) {
    case kRoleCV:
      PostCV(*pv, flags, optRequest);
      break;
    case kRoleMV:
      PostMV(*pv, flags, optRequest);
      break;
    case kRoleDV:
      PostDV(*pv, flags);
      break;
    default:
      break;
  }
}

void SteadyDetect(TProcessor& proc, int pos) {
  if (TPV* pv = proc.PVs.Find(pos)) Detect(*pv);
}

void SteadyCalibrate(TProcessor& proc, int pos) {
  if (TPV* pv = proc.PVs.Find(pos)) Calibrate(*pv);
}

void VarCreationValues(TProcessor& proc, int pos) {
  // The attribute catalogue derives the same state when it gives a variable its defaults; one
  // definition keeps a new variable and a re-initialised one alike.
  if (TPV* pv = proc.PVs.Find(pos)) ResetVariableState(*pv);
}

void VarStartValues(TProcessor& proc, int pos) {
  if (TPV* pv = proc.PVs.Find(pos)) StartValues(*pv);
}

void ProcessorStartValues(TProcessor& proc) {
  const TVarSet* set =
      proc.VSs.Find(proc.VSOrder > 0 ? VSPosByOrder(proc, proc.VSOrder) : proc.VSID);
  if (!set) return;
  const int n = std::min(set->VarN, kMaxMembers);
  for (int m = 1; m <= n; ++m) VarStartValues(proc, PVPosByOrder(proc, set->VarOrder[m]));
}

}  // namespace vantrel
