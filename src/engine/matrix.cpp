#include "engine/matrix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/tun_edit.h"
#include "model/enums.h"
#include "model/positions.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

// A variable that is missing reads as Active (its mode reads 0).
bool Inactive(const TPV* pv) {
  return pv && pv->ActMode == kModeInactive;
}

double SSOf(const TPV* pv) {
  return pv ? pv->SSvalue : 0.0;
}
double CorrOf(const TPV* pv) {
  return pv ? pv->CorrValue : 0.0;
}

bool IsAssociatedWith(const TTun& tun, const TVarSet& set, int setPos) {
  if (tun.AssociatedVSOrder > 0) return tun.AssociatedVSOrder == set.order;
  return tun.AssociatedVSID > 0 && tun.AssociatedVSID == setPos;
}

// The position of a set member's variable: by its identity, or by its position when it has
// none; 0 when it names no variable.
int MemberPos(const TProcessor& proc, const TVarSet& set, int k) {
  if (set.VarOrder[k] > 0) return PVPosByOrder(proc, set.VarOrder[k]);
  return proc.PVs.Valid(set.VarID[k]) ? set.VarID[k] : 0;
}

// An actuator lag or corrector of input variable (pos, order) that names no variable yet is
// made to act on that variable, so that it is seated from the variable's value.
void BindToInput(TTF& tf, int pos, int order) {
  if (tf.inputOrder > 0 || order < 1) return;
  tf.inputOrder = tf.OutputOrder = order;
  tf.inputID = tf.outputID = pos;
}

// Seats a link of the MV chain at value v: the actuator lag and the corrector have unit static
// gain, so v in gives v out.
void SeatChainLink(TTF& tf, double v, double stepLength) {
  if (tf.typ != kTFTransfer) return;
  tf.filter.x1 = tf.filter.x2 = v;
  tf.filter.y1 = tf.filter.y2 = v - tf.c;
  TFDelayInit(tf.delay, tf.timeDelay, stepLength, v - tf.c);
  tf.output = v;
}

// A full matrix does not fit in the processor's caches, and the dead-time cells of a relation
// are a further hop away from it: the cycle asks for the part of a relation it uses, and then
// for its next dead-time cell, some relations ahead, so that the memory latency overlaps the
// arithmetic instead of adding to it.
constexpr int kPrefetchAhead = 8;
inline void PrefetchRelation(const TTF& tf) {
  // From the kind to the dead-time cells' address: the part of the record a step reads.
  const char* first = reinterpret_cast<const char*>(&tf.typ);
  const char* last = reinterpret_cast<const char*>(&tf.delay.cells) + sizeof(void*) - 1;
  for (const char* p = first; p < last; p += 64) __builtin_prefetch(p, 1);
  __builtin_prefetch(last, 1);
}
// What a set-up reads of a relation whose prepared state it keeps: the line of its kind,
// output and gain, and the line of its identities and prepared numbers.
inline void PrefetchForSetup(const TTF& tf) {
  __builtin_prefetch(&tf.typ, 1);
  __builtin_prefetch(&tf.prepared.initialOutput, 1);
}
// The set-up's entry of a prepared relation: kept when the relation is keepable (TFKeepable).
TFKeptSetup KeptEntry(const TTF& tf, const TProcessor& proc) {
  TFKeptSetup e;
  if (!TFKeepable(tf, proc.PVs.Find(tf.inputID), proc.PVs.Find(tf.outputID))) return e;
  const TFPrepared& pr = tf.prepared;
  e.start = pr.initialSet ? pr.initialOutput : tf.k;
  e.c = tf.c;
  e.G = tf.filter.G;
  e.lead = pr.lead;
  e.inputID = static_cast<uint8_t>(tf.inputID);
  e.outputID = static_cast<uint8_t>(tf.outputID);
  e.flags = TFKeptSetup::kKept | (pr.initialSet ? TFKeptSetup::kInitialSet : 0);
  return e;
}

#ifndef NDEBUG
// Test builds: stops the program when a kept entry is not what its relation gives.
void CheckKeptEntry(const TFKeptSetup& e, const TTF& tf, const TProcessor& proc, double T) {
  TFCheckKept(tf, T);
  const TFKeptSetup now = KeptEntry(tf, proc);
  const auto same = [](double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  };
  if (now.flags != e.flags || !same(now.start, e.start) || !same(now.c, e.c) || !same(now.G, e.G) ||
      !same(now.lead, e.lead) || now.inputID != e.inputID || now.outputID != e.outputID) {
    std::fputs("relation changed without marking its matrix's revision\n", stderr);
    std::abort();
  }
}
#endif

