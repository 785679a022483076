/*
 * Turns the run buttons and the two timers into changes of the applications' and processors' run
 * flags and of the shared RunState, and calls the window through hooks that may be empty. Buttons
 * act on the current application and processor. The timers act on the run's, kept in runApp and
 * runProc, which Start sets and FollowTheRun moves after a stop. Start and manual steps prepare
 * the archive, initialise the application and store the simulation page copies before anything
 * runs.
 */
#include "sim/run_control.h"

#include "editing/tree_commands.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"
#include "sim/sim_page_grids.h"

namespace vantrel {

RunController::RunController(Workspace& ws, RunState& state, RunHooks hooks)
    : ws_(ws), st_(state), hooks_(std::move(hooks)) {}

TApp* RunController::App() {
  return ws_.CurrentApp();
}
TProcessor* RunController::Proc() {
  return ws_.CurrentProc();
}
TApp* RunController::RunApp() {
  return ws_.AppBySerial(st_.runApp);
}
TProcessor* RunController::RunProc() {
  TApp* app = RunApp();
  return app ? app->Procs.Find(ProcPosByOrder(*app, st_.runProc)) : nullptr;
}

void RunController::FollowTheRun() {
  const auto follow = [this](const TApp& app, const TProcessor& proc) {
    st_.runApp = app.Serial;
    st_.runProc = proc.Order;
  };
  // While the run's application goes, the run stays on it: its followed processor if that still
  // runs, else its first running processor.
  if (TApp* app = RunApp(); app && app->GoApp) {
    if (const TProcessor* proc = RunProc(); proc && proc->running) return;
    for (const TProcessor& p : app->Procs) {
      if (p.running) return follow(*app, p);
    }
    // "На начало" stops the processor but not its application, whose time goes on.
    if (RunProc()) return;
  }
  // Otherwise the run takes the first running processor of the first going application, in table
  // order. With none, runApp and runProc fall to 0.
  for (const TApp& app : ws_.Apps) {
    if (!app.GoApp) continue;
    for (const TProcessor& p : app.Procs) {
      if (p.running) return follow(app, p);
    }
  }
  st_.runApp = 0;
  st_.runProc = 0;
}

void RunController::SetTiming() {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc) return;
  // An interval of zero or less is stored but stops the timer. A refused period leaves both fields
  // as they were.
  const std::optional<int> interval = ApplyProcTiming(*app, *proc);
  if (!interval) return;  // a period too long for the timer is refused
  st_.runInterval = *interval;
  st_.runTimerEnabled = *interval > 0;
}

void RunController::Start() {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc) return;
  ArchivePrepare(st_.archive, st_.archiveField);
  AppInit(ws_, *app);
  for (TProcessor& p : app->Procs) SimPageCopiesStore(p);
  if (ws_.OptAllRequest) OptAll(ws_, *app);
  Call(hooks_.controlGridRefresh);
  // An application that is already going is not re-timed and does not take over the run. Outside
  // packet mode, only the current processor is marked running.
  if (app->GoApp) {
    // Processors started one after the other run side by side when Start acts on one only.
    if (!app->PacketGo && !proc->running) {
      proc->running = true;
      st_.TrendRefresh = true;
    }
    return;
  }
  st_.TrendRefresh = true;
  ws_.TimerLock = false;
  app->GoApp = true;
  proc->running = true;
  if (app->PacketGo) {
    for (TProcessor& p : app->Procs) p.running = true;
  }
  st_.runApp = app->Serial;
  st_.runProc = proc->Order;
  st_.stopShown = true;
  SetTiming();
  st_.countdownText = " ";
}

void RunController::Stop() {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc || !proc->running) return;
  st_.TrendRefresh = false;
  app->GoApp = false;
  proc->running = false;
  if (app->PacketGo) {
    for (TProcessor& p : app->Procs) p.running = false;
  } else {
    // Outside packet mode the application keeps going while any other of its processors runs, and
    // FollowTheRun then moves the timers onto that processor.
    for (const TProcessor& p : app->Procs) {
      if (p.running) app->GoApp = true;
    }
  }
  st_.stopShown = false;
  FollowTheRun();
}

void RunController::ManualSteps(int count) {
  TApp* app = App();
  TProcessor* proc = Proc();
  // A table replay may be loading its table under a window of its own: no step meanwhile.
  if (!app || !proc || proc->running || ws_.TableMode) return;
  // GoApp and running hold only during the steps. GoApp returns to its earlier value, and running
  // ends false, which the guard above required on entry.
  const bool wasGoing = app->GoApp;
  app->GoApp = true;
  proc->running = true;
  ArchivePrepare(st_.archive, st_.archiveField);
  AppInit(ws_, *app);
  for (TProcessor& p : app->Procs) SimPageCopiesStore(p);
  if (ws_.OptAllRequest) OptAll(ws_, *app);
  for (int i = 0; i < count; ++i) {
    AppManualStep(ws_, *app, hooks_.engine);
    // After each step the scenario gets the model time rounded to the nearest integer.
    scenarioList(proc, st_.scenario, RoundHalfEven(app->CurTime));
    if (st_.TrendsCreated) Call(hooks_.trendsUpdate);
  }
  Call(hooks_.controlGridRefresh);
  app->GoApp = wasGoing;
  proc->running = false;
}

