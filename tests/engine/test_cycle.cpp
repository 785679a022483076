// One cycle of an application: which processors run, when the optimizer is called, links between
// processors and the exchange with the plant.

#include <gtest/gtest.h>

#include "support/plant_fixture.h"

namespace vantrel {
namespace {

using testing::PlantFixture;

class Cycle : public ::testing::Test {
 protected:
  void Run(int processors = 1) {
    f = std::make_unique<PlantFixture>(processors);
    TApp& app = f->App();
    app.GoApp = true;
    app.InitRequired = true;
    for (TProcessor& p : app.Procs) p.running = true;
    f->ws.OptAllRequest = false;
    AppInit(f->ws, app);
  }
  std::unique_ptr<PlantFixture> f;
};

TEST_F(Cycle, AnInactiveApplicationAdvancesTimeButRunsNoProcessor) {
  Run();
  f->App().ReqMode = kModeInactive;
  f->SetMV(3);
  const double cv = f->CV().CalcValue;
  EXPECT_FALSE(AppTimerStep(f->ws, f->App()));
  EXPECT_EQ(f->App().CurTime, 1);
  EXPECT_EQ(f->CV().CalcValue, cv);

  AppManualStep(f->ws, f->App());  // manual steps do run the cycles
  EXPECT_EQ(f->App().CurTime, 2);
  EXPECT_EQ(f->CV().CalcValue, 6);
}

TEST_F(Cycle, AnInactiveEssentialSetSwitchesTheProcessorOffForGood) {
  Run();
  TVarSet& set = f->Proc().VSs[1];
  set.Essential[1] = 1;
  set.VSEssential = 1;
  f->MV().ReqMode = kModeInactive;
  f->SetMV(3);
  const double cv = f->CV().CalcValue;
  ProcessorCycle(f->ws, f->App(), f->Proc());
  EXPECT_EQ(set.ActMode, kModeInactive);
  EXPECT_EQ(f->Proc().ActMode, kModeInactive);
  EXPECT_EQ(f->Proc().ReqMode, kModeInactive);
  EXPECT_EQ(f->CV().CalcValue, cv);
  // The operator's switch-off holds: the next cycle copies no Active request back.
  f->MV().ReqMode = kModeActive;
  ProcessorCycle(f->ws, f->App(), f->Proc());
  EXPECT_EQ(f->Proc().ActMode, kModeInactive);
}

TEST_F(Cycle, OutOfRangeCallsTheOptimizerInAutoModeOnly) {
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int{mode});
    Run();
    f->Proc().ControlMode = mode;
    f->SetMV(8);  // CV steady state 16, above its range
    ASSERT_TRUE(AppTimerStep(f->ws, f->App()));
    if (mode == 1) {
      EXPECT_NE(f->ws.OptimizerMemo.find("Itog:"), std::string::npos) << f->ws.OptimizerMemo;
      EXPECT_DOUBLE_EQ(f->MV().SSvalue, 2.5);  // the middle of the CV's range, 5, over the gain
    } else {
      EXPECT_TRUE(f->ws.OptimizerMemo.empty());
      EXPECT_DOUBLE_EQ(f->CV().SSvalue, 16);  // predicted, nothing moved
      EXPECT_DOUBLE_EQ(f->MV().SSvalue, 8);
    }
  }
}

TEST_F(Cycle, ManualStepsNeverRunTheOptimizer) {
  Run();
  f->Proc().ControlMode = 1;
  f->SetMV(8);
  AppManualStep(f->ws, f->App());
  EXPECT_TRUE(f->ws.OptimizerMemo.empty());
  EXPECT_DOUBLE_EQ(f->MV().SSvalue, 8);
}

TEST_F(Cycle, StoppedProcessorInheritsNoOtherRequest) {
  Run(2);
  for (int p : {1, 2}) {
    f->Proc(p).ControlMode = 1;
    f->SetMV(8, p);
  }
  f->Proc(2).ReqMode = kModeInactive;
  f->Proc(2).ActMode = kModeInactive;
  ASSERT_TRUE(AppTimerStep(f->ws, f->App()));
  EXPECT_DOUBLE_EQ(f->MV(1).SSvalue, 2.5);
  EXPECT_DOUBLE_EQ(f->MV(2).SSvalue, 8);
  EXPECT_DOUBLE_EQ(f->MV(2).CalcValue, 8);
}

