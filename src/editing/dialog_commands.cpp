/*
 * Handles the OK buttons of the modeless choice, term and priority dialogs. On opening, the
 * dialog's target object and the identity of every listed variable are recorded. On OK, the chosen
 * entry is resolved back to a position by that identity, and the editing command runs through
 * RunOnTarget, so CurItem and CurVar name the target while it runs. If the target or the chosen
 * variable is gone, a notice is returned and nothing changes.
 */
#include "editing/dialog_commands.h"

#include <algorithm>

#include "editing/choice.h"
#include "editing/priority.h"
#include "editing/terms.h"
#include "model/tables.h"

namespace vantrel {

namespace {

OpenedChoice Open(Workspace& ws, TargetItem kind, int mode, const Choice& choice) {
  OpenedChoice o;
  o.target = CurrentTarget(ws, kind);
  o.mode = mode;
  const TProcessor* proc = ws.CurrentProc();
  // Identities are read at opening in list order, so dialog entry k maps to orders[k]; with no
  // current processor each one is 0.
  for (int pos : choice.positions) o.orders.push_back(proc ? PVOrderAt(*proc, pos) : 0);
  return o;
}

// The position the variable of entry `chosen` holds now: 0 when it is gone, -1 when no entry
// is chosen.
int ChosenPosition(Workspace& ws, const OpenedChoice& opened, int chosen) {
  if (chosen < 0 || chosen >= static_cast<int>(opened.orders.size())) return -1;
  const TProcessor* proc = ws.CurrentProc();
  return proc ? PVPosByOrder(*proc, opened.orders[chosen]) : 0;
}

EditReply VariableGone() {
  return Say(EditReply::Kind::Notice, std::string(kVariableGoneMessage));
}

// An existing term is the one the dialog was opened for while it still names that variable.
bool SameTerm(Workspace& ws, const OpenedChoice& opened) {
  // Adding a term or the free term has no earlier term to check. An edited term must still exist
  // and still hold the variable identity recorded at opening; otherwise it was removed or shifted.
  if (opened.mode == kEditAddTerm || opened.mode == kEditFreeTerm) return true;
  const TProcessor* proc = ws.CurrentProc();
  const TEF* ef = proc ? proc->EFs.Find(ws.CurItem) : nullptr;
  const int k = opened.editedTerm;
  return ef && k >= 1 && k <= std::min(ef->PVNum, kMaxMembers) &&
         ef->PVorder[k] == opened.editedTermVar;
}

}  // namespace

OpenedChoice OpenVarChoice(Workspace& ws, int mode, const Choice& choice) {
  // kEditAddMember targets the current set; every other mode targets the current matrix.
  return Open(ws, mode == kEditAddMember ? TargetItem::Set : TargetItem::Matrix, mode, choice);
}

OpenedChoice OpenTermChoice(Workspace& ws, int mode, int editedTerm, const Choice& choice) {
  OpenedChoice o = Open(ws, TargetItem::Estimator, mode, choice);
  o.editedTerm = editedTerm;
  const TProcessor* proc = ws.CurrentProc();
  const TEF* ef = proc ? proc->EFs.Find(ws.CurItem) : nullptr;
  if (ef && editedTerm >= 1 && editedTerm <= std::min(ef->PVNum, kMaxMembers)) {
    o.editedTermVar = ef->PVorder[editedTerm];
  }
  return o;
}

TargetRun VarChoiceAdd(Workspace& ws, const OpenedChoice& opened, int chosen) {
  // No selection returns an empty run in state Ok, without checking the target.
  if (chosen < 0) return {};
  return RunOnTarget(ws, opened.target, [&] {
    const int pos = ChosenPosition(ws, opened, chosen);
    if (pos <= 0) return VariableGone();
    Choice now;
    // A one-entry choice holding the fresh position is passed with index 0, so EditChoiceApply
    // sees the variable as it is now. Inside RunOnTarget, CurItem already names the target set or
    // matrix.
    now.positions = {pos};
    return EditChoiceApply(ws, opened.mode, now, 0);
  });
}

TargetRun TermDialogOk(Workspace& ws, const OpenedChoice& opened, int chosen,
                       std::string_view coefficient) {
  const bool freeTerm = opened.mode == kEditFreeTerm;
  // The free term takes no variable, so only the other modes need a chosen entry. EditTermDialogOk
  // then gets an empty choice and index -1 for the free term, and index 0 otherwise.
  if (!freeTerm && chosen < 0) return {};
  return RunOnTarget(ws, opened.target, [&] {
    if (!SameTerm(ws, opened)) {
      return Say(EditReply::Kind::Notice, std::string(kTargetGoneMessage));
    }
    Choice now;  // the variable found again by its identity
    if (!freeTerm) {
      const int pos = ChosenPosition(ws, opened, chosen);
      if (pos <= 0) return VariableGone();
      now.positions = {pos};
    }
    return EditTermDialogOk(ws, opened.mode, opened.editedTerm, now, freeTerm ? -1 : 0,
                            coefficient);
  });
}

TargetRun PriorityDialogOk(Workspace& ws, const DialogTarget& target, std::string_view text,
                           std::string_view field) {
  return RunOnTarget(ws, target, [&] { return EditPriorityOk(ws, text, field); });
}

}  // namespace vantrel
