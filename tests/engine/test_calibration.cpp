// Calibration of the variables each cycle: modes, limits and alarms, innovations, averages and
// the steady state.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/calibration.h"
#include "model/enums.h"
#include "model/tables.h"

namespace vantrel {
namespace {

// Fed in as a model value or steady state, to check what each is replaced with.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A processor whose first variable has wide limits and nothing pending, so that each test
// states only what it is about.
class Calibration : public ::testing::Test {
 protected:
  // PVAdd places the only variable at position 1. Limits of ±1000 keep values inside range, so a
  // test that narrows them sees clamping and events only from its own values.
  void SetUp() override {
    PVAdd(proc);
    TPV& v = pv();
    v.role = kRoleCV;
    v.ReqMode = kModeActive;
    v.limited = true;
    v.LimitMin = v.ControlMin = v.ValidLL = -1000;
    v.LimitMax = v.ControlMax = v.ValidHL = 1000;
    v.MaxMoveUp = v.MaxMoveDown = 100;
    v.MinMove = 0;
    v.Kalman = 0.5;
    v.SSdetected = true;  // nothing is detected on the first cycle unless a test says so
    v.CalibrationStatus = kCalibNone;
  }
  TPV& pv() { return proc.PVs[1]; }
  // Runs the post-cycle step for position 1 with the given flags and returns the optimisation
  // request it wrote. A result of 0 means no request, because the request starts at 0.
  int Post(CycleFlags flags = {}) {
    int request = 0;
    VarPostCycle(proc, 1, flags, request);
    return request;
  }

  TProcessor proc;
};

// Without the plant exchange, an Active request runs as Simulate. Inactive and Simulate requests
// are kept whatever the exchange, and an unknown mode value 7 behaves as Active.
TEST_F(Calibration, ModeFollowsRequestAndOpcExchange) {
  struct Case {
    uint8_t req;
    bool opc;
    uint8_t act;
  };
  const Case cases[] = {
      {kModeActive, false, kModeSimulate},
      {kModeActive, true, kModeActive},
      {kModeInactive, true, kModeInactive},
      {kModeSimulate, true, kModeSimulate},
      {7, true, kModeActive},  // read back as Active, so it runs as Active
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.req));
    pv().ReqMode = c.req;
    proc.OPCmode = c.opc;
    Post();
    EXPECT_EQ(pv().ActMode, c.act);
  }
}

TEST_F(Calibration, InactiveVariableOnlyGetsNaNStatus) {
  pv().ReqMode = kModeInactive;
  pv().ValueStatus = kValueNorm;
  pv().CalcValue = 5;
  pv().CorrValue = -99;
  pv().OldValue = -99;
  // An inactive variable is marked not-a-number and keeps its corrected and previous values, even
  // while running.
  Post({true, false});
  EXPECT_EQ(pv().ValueStatus, kValueNaN);
  EXPECT_EQ(pv().CorrValue, -99);
  EXPECT_EQ(pv().OldValue, -99);
}

