// One run of the move optimizer (OptRun) on a processor with 6 MVs and 6 CVs whose first relation
// matrix holds linear relations with a diagonally dominant gain matrix. A disturbance has pushed
// three CVs further than the MVs can take them back within their limits, so no candidate ever
// brings every CV into range: the run tries all 63 MV subsets against all CVs, then all 63 MV
// subsets against each of the 62 smaller CV subsets (3,969 least-squares candidates, the most a
// run can try), and keeps the cheapest.
//
// The reference is the same run written as plain arithmetic on fixed 6 x 6 arrays: the same
// candidates in the same order, each with its normal equations solved by the same Gauss-Jordan
// inversion, its MVs clamped, its CVs predicted and its cost computed. The ratio is what the
// general structure costs (a processor-wide problem, the trace written into the memo). The run is
// also measured in a processor of 100 variables, where the 88 others take no part. Prints the
// ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/optimizer.h"
#include "model/tables.h"
#include "model/text.h"
#include "ratio_reporter.h"

namespace vantrel {
namespace {

constexpr int kSide = 6;
constexpr double kInitialMV = 5;
constexpr double kBias = 40;  // the disturbance on the first three CVs

double Gain(int i, int j) {  // MV i to CV j, 1-based; no off-diagonal row sum reaches the diagonal
  return i == j ? 2.0 + 0.1 * i : 0.125 * (((i * 7 + j * 3) % 5) - 2);
}

struct Plant {
  TApp app;
  TProcessor* proc = nullptr;
  std::array<int, kSide> mv{}, cv{};