// The rows (1..n) of a column whose relation controls, in order, into `rows`; returns how many.
// Looks at eight flags at a time: most rows of a large matrix only predict.
int ControlRows(const uint8_t* ctrl, int n, int* rows) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  int count = 0;
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w;
    std::memcpy(&w, ctrl + k, sizeof w);
    const uint64_t x = w ^ (kOnes * kCtrlControl);  // a zero byte where a flag controls
    if (((x - kOnes) & ~x & (kOnes << 7)) == 0) continue;
    for (int b = 0; b < 8; ++b) {
      if (ctrl[k + b] == kCtrlControl) rows[count++] = k + b + 1;
    }
  }
  for (; k < n; ++k) {
    if (ctrl[k] == kCtrlControl) rows[count++] = k + 1;
  }
  return count;
}

inline void PrefetchDelayCell(const TTF& tf) {
  const TFDelay& d = tf.delay;
  if (d.n >= 2 && d.pos >= 1 && d.pos <= d.n) __builtin_prefetch(d.cells.data() + (d.pos - 1), 1);
}

// TFStep, TFSteady and TFGain, with the common transfer function (no gain formula) done in
// place.
inline double StepRelation(TTF& tf, const TProcessor& proc, double x) {
  if (tf.typ != kTFTransfer || tf.KFunction) return TFStep(tf, proc, x);
  const double y = TFDelayStep(tf.delay, TFFilterStep(tf.filter, x)) + tf.c;
  tf.output = y;
  return y;
}
inline double SteadyOfRelation(const TTF& tf, const TProcessor& proc, double x) {
  if (tf.typ != kTFTransfer || tf.KFunction) return TFSteady(tf, proc, x);
  return tf.filter.G * x + tf.c;
}
inline double GainOfRelation(const TTF& tf, const TProcessor& proc) {
  if (tf.typ != kTFTransfer || tf.KFunction) return TFGain(tf, proc);
  return tf.filter.G;
}

std::string CorrectorText(double v) {
  return FormatReal(v) + " 1";
}

// Writes the corrector of an input as (d s + 1) / (g s + 1), unless its texts already hold
// that design (so that a repeated set-up formats no number).
void SetCorrector(TTF& cor, double d, double g) {
  TFPrepared& pr = cor.prepared;
  const bool same = pr.designed && pr.designD == d && pr.designG == g && pr.parsed &&
                    cor.num == pr.num && cor.denum == pr.denum;
  if (same) return;
  cor.num = CorrectorText(d);
  cor.denum = CorrectorText(g);
  pr.designD = d;
  pr.designG = g;
  pr.designed = true;
}

// A regulator link between input i and output j of the matrix.
RegLink MakeLink(const TTun& tun, int i, int j, uint8_t kind, double gain) {
  RegLink link;
  link.CVID = tun.VVID[j];
  link.MVID = tun.HVID[i];
  link.CVOrder = tun.VVOrder[j];
  link.MVOrder = tun.HVOrder[i];
  link.kind = kind;
  link.gain = gain;
  return link;
}

}  // namespace

double CorrectorLag(double d, double kk) {
  return kk >= 0 ? d + 0.4 * kk * d : d + kk * (0.1 * d - 0.05);
}

double MVLimited(const TPV& mv, double planned) {
  double a = planned;
  if (mv.MoveControl) {
    double d = a - mv.OldCalcValue;
    if (d > mv.MaxMoveUp) d = mv.MaxMoveUp;
    if (d < -mv.MaxMoveDown) d = -mv.MaxMoveDown;
    if (std::fabs(d) < mv.MinMove) d = 0;
    a = mv.OldCalcValue + d;
  }
  if (a > mv.ControlMax) a = mv.ControlMax;
  if (!(a >= mv.ControlMin)) a = mv.ControlMin;
  return a;
}

namespace {

// The members of a set by their current roles, as positions: the inputs (MVs, then DVs) and
// the basic CVs, each list cut to a matrix's side.
struct SetLists {
  std::vector<int> inputs, cvs;
  int mvn = 0;  // the MVs that lead the inputs
};

SetLists ListsOfSet(const TProcessor& proc, const TVarSet& set) {
  std::vector<int> mvs, dvs, cvs;
  const int members = std::clamp(set.VarN, 0, kMaxMembers);
  for (int k = 1; k <= members; ++k) {
    const int pos = MemberPos(proc, set, k);
    if (pos == 0) continue;
    const TPV& pv = proc.PVs[pos];
    if (pv.role == kRoleMV) mvs.push_back(pos);
    if (pv.role == kRoleDV) dvs.push_back(pos);
    if (pv.role == kRoleCV && pv.io == kIoBasic) cvs.push_back(pos);
  }
  SetLists lists;
  lists.inputs = mvs;
  lists.inputs.insert(lists.inputs.end(), dvs.begin(), dvs.end());
  lists.inputs.resize(std::min<size_t>(lists.inputs.size(), kMaxTunSide));
  cvs.resize(std::min<size_t>(cvs.size(), kMaxTunSide));
  lists.cvs = std::move(cvs);
  lists.mvn = std::min<int>(static_cast<int>(mvs.size()), static_cast<int>(lists.inputs.size()));
  return lists;
}

// The new index (1-based) of a variable by its identity, 0 for none.
class IndexByOrder {
 public:
  IndexByOrder(const TProcessor& proc, const std::vector<int>& positions) {
    for (size_t k = 0; k < positions.size(); ++k) {
      index_.emplace(proc.PVs[positions[k]].Order, static_cast<int>(k) + 1);
    }
  }
  int operator()(int order) const {
    const auto it = index_.find(order);
    return order > 0 && it != index_.end() ? it->second : 0;
  }

