#include "engine/optimizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/estimator.h"
#include "engine/transfer.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr double kUnbounded = 1e20;
constexpr double kFeasibleTol = 1e-4;

bool Inactive(const TPV& pv) {
  return pv.ActMode == kModeInactive;
}

template <class T>
std::vector<std::vector<T>> Square(int n, T value) {
  return std::vector<std::vector<T>>(n + 1, std::vector<T>(n + 1, value));
}

void Reset(OptProblem& p, const TProcessor& proc) {
  const int n = proc.PVN();
  p.n = n;
  p.Kmatr = Square<double>(n, 0.0);
  for (int i = 1; i <= n; ++i) p.Kmatr[i][i] = 1.0;
  p.CtrlM = Square<uint8_t>(n, 0);
  p.InCalc.assign(n + 1, 0);
  p.Ctrl.assign(n + 1, 0);
  p.CtrlCV.assign(n + 1, 0);
  p.OptMode.assign(n + 1, 0);
  p.OptDir.assign(n + 1, 0);
  p.Prior.assign(n + 1, 0);
  p.V.assign(n + 1, 0.0);
  p.Inno.assign(n + 1, 0.0);
  p.Vmin.assign(n + 1, -kUnbounded);
  p.Vmax.assign(n + 1, kUnbounded);
  p.Vur.assign(n + 1, 0.0);
  p.Scale.assign(n + 1, 1.0);
  p.Penalty.assign(n + 1, 0.0);
  p.mvCandidates.clear();
  p.cvCandidates.clear();
  p.PlanMV.clear();
  p.PlanCV.clear();
  p.notes.clear();
  for (int i = 1; i <= n; ++i) {
    const TPV& pv = proc.PVs[i];
    p.V[i] = pv.CalcValue;
    p.Inno[i] = pv.innovation;
    p.Penalty[i] = pv.Penalty;
  }
}

// Keeps at most kMaxOptCandidates of a list: the ones the subset order would reach first (the
// lowest weights for MVs, the highest for CVs), in position order.
std::vector<int> Limit(const std::vector<int>& list, const std::vector<int>& prior, bool lowFirst,
                       std::vector<std::string>& notes, const char* what) {
  if (static_cast<int>(list.size()) <= kMaxOptCandidates) return list;
  std::vector<int> kept = list;
  std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
    const double wa = OptPriorityWeight(prior[a]);
    const double wb = OptPriorityWeight(prior[b]);
    return lowFirst ? wa < wb : wa > wb;
  });
  kept.resize(kMaxOptCandidates);
  std::sort(kept.begin(), kept.end());
  notes.push_back(std::string("Слишком много ") + what + " (" + std::to_string(list.size()) +
                  "), учитываются " + std::to_string(kMaxOptCandidates));
  return kept;
}

bool Feasible(const OptProblem& p, double tol) {
  for (int i = 1; i <= p.n; ++i) {
    if (!p.CtrlCV[i]) continue;
    if (!(p.V[i] >= p.Vmin[i] - tol && p.V[i] <= p.Vmax[i] + tol)) return false;
  }
  return true;
}

int FirstViolator(const OptProblem& p) {
  for (int i = 1; i <= p.n; ++i) {
    if (p.CtrlCV[i] && !(p.V[i] >= p.Vmin[i] && p.V[i] <= p.Vmax[i])) return i;
  }
  return 0;
}

void ClampFreeMVs(OptProblem& p) {
  for (int i = 1; i <= p.n; ++i) {
    if (!p.Ctrl[i]) continue;
    if (p.V[i] > p.Vmax[i]) p.V[i] = p.Vmax[i];
    if (p.V[i] < p.Vmin[i]) p.V[i] = p.Vmin[i];
  }
}

