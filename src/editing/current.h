// The current processor of the workspace and, on the pages that edit one, its current relation
// matrix or estimator (CurItem): what the page commands act on. Either is null when the model no
// longer holds it.
#pragma once

#include "model/workspace.h"

namespace vantrel {

struct CurrentTunItem {
  TProcessor* proc = nullptr;
  TTun* tun = nullptr;
};

struct CurrentEFItem {
  TProcessor* proc = nullptr;
  TEF* ef = nullptr;
};

inline CurrentTunItem CurrentTun(Workspace& ws) {
  CurrentTunItem c;
  c.proc = ws.CurrentProc();
  if (c.proc) c.tun = c.proc->Tuns.Find(ws.CurItem);
  return c;
}

inline CurrentEFItem CurrentEF(Workspace& ws) {
  CurrentEFItem c;
  c.proc = ws.CurrentProc();
  if (c.proc) c.ef = c.proc->EFs.Find(ws.CurItem);
  return c;
}

}  // namespace vantrel
