#include "engine/tun_edit.h"

#include <algorithm>
#include <utility>

#include "expr/formula.h"
#include "model/positions.h"
#include "model/tables.h"

namespace vantrel {

namespace {

// Moves entries from+1..n of a 1-based list down one place and gives entry n `fill`.
template <class T, size_t N>
void ShiftDown(std::array<T, N>& list, int from, int n, T fill) {
  for (int k = from; k < n; ++k) list[k] = list[k + 1];
  list[n] = fill;
}

// The same for the per-row transfer functions (element k - 1 belongs to row k).
void ShiftDown(std::vector<TTF>& list, int from, int n) {
  if (static_cast<int>(list.size()) < n) list.resize(n, UnitTransferFunction());
  for (int k = from; k < n; ++k) list[k - 1] = std::move(list[k]);
  list[n - 1] = UnitTransferFunction();
}

// Drops index `idx` from a list of row or column indices and renumbers the later ones.
void RemoveIndex(List1<int, kMaxTunSide>& list, int& count, int idx) {
  const int n = std::clamp(count, 0, kMaxTunSide);
  int kept = 0;
  for (int k = 1; k <= n; ++k) {
    const int v = list[k];
    if (v == idx) continue;
    list[++kept] = v > idx ? v - 1 : v;
  }
  for (int k = kept + 1; k <= n; ++k) list[k] = 0;
  count = kept;
}

// A side of a regulator link names the variable when its identity matches, or, lacking an
// identity, its position does.
bool SideNames(int id, int ord, int pos, int order) {
  if (ord > 0) return order > 0 && ord == order;
  return pos > 0 && id == pos;
}

void RemoveRegLinks(TTun& tun, int pos, int order) {
  std::erase_if(tun.regLinks, [&](const RegLink& l) {
    return SideNames(l.MVID, l.MVOrder, pos, order) || SideNames(l.CVID, l.CVOrder, pos, order);
  });
}

bool HasFormula(const TTF& tf) {
  return tf.typ == 5 || (tf.typ == 2 && tf.KFunction);
}

}  // namespace

void TunRemoveInput(TTun& tun, int i) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  if (i < 1 || i > hvn) return;
  const int pos = tun.HVID[i];
  const int order = tun.HVOrder[i];
  for (int r = i; r < hvn; ++r) {
    for (int j = 1; j <= vvn; ++j) {
      tun.TF(r, j) = std::move(tun.TF(r + 1, j));
      tun.Ctrl(r, j) = tun.Ctrl(r + 1, j);
      tun.Kmodel(r, j) = tun.Kmodel(r + 1, j);
    }
  }
  ShiftDown(tun.T, i, hvn, 0.0);
  ShiftDown(tun.HVID, i, hvn, 0);
  ShiftDown(tun.HVOrder, i, hvn, 0);
  ShiftDown(tun.MVTF, i, hvn);
  ShiftDown(tun.corrector, i, hvn);
  tun.Resize(hvn - 1, vvn);  // drops the last row, now a copy of the one above it
  RemoveIndex(tun.MVI, tun.MVN, i);
  RemoveIndex(tun.DVI, tun.DVN, i);
  RemoveRegLinks(tun, pos, order);
}

void TunRemoveOutput(TTun& tun, int j) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  if (j < 1 || j > vvn) return;
  const int pos = tun.VVID[j];
  const int order = tun.VVOrder[j];
  for (int i = 1; i <= hvn; ++i) {
    for (int c = j; c < vvn; ++c) {
      tun.TF(i, c) = std::move(tun.TF(i, c + 1));
      tun.Ctrl(i, c) = tun.Ctrl(i, c + 1);
      tun.Kmodel(i, c) = tun.Kmodel(i, c + 1);
    }
  }
  ShiftDown(tun.VVID, j, vvn, 0);
  ShiftDown(tun.VVOrder, j, vvn, 0);
  ShiftDown(tun.K0, j, vvn, 0.0);
  ShiftDown(tun.KK, j, vvn, 0.0);
  ShiftDown(tun.Tr, j, vvn, 0.0);
  tun.Resize(hvn, vvn - 1);
  RemoveIndex(tun.CVI, tun.CVN, j);
  RemoveRegLinks(tun, pos, order);
}