 private:
  std::unordered_map<int, int> index_;
};

// An empty matrix of the new size: no relation, identity, class or number.
void ClearMatrix(TTun& tun, int hvn, int vvn) {
  tun.Resize(0, 0);
  tun.Resize(hvn, vvn);
  tun.MVTF.assign(static_cast<size_t>(hvn), UnitTransferFunction());
  tun.corrector.assign(static_cast<size_t>(hvn), UnitTransferFunction());
  for (int i = 1; i <= kMaxTunSide; ++i) {
    tun.HVID[i] = tun.HVOrder[i] = tun.VVID[i] = tun.VVOrder[i] = 0;
    tun.MVI[i] = tun.DVI[i] = tun.CVI[i] = 0;
    tun.T[i] = tun.K0[i] = tun.KK[i] = tun.Tr[i] = 0;
  }
}

// The new rows, each with the lag time, actuator lag and corrector its variable had in the old
// matrix.
void SeatRows(TTun& tun, const TProcessor& proc, const TTun& old, const std::vector<int>& inputs) {
  for (int i = 1; i <= static_cast<int>(inputs.size()); ++i) {
    const int pos = inputs[i - 1];
    const int order = proc.PVs[pos].Order;
    tun.HVID[i] = pos;
    tun.HVOrder[i] = order;
    const int from = [&] {
      for (int r = 1; r <= old.HVN(); ++r) {
        if (old.HVOrder[r] == order) return r;
      }
      return 0;
    }();
    if (from > 0) {
      tun.T[i] = old.T[from];
      if (from <= static_cast<int>(old.MVTF.size())) tun.MVTF[i - 1] = old.MVTF[from - 1];
      if (from <= static_cast<int>(old.corrector.size())) {
        tun.corrector[i - 1] = old.corrector[from - 1];
      }
    }
    BindToInput(tun.MVTF[i - 1], pos, order);
    BindToInput(tun.corrector[i - 1], pos, order);
  }
}

// The new columns, each with the numbers its variable had in the old matrix.
void SeatColumns(TTun& tun, const TProcessor& proc, const TTun& old, const std::vector<int>& cvs) {
  for (int j = 1; j <= static_cast<int>(cvs.size()); ++j) {
    const int pos = cvs[j - 1];
    const int order = proc.PVs[pos].Order;
    tun.VVID[j] = pos;
    tun.VVOrder[j] = order;
    for (int c = 1; c <= old.VVN(); ++c) {
      if (old.VVOrder[c] != order) continue;
      tun.K0[j] = old.K0[c];
      tun.KK[j] = old.KK[c];
      tun.Tr[j] = old.Tr[c];
      break;
    }
  }
}

// Each old cell goes to the cell of its own pair: the relation's identities when it has them,
// else those of its old row and column.
void MoveCells(TTun& tun, const TTun& old, const IndexByOrder& newRow, const IndexByOrder& newCol) {
  for (int i = 1; i <= old.HVN(); ++i) {
    for (int j = 1; j <= old.VVN(); ++j) {
      const TTF& tf = old.TF(i, j);
      const uint8_t ctrl = old.Ctrl(i, j);
      const double kmodel = old.Kmodel(i, j);
      if (tf.typ == kTFNone && ctrl == 0 && kmodel == 0) continue;
      const int r = newRow(tf.inputOrder > 0 ? tf.inputOrder : old.HVOrder[i]);
      const int c = newCol(tf.OutputOrder > 0 ? tf.OutputOrder : old.VVOrder[j]);
      if (r == 0 || c == 0) continue;
      TTF& to = tun.TF(r, c);
      if (to.typ != kTFNone || tun.Ctrl(r, c) != 0) continue;  // the pair's own cell came first
      to = tf;
      tun.Ctrl(r, c) = ctrl;
      tun.Kmodel(r, c) = kmodel;
    }
  }
}

// The regulator links whose pair stays, at the pair's new positions.
void KeepRegLinks(TTun& tun, const IndexByOrder& newRow, const IndexByOrder& newCol) {
  std::erase_if(tun.regLinks,
                [&](const RegLink& l) { return newRow(l.MVOrder) == 0 || newCol(l.CVOrder) == 0; });
  for (RegLink& l : tun.regLinks) {
    l.MVID = tun.HVID[newRow(l.MVOrder)];
    l.CVID = tun.VVID[newCol(l.CVOrder)];
  }
}

// Until the next set-up the inputs are classed by the set's roles.
void ClassBySetRoles(TTun& tun, int mvn) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  tun.MVN = mvn;
  tun.DVN = hvn - tun.MVN;
  for (int k = 1; k <= tun.MVN; ++k) tun.MVI[k] = k;
  for (int k = 1; k <= tun.DVN; ++k) tun.DVI[k] = tun.MVN + k;
  tun.CVN = vvn;
  for (int j = 1; j <= vvn; ++j) tun.CVI[j] = j;
}

}  // namespace