// The trace of one run, assembled as one text and handed over once at the end.
class Trace {
 public:
  void Line(std::string s) {
    text_ += s;
    text_ += '\n';
  }
  template <class Vec>
  void Values(std::string label, const Vec& v, int n) {
    for (int i = 1; i <= n; ++i) {
      label += ' ';
      label += FormatReal(static_cast<double>(v[i]));
    }
    Line(std::move(label));
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

void TraceProblem(Trace& t, const OptProblem& p, const TApp& app) {
  const int n = p.n;
  t.Line("============ " + FormatReal(app.CurTime));
  t.Line("Kmatr:");
  for (int i = 1; i <= n; ++i) t.Values("", p.Kmatr[i], n);
  t.Values("Ctrl:", p.Ctrl, n);
  t.Values("CtrlCV:", p.CtrlCV, n);
  t.Values("InCalc:", p.InCalc, n);
  t.Line("CtrlM:");
  for (int i = 1; i <= n; ++i) t.Values("", p.CtrlM[i], n);
  auto plans = [&](const char* label, const std::vector<std::vector<int>>& rows) {
    t.Line(label);
    for (const auto& row : rows) {
      std::vector<int> flags(n + 1, 0);
      for (int v : row) flags[v] = 1;
      t.Values("", flags, n);
    }
  };
  plans("PlanMV:", p.PlanMV);
  plans("PlanCV:", p.PlanCV);
  t.Values("OptMode:", p.OptMode, n);
  t.Values("  V:", p.V, n);
  t.Values("Vmin:", p.Vmin, n);
  t.Values("Vmax:", p.Vmax, n);
  t.Values("Vur:", p.Vur, n);
  t.Values("Scale:", p.Scale, n);
  t.Values("Inno:", p.Inno, n);
  t.Values("Prior:", p.Prior, n);
  for (const std::string& note : p.notes) t.Line(note);
}

}  // namespace

double OptPriorityWeight(int priority) {
  return priority < 2 ? 1.0 : std::ldexp(1.0, std::min(priority, 1000) - 1);
}

std::vector<std::vector<int>> OptSubsets(const std::vector<int>& candidates,
                                         const std::vector<int>& prior, bool ascending) {
  const int n = static_cast<int>(candidates.size());
  const int rows = (1 << n) - 1;
  std::vector<std::vector<int>> plan(rows);
  std::vector<double> weight(rows, 0.0);
  for (int r = 1; r <= rows; ++r) {
    for (int b = 0; b < n; ++b) {
      if (r & (1 << b)) {
        plan[r - 1].push_back(candidates[b]);
        weight[r - 1] += OptPriorityWeight(prior[candidates[b]]);
      }
    }
  }
  for (int e = 0; e < rows; ++e) {
    for (int i = e + 1; i < rows; ++i) {
      if (ascending ? weight[i] < weight[e] : weight[i] > weight[e]) {
        std::swap(weight[i], weight[e]);
        std::swap(plan[i], plan[e]);
      }
    }
  }
  return plan;
}

namespace {

// The estimators of type 1: each places its output, computed from its terms, unless an earlier
// one placed it.
void PlaceEstimators(TProcessor& proc, OptProblem& p, std::vector<uint8_t>& placed) {
  for (TEF& ef : proc.EFs) {
    if (ef.typ != 1) continue;
    const int y = ef.outputID;
    TPV* out = proc.PVs.Find(y);
    if (!out || placed[y] || Inactive(*out)) continue;
    p.InCalc[y] = 1;
    p.Kmatr[y][y] = 0;
    for (int t = 1; t <= std::min(ef.PVNum, kMaxMembers); ++t) {
      const int x = ef.PVID[t];
      if (!proc.PVs.Valid(x)) continue;
      p.InCalc[x] = 1;
      p.Kmatr[x][y] = ef.K[t];
      p.CtrlM[x][y] = ef.Ctrl[t];
      p.Prior[x] = 1;
    }
    if (ef.OptOn) {
      p.OptMode[y] = ef.OptimizationDirect;
      out->OptimizationDirect = ef.OptimizationDirect;
    }
    EFEvaluate(proc, ef);
    if (ef.PVNum > 0) placed[y] = 1;
  }
}

// The relation matrices: each places the outputs that no estimator or earlier matrix placed,
// with their relations' gains.
void PlaceMatrices(const TProcessor& proc, OptProblem& p, std::vector<uint8_t>& placed) {
  for (const TTun& tun : proc.Tuns) {
    for (int j = 1; j <= tun.VVN(); ++j) {
      const int y = tun.VVID[j];
      const TPV* out = proc.PVs.Find(y);
      if (!out || placed[y] || Inactive(*out)) continue;
      p.InCalc[y] = 1;
      p.Kmatr[y][y] = 0;
      p.Prior[y] = out->priority;
      for (int i = 1; i <= tun.HVN(); ++i) {
        const int x = tun.HVID[i];
        if (!proc.PVs.Valid(x) || tun.TF(i, j).typ == 0) continue;
        p.InCalc[x] = 1;
        p.Kmatr[x][y] = tun.Kmodel(i, j);
        p.CtrlM[x][y] = tun.Ctrl(i, j);
        p.Prior[x] = proc.PVs[x].priority;
      }
      if (p.OptMode[y] == 0) p.OptMode[y] = 3;
      placed[y] = 1;
    }
  }
}

// The limits of the limited variables, less their bias, and the scale of each variable.
void SetLimitsAndScales(const TProcessor& proc, OptProblem& p) {
  for (int i = 1; i <= p.n; ++i) {
    const TPV& pv = proc.PVs[i];
    if (pv.limited) {
      p.Vmin[i] = pv.ControlMin - p.Inno[i];
      p.Vmax[i] = pv.ControlMax - p.Inno[i];
    }
    if (std::fabs(p.Vmax[i]) >= 1e-8) {
      p.Scale[i] = 1.0 / p.Vmax[i];
    } else if (std::fabs(p.Vmin[i]) >= 1e-8) {
      p.Scale[i] = 1.0 / p.Vmin[i];
    } else {
      p.Scale[i] = 1.0;
    }
  }
}

// Directions travel from economic outputs back to the inputs that move them...
void DirectionsBackward(const TProcessor& proc, OptProblem& p) {
  const int n = p.n;
  std::vector<double> s(n + 1, 0.0);
  for (int rep = 0; rep < n; ++rep) {
    for (int i = 1; i <= n; ++i) {
      if (Inactive(proc.PVs[i])) continue;
      if (p.OptDir[i] == 1) {
        for (int k = 1; k <= n; ++k) s[k] += p.Kmatr[k][i];
      } else if (p.OptDir[i] == 2) {
        for (int k = 1; k <= n; ++k) s[k] -= p.Kmatr[k][i];
      }
    }
    for (int k = 1; k <= n; ++k) {
      if (s[k] > 1e-4) {
        p.OptDir[k] = 1;
      } else if (s[k] < -1e-4) {
        p.OptDir[k] = 2;
      }
    }
  }
}

// ...and forward again to the outputs that have no objective of their own.
void DirectionsForward(const TProcessor& proc, OptProblem& p) {
  const int n = p.n;
  for (int rep = 0; rep < n; ++rep) {
    for (int q = 1; q <= n; ++q) {
      if (Inactive(proc.PVs[q]) || (p.OptDir[q] != 0 && p.OptDir[q] != 3)) continue;
      double t = 0;
      for (int k = 1; k <= n; ++k) {
        if (p.OptDir[k] == 1) {
          t += p.Kmatr[k][q];
        } else if (p.OptDir[k] == 2) {
          t -= p.Kmatr[k][q];
        }
      }
      if (t > 1e-4) {
        p.OptDir[q] = 1;
      } else if (t < -1e-4) {
        p.OptDir[q] = 2;
      }
    }
  }
}

// The direction of each variable: its own objective where it has one, else what the relations
// carry to it.
void SetDirections(const TProcessor& proc, OptProblem& p) {
  p.OptDir = p.OptMode;
  for (int i = 1; i <= p.n; ++i) {
    const TPV& pv = proc.PVs[i];
    if (!Inactive(pv) && pv.OptimizationDirect != 0 && pv.OptimizationDirect != 3) {
      p.OptDir[i] = pv.OptimizationDirect;
    }
  }
  DirectionsBackward(proc, p);
  DirectionsForward(proc, p);
}

// The free MVs: variables that control something and that nothing controls. Returns whether
// there is one.
bool MarkFreeMVs(OptProblem& p) {
  const int n = p.n;
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= n; ++k) {
      if (p.CtrlM[i][k] == 1) p.Ctrl[i] = 1;
    }
    for (int k = 1; k <= n; ++k) {
      if (p.CtrlM[k][i] == 1) p.Ctrl[i] = 0;
    }
  }
  return std::any_of(p.Ctrl.begin(), p.Ctrl.end(), [](uint8_t c) { return c == 1; });
}

