/*
 * Creates, deletes and looks up the model's applications and processors and each processor's child
 * records, all kept in RecordTables where a removal shifts later positions down by one. Each
 * record also carries an order number taken from an ever-rising counter: OrderN for processors,
 * and PVOrderN, which EFs, variable sets, tunings and variables share. The PosByOrder functions
 * map an order back to the record's current position. Variable sets store their members by order
 * in VarOrder and derive VarID positions and role lists from it. After variables move, VSRenumber,
 * VSPrepare or VSRebuild must run to bring those derived values up to date.
 */
#include "model/tables.h"

#include <algorithm>
#include <string>

#include "model/catalogue.h"
#include "model/text.h"

namespace vantrel {

namespace {

// The number follows the base with no separator, e.g. ("Var", 3) gives "Var3".
std::string Numbered(std::string_view base, int n) {
  return std::string(base) + std::to_string(n);
}

// Appends a member's position to the role list of its variable. A member whose identity names
// no variable (position 0) joins no list, so position 0 never reaches the variable table.
void AppendToRoleList(const TProcessor& proc, TVarSet& set, int pos) {
  const TPV* pv = proc.PVs.Find(pos);
  if (!pv) return;
  switch (pv->role) {
    case kRoleCV:
      // The count is raised before the store, so each list is 1-based: the first CV member goes to
      // CV[1] and CVN becomes 1.
      set.CV[++set.CVN] = pos;
      break;
    case kRoleMV:
      set.MV[++set.MVN] = pos;
      break;
    case kRoleDV:
      set.DV[++set.DVN] = pos;
      break;
    case kRolePOV:
      set.POV[++set.POVN] = pos;
      break;
    default:
      break;  // role None: a member in no role list
  }
}

// Called before the lists are refilled, so that a member is not appended a second time.
void ClearRoleLists(TVarSet& set) {
  set.CV.fill(0);
  set.MV.fill(0);
  set.DV.fill(0);
  set.POV.fill(0);
  set.CVN = set.MVN = set.DVN = set.POVN = 0;
}

}  // namespace

// Returns the new 1-based position, which also becomes CurApp, or 0 when the table is full. The
// name takes the new count, while Serial takes the next value of a counter that never goes down.
int AppAdd(Workspace& ws) {
  TApp* app = ws.Apps.Append();
  if (!app) return 0;
  app->name = Numbered("Приложение ", ws.AppN());
  app->Serial = ++ws.AppSerialN;
  ws.CurApp = ws.AppN();
  return ws.CurApp;
}

// The new application gets one processor holding one variable set and one tuning, is marked
// InitRequired, and processor 1 is selected.
int AppAddWithProcessor(Workspace& ws) {
  const int pos = AppAdd(ws);
  if (!pos) return 0;
  TApp& app = ws.Apps[pos];
  ProcAddFull(app);
  app.InitRequired = true;
  ws.CurProc = 1;
  return pos;
}

void AppDelete(Workspace& ws, int pos) {
  ws.Apps.Remove(pos);
}

// Only an append is accepted: pos must equal ProcN()+1, or the result is nullptr. With OrderN at
// 4, the new processor gets Order 5 whatever its position.
TProcessor* ProcAlloc(TApp& app, int pos) {
  if (pos != app.ProcN() + 1) return nullptr;
  TProcessor* proc = app.Procs.Append();
  if (!proc) return nullptr;
  proc->Order = ++app.OrderN;
  return proc;
}

int ProcAdd(TApp& app) {
  TProcessor* proc = ProcAlloc(app, app.ProcN() + 1);
  if (!proc) return 0;
  proc->name = Numbered("Процессор ", app.ProcN());
  return app.ProcN();
}

// The children draw on PVOrderN, so in a fresh processor the variable set gets order 1 and the
// tuning gets order 2.
int ProcAddFull(TApp& app) {
  const int pos = ProcAdd(app);
  if (!pos) return 0;
  VSAdd(app.Procs[pos]);
  TunAdd(app.Procs[pos]);
  return pos;
}

void ProcDelete(TApp& app, int pos) {
  app.Procs.Remove(pos);
}

int ProcOrderAt(const TApp& app, int pos) {
  const TProcessor* proc = app.Procs.Find(pos);
  return proc ? proc->Order : 0;
}

int ProcPosByOrder(const TApp& app, int order) {
  if (order < 1) return 0;
  for (int i = app.ProcN(); i >= 1; --i) {
    if (app.Procs[i].Order == order) return i;
  }
  return 0;
}

TEF* EFAlloc(TProcessor& proc) {
  return proc.EFs.Append();
}

// Because EFs, variable sets, tunings and variables share PVOrderN, an order never repeats across
// these four tables of one processor.
int EFAdd(TProcessor& proc) {
  TEF* ef = EFAlloc(proc);
  if (!ef) return 0;
  ef->order = ++proc.PVOrderN;
  return proc.EFN();
}

TVarSet* VSAlloc(TProcessor& proc) {
  return proc.VSs.Append();
}

int VSAdd(TProcessor& proc) {
  TVarSet* set = VSAlloc(proc);
  if (!set) return 0;
  set->order = ++proc.PVOrderN;
  return proc.VSN();
}

TTun* TunAlloc(TProcessor& proc) {
  return proc.Tuns.Append();
}

int TunAdd(TProcessor& proc) {
  TTun* tun = TunAlloc(proc);
  if (!tun) return 0;
  tun->order = ++proc.PVOrderN;
  return proc.TunN();
}

// Fullness is checked before the record is built, so the Append below cannot return nullptr. The
// name uses the new count, so the third variable becomes Var3.
int PVAdd(TProcessor& proc) {
  if (proc.PVs.Full()) return 0;
  auto pv = std::make_unique<TPV>();
  InitVariable(*pv);
  pv->Order = ++proc.PVOrderN;
  TPV* added = proc.PVs.Append(std::move(pv));
  added->name = Numbered("Var", proc.PVN());
  return proc.PVN();
}

TWDLink* WDAlloc(TProcessor& proc) {
  return proc.WDLinks.Append();
}

int ServerAdd(TProcessor& proc) {
  return proc.Servers.Append() ? proc.ServerN() : 0;
}
int LinkAdd(TProcessor& proc) {
  return proc.Links.Append() ? proc.LinkN() : 0;
}
int WDAdd(TProcessor& proc) {
  return WDAlloc(proc) ? proc.WDNum() : 0;
}

void EFDelete(TProcessor& proc, int pos) {
  proc.EFs.Remove(pos);
}
void VSDelete(TProcessor& proc, int pos) {
  proc.VSs.Remove(pos);
}
void TunDelete(TProcessor& proc, int pos) {
  proc.Tuns.Remove(pos);
}
void LinkDelete(TProcessor& proc, int pos) {
  proc.Links.Remove(pos);
}
void WDDelete(TProcessor& proc, int pos) {
  proc.WDLinks.Remove(pos);
}

// Links in direction 0 or 1 name a source by its position. A link naming pos is deleted, and
// higher ids shift down to match the table, so removing source 2 turns ServerID 3 into 2. The loop
// runs backward so that a deletion does not skip the next link.
void ServerDelete(TProcessor& proc, int pos) {
  if (!proc.Servers.Valid(pos)) return;
  proc.Servers.Remove(pos);
  for (int i = proc.LinkN(); i >= 1; --i) {
    TLink& link = proc.Links[i];
    if (link.LinkDir > 1) continue;  // direction 2 names a processor, not a source
    if (link.ServerID == pos) {
      LinkDelete(proc, i);
    } else if (link.ServerID > pos) {
      --link.ServerID;
    }
  }
  // Watchdogs and the heartbeat name sources the same way; one that named the removed source
  // names none afterwards instead of silently reading another one.
  auto renumber = [pos](int& id) {
    if (id == pos) {
      id = 0;
    } else if (id > pos) {
      --id;
    }
  };
  for (TWDLink& wd : proc.WDLinks) renumber(wd.ServerID);
  renumber(proc.WDServerID);
}

void LinksDeleteForVar(TProcessor& proc, int pos) {
  // Runs backward so that each removal shifts only links that have already been checked.
  for (int i = proc.LinkN(); i >= 1; --i) {
    if (proc.Links[i].VarID == pos) LinkDelete(proc, i);
  }
}

void WDDeleteForVar(TProcessor& proc, int pos) {
  for (int i = proc.WDNum(); i >= 1; --i) {
    if (proc.WDLinks[i].VarID == pos) WDDelete(proc, i);
  }
}

int PVOrderAt(const TProcessor& proc, int pos) {
  const TPV* pv = proc.PVs.Find(pos);
  return pv ? pv->Order : 0;
}

int PVPosByOrder(const TProcessor& proc, int order) {
  if (order < 1) return 0;
  for (int i = 1; i <= proc.PVN(); ++i) {
    if (proc.PVs[i].Order == order) return i;
  }
  return 0;
}

int VSOrderAt(const TProcessor& proc, int pos) {
  const TVarSet* set = proc.VSs.Find(pos);
  return set ? set->order : 0;
}

int VSPosByOrder(const TProcessor& proc, int order) {
  if (order < 1) return 0;
  for (int i = 1; i <= proc.VSN(); ++i) {
    if (proc.VSs[i].order == order) return i;
  }
  return 0;
}

int TunPosByOrder(const TProcessor& proc, int order) {
  if (order < 1) return 0;
  for (int i = 1; i <= proc.TunN(); ++i) {
    if (proc.Tuns[i].order == order) return i;
  }
  return 0;
}

// The name goes through ModelText with kShortText so it compares like the stored names. The scan
// runs from the end, so among duplicate names the highest position wins.
int PVPosByName(const TProcessor& proc, std::string_view name) {
  if (name.empty()) return 0;
  const std::string key = ModelText(name, kShortText);
  for (int i = proc.PVN(); i >= 1; --i) {
    if (proc.PVs[i].name == key) return i;
  }
  return 0;
}

// Gives 0 when no variable has that name, because PVOrderAt(0) finds no record.
int PVOrderByName(const TProcessor& proc, std::string_view name) {
  return PVOrderAt(proc, PVPosByName(proc, name));
}

void PVSetCalc(TProcessor& proc, int pos, double value) {
  if (TPV* pv = proc.PVs.Find(pos)) pv->CalcValue = value;
}

double PVGetCorr(const TProcessor& proc, int pos) {
  const TPV* pv = proc.PVs.Find(pos);
  return pv ? pv->CorrValue : 0.0;
}

// A member whose variable no longer exists gets VarID 0. The role lists are left untouched;
// VSPrepare rebuilds them as well.
void VSRenumber(const TProcessor& proc, TVarSet& set) {
  set.VarN = std::clamp(set.VarN, 0, kMaxMembers);
  for (int i = 1; i <= set.VarN; ++i) set.VarID[i] = PVPosByOrder(proc, set.VarOrder[i]);
}

void VSPrepare(const TProcessor& proc, TVarSet& set) {
  ClearRoleLists(set);
  set.VarN = std::clamp(set.VarN, 0, kMaxMembers);
  for (int i = 1; i <= set.VarN; ++i) {
    set.VarID[i] = PVPosByOrder(proc, set.VarOrder[i]);
    AppendToRoleList(proc, set, set.VarID[i]);
  }
}

// Any later repeat of an order is zeroed first. The surviving members are then packed to the front
// with their Essential flags, so orders {5,0,5,7} become {5,7} with VarN 2.
void VSRebuild(const TProcessor& proc, TVarSet& set) {
  const int n = std::clamp(set.VarN, 0, kMaxMembers);
  for (int i = 1; i <= n; ++i) {
    if (set.VarOrder[i] <= 0) continue;
    for (int j = i + 1; j <= n; ++j) {
      if (set.VarOrder[j] == set.VarOrder[i]) set.VarOrder[j] = 0;
    }
  }
  // Copies are needed because the arrays are cleared before being refilled from them.
  const auto orders = set.VarOrder;
  const auto essential = set.Essential;
  set.VarN = 0;
  set.VarID.fill(0);
  set.VarOrder.fill(0);
  set.Essential.fill(0);
  ClearRoleLists(set);
  for (int i = 1; i <= n; ++i) {
    if (orders[i] <= 0) continue;
    const int k = ++set.VarN;
    set.VarOrder[k] = orders[i];
    set.Essential[k] = essential[i];
    set.VarID[k] = PVPosByOrder(proc, orders[i]);
    AppendToRoleList(proc, set, set.VarID[k]);
  }
}

// Every member with this order is zeroed, and VSRebuild then closes the gaps.
void VSRemoveVar(const TProcessor& proc, TVarSet& set, int order) {
  for (int i = 1; i <= set.VarN; ++i) {
    if (set.VarOrder[i] == order) {
      set.VarOrder[i] = 0;
      set.VarID[i] = 0;
    }
  }
  VSRebuild(proc, set);
}

void VSRebuildAll(TProcessor& proc) {
  for (TVarSet& set : proc.VSs) VSRebuild(proc, set);
}

}  // namespace vantrel
