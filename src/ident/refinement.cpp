#include "ident/refinement.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

namespace {

Index At(size_t k) {
  return static_cast<Index>(k);
}

int TimeConstants(IdentKind kind) {
  return kind == IdentKind::First ? 1 : kind == IdentKind::Second ? 2 : 0;
}

// Iterations spent on a neighbouring dead time before it is judged.
constexpr int kTrialIterations = 30;
// The step of the finite differences, in the logarithm of a time constant.
constexpr double kDifference = 1e-5;

}  // namespace

std::vector<double> IdentRefiner::Params(const std::vector<IdentForm>& forms) const {
  std::vector<double> th;
  for (const IdentForm& f : forms) {
    if (TimeConstants(f.kind) >= 1) th.push_back(std::log(f.t1));
    if (TimeConstants(f.kind) >= 2) th.push_back(std::log(f.t2));
  }
  return th;
}

void IdentRefiner::SetParams(std::vector<IdentForm>& forms, const std::vector<double>& th) const {
  size_t q = 0;
  for (IdentForm& f : forms) {
    if (TimeConstants(f.kind) >= 1) f.t1 = std::exp(std::clamp(th[q++], limits_.tLo, limits_.tHi));
    if (TimeConstants(f.kind) >= 2) f.t2 = std::exp(std::clamp(th[q++], limits_.tLo, limits_.tHi));
  }
}

// Levenberg-Marquardt over the logarithms of the time constants, gains solved at each point.
// The Jacobian moves one time constant at a time, so each of its columns costs one input's
// column and the products of the normal equations kept for the others.
double IdentRefiner::Marquardt(std::vector<IdentForm>& forms, std::optional<size_t> only,
                               int maxIterations, bool& converged) {
  std::vector<double> th = Params(forms);
  std::vector<size_t> free, owner;  // the parameters refined, and the input of each
  for (size_t i = 0, q = 0; i < forms.size(); ++i) {
    for (int k = 0; k < TimeConstants(forms[i].kind); ++k, ++q) {
      if (!only || *only == i) free.push_back(q), owner.push_back(i);
    }
  }
  IdentNormal::Solution cur = eq_.Solve(forms);
  if (free.empty() || cur.gains.size() != At(eq_.inputs())) return cur.sse;
  double lambda = 1e-3;
  for (int it = 0; it < maxIterations; ++it) {
    ticker_.Tick();
    cur = eq_.Solve(forms);  // keeps the columns of `forms` after a trial that failed
    const VectorXd r = eq_.Residual(cur.gains);
    MatrixXd J(At(eq_.samples()), At(free.size()));
    for (size_t q = 0; q < free.size(); ++q) {
      std::vector<double> t = th;
      t[free[q]] += kDifference;
      std::vector<IdentForm> f = forms;
      SetParams(f, t);
      const VectorXd column = eq_.Column(owner[q], f[owner[q]]);
      const IdentNormal::Solution moved = eq_.SolveWith(owner[q], column);
      if (moved.gains.size() != cur.gains.size()) {
        J.col(At(q)).setZero();
      } else {
        J.col(At(q)) = (eq_.Residual(moved.gains, owner[q], column) - r) / kDifference;
      }
    }
    const MatrixXd JtJ = J.transpose() * J;
    const VectorXd g = J.transpose() * r;
    bool moved = false;
    while (lambda < 1e12) {
      MatrixXd A = JtJ;
      A.diagonal() += lambda * (JtJ.diagonal().array() + 1e-12).matrix();
      const VectorXd delta = A.ldlt().solve(-g);
      std::vector<double> t = th;
      for (size_t q = 0; q < free.size(); ++q) {
        t[free[q]] = std::clamp(t[free[q]] + delta(At(q)), limits_.tLo, limits_.tHi);
      }
      std::vector<IdentForm> f = forms;
      SetParams(f, t);
      IdentNormal::Solution next = eq_.Solve(f);
      if (next.sse < cur.sse) {
        const double gain = (cur.sse - next.sse) / std::max(cur.sse, 1e-300);
        double step = 0;
        for (size_t q : free) step = std::max(step, std::fabs(t[q] - th[q]));
        th = t;
        forms = f;
        cur = std::move(next);
        lambda = std::max(lambda / 4, 1e-9);
        moved = true;
        if (gain < 1e-9 || step < 1e-6) return cur.sse;
        break;
      }
      lambda *= 8;
    }
    // No step lowers the sum of squares: a minimum as far as the arithmetic can tell.
    if (!moved) return cur.sse;
  }
  converged = false;
  return cur.sse;
}