TEST_F(Calibration, LimitsAlarmsAndOptimisationRequest) {
  // The corrected value is the model value plus the innovation, e.g. 49 + 1 = 50. A measurement
  // outside 0..100 raises AlarmL or AlarmH with event 2 or 1, but a corrected value outside 10..90
  // sets event 3 or 4 instead, as with -1 and 4 + 1 = 5, where AlarmL still rises. Corrected
  // values are clamped to 0..100, and a not-a-number becomes 0. A steady state outside the control
  // range is clamped the same way and requests optimisation. An unlimited variable is held only to
  // the validity bound 1000.
  struct Case {
    const char* what;
    bool limited;
    double proc, calc, ss;
    int event;
    bool alarmL, alarmH;
    double corr, ssAfter;
    bool request;
  };
  // LimitMin 0, LimitMax 100, ControlMin 10, ControlMax 90; innovation 1.
  const Case cases[] = {
      {"normal", true, 50, 49, 50, 0, false, false, 50, 50, false},
      {"measurement low", true, -1, 49, 50, 2, true, false, 50, 50, false},
      {"measurement high", true, 101, 49, 50, 1, false, true, 50, 50, false},
      {"below control range wins", true, -1, 4, 50, 3, true, false, 5, 50, false},
      {"above control range", true, 50, 94, 50, 4, false, false, 95, 50, false},
      {"clamped to limits", true, 50, 149, 50, 4, false, false, 100, 50, false},
      {"not a number becomes the minimum", true, 50, kNaN, 50, 3, false, false, 0, 50, false},
      {"steady state outside control range", true, 50, 49, 95, 0, false, false, 50, 95, true},
      {"steady state clamped", true, 50, 49, 120, 0, false, false, 50, 100, true},
      {"steady state not a number", true, 50, 49, kNaN, 0, false, false, 50, 0, true},
      {"unlimited: validity only", false, 101, 1499, 1200, 0, false, false, 1000, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPV& v = pv();
    v.limited = c.limited;
    v.LimitMin = 0;
    v.LimitMax = 100;
    v.ControlMin = 10;
    v.ControlMax = 90;
    v.innovation = 1;
    v.AlarmL = v.AlarmH = false;
    v.ProcValue = c.proc;
    v.CalcValue = c.calc;
    v.SSvalue = c.ss;
    const int request = Post();
    EXPECT_EQ(v.EventType, c.event);
    EXPECT_EQ(v.AlarmL, c.alarmL);
    EXPECT_EQ(v.AlarmH, c.alarmH);
    EXPECT_DOUBLE_EQ(v.CorrValue, c.corr);
    EXPECT_DOUBLE_EQ(v.SSvalue, c.ssAfter);
    // The request carries the variable's Order, so the caller learns which variable left its
    // range.
    EXPECT_EQ(request, c.request ? v.Order : 0);
  }
}

// EV is the set value minus the corrected value, 20 - (14 + 1) = 5, and the prediction error is
// the measurement minus the corrected value, 16 - 15 = 1. With prediction control, the prediction
// is the raw one plus the innovation, 12 + 1 = 13, and the error becomes 16 - 13 = 3.
TEST_F(Calibration, CvErrorAndPredictionError) {
  TPV& v = pv();
  v.SV = 20;
  v.CalcValue = 14;
  v.innovation = 1;
  v.ProcValue = 16;
  Post();
  EXPECT_DOUBLE_EQ(v.EV, 5);
  EXPECT_DOUBLE_EQ(v.predictionError, 1);
  v.predictionControl = true;
  v.predictionRaw = 12;
  Post();
  EXPECT_DOUBLE_EQ(v.predictionValue, 13);
  EXPECT_DOUBLE_EQ(v.predictionError, 3);
}

TEST_F(Calibration, MvMovesAreLimited) {
  struct Case {
    const char* what;
    bool control;
    double old, calc, up, down, minMove;
    double result;
    int event;
  };
  // A move beyond MaxMoveUp or MaxMoveDown is cut to that limit with event 5 or 6, so 50 towards
  // 60 with an up limit of 4 gives 54. A move under MinMove is dropped, even a cut one: 50 towards
  // 60 cut to 0.5 stays 50 yet keeps event 5. Without MoveControl the model value passes
  // unchanged.
  const Case cases[] = {
      {"up limited", true, 50, 60, 4, 100, 0, 54, 5},
      {"down limited", true, 50, 40, 100, 3, 0, 47, 6},
      {"within limits", true, 50, 52, 4, 4, 0, 52, 0},
      {"below the minimum move", true, 50, 50.5, 4, 4, 1, 50, 0},
      {"limited move below the minimum move", true, 50, 60, 0.5, 4, 1, 50, 5},
      {"move control off", false, 50, 60, 4, 4, 0, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPV& v = pv();
    v.role = kRoleMV;
    v.MoveControl = c.control;
    v.OldCalcValue = c.old;
    v.CalcValue = c.calc;
    v.MaxMoveUp = c.up;
    v.MaxMoveDown = c.down;
    v.MinMove = c.minMove;
    v.innovation = 2;
    Post();
    EXPECT_DOUBLE_EQ(v.CalcValue, c.result);
    EXPECT_DOUBLE_EQ(v.CorrValue, c.result);  // an MV carries no bias
    EXPECT_DOUBLE_EQ(v.OldCalcValue, c.result);
    EXPECT_EQ(v.EventType, c.event);
  }
}

// With the exchange on, the DV's steady state and corrected value take the measurement 40 and its
// innovation is zeroed. LimitMax 10 does not clamp it.
TEST_F(Calibration, DvTakesMeasurementOrModel) {
  TPV& v = pv();
  v.role = kRoleDV;
  v.limited = true;
  v.LimitMax = 10;  // limits do not clamp a DV
  v.ValidHL = 500;
  v.innovation = 3;
  v.ProcValue = 40;
  v.CalcValue = 600;
  v.CorrValue = 7;
  proc.OPCmode = true;
  Post();
  EXPECT_EQ(v.innovation, 0);
  EXPECT_DOUBLE_EQ(v.SSvalue, 40);
  EXPECT_DOUBLE_EQ(v.CorrValue, 40);
  proc.OPCmode = false;  // runs simulated: values from the model, then the validity clamp
  Post();
  // The corrected value and steady state are cut to ValidHL 500, while the measurement and the
  // previous value keep the model's 600.
  EXPECT_DOUBLE_EQ(v.ProcValue, 600);
  EXPECT_DOUBLE_EQ(v.CorrValue, 500);
  EXPECT_DOUBLE_EQ(v.SSvalue, 500);
  EXPECT_DOUBLE_EQ(v.OldValue, 600);
}

TEST_F(Calibration, AveragesMoveOnlyWhileRunningOrReplaying) {
  struct Case {
    CycleFlags flags;
    double average;
  };
  // The first flag is running and the second replaying. With neither set the averages stay at 2;
  // with either set the Kalman factor 0.5 moves them to 2 + 0.5 × (10 - 2) = 6.
  const Case cases[] = {{{false, false}, 2}, {{true, false}, 6}, {{false, true}, 6}};
  for (const Case& c : cases) {
    TPV& v = pv();
    v.innovation = 0;
    v.ProcValue = v.CalcValue = 10;
    v.OldProcAverage = v.OldCalcAverage = v.OldCorrAverage = 2;
    v.ProcAverage = v.CalcAverage = v.CorrAverage = 2;
    Post(c.flags);
    EXPECT_DOUBLE_EQ(v.ProcAverage, c.average);
    EXPECT_DOUBLE_EQ(v.CalcAverage, c.average);
    EXPECT_DOUBLE_EQ(v.CorrAverage, c.average);
    EXPECT_DOUBLE_EQ(v.OldCorrAverage, c.average);
    EXPECT_DOUBLE_EQ(v.OldValue, 10);  // previous values move on in every case
    EXPECT_DOUBLE_EQ(v.OldCalcValue, 10);
    EXPECT_DOUBLE_EQ(v.OldCorrValue, 10);
  }
}

// A CV whose measurement is steady at 12 while the model says 10.
void MakeSteadyOffset(TPV& v) {
  // The averages 12 and 10 give an offset of 2, within maxInnovationSize 5, so a calibration sets
  // the innovation to 2.
  v.CalibrationStatus = kCalibAverage;
  v.calibrationHiLimit = v.calibrationLoLimit = 0.01;
  v.maxInnovationSize = 5;
  v.SSdetected = false;
  v.innovation = 0;
  v.ProcValue = v.OldProcAverage = 12;
  v.CalcValue = v.OldCalcAverage = v.OldCorrAverage = 10;
}

TEST_F(Calibration, OnlyActiveOrReplayedCvIsCalibrated) {
  struct Case {
    bool opc;
    bool tableMode;
    bool calibrated;
  };
  // Only the plant exchange or a replayed table lets the steady offset be calibrated. A simulated
  // run leaves the innovation at 0 and the steady state undetected.
  const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opc << c.tableMode);
    MakeSteadyOffset(pv());
    proc.OPCmode = c.opc;
    Post({true, c.tableMode});
    EXPECT_EQ(pv().SSdetected, c.calibrated);
    EXPECT_DOUBLE_EQ(pv().innovation, c.calibrated ? 2 : 0);
  }
}