// The target of each variable by its direction: its low limit, its high limit, the middle of
// its range, or (held at its setpoint) the setpoint less the bias, in a narrow range.
void SetTargets(const TProcessor& proc, OptProblem& p) {
  for (int i = 1; i <= p.n; ++i) {
    switch (p.OptDir[i]) {
      case 1:
        p.Vur[i] = p.Vmin[i];
        break;
      case 2:
        p.Vur[i] = p.Vmax[i];
        break;
      case 3:
        p.Vur[i] = (p.Vmin[i] + p.Vmax[i]) / 2;
        break;
      case 4:
        p.Vur[i] = proc.PVs[i].SV - p.Inno[i];
        p.Vmin[i] = p.Vur[i] - 0.0002;
        p.Vmax[i] = p.Vur[i] + 0.0002;
        break;
      default:
        break;
    }
  }
}

// Pairs held by regulator links are steered by the regulator, not by the optimizer.
void LeaveRegulatedPairs(const TProcessor& proc, OptProblem& p) {
  for (const TTun& tun : proc.Tuns) {
    for (const RegLink& link : tun.regLinks) {
      if (link.kind == 2 || (link.kind == 1 && tun.IRegulatorOn)) {
        if (proc.PVs.Valid(link.MVID)) p.InCalc[link.MVID] = 0;
        if (proc.PVs.Valid(link.CVID)) p.InCalc[link.CVID] = 0;
      }
    }
  }
}