// A DV read from a tag follows the values typed during a run (and a scenario's, which set the
// same CalcValue) while the plant exchange is off; with the exchange on it takes the value read
// from the plant, whether or not the read brought one. Either way the CV sees it, in its model
// value and in its steady state alike.
TEST_F(Cycle, ATaggedDVTakesItsMeasuredValueOnlyWithTheExchangeOn) {
  struct Case {
    bool opc;
    double dv;
  };
  for (const Case& c : {Case{false, 2.5}, Case{true, 0.5}}) {
    SCOPED_TRACE(c.opc);
    Run();
    TProcessor& proc = f->Proc();
    const int dv = PVAdd(proc);
    TPV& d = proc.PVs[dv];
    d.role = kRoleDV;
    d.ProcValue = d.CalcValue = d.CorrValue = d.SSvalue = 1;
    TLink& link = proc.Links[LinkAdd(proc)];
    link.VarID = dv;
    link.VarOrder = d.Order;
    link.LinkDir = 1;
    // The matrix takes the DV from a set of all three, with a relation of gain 1 to the CV.
    const int set = VSAdd(proc);
    for (int pos : {1, 2, dv}) {
      TVarSet& s = proc.VSs[set];
      s.VarOrder[++s.VarN] = proc.PVs[pos].Order;
    }
    VSPrepare(proc, proc.VSs[set]);
    proc.VSID = set;
    TTun& tun = proc.Tuns[1];
    TunBuild(tun, proc, set);
    TTF& tf = tun.TF(2, 1);
    tf.typ = kTFLinear;
    tf.k = 1;
    tf.inputOrder = d.Order;
    tf.OutputOrder = f->CV().Order;
    tun.Ctrl(2, 1) = kCtrlPredict;
    f->App().InitRequired = true;
    AppInit(f->ws, f->App());

    proc.OPCmode = c.opc;
    EngineHooks hooks;
    int reads = 0;
    hooks.opcRead = [&](TApp&, TProcessor& p) {
      if (++reads == 1) p.PVs[dv].ProcValue = 0.5;  // the second read brings nothing
    };
    f->SetMV(3);
    for (int step = 0; step < 2; ++step) {
      d.CalcValue = 2.5;  // typed while the run stands
      AppManualStep(f->ws, f->App(), hooks);
    }
    EXPECT_EQ(reads, c.opc ? 2 : 0);
    EXPECT_EQ(d.CalcValue, c.dv);
    EXPECT_EQ(d.CorrValue, c.dv);
    EXPECT_EQ(d.SSvalue, c.dv);
    EXPECT_DOUBLE_EQ(f->CV().CalcValue, 2 * 3 + c.dv);
    EXPECT_DOUBLE_EQ(f->CV().SSvalue - f->CV().innovation, 2 * 3 + c.dv);
  }
}

// A run starts with the model's level away from the measured one, the bias seated at the start
// making up the difference. When the plant then stands a little off its start, the calibration
// by averages moves the bias from the seated one towards the plant's, never past it.
TEST_F(Cycle, TheCalibrationStartsFromTheBiasSeatedAtTheStart) {
  Run();
  TProcessor& proc = f->Proc();
  f->MV().InitValue = 3;  // the model's CV: 2 * 3
  f->CV().InitValue = 10;
  ProcessorReset(f->ws, proc);
  ASSERT_DOUBLE_EQ(f->CV().innovation, 4);
  proc.running = true;
  proc.OPCmode = true;
  EngineHooks hooks;
  hooks.opcRead = [&](TApp&, TProcessor& p) { p.PVs[2].ProcValue = 9; };
  bool calibrated = false;
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    AppManualStep(f->ws, f->App(), hooks);
    const double innovation = f->CV().innovation;
    calibrated = calibrated || innovation != 4;
    EXPECT_GE(innovation, 3);
    EXPECT_LE(innovation, 4);
  }
  EXPECT_TRUE(calibrated);
}