// State of a steady CV for SteadyCalibrate alone.
struct SteadyCase {
  const char* what;
  uint8_t status;
  double procValue, corrValue;
  double procAverage, corrAverage, calcAverage;
  bool hiAction, loAction;
  double maxSize;
  double innovation;  // expected; the variable starts with 5
};

TEST_F(Calibration, SteadyCalibrationCases) {
  // Each case starts from innovation 5. Average calibration sets the innovation to the measured
  // average minus the model average, 10.5 - 9.8 = 0.7, held to ±maxInnovationSize: the limit 0.5
  // gives 0.5, and 9.5 - 10.8 gives -0.5. A measured average within 0.01 of the corrected average
  // changes nothing. MinMax sets the innovation to +0.01 above the band and to -0.02 below it, but
  // only while that side's action is on.
  const SteadyCase cases[] = {
      {"average, within size", kCalibAverage, 10, 10, 10.5, 10, 9.8, true, true, 1, 0.7},
      {"average, limited", kCalibAverage, 10, 10, 10.5, 10, 9.8, true, true, 0.5, 0.5},
      {"average, limited below", kCalibAverage, 10, 10, 9.5, 10, 10.8, true, true, 0.5, -0.5},
      {"average, inside band", kCalibAverage, 10, 10, 10.005, 10, 9.8, true, true, 1, 5},
      {"minmax above band", kCalibMinMax, 12, 10, 12, 10, 10, true, true, 1, 0.01},
      {"minmax below band", kCalibMinMax, 8, 10, 8, 10, 10, true, true, 1, -0.02},
      {"minmax above, action off", kCalibMinMax, 12, 10, 12, 10, 10, false, true, 1, 5},
      {"minmax inside band", kCalibMinMax, 10.005, 10, 10.005, 10, 10, true, true, 1, 5},
      {"no calibration", kCalibNone, 12, 10, 12, 10, 10, true, true, 1, 5},
  };
  for (const SteadyCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPV& v = pv();
    v.CalibrationStatus = c.status;
    v.ProcValue = c.procValue;
    v.CorrValue = c.corrValue;
    v.ProcAverage = c.procAverage;
    v.CorrAverage = c.corrAverage;
    v.CalcAverage = c.calcAverage;
    // Previous values equal to the averages: steady.
    v.OldValue = c.procAverage;
    v.OldCorrValue = c.corrAverage;
    v.SSdetected = false;
    v.calibrationHiLimit = 0.01;
    v.calibrationLoLimit = 0.02;
    v.calibrationHiLimitAction = c.hiAction;
    v.calibrationLoLimitAction = c.loAction;
    v.maxInnovationSize = c.maxSize;
    v.innovation = 5;
    SteadyCalibrate(proc, 1);
    EXPECT_NEAR(v.innovation, c.innovation, 1e-12);
    EXPECT_EQ(v.SSdetected, c.status != kCalibNone);  // no calibration, no detection
  }
}

