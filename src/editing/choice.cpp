/*
 * Builds the candidate lists for the variable-choice dialog and applies the chosen entry to the
 * current variable set or relation matrix, the one CurItem names in the current processor. Each
 * ask command returns either a notice when nothing can be offered or a Dialog reply whose Choice
 * carries parallel lists of positions, identities and texts. EditChoiceApply resolves the chosen
 * entry again by identity before adding it. Removal comes in pairs: an ask that returns a
 * confirmation and an apply that changes the model and asks the view to refresh. A missing current
 * item or an out-of-range row gives an empty reply.
 */
#include "editing/choice.h"

#include <algorithm>

#include "engine/tun_edit.h"
#include "model/enums.h"
#include "model/positions.h"
#include "model/tables.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

constexpr const char* kNoVariables = "Сначала необходимо добавить переменные в процессор";

// The reply after every change to the model: nothing to show, only the refresh flag.
EditReply Refresh() {
  EditReply r;
  r.refresh = true;
  return r;
}

// `mode` tells EditChoiceApply later which kind of addition the choice is for; the title is set
// after the move, so it replaces any title the caller's choice carried.
EditReply OpenDialog(std::string title, int mode, Choice choice) {
  EditReply r;
  r.kind = Kind::Dialog;
  r.mode = mode;
  r.choice = std::move(choice);
  r.choice.title = std::move(title);
  return r;
}

// Appends to the three parallel lists together, so that entry k's position, identity and text
// always belong to one variable. The identity lets ChoicePos find the variable again if positions
// shift while the dialog is open.
void Offer(Choice& choice, const TProcessor& proc, int pos) {
  choice.positions.push_back(pos);
  choice.orders.push_back(PVOrderAt(proc, pos));
  choice.texts.push_back(VarChoiceText(proc.PVs[pos]));
}

// VarN is clamped to 0..kMaxMembers so that a count outside that range cannot index past the
// member arrays.
int MemberCount(const TVarSet& set) {
  return std::clamp(set.VarN, 0, kMaxMembers);
}

// Members are found by identity, so a position list not brought up to date since variables
// moved still offers the right ones.
bool IsMemberPos(const TProcessor& proc, const TVarSet& set, int pos) {
  for (int m = 1; m <= MemberCount(set); ++m) {
    if (PVPosFor(proc, set.VarID[m], set.VarOrder[m]) == pos) return true;
  }
  return false;
}

// Looks only at the first `n` entries of the 1-based side list; entries past n are ignored.
bool InList(const List1<int, kMaxTunSide>& list, int n, int pos) {
  for (int k = 1; k <= n; ++k) {
    if (list[k] == pos) return true;
  }
  return false;
}

// A pointer stays null when the model holds no such object, and the item is looked up only when
// the processor exists.
struct Current {
  TProcessor* proc = nullptr;
  TVarSet* set = nullptr;
  TTun* tun = nullptr;
};

Current CurrentSet(Workspace& ws) {
  Current c;
  c.proc = ws.CurrentProc();
  if (c.proc) c.set = c.proc->VSs.Find(ws.CurItem);
  return c;
}

Current CurrentTun(Workspace& ws) {
  Current c;
  c.proc = ws.CurrentProc();
  if (c.proc) c.tun = c.proc->Tuns.Find(ws.CurItem);
  return c;
}

// Shared by both add commands: `input` selects the row side (HVID, HVN), otherwise the column side
// (VVID, VVN). Candidates come from the matrix's associated set, not from the whole processor.
EditReply TunAddAsk(Workspace& ws, bool input) {
  const Current c = CurrentTun(ws);
  if (!c.tun) return {};
  const TProcessor& proc = *c.proc;
  const TTun& tun = *c.tun;
  if (proc.PVN() == 0) return Say(Kind::Notice, kNoVariables);
  const int used = input ? tun.HVN() : tun.VVN();
  // When a side already has as many entries as the processor has variables, none can be left to
  // add, so the notice comes before the set is consulted; for example 4 variables and 4 inputs.
  if (used >= proc.PVN()) {
    return Say(Kind::Notice,
               input ? "Все переменные из текущего набора уже задействованы как входные."
                     : "Все переменные из текущего набора уже задействованы как выходные.");
  }
  const TVarSet* set = proc.VSs.Find(tun.AssociatedVSID);
  if (!set || MemberCount(*set) == 0) return Say(Kind::Notice, "В текущем наборе нет переменных!");
  Choice choice;
  // Members whose identity resolves to 0, those already on this side and positions already offered
  // are skipped. With members resolving to 3, 0, 5, 3 and position 5 already an input, only
  // position 3 is offered.
  for (int m = 1; m <= MemberCount(*set); ++m) {
    const int pos = PVPosFor(proc, set->VarID[m], set->VarOrder[m]);
    if (!pos) continue;
    if (InList(input ? tun.HVID : tun.VVID, used, pos)) continue;
    if (std::find(choice.positions.begin(), choice.positions.end(), pos) !=
        choice.positions.end()) {
      continue;
    }
    Offer(choice, proc, pos);
  }
  if (choice.positions.empty()) {
    return Say(Kind::Notice, "Все переменные из привязанного набора использованы.");
  }
  return input ? OpenDialog("Добавить входную переменную", kEditAddInput, std::move(choice))
               : OpenDialog("Добавить выходную переменную", kEditAddOutput, std::move(choice));
}