// The MVs and CVs the search works with, and the subsets of each in trial order.
void ChooseCandidates(const TProcessor& proc, OptProblem& p) {
  std::vector<int> mv, cv;
  for (int i = 1; i <= p.n; ++i) {
    const TPV& pv = proc.PVs[i];
    if (p.InCalc[i] && p.Ctrl[i]) mv.push_back(i);
    if (p.InCalc[i] && !Inactive(pv) && pv.role == kRoleCV && p.OptDir[i] != 0 && pv.io == 0) {
      cv.push_back(i);
    }
  }
  p.mvCandidates = Limit(mv, p.Prior, true, p.notes, "MV");
  p.cvCandidates = Limit(cv, p.Prior, false, p.notes, "CV");
  for (int i : p.cvCandidates) p.CtrlCV[i] = 1;
  p.PlanMV = OptSubsets(p.mvCandidates, p.Prior, true);
  p.PlanCV = OptSubsets(p.cvCandidates, p.Prior, false);
}

}  // namespace

bool OptSetup(TProcessor& proc, OptProblem& p) {
  Reset(p, proc);
  std::vector<uint8_t> placed(p.n + 1, 0);
  PlaceEstimators(proc, p, placed);
  PlaceMatrices(proc, p, placed);
  SetLimitsAndScales(proc, p);
  SetDirections(proc, p);
  if (!MarkFreeMVs(p)) return false;
  SetTargets(proc, p);
  LeaveRegulatedPairs(proc, p);
  ChooseCandidates(proc, p);
  return true;
}

void OptPredict(OptProblem& p) {
  const std::vector<double> old = p.V;
  for (int k = 1; k <= p.n; ++k) {
    if (!p.InCalc[k] || p.Ctrl[k]) continue;
    double sum = 0;
    for (int m = 1; m <= p.n; ++m) sum += p.Kmatr[m][k] * (old[m] + p.Inno[m]);
    p.V[k] = sum;
  }
}

double OptCost(OptProblem& p) {
  OptPredict(p);
  double a = 0;
  for (int i = 1; i <= p.n; ++i) {
    if (!p.CtrlCV[i]) continue;
    const double w = OptPriorityWeight(p.Prior[i]);
    const double lo = !(p.V[i] >= p.Vmin[i]) ? w * (p.Vmin[i] - p.V[i]) : 0.0;
    const double hi = p.V[i] > p.Vmax[i] ? w * (p.V[i] - p.Vmax[i]) : 0.0;
    // The magnitude of the scale: a CV whose range is negative has a negative scale, and its
    // violations must still add to the cost rather than cancel other CVs' violations.
    const double scale = std::fabs(p.Scale[i]);
    a += scale * (lo + hi) * p.Penalty[i];
    switch (p.OptMode[i]) {
      case 1:
        a += scale * p.V[i];
        break;
      case 2:
        a -= scale * p.V[i];
        break;
      case 3:
      case 4:
        a += scale * std::fabs(p.V[i] - p.Vmin[i] / 2 - p.Vmax[i] / 2);
        break;
      default:
        break;
    }
  }
  return a * a;
}