void TunBuild(TTun& tun, TProcessor& proc, int setPos) {
  const TVarSet* set = proc.VSs.Find(setPos);
  if (!set || IsAssociatedWith(tun, *set, setPos)) return;
  const SetLists lists = ListsOfSet(proc, *set);
  const int hvn = static_cast<int>(lists.inputs.size());
  const int vvn = static_cast<int>(lists.cvs.size());

  // The old matrix, its entries given identities where they held only positions.
  TunCompleteOrders(proc, tun);
  const TTun old = tun;
  const IndexByOrder newRow(proc, lists.inputs);
  const IndexByOrder newCol(proc, lists.cvs);

  ClearMatrix(tun, hvn, vvn);
  SeatRows(tun, proc, old, lists.inputs);
  SeatColumns(tun, proc, old, lists.cvs);
  MoveCells(tun, old, newRow, newCol);
  KeepRegLinks(tun, newRow, newCol);
  ClassBySetRoles(tun, lists.mvn);
  tun.AssociatedVSID = setPos;
  tun.AssociatedVSOrder = set->order;
  tun.NeedsSetup = true;
}

namespace {

// What the relation pass of a set-up finds for the steps after it, per input row (1-based).
struct SetupRows {
  explicit SetupRows(int hvn)
      : hvn(hvn),
        inActive(Size(hvn)),
        isMV(Size(hvn)),
        designed(Size(hvn)),
        lead(Size(hvn)),
        leadKK(Size(hvn)),
        ins(Size(hvn)),
        links(Size(hvn)) {}
  static size_t Size(int hvn) { return static_cast<size_t>(hvn) + 1; }

  int hvn;
  std::vector<uint8_t> inActive, isMV, designed;
  // For each input, the lead of the last output with a transfer function and that output's KK.
  std::vector<double> lead, leadKK;
  std::vector<const TPV*> ins;
  std::vector<std::vector<RegLink>> links;  // the regulator links of each input
  bool bound = false;                       // preparing a relation bound it anew
};

// The variables by position, and their values as the set-up found them: preparing a relation
// writes no CorrValue.
struct SetupVars {
  explicit SetupVars(TProcessor& proc) {
    for (int v = 1; v <= proc.PVN(); ++v) {
      vars[v] = &proc.PVs[v];
      corr[v] = vars[v]->CorrValue;
      corrZero[v] = IsZero(corr[v]);
    }
  }
  std::array<TPV*, kMaxVars + 1> vars{};
  std::array<double, kMaxVars + 1> corr{};
  std::array<uint8_t, kMaxVars + 1> corrZero{};
};

// One output's column of the matrix, as the relation pass reads it.
struct SetupColumn {
  SetupColumn(TTun& tun, TProcessor& proc, int j, TFKeptSetup* keptEntries)
      : j(j),
        outPos(tun.VVID[j]),
        out(proc.PVs.Find(outPos)),
        outActive(!Inactive(out)),
        kk(tun.KK[j]),
        relations(tun.WorkingColumn(j)),
        ctrl(tun.CtrlColumn(j)),
        kmodel(tun.KmodelColumn(j)),
        entries(keptEntries) {}
  int j;
  int outPos;
  TPV* out;
  bool outActive;
  double kk;
  TTF* relations;
  const uint8_t* ctrl;
  double* kmodel;
  TFKeptSetup* entries;
};

// The set-up's context: at a step other than the last set-up's, every relation, actuator lag
// and corrector is designed and seated afresh from the current values.
TFContext SetupContext(const TTun& tun, const TProcessor& proc, const TFContext& ctx) {
  TFContext c = ctx;
  if (c.namesKey == 0) c.namesKey = VarNamesKey(proc);
  // A dead-time line counts its dead time in steps and a filter's past values are a step apart:
  // nothing kept under the old step is read, as when the application is opened with the new
  // step. A matrix never set up has no step of its own and is seated too.
  if (tun.setupStep != c.stepLength) c.initFromValues = true;
  return c;
}

// Step 1: the lists' positions from identities and the reverse, and the actuator lags and
// correctors bound to their inputs. The relations complete their own identities when they
// are prepared.
void BindLists(TTun& tun, TProcessor& proc) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  for (int i = 1; i <= hvn; ++i) PVCompleteOrder(proc, tun.HVID[i], tun.HVOrder[i]);
  for (int j = 1; j <= vvn; ++j) PVCompleteOrder(proc, tun.VVID[j], tun.VVOrder[j]);
  for (int i = 1; i <= hvn; ++i) {
    if (tun.HVID[i] == 0 && tun.HVOrder[i] > 0) tun.HVID[i] = PVPosByOrder(proc, tun.HVOrder[i]);
  }
  for (int j = 1; j <= vvn; ++j) {
    if (tun.VVID[j] == 0 && tun.VVOrder[j] > 0) tun.VVID[j] = PVPosByOrder(proc, tun.VVOrder[j]);
  }
  if (static_cast<int>(tun.MVTF.size()) < hvn) tun.MVTF.resize(hvn, UnitTransferFunction());
  if (static_cast<int>(tun.corrector.size()) < hvn) {
    tun.corrector.resize(hvn, UnitTransferFunction());
  }
  for (int i = 1; i <= hvn; ++i) {
    BindToInput(tun.MVTF[i - 1], tun.HVID[i], tun.HVOrder[i]);
    BindToInput(tun.corrector[i - 1], tun.HVID[i], tun.HVOrder[i]);
  }
}

