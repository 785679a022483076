// The program-wide state of one workbench: the open applications and the current selection,
// plus the flags that the run machinery shares. Passed by reference; nothing here is global, so
// two workspaces in one process never see each other.
#pragma once

#include <string>

#include "model/records.h"

namespace vantrel {

struct Workspace {
  RecordTable<TApp, kMaxApps> Apps;
  int AppN() const { return Apps.Count(); }

  int CurApp = 0;   // position of the current application, 0 = none
  int CurProc = 0;  // position of the current processor in the current application
  int CurItem = 0;  // selected set, matrix or estimator of the current processor
  int CurVar = 0;   // selected variable of the current processor

  uint64_t AppSerialN = 0;  // the last TApp::Serial issued

  double StepLength = 1;      // discretisation step of the dynamic models
  bool TimerLock = true;      // while set, the run timer does nothing
  bool OptAllRequest = true;  // the next step recomputes every processor's control solution
  bool OptAsked = true;       // an optimisation was asked for in this cycle
  // The optimisation request of a cycle: 0, or the Order of a variable whose steady state left
  // its control range in this cycle.
  int LimitViolation = 0;
  bool TableMode = false;     // a calibration by table is replaying; the run timer waits
  std::string OptimizerMemo;  // the optimizer's trace of its last run, shown on the start page

  // The current application and processor, or nullptr when the positions name none (they are
  // checked against their tables every time, so stale positions after deletions are harmless).
  TApp* CurrentApp() { return Apps.Find(CurApp); }
  TProcessor* CurrentProc() {
    TApp* app = CurrentApp();
    return app ? app->Procs.Find(CurProc) : nullptr;
  }
  // The application that was issued `serial` (TApp::Serial), or nullptr once it is closed.
  TApp* AppBySerial(uint64_t serial) {
    for (TApp& app : Apps) {
      if (serial != 0 && app.Serial == serial) return &app;
    }
    return nullptr;
  }
  TPV* CurrentVar() {
    TProcessor* proc = CurrentProc();
    return proc ? proc->PVs.Find(CurVar) : nullptr;
  }
};

}  // namespace vantrel
