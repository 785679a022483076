// A one-processor application whose first relation matrix runs from named MVs to named CVs
// through linear relations of given gains, for the gain checks and for vantrel-cli check.
#pragma once

#include <string>
#include <vector>

#include "engine/matrix.h"
#include "model/tables.h"
#include "model/workspace.h"

namespace vantrel::testing {

// Adds the application to ws. `gains` holds mvs.size() x cvs.size() gains row by row; a 0
// leaves the relation empty. Every relation controls its CV.
inline TApp& AddGainPlant(Workspace& ws, const std::vector<std::string>& mvs,
                          const std::vector<std::string>& cvs, const std::vector<double>& gains) {
  TApp& app = ws.Apps[AppAddWithProcessor(ws)];
  TProcessor& proc = app.Procs[1];
  TVarSet& set = proc.VSs[1];
  set.VarN = 0;
  const auto add = [&](const std::string& name, uint8_t role) {
    const int pos = PVAdd(proc);
    proc.PVs[pos].name = name;
    proc.PVs[pos].role = role;
    set.VarOrder[++set.VarN] = proc.PVs[pos].Order;
  };
  for (const std::string& n : mvs) add(n, kRoleMV);
  for (const std::string& n : cvs) add(n, kRoleCV);
  VSPrepare(proc, set);
  proc.VSID = 1;
  proc.VSOrder = set.order;
  TTun& tun = proc.Tuns[1];
  TunBuild(tun, proc, 1);
  for (int i = 1; i <= static_cast<int>(mvs.size()); ++i) {
    for (int j = 1; j <= static_cast<int>(cvs.size()); ++j) {
      const double k = gains[(i - 1) * cvs.size() + (j - 1)];
      if (k == 0) continue;
      TTF& tf = tun.TF(i, j);
      tf.typ = kTFLinear;
      tf.k = k;
      tf.inputOrder = tun.HVOrder[i];
      tf.OutputOrder = tun.VVOrder[j];
      tun.Ctrl(i, j) = kCtrlControl;
    }
  }
  return app;
}

}  // namespace vantrel::testing