// Step 2 for the inputs: the actuator lags.
void PrepareActuatorLags(TTun& tun, TProcessor& proc, const TFContext& c) {
  for (int i = 1; i <= tun.HVN(); ++i) TFPrepare(tun.MVTF[i - 1], proc, c);
}

// A column whose every relation is kept: what TFPrepareKept does, read from the entries.
// Returns the last input with a transfer function.
int SeatKeptColumn(const SetupColumn& col, [[maybe_unused]] const TProcessor& proc,
                   const SetupVars& v, [[maybe_unused]] double T, SetupRows& rows) {
  const int hvn = rows.hvn;
  const uint8_t* inActive = rows.inActive.data();
  double* lead = rows.lead.data();
  double* leadKK = rows.leadKK.data();
  for (int i = 1; i <= hvn; ++i) {
    const TFKeptSetup& e = col.entries[i - 1];
#ifndef NDEBUG
    CheckKeptEntry(e, col.relations[i - 1], proc, T);
#endif
    const double y0 =
        (e.flags & TFKeptSetup::kInitialSet) ? e.start : e.start * v.corr[e.inputID] + e.c;
    col.relations[i - 1].output = y0;
    if (v.corrZero[e.outputID]) v.vars[e.outputID]->CalcValue = y0;
    col.kmodel[i - 1] = col.ctrl[i - 1] != kCtrlNone && inActive[i] && col.outActive ? e.G : 0.0;
    lead[i] = e.lead;
    leadKK[i] = col.kk;
  }
  std::fill(rows.designed.begin() + 1, rows.designed.end(), uint8_t{1});
  return hvn;
}

// A column prepared relation by relation, its kept entries written anew. Returns the last
// input with a transfer function (0 when none) and whether every relation is kept.
std::pair<int, bool> PrepareColumn(const SetupColumn& col, const TTun& tun, TProcessor& proc,
                                   const TFContext& rc, SetupRows& rows) {
  const int hvn = rows.hvn;
  int lastTransfer = 0;
  uint8_t whole = 1;
  for (int i = 1; i <= hvn; ++i) {
    if (i + kPrefetchAhead <= hvn) PrefetchForSetup(col.relations[i - 1 + kPrefetchAhead]);
    TTF& tf = col.relations[i - 1];
    // A relation nearly always links the variables of its row and column.
    const TPV* from = tf.inputID == tun.HVID[i] ? rows.ins[i] : proc.PVs.Find(tf.inputID);
    TPV* to = tf.outputID == col.outPos ? col.out : proc.PVs.Find(tf.outputID);
    if (!TFPrepareKept(tf, from, to, rc)) {
      const int inputID = tf.inputID, outputID = tf.outputID;
      const int inputOrder = tf.inputOrder, outputOrder = tf.OutputOrder;
      const uint64_t k = std::bit_cast<uint64_t>(tf.k);
      TFPrepare(tf, proc, rc);
      rows.bound |= tf.inputID != inputID || tf.outputID != outputID ||
                    tf.inputOrder != inputOrder || tf.OutputOrder != outputOrder ||
                    std::bit_cast<uint64_t>(tf.k) != k;
    }
    col.entries[i - 1] = KeptEntry(tf, proc);
    whole &= col.entries[i - 1].flags & TFKeptSetup::kKept;
    if (tf.typ == kTFTransfer) {
      rows.lead[i] = tf.prepared.lead;
      rows.leadKK[i] = col.kk;
      rows.designed[i] = 1;
      lastTransfer = i;
    }
    const bool used = col.ctrl[i - 1] != kCtrlNone && rows.inActive[i] && col.outActive;
    col.kmodel[i - 1] = used ? GainOfRelation(tf, proc) : 0.0;
  }
  return {lastTransfer, whole != 0};
}

