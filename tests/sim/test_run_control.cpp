// The run controller: timing, starting and stopping, manual steps, and runs that go on whatever
// the window shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/app_file.h"
#include "sim/run_control.h"
#include "support/plant_fixture.h"

namespace vantrel {
namespace {

using testing::PlantFixture;

class RunControl : public ::testing::Test {
 protected:
  RunControl() : plant(2), run(plant.ws, state, Hooks()) { state.archiveField.clear(); }

  RunHooks Hooks() {
    RunHooks h;
    h.controlGridRefresh = [this] { ++gridRefreshes; };
    h.opcInitLinks = [this](TProcessor&) {
      opcEvents.push_back("init@" + std::to_string(Counter()));
    };
    h.opcConnect = [this](TProcessor&) {
      opcEvents.push_back("connect@" + std::to_string(Counter()));
    };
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

TEST_F(RunControl, AccelerateHalvesTheIntervalDownToSeven) {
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

TEST_F(RunControl, PacketGoOffRunsProcessorsSideBySide) {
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

TEST_F(RunControl, CountdownPreparesExchangeBeforeEachStep) {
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

// The engineer looks elsewhere during a real-time run: the start page (no current application),
// the application's page (no current processor), a position that names nothing, another
// application. The run goes on as started: steps, countdown, plant connections and scenario.
TEST_F(RunControl, TheRunGoesOnWhateverTheWindowShows) {
  App().SimMode = false;
  plant.Proc().ProcPeriod = 0.1;  // 6 s
  plant.Proc().OPCmode = true;
  TAction raise;
  raise.ID = 1;
  raise.Num = 1;
  raise.Param = std::string(kScenarioParams[kParamControlMax]);
  raise.ParamValue = 7;
  raise.Delay = 0;
  raise.VarID = 2;  // the CV
  ASSERT_TRUE(ActionAdd(plant.ws, state.scenario, raise).ok());
  AppAddWithProcessor(plant.ws);  // a second application, never started
  plant.ws.CurApp = 1;
  plant.ws.CurProc = 1;
  run.Start();

  const struct { int app, proc; } elsewhere[] = {{0, 0}, {1, 0}, {1, 7}, {2, 1}};
  for (const auto& at : elsewhere) {
    plant.ws.CurApp = at.app;
    plant.ws.CurProc = at.proc;
    for (int s = 0; s < 6; ++s) run.CountdownTick();
    run.RunTick();
  }
  EXPECT_DOUBLE_EQ(App().CurTime, 0.4);
  EXPECT_EQ(plant.ws.Apps[2].CurTime, 0);
  EXPECT_EQ(App().timeCounter, 6);
  EXPECT_EQ(opcEvents.size(), 8u);
  EXPECT_EQ(plant.CV().ControlMax, 7);

  // Only Stop, on the run's own page, ends it; a table replay holds it meanwhile.
  plant.ws.CurApp = 1;
  plant.ws.CurProc = 1;
  plant.ws.TableMode = true;
  run.RunTick();
  EXPECT_DOUBLE_EQ(App().CurTime, 0.4);
  plant.ws.TableMode = false;
  run.Stop();
  plant.ws.CurApp = 0;
  run.RunTick();
  run.CountdownTick();
  EXPECT_DOUBLE_EQ(App().CurTime, 0.4);
  EXPECT_EQ(state.countdownText, " ");
}

TEST_F(RunControl, ClosedAppEndsItsRunAndAnotherIsFollowed) {
  AppAddWithProcessor(plant.ws);
  PlantFixture::Build(plant.ws.Apps[2].Procs[1]);
  plant.ws.CurApp = 2;
  plant.ws.CurProc = 1;
  run.Start();
  plant.ws.CurApp = 1;
  run.Start();  // the run follows the application started last
  EXPECT_EQ(state.runApp, App().Serial);
  run.Stop();  // ...and, once it stops, the one still running
  EXPECT_EQ(state.runApp, plant.ws.Apps[2].Serial);
  run.RunTick();
  EXPECT_EQ(plant.ws.Apps[2].CurTime, 1);
  EXPECT_EQ(App().CurTime, 0);

  plant.ws.Apps.Remove(2);  // closed while running
  run.RunTick();
  EXPECT_EQ(state.runApp, 0u);
  EXPECT_EQ(App().CurTime, 0);
}

TEST_F(RunControl, ManualStepsWaitForATableReplay) {
  plant.ws.TableMode = true;
  run.StepOnce();
  run.StepN();
  EXPECT_EQ(App().CurTime, 0);
  plant.ws.TableMode = false;
  run.StepOnce();
  EXPECT_EQ(App().CurTime, App().timeStep);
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
  for (const char* typo : {"x", "", "2.5", "-3", "1000001"}) {
    p.runN = typo;
    const Status s = run.ApplyParameters(p);
    EXPECT_FALSE(s.ok()) << typo;
    EXPECT_NE(s.message().find("\"Возможность просчета на N шагов\""), std::string::npos)
        << s.message();
    EXPECT_EQ(s.field(), 0);
    EXPECT_EQ(App().runN, 10);
  }
  p.runN = "25";
  p.controlMode = 1;
  p.simMode = false;
  EXPECT_TRUE(run.ApplyParameters(p).ok());
  EXPECT_EQ(App().runN, 25);
  EXPECT_EQ(plant.Proc().ControlMode, 1);
  EXPECT_FALSE(App().SimMode);
}

// A disturbance reaching a CV through 1 / (4 s + 1) with a dead time of 10: one processor with a
// DV (start value 2) and a CV (start value 3) in its set and its matrix. Run in accelerated mode
// it steps by 1; in real time, with its period of 5, by 5.
class StepChange : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vantrel_step_change_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Saves the application with `timeStep` and the run mode that gives the step `runStep`.
  std::filesystem::path Save(double timeStep, double runStep) {
    Workspace ws;
    AppAddWithProcessor(ws);
    TApp& app = ws.Apps[1];
    app.timeStep = timeStep;
    app.SimMode = runStep == 1;
    TProcessor& proc = app.Procs[1];
    proc.ProcPeriod = 5;
    const int dv = PVAdd(proc);
    const int cv = PVAdd(proc);
    proc.PVs[dv].role = kRoleDV;
    proc.PVs[dv].InitValue = 2;
    proc.PVs[cv].role = kRoleCV;
    proc.PVs[cv].InitValue = 3;
    TVarSet& set = proc.VSs[1];
    set.VarN = 2;
    set.VarOrder[1] = proc.PVs[dv].Order;
    set.VarOrder[2] = proc.PVs[cv].Order;
    VSPrepare(proc, set);
    TTun& tun = proc.Tuns[1];
    TunBuild(tun, proc, 1);
    TTF& tf = tun.TF(1, 1);
    tf.typ = kTFTransfer;
    tf.k = 1;
    tf.num = "1";
    tf.denum = "4 1";
    tf.timeDelay = 10;
    tf.inputOrder = proc.PVs[dv].Order;
    tf.OutputOrder = proc.PVs[cv].Order;
    tun.Ctrl(1, 1) = kCtrlPredict;
    const std::filesystem::path path =
        dir_ / ("step" + std::to_string(static_cast<int>(timeStep)) + ".flt");
    EXPECT_TRUE(AppFileWrite(app, path).ok());
    return path;
  }

  struct Run {
    double step = 0;
    int cells = 0;               // of the relation's dead-time line
    std::vector<double> dv, cv;  // the DV's CorrValue and the CV's CalcValue after each tick
  };

  // Opens the file, starts it and lets a scenario raise the DV to 4 at model time 10.
  Run OpenAndRun(const std::filesystem::path& path) {
    Workspace ws;
    RunState state;
    state.archiveField.clear();
    EXPECT_TRUE(AppOpen(ws, path).ok());
    TAction raise;
    raise.Num = 1;
    raise.Param = std::string(kScenarioParams[kParamValue]);
    raise.ParamValue = 4;
    raise.Delay = 10;
    raise.VarID = 1;
    EXPECT_TRUE(ActionAdd(ws, state.scenario, raise).ok());
    RunController run(ws, state);
    run.Start();
    Run r;
    const TProcessor& proc = ws.Apps[1].Procs[1];
    for (int tick = 0; tick < 30; ++tick) {
      run.RunTick();
      r.dv.push_back(proc.PVs[1].CorrValue);
      r.cv.push_back(proc.PVs[2].CalcValue);
    }
    r.step = ws.Apps[1].timeStep;
    r.cells = proc.Tuns[1].TF(1, 1).delay.n;
    return r;
  }

  std::filesystem::path dir_;
};

// Opening with one step and running with another gives what the application saved with the
// run's step gives: the dead-time line counts the dead time in steps of the run.
TEST_F(StepChange, RespondsAsTheAppSavedWithThatStep) {
  struct Case {
    double saved, run;
    int cells;         // dead time 10 over the run's step, to the nearest (even) number
    double firstMove;  // 2 * T / (4 + T): the DV's rise through the filter in one step
  };
  const Case cases[] = {{5, 1, 10, 0.4}, {1, 5, 2, 10.0 / 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved) + " -> " + std::to_string(c.run));
    const Run reference = OpenAndRun(Save(c.run, c.run));
    const Run changed = OpenAndRun(Save(c.saved, c.run));
    ASSERT_EQ(changed.step, c.run);
    EXPECT_EQ(changed.cells, c.cells);
    EXPECT_EQ(reference.cells, c.cells);
    EXPECT_EQ(changed.cv, reference.cv);
    // The matrix steps with the raised DV on the tick after it rose; the CV answers as many
    // ticks later as the line has cells.
    const auto first = [](const std::vector<double>& v) {
      size_t k = 1;
      while (k < v.size() && v[k] == v[0]) ++k;
      return k;
    };
    const size_t seen = first(changed.dv) + 1;
    const size_t moved = first(changed.cv);
    ASSERT_LT(moved, changed.cv.size());
    ASSERT_LT(seen, moved);
    EXPECT_EQ(moved - seen, static_cast<size_t>(c.cells));
    EXPECT_NEAR(changed.cv[moved] - changed.cv[0], c.firstMove, 1e-12);
  }
}

}  // namespace
}  // namespace vantrel