bool OptSolve(OptProblem& p, int mvRow, int cvRow) {
  if (mvRow < 0 || mvRow >= static_cast<int>(p.PlanMV.size()) || cvRow < 0 ||
      cvRow >= static_cast<int>(p.PlanCV.size())) {
    return false;
  }
  const std::vector<int>& M = p.PlanMV[mvRow];
  const std::vector<int>& C = p.PlanCV[cvRow];
  const size_t m = M.size();
  const size_t c = C.size();
  std::vector<uint8_t> moved(p.n + 1, 0);
  for (int v : M) moved[v] = 1;

  std::vector<double> e(c);
  for (size_t ci = 0; ci < c; ++ci) {
    double held = 0;
    for (int k = 1; k <= p.n; ++k) {
      if (!moved[k]) held += p.Kmatr[k][C[ci]] * p.V[k];
    }
    e[ci] = p.Vur[C[ci]] - held;
  }
  // Normal equations (A·Aᵀ)·x = A·e, with A[i][j] = Kmatr[M[i]][C[j]], solved by Gauss-Jordan
  // inversion of A·Aᵀ.
  std::vector<std::vector<double>> g(m, std::vector<double>(2 * m, 0.0));
  std::vector<double> ae(m, 0.0);
  double scale = 0;
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) {
      double sum = 0;
      for (size_t k = 0; k < c; ++k) sum += p.Kmatr[M[i]][C[k]] * p.Kmatr[M[j]][C[k]];
      g[i][j] = sum;
      scale = std::max(scale, std::fabs(sum));
    }
    g[i][m + i] = 1.0;
    for (size_t k = 0; k < c; ++k) ae[i] += p.Kmatr[M[i]][C[k]] * e[k];
  }
  // A pivot that is zero, or zero but for rounding, cannot be used: the candidate's MVs are then
  // not determined by its CVs, and dividing by it would produce arbitrary targets.
  const double tiny = scale * 1e-12;
  for (size_t col = 0; col < m; ++col) {
    if (!(std::fabs(g[col][col]) > tiny)) {
      size_t r = col + 1;
      while (r < m && !(std::fabs(g[r][col]) > tiny)) ++r;
      if (r == m) return false;
      std::swap(g[r], g[col]);
    }
    const double pivot = g[col][col];
    for (double& v : g[col]) v /= pivot;
    for (size_t r = 0; r < m; ++r) {
      if (r == col) continue;
      const double f = g[r][col];
      if (f == 0) continue;
      for (size_t k = 0; k < 2 * m; ++k) g[r][k] -= f * g[col][k];
    }
  }
  std::vector<double> x(m, 0.0);
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) x[i] += g[i][m + j] * ae[j];
    if (!std::isfinite(x[i])) return false;
  }
  for (size_t i = 0; i < m; ++i) p.V[M[i]] = x[i];
  return true;
}

namespace {

// The candidates of one run: where each starts, and the cheapest one so far.
struct Search {
  explicit Search(OptProblem& problem) : p(problem) {}

  // Clamps the free MVs of the candidate in V and keeps it when it is the cheapest so far.
  double Score() {
    ClampFreeMVs(p);
    const double cost = OptCost(p);
    if (cost < bestCost) {
      bestCost = cost;
      best = p.V;
    }
    return cost;
  }