// An integrating input has no time constant to trade against its dead time: the dead times
// near its own are scanned with every other column held.
double IdentRefiner::ScanIntegrating(std::vector<IdentForm>& forms, size_t i, double sse,
                                     bool& changed) {
  eq_.Solve(forms);
  const IdentNormal::DelayScan scan(eq_, i);
  const std::vector<double> sim = eq_.Simulated(i, forms[i]);
  const int d = forms[i].delay;
  for (int dd = std::max(limits_.dMin[i], d - 3); dd <= std::min(limits_.dMax[i], d + 3); ++dd) {
    if (dd == 1 || dd == d) continue;  // the engine's line cannot delay by one step
    const double tried = scan.Try(sim, dd);
    if (tried < sse) {
      sse = tried;
      forms[i].delay = dd;
      changed = true;
    }
  }
  return sse;
}

// A dead time and a lag trade against each other: each neighbouring dead time is tried with
// this input's time constants refined for it.
double IdentRefiner::TryNeighbours(std::vector<IdentForm>& forms, size_t i, double sse,
                                   bool& changed) {
  const int d = forms[i].delay;
  for (int dd : {d - 2, d - 1, d + 1, d + 2}) {
    if (dd < limits_.dMin[i] || dd > limits_.dMax[i] || dd == 1) continue;
    std::vector<IdentForm> alt = forms;
    alt[i].delay = dd;
    bool ok = true;
    const double tried = Marquardt(alt, i, kTrialIterations, ok);
    if (tried < sse) {
      forms = alt;
      changed = true;
      sse = tried;
    }
  }
  return sse;
}

double IdentRefiner::Refine(std::vector<IdentForm>& forms, std::optional<size_t> only,
                            bool& converged) {
  converged = true;
  for (int round = 0; round < 6; ++round) {
    double sse = Marquardt(forms, only, maxIterations_, converged);
    bool changed = false;
    for (size_t i = 0; i < forms.size(); ++i) {
      if (only && *only != i) continue;
      sse = TimeConstants(forms[i].kind) == 0 ? ScanIntegrating(forms, i, sse, changed)
                                              : TryNeighbours(forms, i, sse, changed);
    }
    if (!changed) break;
  }
  ticker_.NextStage();
  return eq_.Solve(forms).sse;
}

VectorXd IdentRefiner::GainErrors(const std::vector<IdentForm>& forms, const VectorXd& gains,
                                  double sse) {
  const size_t m = eq_.inputs();
  eq_.Solve(forms);
  const VectorXd base = eq_.Residual(gains);
  const std::vector<double> th = Params(forms);
  const size_t p = th.size();
  MatrixXd J(At(eq_.samples()), At(p + m));
  for (size_t i = 0, q = 0; i < m; ++i) {
    for (int k = 0; k < TimeConstants(forms[i].kind); ++k, ++q) {
      std::vector<double> t = th;
      t[q] += 1e-6;
      std::vector<IdentForm> f = forms;
      SetParams(f, t);
      J.col(At(q)) = (base - eq_.Residual(gains, i, eq_.Column(i, f[i]))) / 1e-6;
    }
  }
  J.rightCols(At(m)) = eq_.Matrix();
  const double dof =
      static_cast<double>(eq_.samples()) - static_cast<double>(p + m + eq_.nuisance());
  const double sigma2 = sse / std::max(dof, 1.0);
  const MatrixXd info = J.transpose() * J;
  const MatrixXd cov = info.completeOrthogonalDecomposition().pseudoInverse() * sigma2;
  VectorXd se(At(m));
  for (size_t i = 0; i < m; ++i) se(At(i)) = std::sqrt(std::max(cov(At(p + i), At(p + i)), 0.0));
  return se;
}

}  // namespace vantrel