void RunController::StepOnce() {
  ManualSteps(1);
}

void RunController::StepN() {
  if (TApp* app = App()) ManualSteps(app->runN);
}

void RunController::Accelerate() {
  TApp* app = App();
  // Halving stops once the interval is 10 ms or less: from 1000 it goes 500, 250, 125, 62, 31, 15,
  // 7.
  if (app && app->GoApp && st_.runInterval > 10) st_.runInterval /= 2;
}

// Returns to time 0 without stopping the run. The processor is reset, the application will
// reinitialise and reoptimise, the scenario restarts at step 1, and the trends, the optimiser memo
// and the message log are emptied.
void RunController::BackToStart() {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc) return;
  ProcessorReset(ws_, *proc);
  app->InitRequired = true;
  ws_.OptAllRequest = true;
  ScenarioRewind(st_.scenario);
  app->CurTime = 0;
  Call(hooks_.trendsClear);
  if (st_.TrendsCreated) Call(hooks_.trendsUpdate);
  Call(hooks_.controlGridRefresh);
  ws_.OptimizerMemo.clear();
  Call(hooks_.messageLogClear);
}

Status RunController::ApplyParameters(const RunParameters& params) {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc) return Status::Ok();
  // The step count is read first, so a refused text leaves every field unchanged. Without an
  // application and a processor, nothing is read and Ok is returned.
  const Result<int> runN = ReadTypedInt(params.runN, kRunNField, 0, kMaxRunN);
  if (!runN) return Status::Refused(runN.message(), 0);
  app->runN = *runN;
  app->SimMode = params.simMode;
  // Any control mode other than 0 is stored as 1, and a request mode outside 0..2 is ignored.
  proc->ControlMode = static_cast<uint8_t>(params.controlMode == 0 ? 0 : 1);
  if (params.reqMode >= 0 && params.reqMode <= 2)
    proc->ReqMode = static_cast<uint8_t>(params.reqMode);
  Call(hooks_.treeRebuild);
  // The set changes only when the position is valid and new, and only then is the simulation page
  // refilled.
  if (proc->VSs.Valid(params.setPos) && params.setPos != proc->VSID) {
    proc->VSID = params.setPos;
    proc->VSOrder = proc->VSs[params.setPos].order;
    Call(hooks_.simPageFill);
  }
  ProcessorPrepare(ws_, *proc);
  SimPageCopiesStore(*proc);
  Call(hooks_.controlGridRefresh);
  Call(hooks_.trendsSetup);
  return Status::Ok();
}

void RunController::ModeChange(int controlMode) {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc) return;
  proc->ControlMode = static_cast<uint8_t>(controlMode == 0 ? 0 : 1);
  ws_.OptAsked = true;
  OptDispatch(ws_, *app, *proc);
  Call(hooks_.simPageFill);
}

void RunController::RunTick() {
  if (ws_.AppN() == 0 || ws_.TimerLock || ws_.TableMode) return;
  // The run goes on whatever the window shows (the start page has no current processor); only
  // the timing, the archive, the scenario and the trends need the run's own.
  FollowTheRun();
  TApp* app = RunApp();
  TProcessor* proc = RunProc();
  for (TApp& each : ws_.Apps) {
    // Every application gets its timer step, not only the run's. After any step that returns true,
    // the scenario is fed the run application's rounded time.
    if (AppTimerStep(ws_, each, hooks_.engine) && app) {
      scenarioList(proc, st_.scenario, RoundHalfEven(app->CurTime));
    }
  }
  if (!app || !proc) return;
  // The countdown restarts from the processor's period steps: with 10, it reads 4 after six
  // one-second ticks.
  app->timeCounter = proc->ProcPeriodSteps;
  if (st_.archive.ArchiveReady && app->GoApp) {
    const ArchiveDateTime now = hooks_.now ? hooks_.now() : LocalNow();
    st_.lastArchiveStatus = ArchiveRunStep(st_.archive, ws_, *app, now);
    if (!st_.lastArchiveStatus && hooks_.archiveFailed) hooks_.archiveFailed(st_.lastArchiveStatus);
    if (hooks_.graphReportOnline) hooks_.graphReportOnline(now);
  }
  if (proc->PVN() > 0 && app->GoApp) {
    Call(hooks_.controlGridRefresh);
    scenarioList(proc, st_.scenario, app->CurTime);
  }
  if (st_.TrendRefresh && st_.TrendsCreated) Call(hooks_.trendsUpdate);
}

void RunController::CountdownTick() {
  st_.countdownText = " ";
  TApp* app = RunApp();
  TProcessor* proc = RunProc();
  // The countdown shows only for a going application that is not in SimMode. Otherwise the label
  // stays blank.
  if (!app || !proc || app->SimMode || !app->GoApp) return;
  app->timeCounter -= 1;
  st_.countdownText = "До обмена данными осталось " + FormatReal(app->timeCounter) + " сек.";
  // The OPC hooks fire when the counter reaches exactly 4 and then exactly 2.
  if (proc->OPCrefresh && proc->OPCmode) {
    if (app->timeCounter == 4 && hooks_.opcInitLinks) hooks_.opcInitLinks(*proc);
    if (app->timeCounter == 2 && hooks_.opcConnect) hooks_.opcConnect(*proc);
  }
}

}  // namespace vantrel