TEST_F(Calibration, SteadyStateIsReportedEveryOtherCycle) {
  struct Case {
    const char* what;
    double average, old;
    bool first, second, third;
  };
  // A steady state is reported on the first and third calls but not the second. An average of 10
  // against a previous value of 10.4 counts as steady, 10.6 counts as moving, and averages of 0
  // are never steady.
  const Case cases[] = {
      {"steady", 10, 10.4, true, false, true},
      {"moving", 10, 10.6, false, false, false},
      {"steady at zero is never detected", 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPV& v = pv();
    v.SSdetected = false;
    v.CorrAverage = v.ProcAverage = c.average;
    v.OldCorrValue = v.OldValue = c.old;
    SteadyDetect(proc, 1);
    EXPECT_EQ(v.SSdetected, c.first);
    SteadyDetect(proc, 1);
    EXPECT_EQ(v.SSdetected, c.second);
    SteadyDetect(proc, 1);
    EXPECT_EQ(v.SSdetected, c.third);
  }
}

TEST_F(Calibration, LimitInnovationIsSymmetricAndNaNSafe) {
  // The innovation is held to ±0.5, and a not-a-number goes to the negative bound.
  EXPECT_EQ(LimitInnovation(0.8, 0.5), 0.5);
  EXPECT_EQ(LimitInnovation(-0.8, 0.5), -0.5);
  EXPECT_EQ(LimitInnovation(0.3, 0.5), 0.3);
  EXPECT_EQ(LimitInnovation(kNaN, 0.5), -0.5);
}

TEST_F(Calibration, PositionsThatNameNoVariableAreIgnored) {
  int request = 0;
  // Only position 1 exists, so 0, -1 and 2 name nothing, and every call leaves the processor and
  // the request untouched.
  for (int pos : {0, -1, 2}) {
    VarPostCycle(proc, pos, {true, true}, request);
    SteadyDetect(proc, pos);
    SteadyCalibrate(proc, pos);
    VarCreationValues(proc, pos);
    VarStartValues(proc, pos);
  }
  EXPECT_EQ(request, 0);
}

TEST_F(Calibration, CreationValues) {
  struct Case {
    double averageTime;
    double kalman;
  };
  // The expected factors fit 2 / (averageTime + 1) capped at 1: 9 gives 0.2 and 10 gives 2/11,
  // while 0 and 0.4 would exceed 1 and give 1.
  const Case cases[] = {{0, 1}, {9, 0.2}, {0.4, 1}, {10, 2.0 / 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.averageTime);
    TPV& v = pv();
    v.averageTime = c.averageTime;
    v.ProcAverage = 4;
    v.CalcValue = 6;
    v.innovation = 0.5;
    v.SSdetected = false;
    v.EventType = 3;
    VarCreationValues(proc, 1);
    EXPECT_DOUBLE_EQ(v.Kalman, c.kalman);
    // The model averages and the previous model value are seeded from the measured average 4. The
    // corrected ones come from the model value plus the innovation, 6 + 0.5.
    EXPECT_EQ(v.CalcAverage, 4);
    EXPECT_EQ(v.OldCalcAverage, 4);
    EXPECT_EQ(v.OldCalcValue, 4);
    EXPECT_EQ(v.OldProcAverage, 4);
    EXPECT_EQ(v.CorrValue, 6.5);
    EXPECT_EQ(v.CorrAverage, 6.5);
    EXPECT_EQ(v.OldCorrAverage, 6.5);
    EXPECT_EQ(v.OldCorrValue, 6.5);
    EXPECT_TRUE(v.SSdetected);
    EXPECT_EQ(v.EventType, 0);
  }
}

TEST_F(Calibration, StartValuesReachOnlyTheCurrentSet) {
  // Variable 2 stays out of the set, so its 9s and innovation 1 show the reset is limited to the
  // current set.
  PVAdd(proc);  // variable 2 is not in the set
  TVarSet& set = proc.VSs[VSAdd(proc)];
  set.VarN = 1;
  set.VarOrder[1] = pv().Order;
  set.VarID[1] = 1;
  // The processor names its current set both by position and by identity.
  proc.VSID = 1;
  proc.VSOrder = set.order;
  for (int pos : {1, 2}) {
    TPV& v = proc.PVs[pos];
    v.InitValue = 3;
    v.ProcValue = v.CalcValue = v.CorrValue = v.SSvalue = 9;
    v.OldValue = v.OldCalcValue = v.OldCorrValue = 9;
    v.ProcAverage = v.CalcAverage = v.CorrAverage = 9;
    v.OldProcAverage = v.OldCalcAverage = v.OldCorrAverage = 9;
    v.innovation = v.EV = 1;
    v.EventType = 4;
  }
  // Every value of the set's variable is reset to InitValue 3, and its innovation, EV and event
  // are cleared.
  ProcessorStartValues(proc);
  const TPV& v = pv();
  for (double x : {v.ProcValue, v.CalcValue, v.CorrValue, v.SSvalue, v.OldValue, v.OldCalcValue,
                   v.OldCorrValue, v.ProcAverage, v.CalcAverage, v.CorrAverage, v.OldProcAverage,
                   v.OldCalcAverage, v.OldCorrAverage}) {
    EXPECT_EQ(x, 3);
  }
  EXPECT_EQ(v.innovation, 0);
  EXPECT_EQ(v.EV, 0);
  EXPECT_EQ(v.EventType, 0);
  EXPECT_EQ(proc.PVs[2].ProcValue, 9);
  EXPECT_EQ(proc.PVs[2].innovation, 1);
}

}  // namespace
}  // namespace vantrel
