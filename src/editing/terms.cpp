/*
 * Edits the terms of the current estimator. EditTermAddAsk builds the term dialog from the
 * processor's variables. EditTermDialogOk stores the dialog's answer as the free term, a new term
 * or an existing term. The remove pair first asks, then deletes one term. Each call looks up the
 * current estimator again through CurrentEF and returns an empty reply when there is none, so a
 * dialog left open after its estimator went away changes nothing.
 */
#include "editing/terms.h"

#include <algorithm>

#include "editing/cascade.h"
#include "editing/choice.h"
#include "editing/current.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

using Current = CurrentEFItem;

// Clamps PVNum into 0..kMaxMembers, so the row checks and the append below work from a count in
// that range; a PVNum of -1, for example, counts as no terms.
int TermCount(const TEF& ef) {
  return std::clamp(ef.PVNum, 0, kMaxMembers);
}

}  // namespace

EditReply EditTermAddAsk(Workspace& ws) {
  const Current c = CurrentEF(ws);
  if (!c.ef) return {};
  if (c.proc->PVN() == 0) {
    return Say(Kind::Notice, "Сначала необходимо добавить переменные в процессор");
  }
  EditReply r;
  r.kind = Kind::Dialog;
  r.mode = kEditAddTerm;
  r.choice.title = "Добавить слагаемое";
  r.choice.coefficient = "1";
  // Positions run from 1 to PVN, and positions, orders and texts are filled in step, so index i of
  // each list describes the same variable; the dialog's `chosen` index is later mapped back
  // through ChoicePos with this layout.
  for (int pos = 1; pos <= c.proc->PVN(); ++pos) {
    r.choice.positions.push_back(pos);
    r.choice.orders.push_back(PVOrderAt(*c.proc, pos));
    r.choice.texts.push_back(VarChoiceText(c.proc->PVs[pos]));
  }
  return r;
}

EditReply EditTermDialogOk(Workspace& ws, int mode, int editedTerm, const Choice& choice,
                           int chosen, std::string_view coefficient) {
  const Current c = CurrentEF(ws);
  if (!c.ef) return {};
  TEF& ef = *c.ef;
  const int pos = ChoicePos(*c.proc, choice, chosen);
  // Only the modes that store a variable check `chosen` and the resulting position; the free term
  // ignores both.
  if (mode != kEditFreeTerm) {
    if (chosen < 0 || chosen >= static_cast<int>(choice.positions.size())) return {};
    if (pos == 0) return Say(Kind::Message, kCandidateGone);
  }
  // Read first: a refused coefficient changes nothing.
  const Result<double> value = ReadTypedReal(coefficient, "Коэффициент", kAnyNumber);
  if (!value) return Refused(value.message(), 0);
  EditReply done;
  done.refresh = true;
  if (mode == kEditFreeTerm) {
    ef.c = *value;
    return done;
  }
  int k = editedTerm;
  if (mode == kEditAddTerm) {
    // A full estimator is refused with an empty reply. Otherwise the new term goes after the last
    // one: with 3 terms it becomes term 4 and PVNum becomes 4.
    if (TermCount(ef) >= kMaxMembers) return {};
    k = TermCount(ef) + 1;
    ef.PVNum = k;
    ef.Ctrl[k] = 0;  // a new term starts without a flag
  } else if (k < 1 || k > TermCount(ef)) {
    return {};
  }
  // The order is copied from the processor as it stands at this OK.
  ef.PVID[k] = pos;
  ef.PVorder[k] = PVOrderAt(*c.proc, pos);
  ef.K[k] = *value;
  return done;
}

EditReply EditTermRemoveAsk(Workspace& ws, int row) {
  const Current c = CurrentEF(ws);
  // Same guards as EditTermRemoveApply: the row must name an existing term (1..count), so the
  // free-term row or a stale row gives an empty reply.
  if (!c.ef || c.proc->PVN() == 0 || row < 1 || row > TermCount(*c.ef)) return {};
  const TPV* pv = c.proc->PVs.Find(c.ef->PVID[row]);
  // A term whose variable can no longer be found is still asked about, with an empty name.
  return Say(Kind::Confirm, "Удалить переменную " + (pv ? pv->name : std::string()) + "?");
}

EditReply EditTermRemoveApply(Workspace& ws, int row) {
  const Current c = CurrentEF(ws);
  if (!c.ef || c.proc->PVN() == 0 || row < 1 || row > TermCount(*c.ef)) return {};
  EFRemoveTerm(*c.ef, row);
  EditReply r;
  r.refresh = true;
  return r;
}

}  // namespace vantrel