  OptProblem& p;
  std::vector<double> initial;
  std::vector<double> best;
  double bestCost = 1e32;
};

std::string ValuesLine(const OptProblem& p, std::string head) {
  head += "  V:";
  for (int i = 1; i <= p.n; ++i) head += ' ' + FormatReal(p.V[i]);
  return head;
}

void TraceRejected(Trace& t, const std::string& which) {
  t.Line(which + " отклонено: система уравнений вырождена или решение не является числом");
}

// With an economic objective: every MV against the first CV subset. Its solution is where the
// relaxation starts and what it must improve on. Returns false when it has none.
bool StartFromEconomicSolution(Search& s, Trace& t) {
  OptProblem& p = s.p;
  if (!OptSolve(p, static_cast<int>(p.PlanMV.size()) - 1, 0)) {
    TraceRejected(t, std::to_string(p.PlanMV.size()));
    return false;
  }
  ClampFreeMVs(p);
  OptPredict(p);
  s.initial = p.V;
  s.best = p.V;
  s.bestCost = OptCost(p);
  p.V = s.initial;
  return true;
}

// Without one: the MV subsets in trial order against all CVs, up to the first that brings
// every CV into range; V is left at the cheapest.
void SearchMVSubsets(Search& s, Trace& t) {
  OptProblem& p = s.p;
  OptCost(p);
  s.initial = p.V;
  s.best = p.V;
  const int rows = static_cast<int>(p.PlanMV.size());
  for (int r = 0; r < rows; ++r) {
    p.V = s.initial;
    if (!OptSolve(p, r, 0)) {
      TraceRejected(t, std::to_string(r + 1));
      continue;
    }
    const double cost = s.Score();
    t.Line(ValuesLine(p, std::to_string(r + 1) + " cost=" + FormatReal(cost) +
                             " bestcost=" + FormatReal(s.bestCost) +
                             " First Out Lim=" + std::to_string(FirstViolator(p))));
    if (Feasible(p, kFeasibleTol)) break;
  }
  p.V = s.best;
}

// Every MV subset against each smaller CV subset in turn, up to the first candidate that brings
// its CVs into range; V is left at the cheapest.
void RelaxCVs(Search& s) {
  OptProblem& p = s.p;
  for (size_t c = 1; c < p.PlanCV.size(); ++c) {
    for (size_t r = 0; r < p.PlanMV.size(); ++r) {
      p.V = s.initial;
      if (!OptSolve(p, static_cast<int>(r), static_cast<int>(c))) continue;
      s.Score();
      if (Feasible(p, kFeasibleTol)) {
        p.V = s.best;
        return;
      }
    }
  }
  p.V = s.best;
}

// The chosen values become the MVs' values and the candidates' steady states.
void ApplyResult(const OptProblem& p, TProcessor& proc) {
  for (int i : p.mvCandidates) {
    proc.PVs[i].CalcValue = p.V[i];
    proc.PVs[i].SSvalue = p.V[i] + p.Inno[i];
  }
  for (int i : p.cvCandidates) proc.PVs[i].SSvalue = p.V[i] + p.Inno[i];
}

}  // namespace

void OptRun(Workspace& ws, const TApp& app, TProcessor& proc) {
  if (proc.PVN() == 0) return;
  ws.OptimizerMemo.clear();
  OptProblem p;
  if (!OptSetup(proc, p)) return;

  Trace t;
  TraceProblem(t, p, app);
  const bool economic =
      std::any_of(p.OptMode.begin() + 1, p.OptMode.end(), [](int m) { return m == 1 || m == 2; });
  t.Line(economic ? "Требуется оптимизация" : "Не требуется оптимизация");

  if (const int bad = FirstViolator(p); bad == 0) {
    if (!economic || !ws.OptAsked) {
      t.Line("Не стоит ничего менять.");
      ws.OptimizerMemo = t.Take();
      return;
    }
  } else {
    t.Line("Проблема: Переменная " + proc.PVs[bad].name + " вышла за пределы!");
  }

  Search s(p);
  if (economic) {
    if (!StartFromEconomicSolution(s, t)) {
      t.Line("Текущие задания сохранены.");
      ws.OptimizerMemo = t.Take();
      return;
    }
  } else {
    SearchMVSubsets(s, t);
  }
  if (!Feasible(p, kFeasibleTol) && p.PlanCV.size() > 1) RelaxCVs(s);

  t.Line(ValuesLine(p, "Itog: "));
  ApplyResult(p, proc);
  ws.OptAsked = false;
  ws.OptimizerMemo = t.Take();
}

void SteadyPredict(TProcessor& proc) {
  TTun* tun = proc.Tuns.Find(1);
  if (!tun) return;
  for (int j = 1; j <= tun->VVN(); ++j) {
    TPV* out = proc.PVs.Find(tun->VVID[j]);
    if (!out) continue;
    double sum = 0;
    for (int i = 1; i <= tun->HVN(); ++i) {
      if (tun->Ctrl(i, j) == 0) continue;
      const TPV* in = proc.PVs.Find(tun->HVID[i]);
      sum += TFSteady(std::as_const(*tun).TF(i, j), proc, in ? in->SSvalue : 0.0);
    }
    out->SSvalue = sum + out->innovation;
  }
}

}  // namespace vantrel
