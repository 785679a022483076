#include <gtest/gtest.h>

#include "engine/plant_fixture.h"
#include "sim/run_control.h"

namespace vantrel {
namespace {

using testing::PlantFixture;

class RunControl : public ::testing::Test {
 protected:
  RunControl() : plant(2), run(plant.ws, state, Hooks()) { state.archiveField.clear(); }

  RunHooks Hooks() {
    RunHooks h;
    h.controlGridRefresh = [this] { ++gridRefreshes; };
    h.opcInitLinks = [this] { opcEvents.push_back("init@" + std::to_string(Counter())); };
    h.opcConnect = [this] { opcEvents.push_back("connect@" + std::to_string(Counter())); };
    return h;
  }
  int Counter() { return static_cast<int>(plant.App().timeCounter); }
  TApp& App() { return plant.App(); }

  PlantFixture plant;
  RunState state;
  RunController run;
  int gridRefreshes = 0;
  std::vector<std::string> opcEvents;
};

TEST_F(RunControl, TimingFollowsTheModeAndThePeriod) {
  struct Case {
    bool sim;
    double period;
    int interval;
    int steps;
    bool timer;
  };
  const Case cases[] =
      {
          {true, 2, 1000, 1, true},      {false, 2, 120000, 120, true},
          {false, 0.025, 1500, 2, true}, {false, 0.0417, 2502, 3, true},
          {false, 0, 0, 0, false},  // an interval of zero stops the run timer
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    App().SimMode = c.sim;
    plant.Proc().ProcPeriod = c.period;
    run.SetTiming();
    EXPECT_EQ(state.runInterval, c.interval);
    EXPECT_EQ(state.runTimerEnabled, c.timer);
    EXPECT_EQ(plant.Proc().ProcPeriodSteps, c.steps);
    EXPECT_EQ(App().timeCounter, c.steps);
  }
  // A period whose interval does not fit is refused and changes nothing.
  plant.Proc().ProcPeriod = 1e9;
  run.SetTiming();
  EXPECT_EQ(state.runInterval, 0);
  EXPECT_EQ(plant.Proc().ProcPeriodSteps, 0);
}

TEST_F(RunControl, AccelerateHalvesTheIntervalDownToSevenWhileRunning) {
  run.Accelerate();
  EXPECT_EQ(state.runInterval, 1000);  // stopped: no effect
  run.Start();
  std::vector<int> seen;
  for (int i = 0; i < 9; ++i) {
    run.Accelerate();
    seen.push_back(state.runInterval);
  }
  EXPECT_EQ(seen, (std::vector<int>{500, 250, 125, 62, 31, 15, 7, 7, 7}));
  run.Stop();
  run.Start();
  EXPECT_EQ(state.runInterval, 1000);
}

TEST_F(RunControl, ManualStepsActOnlyWhileStopped) {
  run.StepOnce();
  EXPECT_EQ(App().CurTime, 1);
  EXPECT_EQ(App().timeCounter, 0);
  EXPECT_FALSE(App().GoApp);
  EXPECT_FALSE(plant.Proc().running);

  App().runN = 0;
  const int before = gridRefreshes;
  run.StepN();
  EXPECT_EQ(App().CurTime, 1);
  EXPECT_EQ(gridRefreshes, before + 1);  // no step, but the grid is refreshed
  App().runN = 3;
  run.StepN();
  EXPECT_EQ(App().CurTime, 4);

  run.Start();
  run.StepOnce();
  EXPECT_EQ(App().CurTime, 4);
  EXPECT_TRUE(App().GoApp);
}

TEST_F(RunControl, StartAndStopWithPacketGoOffRunProcessorsSideBySide) {
  App().PacketGo = false;
  run.Start();
  EXPECT_TRUE(App().GoApp);
  EXPECT_TRUE(plant.Proc(1).running);
  EXPECT_FALSE(plant.Proc(2).running);
  EXPECT_TRUE(state.TrendRefresh);

  plant.ws.CurProc = 2;
  run.Start();  // the application runs already: the second processor joins it
  EXPECT_TRUE(plant.Proc(2).running);
  run.Stop();
  EXPECT_FALSE(plant.Proc(2).running);
  EXPECT_TRUE(plant.Proc(1).running);
  EXPECT_TRUE(App().GoApp);
  EXPECT_FALSE(state.TrendRefresh);
  run.Stop();  // acts on nothing: the trend switch stays as it is
  EXPECT_FALSE(state.TrendRefresh);

  run.RunTick();
  EXPECT_EQ(App().CurTime, 1);
}

TEST_F(RunControl, CountdownPreparesTheExchangeBeforeEachRealTimeStep) {
  App().SimMode = false;
  plant.Proc().ProcPeriod = 0.1;  // 6 s
  plant.Proc().OPCmode = true;
  run.Start();
  EXPECT_EQ(App().timeCounter, 6);
  run.CountdownTick();
  EXPECT_EQ(state.countdownText, "До обмена данными осталось 5 сек.");
  for (int i = 0; i < 4; ++i) run.CountdownTick();
  EXPECT_EQ(opcEvents, (std::vector<std::string>{"init@4", "connect@2"}));
  run.RunTick();
  EXPECT_EQ(App().timeCounter, 6);

  App().SimMode = true;
  run.CountdownTick();
  EXPECT_EQ(state.countdownText, " ");
}

TEST_F(RunControl, TicksDoNothingWithoutAValidCurrentProcessor) {
  run.Start();
  plant.ws.CurProc = 7;
  run.RunTick();
  run.CountdownTick();
  EXPECT_EQ(App().CurTime, 0);
  plant.ws.CurProc = 1;
  plant.ws.TableMode = true;
  run.RunTick();
  EXPECT_EQ(App().CurTime, 0);
}

TEST_F(RunControl, BackToStartResetsTimeAndAsksForInitialisation) {
  run.Start();
  run.RunTick();
  run.RunTick();
  state.scenario.NextAction = 5;
  run.BackToStart();
  EXPECT_EQ(App().CurTime, 0);
  EXPECT_TRUE(App().InitRequired);
  EXPECT_TRUE(plant.ws.OptAllRequest);
  EXPECT_FALSE(plant.Proc().running);
  EXPECT_EQ(state.scenario.NextAction, 1);
}

TEST_F(RunControl, ApplyParametersRefusesANonIntegerStepCount) {
  RunParameters p;
  p.runN = "x";
  EXPECT_FALSE(run.ApplyParameters(p).ok());
  EXPECT_EQ(App().runN, 10);
  p.runN = "25";
  p.controlMode = 1;
  p.simMode = false;
  EXPECT_TRUE(run.ApplyParameters(p).ok());
  EXPECT_EQ(App().runN, 25);
  EXPECT_EQ(plant.Proc().ControlMode, 1);
  EXPECT_FALSE(App().SimMode);
}

}  // namespace
}  // namespace vantrel