// The controlling relations of a column: their inputs are MVs, and the regulator links.
void ColumnRegLinks(const SetupColumn& col, const TTun& tun, double T, SetupRows& rows) {
  const int hvn = rows.hvn;
  const TPV* out = col.out;
  const double k0 = tun.K0[col.j];
  std::array<int, kMaxTunSide> controlRows;
  const int controlling = ControlRows(col.ctrl, hvn, controlRows.data());
  const bool iLinks =
      tun.IRegulatorOn && out && out->OptimizationDirect == kOptDirectSV && !IsZero(k0);
  for (int k = 0; k < controlling; ++k) {
    const int i = controlRows[k];
    rows.isMV[i] = 1;
    if (!rows.inActive[i] || !col.outActive) continue;
    if (iLinks) {
      double range = out->LimitMax - out->LimitMin;
      if (IsZero(range)) range = 1;
      const TPV* in = rows.ins[i];
      const double mvRange = in ? in->LimitMax - in->LimitMin : 0.0;
      rows.links[i].push_back(MakeLink(tun, i, col.j, kRegLinkI, k0 * mvRange / range / T));
    }
    if (col.kmodel[i - 1] > kIntegratingGainLimit) {
      const double gain = IsZero(k0) ? 1.0 : k0 / T;
      rows.links[i].push_back(MakeLink(tun, i, col.j, kRegLinkIntegrating, gain));
    }
  }
}

// Steps 2 to 6 for the relations, in one pass over the matrix, column by column (the order in
// which the cycle reads them, so that the dead-time cells seated here lie in that order).
// Every result depends on its own relation only: preparing a relation writes no CorrValue,
// which is all that a gain reads. For each input the corrector of the last output with a
// transfer function wins, for each output the Tr of the last input.
SetupRows PrepareRelations(TTun& tun, TProcessor& proc, const TFContext& c) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  const double T = c.stepLength;
  SetupRows rows(hvn);
  for (int i = 1; i <= hvn; ++i) {
    rows.ins[i] = proc.PVs.Find(tun.HVID[i]);
    rows.inActive[i] = !Inactive(rows.ins[i]);
  }
  // No relation changed since the last set-up for this step: their texts are not compared
  // again. Preparing a relation may bind it anew (identities, positions) or fix the gain of
  // K = F(x); the matrix is marked changed when it did.
  TFContext rc = c;
  rc.textsKept =
      tun.setupRevision != 0 && tun.setupRevision == tun.Revision() && tun.setupStep == T;
  // While the variables' positions and identities stand as well, what the set-up reads of a
  // kept relation is in the matrix's entries, in storage order: of the record it only writes
  // the output. Any other set-up fills the entries anew.
  const size_t cells = static_cast<size_t>(hvn) * static_cast<size_t>(vvn);
  TTun::KeptSetup& kept = tun.kept;
  const bool useKept = rc.textsKept && !rc.initFromValues && kept.namesKey == c.namesKey &&
                       kept.relations.size() == cells &&
                       kept.wholeColumns.size() == static_cast<size_t>(vvn);
  if (!useKept) {
    kept.relations.assign(cells, TFKeptSetup{});
    kept.wholeColumns.assign(static_cast<size_t>(vvn), 0);
  }
  const SetupVars vars(proc);
  for (int j = 1; j <= vvn; ++j) {
    const SetupColumn col(tun, proc, j, kept.relations.data() + static_cast<size_t>(j - 1) * hvn);
    int lastTransfer = 0;  // the last input with a transfer function sets Tr
    if (useKept && kept.wholeColumns[j - 1]) {
      lastTransfer = SeatKeptColumn(col, proc, vars, T, rows);
    } else {
      const auto [last, whole] = PrepareColumn(col, tun, proc, rc, rows);
      lastTransfer = last;
      kept.wholeColumns[j - 1] = whole;
    }
    ColumnRegLinks(col, tun, T, rows);
    if (lastTransfer > 0) tun.Tr[j] = 3 * CorrectorLag(rows.lead[lastTransfer], col.kk);
  }
  return rows;
}

// Step 3: the correctors. Every one is prepared, designed or not, so that an input without a
// transfer function still passes its planned value through unchanged.
void PrepareCorrectors(TTun& tun, TProcessor& proc, const TFContext& c, const SetupRows& rows) {
  for (int i = 1; i <= tun.HVN(); ++i) {
    if (rows.designed[i]) {
      SetCorrector(tun.corrector[i - 1], rows.lead[i], CorrectorLag(rows.lead[i], rows.leadKK[i]));
    }
    TFPrepare(tun.corrector[i - 1], proc, c);
  }
}

// Step 4: the inputs that a relation controls are MVs, the others DVs.
void ClassInputs(TTun& tun, const std::vector<uint8_t>& isMV) {
  tun.MVN = 0;
  tun.DVN = 0;
  for (int i = 1; i <= tun.HVN(); ++i) {
    if (isMV[i]) {
      tun.MVI[++tun.MVN] = i;
    } else {
      tun.DVI[++tun.DVN] = i;
    }
  }
  for (int k = tun.MVN + 1; k <= kMaxTunSide; ++k) tun.MVI[k] = 0;
  for (int k = tun.DVN + 1; k <= kMaxTunSide; ++k) tun.DVI[k] = 0;
}

// Step 5: the outputs whose variable is a CV.
void ClassOutputs(TTun& tun, const TProcessor& proc) {
  tun.CVN = 0;
  for (int j = 1; j <= tun.VVN(); ++j) {
    const TPV* out = proc.PVs.Find(tun.VVID[j]);
    if (out && out->role == kRoleCV) tun.CVI[++tun.CVN] = j;
  }
  for (int k = tun.CVN + 1; k <= kMaxTunSide; ++k) tun.CVI[k] = 0;
}

