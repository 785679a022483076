// A square relation matrix for the matrix-page benchmarks: a new application whose processor holds
// `side` variables, each both an input and an output of its first matrix (as in bench_matrix).
#pragma once

#include "editing/tree_commands.h"
#include "model/tables.h"

namespace vantrel {

// `roleOf(v)` gives variable v's role; the caller fills the relations.
template <typename RoleOf>
TTun& SquareMatrixApp(Workspace& ws, int side, RoleOf roleOf) {
  EditAddApp(ws);
  TProcessor& proc = ws.Apps[1].Procs[1];
  for (int v = 1; v <= side; ++v) {
    TPV& pv = proc.PVs[PVAdd(proc)];
    pv.role = roleOf(v);
    pv.CorrValue = 1 + 0.01 * v;
  }
  TTun& tun = proc.Tuns[1];
  tun.Resize(side, side);
  for (int k = 1; k <= side; ++k) {
    tun.HVID[k] = tun.VVID[k] = k;
    tun.HVOrder[k] = tun.VVOrder[k] = proc.PVs[k].Order;
  }
  tun.AssociatedVSID = 1;  // no question asked
  return tun;
}

}  // namespace vantrel
