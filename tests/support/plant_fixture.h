// A small plant for cycle and run tests: each processor holds one MV driving one CV through a
// linear relation of gain 2, both in its first variable set, which its relation matrix follows.
#pragma once

#include "engine/cycle.h"
#include "engine/matrix.h"
#include "model/tables.h"

namespace vantrel::testing {

struct PlantFixture {
  Workspace ws;

  explicit PlantFixture(int processors = 1) {
    AppAddWithProcessor(ws);
    for (int p = 2; p <= processors; ++p) ProcAddFull(App());
    for (TProcessor& proc : App().Procs) Build(proc);
    ws.CurProc = 1;
  }

  TApp& App() { return ws.Apps[1]; }
  TProcessor& Proc(int pos = 1) { return App().Procs[pos]; }
  TPV& MV(int proc = 1) { return Proc(proc).PVs[1]; }
  TPV& CV(int proc = 1) { return Proc(proc).PVs[2]; }

  static void Build(TProcessor& proc) {
    const int mv = PVAdd(proc);
    const int cv = PVAdd(proc);
    proc.PVs[mv].role = kRoleMV;
    proc.PVs[cv].role = kRoleCV;
    for (int pos : {mv, cv}) {
      TPV& pv = proc.PVs[pos];
      pv.ControlMin = 0;
      pv.ControlMax = 10;
      pv.LimitMin = -100;
      pv.LimitMax = 100;
    }
    TVarSet& set = proc.VSs[1];
    set.VarN = 2;
    set.VarOrder[1] = proc.PVs[mv].Order;
    set.VarOrder[2] = proc.PVs[cv].Order;
    VSPrepare(proc, set);
    proc.VSID = 1;
    proc.VSOrder = set.order;
    TTun& tun = proc.Tuns[1];
    TunBuild(tun, proc, 1);
    TTF& tf = tun.TF(1, 1);
    tf.typ = 1;
    tf.k = 2;
    tf.inputOrder = proc.PVs[mv].Order;
    tf.OutputOrder = proc.PVs[cv].Order;
    tun.Ctrl(1, 1) = 1;
  }

  // Puts the MV at `mv` (its target too) so the CV's steady state is 2 * mv.
  void SetMV(double mv, int proc = 1) {
    TPV& v = MV(proc);
    v.CalcValue = v.ProcValue = v.CorrValue = v.SSvalue = v.OldCalcValue = mv;
  }
};

}  // namespace vantrel::testing