// Empty when the position holds no variable, so the confirmation text can still be built.
std::string NameAt(const TProcessor& proc, int pos) {
  const TPV* pv = proc.PVs.Find(pos);
  return pv ? pv->name : std::string();
}

}  // namespace

std::string VarChoiceText(const TPV& pv) {
  return pv.name + "(" + RoleText(pv.role) + ")";
}

EditReply EditSetAddMemberAsk(Workspace& ws) {
  const Current c = CurrentSet(ws);
  if (!c.set) return {};
  if (c.proc->PVN() == 0) return Say(Kind::Notice, kNoVariables);
  Choice choice;
  // Every variable of the processor, in table order, that IsMemberPos does not find among the
  // members.
  for (int pos = 1; pos <= c.proc->PVN(); ++pos) {
    if (!IsMemberPos(*c.proc, *c.set, pos)) Offer(choice, *c.proc, pos);
  }
  if (choice.positions.empty()) return Say(Kind::Notice, "Все переменные добавлены в набор");
  return OpenDialog("Добавить переменную", kEditAddMember, std::move(choice));
}

EditReply EditSetRemoveMemberAsk(Workspace& ws, int row) {
  const Current c = CurrentSet(ws);
  if (!c.set || row < 1 || row > MemberCount(*c.set)) return {};
  const int pos = PVPosFor(*c.proc, c.set->VarID[row], c.set->VarOrder[row]);
  // The member's present position becomes the current variable while the confirmation is shown;
  // the apply step works from the row alone.
  ws.CurVar = pos;
  return Say(Kind::Confirm, "Удалить переменную " + NameAt(*c.proc, pos) + "?");
}

EditReply EditSetRemoveMemberApply(Workspace& ws, int row) {
  const Current c = CurrentSet(ws);
  if (!c.set || row < 1 || row > MemberCount(*c.set)) return {};
  // Only the slot's position and identity are cleared here; the rest of the set's upkeep is left
  // to VSRebuildAll.
  c.set->VarID[row] = 0;
  c.set->VarOrder[row] = 0;
  VSRebuildAll(*c.proc);
  return Refresh();
}

EditReply EditSetAddAll(Workspace& ws) {
  const Current c = CurrentSet(ws);
  if (!c.set) return {};
  const TProcessor& proc = *c.proc;
  TVarSet& set = *c.set;
  if (proc.PVN() == 0) return Say(Kind::Notice, kNoVariables);
  // Every slot up to kMaxMembers is rewritten. With 3 variables, slots 1..3 take the identities of
  // variables 1..3, and slots 4 and up lose both identity and position; VarN becomes 3.
  for (int m = 1; m <= kMaxMembers; ++m) {
    set.VarOrder[m] = m <= proc.PVN() ? PVOrderAt(proc, m) : 0;
    if (m > proc.PVN()) set.VarID[m] = 0;
  }
  set.VarN = proc.PVN();
  VSPrepare(proc, set);
  return Refresh();
}

EditReply EditTunAddInputAsk(Workspace& ws) {
  return TunAddAsk(ws, true);
}
EditReply EditTunAddOutputAsk(Workspace& ws) {
  return TunAddAsk(ws, false);
}

