/*
 * Records what a modeless dialog was opened for and, when its OK arrives, finds those objects
 * again and runs the command on them. The application is found by serial, the processor and the
 * variable by their Order, and the item by its identity together with its record address.
 * RunOnTarget sets CurItem and CurVar to the found item and variable only for the command's
 * duration, then restores both.
 */
#include "editing/dialog_target.h"

#include "model/tables.h"

namespace vantrel {

namespace {

template <class Table>
void Remember(const Table& table, int pos, DialogTarget& t) {
  // An invalid position remembers nothing, so identity and address stay 0.
  if (const auto* rec = table.Find(pos)) {
    t.itemOrder = rec->order;
    t.itemRecord = reinterpret_cast<uintptr_t>(rec);
  }
}

// The position of the remembered record, 0 when it is gone.
template <class Table>
int Find(const Table& table, const DialogTarget& t) {
  // Scans from position 1; a record counts only when both its identity and its address match.
  for (int pos = 1; pos <= table.Count(); ++pos) {
    const auto* rec = table.Find(pos);
    if (rec->order == t.itemOrder && reinterpret_cast<uintptr_t>(rec) == t.itemRecord) return pos;
  }
  return 0;
}

TApp* FindApp(Workspace& ws, uint64_t serial) {
  for (TApp& app : ws.Apps) {
    if (app.Serial == serial) return &app;
  }
  return nullptr;
}

TargetRun Refused(TargetState state, std::string_view text) {
  return {state, Say(EditReply::Kind::Notice, std::string(text))};
}

}  // namespace

DialogTarget CurrentTarget(Workspace& ws, TargetItem kind, int varPos) {
  DialogTarget t;
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  // With no current application or processor the target stays empty.
  if (!app || !proc) return t;
  t.app = app->Serial;
  t.proc = proc->Order;
  t.kind = kind;
  switch (kind) {
    case TargetItem::Set:
      Remember(proc->VSs, ws.CurItem, t);
      break;
    case TargetItem::Matrix:
      Remember(proc->Tuns, ws.CurItem, t);
      break;
    case TargetItem::Estimator:
      Remember(proc->EFs, ws.CurItem, t);
      break;
    case TargetItem::None:
      break;
  }
  t.var = PVOrderAt(*proc, varPos);
  return t;
}

TargetRun RunOnTarget(Workspace& ws, const DialogTarget& target,
                      const std::function<EditReply()>& command) {
  TApp* app = FindApp(ws, target.app);
  TProcessor* proc = app ? app->Procs.Find(ProcPosByOrder(*app, target.proc)) : nullptr;
  if (!proc) return Refused(TargetState::Gone, kTargetGoneMessage);
  // A target that exists but is not the current application and processor is refused, so the
  // command never edits a processor other than the one shown.
  if (ws.CurrentApp() != app || ws.CurrentProc() != proc) {
    return Refused(TargetState::ProcessorChanged, kProcessorChangedMessage);
  }
  int item = 0;
  switch (target.kind) {
    case TargetItem::Set:
      item = Find(proc->VSs, target);
      break;
    case TargetItem::Matrix:
      item = Find(proc->Tuns, target);
      break;
    case TargetItem::Estimator:
      item = Find(proc->EFs, target);
      break;
    case TargetItem::None:
      break;
  }
  const int var = target.var ? PVPosByOrder(*proc, target.var) : 0;
  // A kind other than None needs its item found, and a remembered variable must resolve; either
  // one missing counts as gone.
  if ((target.kind != TargetItem::None && !item) || (target.var && !var)) {
    return Refused(TargetState::Gone, kTargetGoneMessage);
  }
  // The caller's selection is saved and put back after the command, so the page keeps its own
  // current item and variable.
  const int keptItem = ws.CurItem;
  const int keptVar = ws.CurVar;
  if (target.kind != TargetItem::None) ws.CurItem = item;
  if (target.var) ws.CurVar = var;
  TargetRun run{TargetState::Ok, command()};
  ws.CurItem = keptItem;
  ws.CurVar = keptVar;
  return run;
}

}  // namespace vantrel
