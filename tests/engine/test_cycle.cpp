#include <gtest/gtest.h>

#include "engine/plant_fixture.h"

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

TEST_F(Cycle, ASteadyStateOutOfRangeCallsTheOptimizerInAutomaticModeOnly) {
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

TEST_F(Cycle, AProcessorThatStopsEarlyInheritsNoOtherProcessorsRequest) {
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
