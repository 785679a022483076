#include "sim/run_control.h"

#include "editing/tree_commands.h"
#include "model/text.h"

namespace vantrel {

RunController::RunController(Workspace& ws, RunState& state, RunHooks hooks)
    : ws_(ws), st_(state), hooks_(std::move(hooks)) {}

TApp* RunController::App() {
  return ws_.CurrentApp();
}
TProcessor* RunController::Proc() {
  return ws_.CurrentProc();
}

void RunController::SetTiming() {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc) return;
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
  if (ws_.OptAllRequest) OptAll(ws_, *app);
  Call(hooks_.controlGridRefresh);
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
    for (const TProcessor& p : app->Procs) {
      if (p.running) app->GoApp = true;
    }
  }
  st_.stopShown = false;
}

void RunController::ManualSteps(int count) {
  TApp* app = App();
  TProcessor* proc = Proc();
  // A table replay may be loading its table under a window of its own: no step meanwhile.
  if (!app || !proc || proc->running || ws_.TableMode) return;
  const bool wasGoing = app->GoApp;
  app->GoApp = true;
  proc->running = true;
  ArchivePrepare(st_.archive, st_.archiveField);
  AppInit(ws_, *app);
  if (ws_.OptAllRequest) OptAll(ws_, *app);
  for (int i = 0; i < count; ++i) {
    AppManualStep(ws_, *app, hooks_.engine);
    scenarioList(ws_, st_.scenario, RoundHalfEven(app->CurTime));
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
  if (app && app->GoApp && st_.runInterval > 10) st_.runInterval /= 2;
}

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
  int runN = 0;
  try {
    runN = ParseInt(params.runN);
  } catch (const ConversionError& e) {
    return Status::Error(e.what());
  }
  app->runN = runN;
  app->SimMode = params.simMode;
  proc->ControlMode = static_cast<uint8_t>(params.controlMode == 0 ? 0 : 1);
  if (params.reqMode >= 0 && params.reqMode <= 2)
    proc->ReqMode = static_cast<uint8_t>(params.reqMode);
  Call(hooks_.treeRebuild);
  if (proc->VSs.Valid(params.setPos) && params.setPos != proc->VSID) {
    proc->VSID = params.setPos;
    proc->VSOrder = proc->VSs[params.setPos].order;
    Call(hooks_.simPageFill);
  }
  ProcessorPrepare(ws_, *proc);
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
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc || ws_.TimerLock || ws_.TableMode) return;
  for (TApp& each : ws_.Apps) {
    if (AppTimerStep(ws_, each, hooks_.engine)) {
      scenarioList(ws_, st_.scenario, RoundHalfEven(app->CurTime));
    }
  }
  app->timeCounter = proc->ProcPeriodSteps;
  if (st_.archive.ArchiveReady && app->GoApp) {
    const ArchiveDateTime now = hooks_.now ? hooks_.now() : LocalNow();
    st_.lastArchiveStatus = ArchiveRunStep(st_.archive, ws_, now);
    if (!st_.lastArchiveStatus && hooks_.archiveFailed) hooks_.archiveFailed(st_.lastArchiveStatus);
    if (hooks_.graphReportOnline) hooks_.graphReportOnline(now);
  }
  if (proc->PVN() > 0 && app->GoApp) {
    Call(hooks_.controlGridRefresh);
    scenarioList(ws_, st_.scenario, app->CurTime);
  }
  if (st_.TrendRefresh && st_.TrendsCreated) Call(hooks_.trendsUpdate);
}

void RunController::CountdownTick() {
  TApp* app = App();
  TProcessor* proc = Proc();
  if (!app || !proc) return;
  st_.countdownText = " ";
  if (app->SimMode || !app->GoApp) return;
  app->timeCounter -= 1;
  st_.countdownText = "До обмена данными осталось " + FormatReal(app->timeCounter) + " сек.";
  if (proc->OPCrefresh && proc->OPCmode) {
    if (app->timeCounter == 4) Call(hooks_.opcInitLinks);
    if (app->timeCounter == 2) Call(hooks_.opcConnect);
  }
}

}  // namespace vantrel