  explicit Plant(int variables) {
    proc = &app.Procs[ProcAddFull(app)];
    for (int k = 0; k < kSide; ++k) mv[k] = AddVar(kRoleMV, 0, 10, kInitialMV);
    for (int k = 0; k < kSide; ++k) cv[k] = AddVar(kRoleCV, 0, 30, 10);
    for (int k = 0; k < 3; ++k) proc->PVs[cv[k]].innovation = kBias;
    while (proc->PVN() < variables) AddVar(kRolePOV, 0, 100, 1);
    TTun& tun = proc->Tuns[1];
    tun.Resize(kSide, kSide);
    for (int i = 1; i <= kSide; ++i) {
      tun.HVID[i] = mv[i - 1];
      tun.VVID[i] = cv[i - 1];
    }
    for (int i = 1; i <= kSide; ++i) {
      for (int j = 1; j <= kSide; ++j) {
        tun.TF(i, j).typ = 1;
        tun.TF(i, j).k = Gain(i, j);
        tun.Ctrl(i, j) = 1;
        tun.Kmodel(i, j) = Gain(i, j);
      }
    }
  }
  int AddVar(uint8_t role, double lo, double hi, double value) {
    const int pos = PVAdd(*proc);
    TPV& pv = proc->PVs[pos];
    pv.role = role;
    pv.limited = true;
    pv.ControlMin = lo;
    pv.ControlMax = hi;
    pv.CalcValue = value;
    return pos;
  }
  // Each run starts from the same MV values (a run moves them to its best candidate).
  void Restart() {
    for (const int p : mv) proc->PVs[p].CalcValue = kInitialMV;
  }
};

// The same run as plain arithmetic. MVs are 0..5, CVs 0..5; subsets come from the run's own
// order so that the candidates are the same.
struct PlainProblem {
  double K[kSide][kSide];  // MV i to CV j
  double mv0[kSide], mvLo[kSide], mvHi[kSide];
  double cvLo[kSide], cvHi[kSide], target[kSide], scale[kSide], penalty[kSide];
  std::vector<std::vector<int>> mvPlan, cvPlan;
};

// The numbers the run works on, taken from its own set-up (which changes nothing in a processor
// without estimators).
PlainProblem MakePlain(Plant& plant) {
  PlainProblem q{};
  OptProblem p;
  OptSetup(*plant.proc, p);
  for (int i = 0; i < kSide; ++i) {
    const int m = plant.mv[i];
    const int c = plant.cv[i];
    q.mv0[i] = p.V[m];
    q.mvLo[i] = p.Vmin[m];
    q.mvHi[i] = p.Vmax[m];
    q.cvLo[i] = p.Vmin[c];
    q.cvHi[i] = p.Vmax[c];
    q.target[i] = p.Vur[c];
    q.scale[i] = std::fabs(p.Scale[c]);
    q.penalty[i] = p.Penalty[c] * OptPriorityWeight(p.Prior[c]);
    for (int j = 0; j < kSide; ++j) q.K[i][j] = p.Kmatr[m][plant.cv[j]];
  }
  auto index = [&](const std::vector<int>& positions, const std::array<int, kSide>& of) {
    std::vector<int> out;
    for (const int v : positions)
      out.push_back(static_cast<int>(std::find(of.begin(), of.end(), v) - of.begin()));
    return out;
  };
  for (const auto& row : p.PlanMV) q.mvPlan.push_back(index(row, plant.mv));
  for (const auto& row : p.PlanCV) q.cvPlan.push_back(index(row, plant.cv));
  return q;
}

struct PlainState {
  double x[kSide];  // MV values
  double y[kSide];  // predicted CVs (without their bias)
};

// One candidate: least squares of the chosen CVs' targets over the chosen MVs, as OptSolve does.
bool PlainSolve(const PlainProblem& q, const std::vector<int>& M, const std::vector<int>& C,
                PlainState& s) {
  const size_t m = M.size();
  const size_t c = C.size();
  bool moved[kSide] = {};
  for (const int v : M) moved[v] = true;
  double e[kSide];
  for (size_t ci = 0; ci < c; ++ci) {
    double held = 0;
    for (int k = 0; k < kSide; ++k) {
      if (!moved[k]) held += q.K[k][C[ci]] * s.x[k];
    }
    e[ci] = q.target[C[ci]] - held;
  }
  double g[kSide][2 * kSide] = {};
  double ae[kSide] = {};
  double scale = 0;
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) {
      double sum = 0;
      for (size_t k = 0; k < c; ++k) sum += q.K[M[i]][C[k]] * q.K[M[j]][C[k]];
      g[i][j] = sum;
      scale = std::max(scale, std::fabs(sum));
    }
    g[i][m + i] = 1.0;
    for (size_t k = 0; k < c; ++k) ae[i] += q.K[M[i]][C[k]] * e[k];
  }
  const double tiny = scale * 1e-12;
  for (size_t col = 0; col < m; ++col) {
    if (!(std::fabs(g[col][col]) > tiny)) {
      size_t r = col + 1;
      while (r < m && !(std::fabs(g[r][col]) > tiny)) ++r;
      if (r == m) return false;
      for (size_t k = 0; k < 2 * m; ++k) std::swap(g[r][k], g[col][k]);
    }
    const double pivot = g[col][col];
    for (size_t k = 0; k < 2 * m; ++k) g[col][k] /= pivot;
    for (size_t r = 0; r < m; ++r) {
      if (r == col) continue;
      const double f = g[r][col];
      if (f == 0) continue;
      for (size_t k = 0; k < 2 * m; ++k) g[r][k] -= f * g[col][k];
    }
  }
  double x[kSide] = {};
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) x[i] += g[i][m + j] * ae[j];
    if (!std::isfinite(x[i])) return false;
  }
  for (size_t i = 0; i < m; ++i) s.x[M[i]] = x[i];
  return true;
}

// Clamps the MVs, predicts the CVs and returns the squared cost, as the run's scoring does.
double PlainScore(const PlainProblem& q, PlainState& s, bool& feasible) {
  for (int i = 0; i < kSide; ++i) s.x[i] = std::clamp(s.x[i], q.mvLo[i], q.mvHi[i]);
  double a = 0;
  feasible = true;
  for (int j = 0; j < kSide; ++j) {
    double sum = 0;
    for (int i = 0; i < kSide; ++i) sum += q.K[i][j] * s.x[i];
    s.y[j] = sum;
    const double lo = !(sum >= q.cvLo[j]) ? q.cvLo[j] - sum : 0.0;
    const double hi = sum > q.cvHi[j] ? sum - q.cvHi[j] : 0.0;
    a += q.scale[j] * (lo + hi) * q.penalty[j];
    a += q.scale[j] * std::fabs(sum - q.cvLo[j] / 2 - q.cvHi[j] / 2);
    if (!(sum >= q.cvLo[j] - 1e-4 && sum <= q.cvHi[j] + 1e-4)) feasible = false;
  }
  return a * a;
}