void TunRemoveVar(TTun& tun, int order) {
  if (order <= 0) return;
  for (int i = tun.HVN(); i >= 1; --i) {
    if (tun.HVOrder[i] == order) TunRemoveInput(tun, i);
  }
  for (int j = tun.VVN(); j >= 1; --j) {
    if (tun.VVOrder[j] == order) TunRemoveOutput(tun, j);
  }
  // What is left naming the variable belongs to no row or column of it: a relation whose ends
  // disagree with its row and column. It cannot be computed any more, so it goes.
  for (int i = 1; i <= tun.HVN(); ++i) {
    for (int j = 1; j <= tun.VVN(); ++j) {
      const TTF& tf = tun.TF(i, j);
      if (tf.inputOrder == order || tf.OutputOrder == order) {
        tun.TF(i, j) = TTF{};
        tun.Ctrl(i, j) = 0;
        tun.Kmodel(i, j) = 0;
      }
    }
  }
  const int lags = std::min<int>(tun.HVN(), static_cast<int>(tun.MVTF.size()));
  for (int k = 0; k < lags; ++k) {
    TTF& lag = tun.MVTF[k];
    if (lag.inputOrder == order) lag.inputID = lag.inputOrder = 0;
    if (lag.OutputOrder == order) lag.outputID = lag.OutputOrder = 0;
  }
  RemoveRegLinks(tun, 0, order);
}

void TunCompleteOrders(const TProcessor& proc, TTun& tun) {
  for (int i = 1; i <= tun.HVN(); ++i) PVCompleteOrder(proc, tun.HVID[i], tun.HVOrder[i]);
  for (int j = 1; j <= tun.VVN(); ++j) PVCompleteOrder(proc, tun.VVID[j], tun.VVOrder[j]);
  for (int i = 1; i <= tun.HVN(); ++i) {
    for (int j = 1; j <= tun.VVN(); ++j) {
      TTF& tf = tun.TF(i, j);
      PVCompleteOrder(proc, tf.inputID, tf.inputOrder);
      PVCompleteOrder(proc, tf.outputID, tf.OutputOrder);
    }
  }
  const int lags = std::min<int>(tun.HVN(), static_cast<int>(tun.MVTF.size()));
  for (int k = 0; k < lags; ++k) {
    PVCompleteOrder(proc, tun.MVTF[k].inputID, tun.MVTF[k].inputOrder);
    PVCompleteOrder(proc, tun.MVTF[k].outputID, tun.MVTF[k].OutputOrder);
  }
  for (RegLink& l : tun.regLinks) {
    PVCompleteOrder(proc, l.CVID, l.CVOrder);
    PVCompleteOrder(proc, l.MVID, l.MVOrder);
  }
}

void TunRebind(const TProcessor& proc, TTun& tun) {
  for (int i = 1; i <= tun.HVN(); ++i) tun.HVID[i] = PVPosFor(proc, tun.HVID[i], tun.HVOrder[i]);
  for (int j = 1; j <= tun.VVN(); ++j) tun.VVID[j] = PVPosFor(proc, tun.VVID[j], tun.VVOrder[j]);
  for (int i = 1; i <= tun.HVN(); ++i) {
    for (int j = 1; j <= tun.VVN(); ++j) {
      TTF& tf = tun.TF(i, j);
      tf.inputID = PVPosFor(proc, tf.inputID, tf.inputOrder);
      tf.outputID = PVPosFor(proc, tf.outputID, tf.OutputOrder);
      if (HasFormula(tf)) (void)FormulaCheck(tf.expression, proc);
    }
  }
  const int lags = std::min<int>(tun.HVN(), static_cast<int>(tun.MVTF.size()));
  for (int k = 0; k < lags; ++k) {
    TTF& lag = tun.MVTF[k];
    lag.inputID = PVPosFor(proc, lag.inputID, lag.inputOrder);
    lag.outputID = PVPosFor(proc, lag.outputID, lag.OutputOrder);
  }
  for (RegLink& l : tun.regLinks) {
    l.CVID = PVPosFor(proc, l.CVID, l.CVOrder);
    l.MVID = PVPosFor(proc, l.MVID, l.MVOrder);
  }
}

}  // namespace vantrel