// Step 6: the regulator links, input by input.
void GatherRegLinks(TTun& tun, const SetupRows& rows) {
  tun.regLinks.clear();
  for (int i = 1; i <= tun.HVN(); ++i) {
    tun.regLinks.insert(tun.regLinks.end(), rows.links[i].begin(), rows.links[i].end());
  }
}

}  // namespace

void TunSetup(TTun& tun, TProcessor& proc, const TFContext& ctx) {
  if ((tun.AssociatedVSID == 0 && tun.AssociatedVSOrder == 0) || tun.HVN() < 1 || tun.VVN() < 1) {
    return;
  }
  const TFContext c = SetupContext(tun, proc, ctx);
  BindLists(tun, proc);
  PrepareActuatorLags(tun, proc, c);
  const SetupRows rows = PrepareRelations(tun, proc, c);
  PrepareCorrectors(tun, proc, c, rows);
  ClassInputs(tun, rows.isMV);
  ClassOutputs(tun, proc);
  GatherRegLinks(tun, rows);
  if (rows.bound) tun.MarkRelationsChanged();
  tun.setupRevision = tun.Revision();
  tun.setupStep = c.stepLength;
  tun.kept.namesKey = c.namesKey;
}

void TunDesignCorrectors(TTun& tun, TProcessor& proc, double stepLength) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  if (static_cast<int>(tun.corrector.size()) < hvn) {
    tun.corrector.resize(hvn, UnitTransferFunction());
  }
  const TTun& relations = tun;  // reading the relations leaves their revision alone
  std::vector<double> lead(static_cast<size_t>(hvn) + 1), lag(static_cast<size_t>(hvn) + 1);
  std::vector<uint8_t> designed(static_cast<size_t>(hvn) + 1);
  for (int j = 1; j <= vvn; ++j) {
    const double kk = tun.KK[j];
    int lastTransfer = 0;
    for (int i = 1; i <= hvn; ++i) {
      const TTF& tf = relations.TF(i, j);
      if (tf.typ != kTFTransfer) continue;
      lead[i] = TFLead(tf);
      lag[i] = CorrectorLag(lead[i], kk);
      designed[i] = 1;
      lastTransfer = i;
    }
    if (lastTransfer > 0) tun.Tr[j] = 3 * CorrectorLag(lead[lastTransfer], kk);
  }
  const TFContext ctx{stepLength, false, 0};
  for (int i = 1; i <= hvn; ++i) {
    if (!designed[i]) continue;
    BindToInput(tun.corrector[i - 1], tun.HVID[i], tun.HVOrder[i]);
    SetCorrector(tun.corrector[i - 1], lead[i], lag[i]);
    TFPrepare(tun.corrector[i - 1], proc, ctx);
  }
}

namespace {

// Output prediction (step 4) and, with kSteady, steady-state prediction (step 5), in one pass
// over the relations. Relations are stepped column by column and each output is written before
// the next column: a formula of a later relation may read it. The two predictions share no
// attribute (the step reads CorrValue and writes CalcValue and CorrValue, the steady state reads
// and writes SSvalue), so doing both per column gives what two passes would.
template <bool kSteady>
void PredictOutputs(TTun& tun, TProcessor& proc) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  std::vector<TPV*> ins(static_cast<size_t>(hvn) + 1, nullptr);
  std::vector<uint8_t> inActive(static_cast<size_t>(hvn) + 1, 0);
  for (int i = 1; i <= hvn; ++i) {
    ins[i] = proc.PVs.Find(tun.HVID[i]);
    inActive[i] = !Inactive(ins[i]);
  }
  for (int j = 1; j <= vvn; ++j) {
    TPV* out = proc.PVs.Find(tun.VVID[j]);
    if (Inactive(out)) continue;
    double sum = 0;
    [[maybe_unused]] double steady = 0;
    TTF* column = tun.WorkingColumn(j);
    const uint8_t* ctrl = tun.CtrlColumn(j);
    for (int i = 1; i <= hvn; ++i) {
      if (i + 2 * kPrefetchAhead <= hvn) PrefetchRelation(column[i - 1 + 2 * kPrefetchAhead]);
      if (i + kPrefetchAhead <= hvn) PrefetchDelayCell(column[i - 1 + kPrefetchAhead]);
      if (!inActive[i] || ctrl[i - 1] == kCtrlNone) continue;
      TTF& tf = column[i - 1];
      sum += StepRelation(tf, proc, CorrOf(ins[i]));
      if constexpr (kSteady) steady += SteadyOfRelation(tf, proc, SSOf(ins[i]));
    }
    if (out) {
      out->CalcValue = sum;
      out->CorrValue = sum + out->innovation;
      if constexpr (kSteady) out->SSvalue = steady + out->innovation;
    }
  }
  if constexpr (kSteady) {
    for (const RegLink& link : tun.regLinks) {
      if (TPV* mv = proc.PVs.Find(link.MVID)) mv->SSvalue = 0;
      if (TPV* cv = proc.PVs.Find(link.CVID)) cv->SSvalue = cv->SV;
    }
  }
}

}  // namespace

