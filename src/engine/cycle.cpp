#include "engine/cycle.h"

#include <algorithm>
#include <cmath>

#include "engine/calibration.h"
#include "engine/estimator.h"
#include "engine/matrix.h"
#include "engine/optimizer.h"
#include "engine/transfer.h"
#include "files/app_file.h"
#include "model/catalogue.h"
#include "model/positions.h"
#include "model/tables.h"

namespace vantrel {

namespace {

TFContext Context(const Workspace& ws, bool initFromValues = false) {
  TFContext ctx;
  ctx.stepLength = ws.StepLength;
  ctx.initFromValues = initFromValues;
  return ctx;
}

}  // namespace

void ProcessorPrepare(Workspace& ws, TProcessor& proc, bool seatFromValues) {
  if (!proc.VSs.Valid(proc.VSID) && proc.VSN() > 0) {
    proc.VSID = 1;
    proc.VSOrder = proc.VSs[1].order;
  }
  for (TVarSet& set : proc.VSs) VSPrepare(proc, set);
  for (TEF& ef : proc.EFs) EFRebind(proc, ef);
  TFContext ctx = Context(ws, seatFromValues);
  ctx.namesKey = VarNamesKey(proc);
  for (TTun& tun : proc.Tuns) TunSetup(tun, proc, ctx);
}

namespace {

// Values travel between processors of one application along direction-2 links: the source
// variable is found in the processor whose Order the link names, by its identity, so that a
// variable deleted there is never replaced by whichever one moved into its position; the link
// is skipped then. Only a link without identities (from an old file) goes by position.
void CopyLinkedValues(TApp& app) {
  for (TProcessor& proc : app.Procs) {
    for (const TLink& link : proc.Links) {
      if (link.LinkDir != 2) continue;
      TPV* target = proc.PVs.Find(PVPosFor(proc, link.VarID, link.VarOrder));
      const TProcessor* other = app.Procs.Find(ProcPosByOrder(app, link.ServerID));
      if (!target || !other) continue;
      const int src = PVPosFor(*other, link.InputVarID, link.InputVarOrder);
      if (const TPV* source = other->PVs.Find(src)) target->ProcValue = source->ProcValue;
    }
  }
}

// A DV read from the plant takes its measured value as its model and steady values, whether or
// not the read of its tag succeeded. Only with the exchange on: in simulation a DV follows the
// scenario and the values typed during the run.
void ApplyReadDefaults(TProcessor& proc) {
  for (const TLink& link : proc.Links) {
    if (link.LinkDir != 1) continue;
    TPV* pv = proc.PVs.Find(link.VarID);
    if (pv && pv->role == kRoleDV) {
      pv->SSvalue = pv->ProcValue;
      pv->CalcValue = pv->ProcValue;
    }
  }
}

bool IsInactive(uint8_t mode) {
  return mode == kModeInactive;
}

}  // namespace

void AppInit(Workspace& ws, TApp& app, bool seatFromValues) {
  if (!app.InitRequired) return;
  ws.StepLength = app.timeStep;
  int highest = 0;
  for (TProcessor& proc : app.Procs) {
    ProcessorPrepare(ws, proc, seatFromValues);
    highest = std::max(highest, proc.Order);
  }
  highest = std::max(highest, app.OrderN);
  for (TProcessor& proc : app.Procs) {
    if (proc.Order == 0) proc.Order = ++highest;
  }
  app.OrderN = std::max(app.OrderN, highest);
  app.InitRequired = false;
}

void ProcessorCycle(Workspace& ws, TApp& app, TProcessor& proc, const EngineHooks& hooks) {
  // A request left by another processor's cycle must never move this processor's MVs.
  ws.LimitViolation = 0;
  if (!proc.running) return;

  if (proc.ActMode != proc.ReqMode) {
    if (TVarSet* set = proc.VSs.Find(proc.VSID)) {
      for (int i = 1; i <= std::min(set->VarN, kMaxMembers); ++i) {
        if (TPV* pv = proc.PVs.Find(set->VarID[i])) pv->ReqMode = proc.ReqMode;
      }
    }
    proc.ActMode = proc.ReqMode;
  }

  for (TVarSet& set : proc.VSs) {
    set.ActMode = set.ReqMode;
    if (!IsInactive(set.ActMode)) {
      for (int i = 1; i <= std::min(set.VarN, kMaxMembers); ++i) {
        const TPV* pv = proc.PVs.Find(set.VarID[i]);
        if (set.Essential[i] && pv && IsInactive(pv->ReqMode)) {
          set.ActMode = kModeInactive;
          break;
        }
      }
    }
    if (IsInactive(set.ActMode) && set.VSEssential) {
      // The request follows, or the next cycle would copy an Active request back into every
      // variable of the set and undo the operator's switch-off.
      proc.ActMode = kModeInactive;
      proc.ReqMode = kModeInactive;
    }
  }
  if (IsInactive(proc.ActMode)) return;

  if (proc.OPCmode) {
    if (hooks.opcRead) hooks.opcRead(app, proc);
    ApplyReadDefaults(proc);
  }

  const TFContext ctx = Context(ws);
  for (TTun& tun : proc.Tuns) TunStep(tun, proc, ctx);
  for (TEF& ef : proc.EFs) EFEvaluate(proc, ef);

  ws.LimitViolation = 0;
  CycleFlags flags;
  flags.appRunning = app.GoApp;
  flags.tableMode = ws.TableMode;
  for (int pos = 1; pos <= proc.PVN(); ++pos) VarPostCycle(proc, pos, flags, ws.LimitViolation);
  for (TEF& ef : proc.EFs) {
    if (const int y = EFOutputPos(proc, ef); y > 0) SteadyCalibrate(proc, y);
  }

  if (proc.OPCmode && hooks.opcWrite) hooks.opcWrite(app, proc);
}

bool AppTimerStep(Workspace& ws, TApp& app, const EngineHooks& hooks) {
  if (!app.GoApp) return false;
  AppInit(ws, app);
  if (ws.OptAllRequest) OptAll(ws, app);
  ws.StepLength = app.timeStep;
  app.CurTime += app.timeStep;
  app.ActMode = app.ReqMode;
  if (IsInactive(app.ActMode)) return false;
  CopyLinkedValues(app);
  for (TProcessor& proc : app.Procs) {
    ProcessorCycle(ws, app, proc, hooks);
    if (ws.LimitViolation != 0) OptDispatch(ws, app, proc);
  }
  return true;
}

void AppManualStep(Workspace& ws, TApp& app, const EngineHooks& hooks) {
  ws.StepLength = app.timeStep;
  app.CurTime += app.timeStep;
  app.timeCounter = 0;
  app.ActMode = app.ReqMode;
  for (TProcessor& proc : app.Procs) ProcessorCycle(ws, app, proc, hooks);
}

void ProcessorReset(Workspace& ws, TProcessor& proc) {
  proc.running = false;
  ProcessorStartValues(proc);
  for (TTun& tun : proc.Tuns) TunStart(tun, proc, ws.StepLength);
}

void OptDispatch(Workspace& ws, const TApp& app, TProcessor& proc) {
  if (proc.running) {
    if (proc.ControlMode == 0) {
      SteadyPredict(proc);
    } else {
      OptRun(ws, app, proc);
    }
  }
  ws.OptAllRequest = false;
}

void OptAll(Workspace& ws, TApp& app) {
  for (TProcessor& proc : app.Procs) OptDispatch(ws, app, proc);
  ws.OptAllRequest = false;
}

Status AppOpen(Workspace& ws, const std::filesystem::path& path) {
  ws.TimerLock = true;
  Status s = AppFileLoad(ws, path);
  if (s) {
    TApp& app = *ws.CurrentApp();
    ws.OptAllRequest = false;
    AppInit(ws, app, /*seatFromValues=*/true);
    ws.OptAllRequest = true;
    if (TProcessor* first = app.Procs.Find(1)) ProcessorReset(ws, *first);
  }
  ws.TimerLock = false;
  return s;
}

}  // namespace vantrel