// The whole search: every MV subset against all CVs, then against each smaller CV subset,
// stopping at the first candidate that brings every CV into range. Returns the best MVs.
PlainState PlainRun(const PlainProblem& q) {
  PlainState initial{};
  std::copy(std::begin(q.mv0), std::end(q.mv0), initial.x);
  PlainState best = initial;
  double bestCost = 1e32;
  bool done = false;
  for (size_t c = 0; c < q.cvPlan.size() && !done; ++c) {
    for (const auto& M : q.mvPlan) {
      PlainState s = initial;
      if (!PlainSolve(q, M, q.cvPlan[c], s)) continue;
      bool feasible = false;
      const double cost = PlainScore(q, s, feasible);
      if (cost < bestCost) {
        bestCost = cost;
        best = s;
      }
      if (feasible) {
        done = true;
        break;
      }
    }
  }
  return best;
}

void OptRunIn(benchmark::State& state, int variables) {
  Plant plant(variables);
  Workspace ws;
  size_t memo = 0;
  for (auto _ : state) {
    plant.Restart();
    OptRun(ws, plant.app, *plant.proc);
    memo = ws.OptimizerMemo.size();
  }
  state.counters["memo_bytes"] = static_cast<double>(memo);
}

void BM_OptRun(benchmark::State& state) {
  OptRunIn(state, 2 * kSide);
}
BENCHMARK(BM_OptRun)->Unit(benchmark::kMicrosecond);

void BM_OptRunIn100Variables(benchmark::State& state) {
  OptRunIn(state, kMaxVars);
}
BENCHMARK(BM_OptRunIn100Variables)->Unit(benchmark::kMicrosecond);

void BM_PlainSearch(benchmark::State& state) {
  Plant plant(2 * kSide);
  const PlainProblem q = MakePlain(plant);
  for (auto _ : state) {
    PlainState best = PlainRun(q);
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMicrosecond);

// For scale: one 6 x 6 candidate (every MV against every CV) solved by plain Gauss-Jordan.
void BM_PlainSolve6x6(benchmark::State& state) {
  Plant plant(2 * kSide);
  const PlainProblem q = MakePlain(plant);
  const std::vector<int> all = {0, 1, 2, 3, 4, 5};
  for (auto _ : state) {
    PlainState s{};
    std::copy(std::begin(q.mv0), std::end(q.mv0), s.x);
    benchmark::DoNotOptimize(PlainSolve(q, all, all, s));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_PlainSolve6x6)->Unit(benchmark::kNanosecond);

// The reference must do what the run does: the same best MVs, and a run that tried everything.
bool SameResult() {
  Plant plant(2 * kSide);
  const PlainState best = PlainRun(MakePlain(plant));
  Workspace ws;
  OptRun(ws, plant.app, *plant.proc);
  bool same = ws.OptimizerMemo.find("\n63 cost=") != std::string::npos;
  for (int i = 0; i < kSide; ++i) {
    same = same && std::fabs(plant.proc->PVs[plant.mv[i]].CalcValue - best.x[i]) <= 1e-9;
  }
  return same;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  vantrel::SetDecimalSeparator('.');
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!vantrel::SameResult()) {
    std::fprintf(stderr, "the plain reference does not reproduce OptRun's result\n");
    return 1;
  }
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& t = reporter.times;
  if (t.count("BM_OptRun") && t.count("BM_PlainSearch") && t["BM_PlainSearch"] > 0) {
    std::printf("OptRun / the same search in plain arithmetic: %.1fx\n",
                t["BM_OptRun"] / t["BM_PlainSearch"]);
  }
  if (t.count("BM_OptRunIn100Variables") && t["BM_PlainSearch"] > 0) {
    std::printf("OptRun in a 100-variable processor / plain search: %.1fx\n",
                t["BM_OptRunIn100Variables"] / t["BM_PlainSearch"]);
  }
  return 0;
}