void TunPredictOutputs(TTun& tun, TProcessor& proc) {
  if (tun.HVN() < 1 || tun.VVN() < 1) return;
  PredictOutputs<false>(tun, proc);
}

void TunStep(TTun& tun, TProcessor& proc, const TFContext& ctx) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  if (hvn < 1 || vvn < 1) return;
  const int mvn = std::clamp(tun.MVN, 0, hvn);

  // 1. MV chain.
  for (int k = 1; k <= mvn; ++k) {
    const int i = tun.MVI[k];
    if (i < 1 || i > hvn) continue;
    TPV* mv = proc.PVs.Find(tun.HVID[i]);
    if (Inactive(mv)) continue;
    const double planned = SSOf(mv);
    const double a = TFStep(tun.corrector[i - 1], proc, planned);
    const double b = tun.CorrectorOn ? a : planned;
    const double moved = TFStep(tun.MVTF[i - 1], proc, b);
    if (mv) mv->CalcValue = moved;
  }

  // 2. Regulator links.
  for (const RegLink& link : tun.regLinks) {
    TPV* cv = proc.PVs.Find(link.CVID);
    TPV* mv = proc.PVs.Find(link.MVID);
    if (cv) cv->EV = cv->SV - cv->CorrValue;
    const double ev = cv ? cv->EV : 0.0;
    if (!mv) continue;
    if (link.kind == kRegLinkIntegrating) {
      mv->CalcValue = ev * link.gain;
    } else if (link.kind == kRegLinkI && tun.IRegulatorOn) {
      mv->CalcValue += ev * link.gain;
    }
  }

  // 3. MV limits, inactive MVs included.
  for (int k = 1; k <= mvn; ++k) {
    const int i = tun.MVI[k];
    if (i < 1 || i > hvn) continue;
    TPV* mv = proc.PVs.Find(tun.HVID[i]);
    if (!mv) continue;
    const double a = MVLimited(*mv, mv->CalcValue);
    mv->CalcValue = mv->ProcValue = mv->CorrValue = a;
  }

  // 4 and 5.
  PredictOutputs<true>(tun, proc);

  // Range check, in automatic mode only.
  if (proc.ControlMode == 0) return;
  tun.NeedsSetup = false;
  for (int j = 1; j <= vvn; ++j) {
    const TPV* out = proc.PVs.Find(tun.VVID[j]);
    if (!out || Inactive(out)) continue;
    if (!(out->SSvalue >= out->ControlMin) || out->SSvalue > out->ControlMax) {
      tun.NeedsSetup = true;
      break;
    }
  }
  if (tun.NeedsSetup) {
    TFContext c = ctx;
    c.initFromValues = false;  // a re-linearisation during the run keeps every state
    TunSetup(tun, proc, c);
  }
}

void TunStart(TTun& tun, TProcessor& proc, double stepLength) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  // Lines seated here for another step than the filters were designed for: the next set-up
  // designs and seats the matrix as a whole.
  if (stepLength != tun.setupStep) tun.setupStep = std::numeric_limits<double>::quiet_NaN();
  for (int j = 1; j <= vvn; ++j) {
    double sum = 0;
    for (int i = 1; i <= hvn; ++i) {
      if (tun.Ctrl(i, j) == kCtrlNone) continue;
      const TPV* in = proc.PVs.Find(tun.HVID[i]);
      TTF& tf = tun.WorkingColumn(j)[i - 1];
      const double y = TFSteady(tf, proc, in ? in->InitValue : 0.0);
      TFReseat(tf, proc, y, stepLength);
      sum += y;
    }
    if (TPV* out = proc.PVs.Find(tun.VVID[j])) {
      out->CalcValue = sum;
      out->CorrValue = out->InitValue;
      // The model's average starts where the model does, not at the measured start: the
      // calibration by averages compares it with the measurement's average, and a start at the
      // measured value would take the bias just seated below out of the first correction.
      out->CalcAverage = out->OldCalcAverage = sum;
    }
  }
  if (!proc.InitInnoToZero) {
    for (int j = 1; j <= vvn; ++j) {
      if (TPV* out = proc.PVs.Find(tun.VVID[j])) out->innovation = out->CorrValue - out->CalcValue;
    }
  }
  const int lags =
      std::min<int>(hvn, static_cast<int>(std::min(tun.MVTF.size(), tun.corrector.size())));
  for (int i = 1; i <= lags; ++i) {
    const TPV* mv = proc.PVs.Find(tun.HVID[i]);
    const double v = mv ? mv->InitValue : 0.0;
    SeatChainLink(tun.MVTF[i - 1], v, stepLength);
    SeatChainLink(tun.corrector[i - 1], v, stepLength);
  }
}

}  // namespace vantrel