// Links between processors copy the measured value before the processors step, from the
// variable the link names by identity in the other processor; a link whose variable or
// processor is gone copies nothing.
TEST_F(Cycle, ProcessorLinksCopyTheVariableByIdentity) {
  struct Case {
    const char* what;
    int otherProc;      // ServerID: the Order of the processor read from
    int inputVarID;     // the position the link holds
    int inputVarOrder;  // the identity the link holds
    double expected;
    bool receiverByIdentity = true;  // false: the link holds only the receiver's position
  };
  // Processor 1 holds MV, CV and S (position 3, identity 5, value 42); the link puts S into R
  // of processor 2.
  const Case cases[] = {
      {"by identity", 1, 3, 5, 42},
      {"stale position, identity wins", 1, 1, 5, 42},
      {"identity names no variable", 1, 3, 99, -1},
      {"no identity: by position", 1, 3, 0, 42},
      {"position outside the table", 1, 7, 0, -1},
      {"no such processor", 9, 3, 5, -1},
      {"receiver without identity: by position", 1, 3, 5, 42, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(2);
    TPV& s = f->Proc(1).PVs[PVAdd(f->Proc(1))];
    s.role = kRolePOV;
    s.ProcValue = 42;
    TProcessor& p2 = f->Proc(2);
    TPV& r = p2.PVs[PVAdd(p2)];
    r.role = kRolePOV;
    r.ProcValue = -1;
    TLink& link = p2.Links[LinkAdd(p2)];
    link.VarID = 3;
    link.VarOrder = c.receiverByIdentity ? r.Order : 0;
    link.LinkDir = 2;
    link.ServerID = c.otherProc;
    link.InputVarID = c.inputVarID;
    link.InputVarOrder = c.inputVarOrder;
    ASSERT_EQ(s.Order, 5);  // after the set, the matrix, the MV and the CV
    ASSERT_TRUE(AppTimerStep(f->ws, f->App()));
    EXPECT_EQ(r.ProcValue, c.expected);
  }
}

// Within one pass the links are visited in processor and link order, so a value travels on
// along a chain inside one processor; manual steps and an inactive application copy nothing.
TEST_F(Cycle, ProcessorLinksRunInOrderOnTimedActiveSteps) {
  enum class Step { Timed, Manual, TimedInactive };
  for (Step step : {Step::Timed, Step::Manual, Step::TimedInactive}) {
    SCOPED_TRACE(static_cast<int>(step));
    Run();
    TProcessor& p = f->Proc();
    int pos[3];
    for (int& v : pos) {
      v = PVAdd(p);
      p.PVs[v].role = kRolePOV;
      p.PVs[v].ProcValue = 0;
    }
    p.PVs[pos[0]].ProcValue = 7;
    // A processor linked to itself: the second variable takes the first, the third the second.
    for (int k : {1, 2}) {
      TLink& link = p.Links[LinkAdd(p)];
      link.VarID = pos[k];
      link.VarOrder = p.PVs[pos[k]].Order;
      link.LinkDir = 2;
      link.ServerID = p.Order;
      link.InputVarID = pos[k - 1];
      link.InputVarOrder = p.PVs[pos[k - 1]].Order;
    }
    if (step == Step::Manual) {
      AppManualStep(f->ws, f->App());
    } else {
      if (step == Step::TimedInactive) f->App().ReqMode = kModeInactive;
      AppTimerStep(f->ws, f->App());
    }
    const double copied = step == Step::Timed ? 7 : 0;
    EXPECT_EQ(p.PVs[pos[1]].ProcValue, copied);
    EXPECT_EQ(p.PVs[pos[2]].ProcValue, copied);
  }
}

TEST_F(Cycle, InitialisationGivesProcessorsWithoutIdentityNewOnes) {
  f = std::make_unique<PlantFixture>(3);
  f->Proc(2).Order = 0;
  f->App().InitRequired = true;
  AppInit(f->ws, f->App());
  EXPECT_EQ(f->Proc(2).Order, 4);
  EXPECT_FALSE(f->App().InitRequired);
  EXPECT_EQ(f->ws.StepLength, f->App().timeStep);
}

}  // namespace
}  // namespace vantrel
