#include "editing/cascade.h"

#include <algorithm>

#include "editing/xls_bindings.h"
#include "engine/estimator.h"
#include "engine/tun_edit.h"
#include "model/positions.h"
#include "model/tables.h"

namespace vantrel {

namespace {

int TermCount(const TEF& ef) {
  return std::clamp(ef.PVNum, 0, kMaxMembers);
}

// Links of direction 2, anywhere in the application, that read from processor `procPos`.
template <class Fn>
void ForEachLinkInto(TApp& app, int procPos, Fn fn) {
  for (TProcessor& other : app.Procs) {
    for (TLink& link : other.Links) {
      if (link.LinkDir == 2 && ProcPosByOrder(app, link.ServerID) == procPos) fn(link);
    }
  }
}

// Gives an identity to every reference of the processor that holds only a position, so that
// after the variable table shrinks the re-binding finds each one again.
void CompleteOrders(TApp& app, int procPos, TProcessor& proc) {
  for (TEF& ef : proc.EFs) {
    for (int t = 1; t <= TermCount(ef); ++t) PVCompleteOrder(proc, ef.PVID[t], ef.PVorder[t]);
    PVCompleteOrder(proc, ef.outputID, ef.OutputOrder);
  }
  for (TTun& tun : proc.Tuns) TunCompleteOrders(proc, tun);
  for (TLink& link : proc.Links) PVCompleteOrder(proc, link.VarID, link.VarOrder);
  for (TWDLink& wd : proc.WDLinks) PVCompleteOrder(proc, wd.VarID, wd.VarOrder);
  XlsDescriptor& xls = proc.xls;
  for (int b = 1; b <= std::clamp(xls.XLSvarColN, 0, kMaxXlsBindings); ++b) {
    // Negative numbers mark variables still to be created by the import; they stay as they are.
    if (xls.XLSOrder[b] == 0) PVCompleteOrder(proc, xls.XLSID[b], xls.XLSOrder[b]);
  }
  ForEachLinkInto(app, procPos,
                  [&](TLink& link) { PVCompleteOrder(proc, link.InputVarID, link.InputVarOrder); });
}

// A set reference (position, identity) after a set was deleted; none when the set is gone.
void RebindSet(const TProcessor& proc, int& id, int& order) {
  if (order > 0) {
    id = VSPosByOrder(proc, order);
    if (id == 0) order = 0;
  } else if (!proc.VSs.Valid(id)) {
    id = 0;
  }
}

}  // namespace

void EFRemoveTerm(TEF& ef, int k) {
  const int n = TermCount(ef);
  if (k < 1 || k > n) return;
  for (int t = k; t < n; ++t) {
    ef.PVID[t] = ef.PVID[t + 1];
    ef.PVorder[t] = ef.PVorder[t + 1];
    ef.K[t] = ef.K[t + 1];
    ef.Ctrl[t] = ef.Ctrl[t + 1];
  }
  ef.PVID[n] = 0;
  ef.PVorder[n] = 0;
  ef.K[n] = 1;
  ef.Ctrl[n] = 0;
  ef.PVNum = n - 1;
}

void PVDeleteCascade(TApp& app, int procPos, int varPos) {
  TProcessor* found = app.Procs.Find(procPos);
  if (!found || !found->PVs.Valid(varPos)) return;
  TProcessor& proc = *found;
  const int order = PVOrderAt(proc, varPos);

  CompleteOrders(app, procPos, proc);

  // A variable without identity (only a damaged file holds one) can be found by position only;
  // matching identity 0 would strike every reference that holds none.
  if (order > 0) {
    for (TEF& ef : proc.EFs) {
      for (int t = TermCount(ef); t >= 1; --t) {
        if (ef.PVorder[t] == order) {
          EFRemoveTerm(ef, t);
          break;
        }
      }
    }
    for (TVarSet& set : proc.VSs) VSRemoveVar(proc, set, order);
    for (TTun& tun : proc.Tuns) TunRemoveVar(tun, order);
  }
  LinksDeleteForVar(proc, varPos);
  WDDeleteForVar(proc, varPos);
  if (order > 0) XlsUnbindVar(proc.xls, order);

  proc.PVs.Remove(varPos);

  for (TEF& ef : proc.EFs) EFRebind(proc, ef);
  // VSPrepare rather than VSRenumber: the role lists hold positions too.
  for (TVarSet& set : proc.VSs) VSPrepare(proc, set);
  for (TTun& tun : proc.Tuns) TunRebind(proc, tun);
  for (TLink& link : proc.Links) link.VarID = PVPosFor(proc, link.VarID, link.VarOrder);
  for (TWDLink& wd : proc.WDLinks) wd.VarID = PVPosFor(proc, wd.VarID, wd.VarOrder);
  XlsDescriptor& xls = proc.xls;
  for (int b = 1; b <= std::clamp(xls.XLSvarColN, 0, kMaxXlsBindings); ++b) {
    if (xls.XLSOrder[b] > 0) {
      xls.XLSID[b] = PVPosByOrder(proc, xls.XLSOrder[b]);
    } else if (xls.XLSOrder[b] == 0 && !proc.PVs.Valid(xls.XLSID[b])) {
      xls.XLSID[b] = 0;
    }
  }
  ForEachLinkInto(app, procPos, [&](TLink& link) {
    link.InputVarID = PVPosFor(proc, link.InputVarID, link.InputVarOrder);
  });
}

void VSDeleteAndRebind(TProcessor& proc, int pos) {
  if (!proc.VSs.Valid(pos)) return;
  auto complete = [&](int id, int& order) {
    if (order <= 0 && proc.VSs.Valid(id)) order = VSOrderAt(proc, id);
  };
  for (TTun& tun : proc.Tuns) complete(tun.AssociatedVSID, tun.AssociatedVSOrder);
  complete(proc.VSID, proc.VSOrder);

  VSDelete(proc, pos);

  for (TTun& tun : proc.Tuns) RebindSet(proc, tun.AssociatedVSID, tun.AssociatedVSOrder);
  RebindSet(proc, proc.VSID, proc.VSOrder);
  if (proc.CurVSID == pos) {
    proc.CurVSID = 0;
  } else if (proc.CurVSID > pos) {
    --proc.CurVSID;
  }
  if (!proc.VSs.Valid(proc.CurVSID)) proc.CurVSID = 0;
}

}  // namespace vantrel
