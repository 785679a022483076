/*
 * Applies the simulation page's check boxes and dialog results to the current application or
 * processor, each returning an EditReply for the window. The check boxes do nothing when there is
 * no current application or processor. EditInitialConditions and ValueDialogOk pass a refusal on
 * with its field and row, and ask for a refresh only after a change succeeds.
 */
#include "sim/sim_page_commands.h"

namespace vantrel {

EditReply EditSimMode(Workspace& ws, bool on) {
  if (TApp* app = ws.CurrentApp()) app->SimMode = on;
  return {};
}

EditReply EditInitInnoToZero(Workspace& ws, bool on) {
  if (TProcessor* proc = ws.CurrentProc()) proc->InitInnoToZero = on;
  return {};
}

EditReply EditPacketGo(Workspace& ws, bool allProcessors) {
  if (TApp* app = ws.CurrentApp()) app->PacketGo = allProcessors;
  return {};
}

EditReply EditInitialConditions(Workspace& ws,
                                const std::vector<std::array<std::string, 4>>& texts) {
  TProcessor* proc = ws.CurrentProc();
  if (!proc) return {};
  if (const Status s = ApplyInitialConditions(*proc, texts); !s)
    return Refused(s.message(), s.field(), s.row());
  EditReply r;
  r.rebuildTree = true;
  r.refresh = true;
  return r;
}

TargetRun ValueDialogOk(Workspace& ws, const DialogTarget& target, const ValueDialogEdits& edits) {
  return RunOnTarget(ws, target, [&] {
    const Status s = ValueDialogApply(ws, *ws.CurrentProc(), ws.CurVar, edits);
    if (!s) return Refused(s.message(), s.field());
    EditReply r;
    r.refresh = true;
    return r;
  });
}

}  // namespace vantrel