EditReply EditTunRemoveInputAsk(Workspace& ws, int row) {
  const Current c = CurrentTun(ws);
  // The row must lie within 1..HVN; the name shown comes from the position stored in HVID for that
  // row.
  if (!c.tun || row < 1 || row > c.tun->HVN()) return {};
  return Say(Kind::Confirm, "Удалить переменную " + NameAt(*c.proc, c.tun->HVID[row]) + "?");
}

EditReply EditTunRemoveInputApply(Workspace& ws, int row) {
  const Current c = CurrentTun(ws);
  if (!c.tun || row < 1 || row > c.tun->HVN()) return {};
  TunRemoveInput(*c.tun, row);
  return Refresh();
}

EditReply EditTunRemoveOutputAsk(Workspace& ws, int column) {
  const Current c = CurrentTun(ws);
  if (!c.tun || column < 1 || column > c.tun->VVN()) return {};
  return Say(Kind::Confirm, "Удалить переменную " + NameAt(*c.proc, c.tun->VVID[column]) + "?");
}

EditReply EditTunRemoveOutputApply(Workspace& ws, int column) {
  const Current c = CurrentTun(ws);
  if (!c.tun || column < 1 || column > c.tun->VVN()) return {};
  TunRemoveOutput(*c.tun, column);
  return Refresh();
}

int ChoicePos(const TProcessor& proc, const Choice& choice, int chosen) {
  if (chosen < 0 || chosen >= static_cast<int>(choice.positions.size())) return 0;
  const size_t k = static_cast<size_t>(chosen);
  // Entry k pairs positions[k] with orders[k]; an orders list shorter than positions gives
  // identity 0 for the entries past its end.
  return PVPosFor(proc, choice.positions[k], k < choice.orders.size() ? choice.orders[k] : 0);
}

EditReply EditChoiceApply(Workspace& ws, int mode, const Choice& choice, int chosen) {
  // Any index outside the list, including -1 for no selection, adds nothing.
  if (chosen < 0 || chosen >= static_cast<int>(choice.positions.size())) return {};
  TProcessor* proc = ws.CurrentProc();
  if (!proc) return {};
  const int pos = ChoicePos(*proc, choice, chosen);
  // The candidate's variable was deleted while the dialog was open; the message is shown and
  // nothing is added.
  if (pos == 0) return Say(Kind::Message, kCandidateGone);
  const int order = PVOrderAt(*proc, pos);

  if (mode == kEditAddMember) {
    TVarSet* set = proc->VSs.Find(ws.CurItem);
    // A set already holding kMaxMembers, or with a negative count, takes nothing. Duplicates are
    // judged by identity, read again from the resolved position.
    if (!set || set->VarN >= kMaxMembers || set->VarN < 0) return {};
    for (int m = 1; m <= set->VarN; ++m) {
      if (set->VarOrder[m] == order) return {};  // a set lists each variable once
    }
    // The new member goes into slot VarN+1 with both position and identity, then VSPrepare is run
    // on the set.
    ++set->VarN;
    set->VarID[set->VarN] = pos;
    set->VarOrder[set->VarN] = order;
    VSPrepare(*proc, *set);
    return Refresh();
  }

  TTun* tun = proc->Tuns.Find(ws.CurItem);
  if (!tun) return {};
  if (mode == kEditAddInput) {
    if (tun->HVN() >= kMaxTunSide || InList(tun->HVID, tun->HVN(), pos)) return {};
    // The matrix grows by one row. The new row's T is zeroed, and its transfer function and
    // corrector (zero-based arrays, hence i - 1) start as unit ones.
    tun->Resize(tun->HVN() + 1, tun->VVN());
    const int i = tun->HVN();
    tun->HVID[i] = pos;
    tun->HVOrder[i] = order;
    tun->T[i] = 0;
    tun->MVTF[i - 1] = UnitTransferFunction();
    tun->corrector[i - 1] = UnitTransferFunction();
    return Refresh();
  }
  if (mode == kEditAddOutput) {
    if (tun->VVN() >= kMaxTunSide || InList(tun->VVID, tun->VVN(), pos)) return {};
    // One column more, with its K0, KK and Tr starting at 0.
    tun->Resize(tun->HVN(), tun->VVN() + 1);
    const int j = tun->VVN();
    tun->VVID[j] = pos;
    tun->VVOrder[j] = order;
    tun->K0[j] = tun->KK[j] = tun->Tr[j] = 0;
    return Refresh();
  }
  // Any other mode changes nothing.
  return {};
}

}  // namespace vantrel
