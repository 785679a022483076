// The largest processor the model holds, for the benchmarks that open or run one: 100
// variables (ten MVs, the rest CVs) in one set, and ten relation matrices of 100 x 100
// second-order transfer functions with dead times that follow the set, so that opening the
// application sets every matrix up as it would a user's.
#pragma once

#include "engine/matrix.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

inline constexpr int kMVs = 10;  // inputs with controlling relations; the rest predict only

inline void FillProcessor(TProcessor& proc, int seed) {
  for (int v = 1; v <= kMaxVars; ++v) {
    TPV& pv = proc.PVs[PVAdd(proc)];
    pv.role = v <= kMVs ? kRoleMV : kRoleCV;
    pv.ActMode = pv.ReqMode = kModeSimulate;
    pv.ProcValue = pv.CalcValue = pv.CorrValue = pv.InitValue = 1 + 0.01 * v;
    pv.ControlMin = -1e9;
    pv.ControlMax = 1e9;
  }
  // One set of every variable, which each matrix follows, so that opening sets every matrix up.
  TVarSet& set = proc.VSs[VSAdd(proc)];
  for (int v = 1; v <= kMaxVars; ++v) {
    set.VarID[++set.VarN] = v;
    set.VarOrder[set.VarN] = proc.PVs[v].Order;
  }
  VSPrepare(proc, set);
  for (int m = 1; m <= kMaxTuns; ++m) {
    TTun& tun = proc.Tuns[TunAdd(proc)];
    tun.AssociatedVSID = 1;
    tun.AssociatedVSOrder = set.order;
    tun.Resize(kMaxTunSide, kMaxTunSide);
    for (int k = 1; k <= kMaxTunSide; ++k) {
      tun.HVID[k] = tun.VVID[k] = k;
      tun.HVOrder[k] = tun.VVOrder[k] = proc.PVs[k].Order;
    }
    for (int i = 1; i <= kMaxTunSide; ++i) {
      for (int j = 1; j <= kMaxTunSide; ++j) {
        TTF& tf = tun.TF(i, j);
        tf.typ = 2;
        tf.k = 0.0001 * (1 + (i * 7 + j + seed + m) % 9);
        tf.c = 0;
        tf.num = FormatReal(0.5 * (j % 4)) + " 1";
        tf.denum = FormatReal(1 + (i % 5)) + " " + FormatReal(3 + (j % 7)) + " 1";
        tf.timeDelay = 1 + (i + 3 * j) % 9;
        tf.inputID = i;
        tf.outputID = j;
        tf.inputOrder = tun.HVOrder[i];
        tf.OutputOrder = tun.VVOrder[j];
        tun.Ctrl(i, j) = i <= kMVs ? kCtrlControl : kCtrlPredict;
        tun.Kmodel(i, j) = tf.k;
      }
    }
  }
}

}  // namespace vantrel
