// The fit: separable least squares. For given forms (time constants and dead times) the gains
// and the level (and drift) are linear and solved exactly; the time constants are refined by
// Levenberg-Marquardt over their logarithms, and the dead times searched step by step. The start
// comes from linear least squares over a grid of time constants and dead times, one input at a
// time with the others held, so that the refinement begins near the best basin.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "engine/transfer.h"
#include "ident/ident.h"
#include "ident/relation_form.h"
#include "ident/series.h"

namespace vantrel {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

int TimeConstants(IdentKind kind) {
  return kind == IdentKind::First ? 1 : kind == IdentKind::Second ? 2 : 0;
}

// A richer form is taken only when it lowers the residual sum of squares by more than this.
constexpr double kClearlyBetter = 0.02;
// Iterations spent on a neighbouring dead time before it is judged.
constexpr int kTrialIterations = 30;

struct Stopped {};

class Fitter {
 public:
  Fitter(const IdentSeries& s, const IdentProblem& p, const IdentProgress& progress)
      : s_(s), p_(p), progress_(progress), n_(s.y.size()), m_(s.inputs.size()) {
    for (size_t j = 0; j < n_; ++j) {
      const size_t k = s.pieceOf[j];
      if (pieceRows_.size() <= k) pieceRows_.resize(k + 1, {j, j});
      pieceRows_[k].second = j + 1;
    }
    tc_.assign(n_, 0);
    ttSum_.assign(pieceRows_.size(), 0);
    for (size_t k = 0; k < pieceRows_.size(); ++k) {
      const auto [b, e] = pieceRows_[k];
      if (e == b) continue;
      double mean = 0;
      for (size_t j = b; j < e; ++j) mean += static_cast<double>(s.rowsUsed[j]);
      mean /= static_cast<double>(e - b);
      for (size_t j = b; j < e; ++j) {
        tc_[j] = static_cast<double>(s.rowsUsed[j]) - mean;
        ttSum_[k] += tc_[j] * tc_[j];
      }
    }
    y_ = VectorXd::Map(s.y.data(), static_cast<Eigen::Index>(n_));
    Project(y_);
    yy_ = y_.squaredNorm();
    const double T = p.step;
    const int longest = static_cast<int>(std::min<size_t>(s.rows / 20, 100));
    dMin_ = p.deadMin > 0 ? IdentDelaySteps(p.deadMin, T) : 0;
    dMax_ = p.deadMax >= 0 ? IdentDelaySteps(p.deadMax, T) : longest;
    dMax_ = std::min(dMax_, kTFDelayCells);
    dMin_ = std::min(dMin_, dMax_);
    tLo_ = std::log(0.05 * T);
    tHi_ = std::log(std::max(20 * static_cast<double>(s.rows) * T, 10 * T));
    columns_.assign(m_, VectorXd());
    keys_.assign(m_, std::nullopt);
  }

  // The whole fit; forms come back in `forms`, gains in `gains`.
  double Run(std::vector<IdentForm>& forms, VectorXd& gains) {
    std::vector<IdentStructure> asked(m_);
    for (size_t i = 0; i < m_; ++i) asked[i] = p_.inputs[i].structure;
    size_t autos = 0;
    forms.assign(m_, IdentForm{});
    // Automatic inputs start with the form their estimated step response suggests.
    for (size_t i = 0; i < m_; ++i) {
      forms[i].kind = asked[i] == IdentStructure::First         ? IdentKind::First
                      : asked[i] == IdentStructure::Integrating ? IdentKind::Integrating
                                                                : IdentKind::Second;
      if (asked[i] == IdentStructure::Auto) ++autos;
    }
    stages_ = 2 + 2 * autos;
    Start(forms, asked);
    double sse = Refine(forms, std::nullopt);
    for (size_t i = 0; i < m_; ++i) {
      if (asked[i] != IdentStructure::Auto) continue;
      // Simplest first: integrating (no time constant), first order, second order; the form
      // the start chose is the one fitted already.
      const IdentKind kinds[] = {IdentKind::Integrating, IdentKind::First, IdentKind::Second};
      std::vector<std::pair<std::vector<IdentForm>, double>> tried;
      for (IdentKind kind : kinds) {
        if (kind == forms[i].kind) {
          tried.emplace_back(forms, sse);
          continue;
        }
        std::vector<IdentForm> alt = forms;
        alt[i].kind = kind;
        GridStart(alt, i, m_);
        const double fitted = Refine(alt, i);
        tried.emplace_back(std::move(alt), fitted);
      }
      double best = INFINITY;
      for (const auto& t : tried) best = std::min(best, t.second);
      for (auto& [alt, fitted] : tried) {
        if (fitted <= best * (1 + kClearlyBetter)) {
          forms = std::move(alt);
          sse = fitted;
          break;
        }
      }
    }
    if (autos > 0) sse = Refine(forms, std::nullopt);
    gains = Solve(forms).gains;
    return sse;
  }

  // The covariance of the gains: from the Jacobian of the prediction in the time constants'
  // logarithms and the gains, at the fitted point.
  VectorXd GainErrors(const std::vector<IdentForm>& forms, const VectorXd& gains, double sse) {
    Fill(forms);
    const std::vector<double> th = Params(forms);
    const size_t p = th.size();
    MatrixXd J(n_, p + m_);
    const VectorXd base = Matrix() * gains;
    for (size_t q = 0; q < p; ++q) {
      std::vector<double> t = th;
      t[q] += 1e-6;
      std::vector<IdentForm> f = forms;
      SetParams(f, t);
      Fill(f);
      J.col(static_cast<Eigen::Index>(q)) = (Matrix() * gains - base) / 1e-6;
    }
    Fill(forms);
    J.rightCols(static_cast<Eigen::Index>(m_)) = Matrix();
    const double dof = static_cast<double>(n_) - static_cast<double>(p + m_ + Nuisance());
    const double sigma2 = sse / std::max(dof, 1.0);
    const MatrixXd info = J.transpose() * J;
    const MatrixXd cov = info.completeOrthogonalDecomposition().pseudoInverse() * sigma2;
    VectorXd se(m_);
    for (size_t i = 0; i < m_; ++i) {
      const Eigen::Index k = static_cast<Eigen::Index>(p + i);
      se(static_cast<Eigen::Index>(i)) = std::sqrt(std::max(cov(k, k), 0.0));
    }
    return se;
  }

  // The prediction on every row of the pieces: the inputs' part and the level (and drift) the
  // residual leaves in each piece.
  std::vector<double> Predict(const std::vector<IdentForm>& forms, const VectorXd& gains) {
    std::vector<double> pred(s_.rows, NAN);
    for (const auto& [b, e] : s_.pieces) std::fill(pred.begin() + b, pred.begin() + e, 0.0);
    for (size_t i = 0; i < m_; ++i) {
      const std::vector<double> sim = Simulated(i, forms[i]);
      const size_t d = static_cast<size_t>(forms[i].delay);
      for (const auto& [b, e] : s_.pieces) {
        const double seat = IdentSeat(forms[i], s_.inputs[i][b]);
        for (size_t r = b; r < e; ++r) {
          pred[r] += gains(static_cast<Eigen::Index>(i)) * (r >= b + d ? sim[r - d] : seat);
        }
      }
    }
    if (p_.drift == IdentDrift::None) return pred;
    for (size_t k = 0; k < pieceRows_.size(); ++k) {
      const auto [b, e] = pieceRows_[k];
      if (e == b) continue;
      double mean = 0, slope = 0, tMean = 0;
      for (size_t j = b; j < e; ++j) {
        mean += s_.y[j] - pred[s_.rowsUsed[j]];
        tMean += static_cast<double>(s_.rowsUsed[j]);
      }
      mean /= static_cast<double>(e - b);
      tMean /= static_cast<double>(e - b);
      if (p_.drift == IdentDrift::Drift && ttSum_[k] > 0) {
        for (size_t j = b; j < e; ++j) slope += tc_[j] * (s_.y[j] - pred[s_.rowsUsed[j]]);
        slope /= ttSum_[k];
      }
      const auto [rb, re] = s_.pieces[k];
      for (size_t r = rb; r < re; ++r) {
        pred[r] += mean + slope * (static_cast<double>(r) - tMean);
      }
    }
    return pred;
  }

  bool converged() const { return converged_; }

 private:
  struct Solution {
    double sse = INFINITY;
    VectorXd gains;
    VectorXd resid;
  };
  using Key = std::tuple<int, double, double, int>;

  // Removes the level (and the drift) of each piece from a column over the used rows.
  void Project(VectorXd& v) const {
    if (p_.drift == IdentDrift::None) return;
    for (size_t k = 0; k < pieceRows_.size(); ++k) {
      const auto [b, e] = pieceRows_[k];
      if (e == b) continue;
      double mean = 0;
      for (size_t j = b; j < e; ++j) mean += v(static_cast<Eigen::Index>(j));
      mean /= static_cast<double>(e - b);
      double slope = 0;
      if (p_.drift == IdentDrift::Drift && ttSum_[k] > 0) {
        for (size_t j = b; j < e; ++j) slope += tc_[j] * v(static_cast<Eigen::Index>(j));
        slope /= ttSum_[k];
      }
      for (size_t j = b; j < e; ++j) v(static_cast<Eigen::Index>(j)) -= mean + slope * tc_[j];
    }
  }

  size_t Nuisance() const {
    const size_t per = p_.drift == IdentDrift::None ? 0 : p_.drift == IdentDrift::Bias ? 1 : 2;
    return per * pieceRows_.size();
  }

  // The undelayed unit-gain output of input i over the whole range.
  std::vector<double> Simulated(size_t i, const IdentForm& f) const {
    std::vector<double> sim(s_.rows, 0);
    for (const auto& [b, e] : s_.pieces) {
      IdentSimulate(f, p_.step, &s_.inputs[i][b], e - b, &sim[b]);
    }
    return sim;
  }

  // The used rows of a simulated output delayed by d steps, projected.
  VectorXd Delayed(size_t i, const IdentForm& f, const std::vector<double>& sim, int d) const {
    VectorXd c(static_cast<Eigen::Index>(n_));
    for (size_t j = 0; j < n_; ++j) {
      const size_t r = s_.rowsUsed[j];
      const size_t b = s_.pieces[s_.pieceOf[j]].first;
      c(static_cast<Eigen::Index>(j)) = r >= b + static_cast<size_t>(d)
                                            ? sim[r - static_cast<size_t>(d)]
                                            : IdentSeat(f, s_.inputs[i][b]);
    }
    Project(c);
    return c;
  }

  void Fill(const std::vector<IdentForm>& forms) {
    for (size_t i = 0; i < m_; ++i) {
      const IdentForm& f = forms[i];
      const Key key{static_cast<int>(f.kind), f.t1, f.t2, f.delay};
      if (keys_[i] && *keys_[i] == key) continue;
      columns_[i] = Delayed(i, f, Simulated(i, f), f.delay);
      keys_[i] = key;
    }
  }

  MatrixXd Matrix() const {
    MatrixXd C(static_cast<Eigen::Index>(n_), static_cast<Eigen::Index>(m_));
    for (size_t i = 0; i < m_; ++i) C.col(static_cast<Eigen::Index>(i)) = columns_[i];
    return C;
  }

  // Gains by least squares on the columns scaled to unit length.
  Solution Solve(const std::vector<IdentForm>& forms) {
    Fill(forms);
    Solution sol;
    const MatrixXd C = Matrix();
    VectorXd scale = C.colwise().norm().transpose();
    if ((scale.array() <= 0).any() || !scale.allFinite()) return sol;
    const MatrixXd Cs = C * scale.cwiseInverse().asDiagonal();
    const MatrixXd G = Cs.transpose() * Cs;
    const Eigen::LDLT<MatrixXd> ldlt(G);
    if (ldlt.info() != Eigen::Success || ldlt.rcond() < 1e-13) return sol;
    const VectorXd z = ldlt.solve(Cs.transpose() * y_);
    sol.gains = z.cwiseQuotient(scale);
    sol.resid = y_ - C * sol.gains;
    sol.sse = sol.resid.squaredNorm();
    if (!std::isfinite(sol.sse)) sol.sse = INFINITY;
    return sol;
  }

  // The best dead time of input i for its time constants, the others held: the sum of squares
  // of each candidate column from the others' normal equations (a Schur complement), so a
  // candidate costs one pass over the data. Only every `stride`-th dead time between lo and hi
  // is tried. Returns the best sum of squares and sets f.delay.
  double ScanDelay(const std::vector<IdentForm>& forms, size_t i, IdentForm& f, size_t others,
                   int lo, int hi, int stride) {
    std::vector<size_t> idx;
    for (size_t k = 0; k < others; ++k) {
      if (k != i) idx.push_back(k);
    }
    if (!idx.empty()) Fill(forms);
    const Eigen::Index q = static_cast<Eigen::Index>(idx.size());
    MatrixXd O(static_cast<Eigen::Index>(n_), q);
    for (Eigen::Index k = 0; k < q; ++k) O.col(k) = columns_[idx[static_cast<size_t>(k)]];
    const MatrixXd A = O.transpose() * O;
    const VectorXd b = O.transpose() * y_;
    Eigen::LDLT<MatrixXd> ldlt;
    VectorXd Ab;
    double base = yy_;
    if (q > 0) {
      ldlt.compute(A);
      Ab = ldlt.solve(b);
      base -= b.dot(Ab);
    }
    const std::vector<double> sim = Simulated(i, f);
    double best = INFINITY;
    int bestD = f.delay;
    for (int dd = lo; dd <= hi; dd += stride) {
      if (dd == 1) continue;  // the engine's line cannot delay by one step
      const VectorXd c = Delayed(i, f, sim, dd);
      const double cc = c.squaredNorm();
      if (!(cc > 0)) continue;
      double s = cc, t = c.dot(y_);
      if (q > 0) {
        const VectorXd oc = O.transpose() * c;
        const VectorXd w = ldlt.solve(oc);
        s -= oc.dot(w);
        t -= w.dot(b);
      }
      if (!(s > 1e-12 * cc)) continue;
      const double sse = base - t * t / s;
      if (sse < best) {
        best = sse;
        bestD = dd;
      }
    }
    f.delay = bestD;
    return best;
  }

  // The best dead time of input i over the whole range: coarse, then every step near the best.
  double SearchDelay(const std::vector<IdentForm>& forms, size_t i, IdentForm& f, size_t others) {
    const int stride = std::max(1, (dMax_ - dMin_) / 24);
    double best = ScanDelay(forms, i, f, others, dMin_, dMax_, stride);
    if (stride > 1) {
      best = ScanDelay(forms, i, f, others, std::max(dMin_, f.delay - stride),
                       std::min(dMax_, f.delay + stride), 1);
    }
    return best;
  }

  // Input i's time constants from a grid and its dead time from a search, with inputs below
  // `others` held.
  void GridStart(std::vector<IdentForm>& forms, size_t i, size_t others) {
    const IdentKind kind = forms[i].kind;
    std::vector<IdentForm> grid;
    if (kind == IdentKind::Integrating) {
      grid.push_back(forms[i]);
    } else {
      constexpr int kPoints = 10;
      for (int g = 0; g < kPoints; ++g) {
        IdentForm f = forms[i];
        f.t1 = std::exp(tLo_ + std::log(20.0) +
                        (tHi_ - tLo_ - std::log(20.0) - std::log(4.0)) * g / (kPoints - 1));
        if (kind == IdentKind::Second) {
          for (double ratio : {0.15, 0.5}) {
            f.t2 = f.t1 * ratio;
            grid.push_back(f);
          }
        } else {
          grid.push_back(f);
        }
      }
    }
    double best = INFINITY;
    for (IdentForm f : grid) {
      Tick();
      const double sse = SearchDelay(forms, i, f, others);
      if (sse < best) {
        best = sse;
        forms[i] = f;
      }
    }
  }

  // The start: every input's step response estimated by linear least squares on a bank of
  // first-order lags and an integrator of all inputs together (an ARX-like model that cannot
  // stop in a local minimum), then each input's form fitted to its estimated response over a
  // grid of time constants and dead times.
  void Start(std::vector<IdentForm>& forms, const std::vector<IdentStructure>& asked) {
    const double T = p_.step;
    std::vector<double> lags;
    for (double t = 0.5 * T; lags.size() < 12 && t < static_cast<double>(s_.rows) * T / 4; t *= 2) {
      lags.push_back(t);
    }
    const size_t per = lags.size() + 1;
    MatrixXd B(static_cast<Eigen::Index>(n_), static_cast<Eigen::Index>(m_ * per));
    for (size_t i = 0; i < m_; ++i) {
      for (size_t k = 0; k < per; ++k) {
        const IdentForm f{k < lags.size() ? IdentKind::First : IdentKind::Integrating,
                          k < lags.size() ? lags[k] : 0, 0, 0};
        B.col(static_cast<Eigen::Index>(i * per + k)) = Delayed(i, f, Simulated(i, f), 0);
      }
    }
    VectorXd scale = B.colwise().norm().transpose();
    for (Eigen::Index k = 0; k < scale.size(); ++k) {
      if (!(scale(k) > 0)) scale(k) = 1;
    }
    B = B * scale.cwiseInverse().asDiagonal();
    MatrixXd G = B.transpose() * B;
    G.diagonal().array() += 1e-9;
    const VectorXd coef = G.ldlt().solve(B.transpose() * y_).cwiseQuotient(scale);
    Tick();

    // The estimated unit step responses over a horizon long enough for the slowest lag.
    const size_t horizon =
        std::clamp<size_t>(static_cast<size_t>(3 * (lags.empty() ? T : lags.back()) / T), 20,
                           std::min<size_t>(2000, s_.rows));
    const auto unitStep = [&](const IdentForm& f) {
      std::vector<double> u(horizon + 1, 1.0), out(horizon + 1);
      u[0] = 0;
      IdentSimulate(f, T, u.data(), u.size(), out.data());
      return std::vector<double>(out.begin() + 1, out.end());
    };
    std::vector<std::vector<double>> bank;
    for (size_t k = 0; k < per; ++k) {
      bank.push_back(unitStep({k < lags.size() ? IdentKind::First : IdentKind::Integrating,
                               k < lags.size() ? lags[k] : 0, 0, 0}));
    }
    const int dHi = std::min(dMax_, static_cast<int>(horizon) / 2);
    for (size_t i = 0; i < m_; ++i) {
      std::vector<double> est(horizon, 0);
      for (size_t k = 0; k < per; ++k) {
        const double c = coef(static_cast<Eigen::Index>(i * per + k));
        for (size_t t = 0; t < horizon; ++t) est[t] += c * bank[k][t];
      }
      std::vector<IdentForm> grid;
      const double hi = static_cast<double>(horizon) * T;
      for (IdentKind kind : {IdentKind::First, IdentKind::Integrating, IdentKind::Second}) {
        if (asked[i] != IdentStructure::Auto && kind != forms[i].kind) continue;
        if (kind == IdentKind::Integrating) {
          grid.push_back({kind, 0, 0, 0});
          continue;
        }
        for (int g = 0; g < 24; ++g) {
          const double t1 = 0.5 * T * std::pow(hi / (0.5 * T), g / 23.0);
          if (kind == IdentKind::First) {
            grid.push_back({kind, t1, 0, 0});
          } else {
            for (double ratio : {0.1, 0.3, 0.6, 1.0}) grid.push_back({kind, t1, t1 * ratio, 0});
          }
        }
      }
      double ss = 0;
      for (double v : est) ss += v * v;
      // The best miss of each kind; the simplest within reach of the best is taken.
      double kindBest[3] = {INFINITY, INFINITY, INFINITY};
      IdentForm kindForm[3];
      for (IdentForm f : grid) {
        const std::vector<double> g = unitStep(f);
        for (int d = dMin_; d <= std::max(dMin_, dHi); ++d) {
          if (d == 1) continue;
          double gg = 0, gs = 0;
          for (size_t t = static_cast<size_t>(d); t < horizon; ++t) {
            gg += g[t - static_cast<size_t>(d)] * g[t - static_cast<size_t>(d)];
            gs += g[t - static_cast<size_t>(d)] * est[t];
          }
          if (!(gg > 0)) continue;
          const double miss = ss - gs * gs / gg;
          const int k = static_cast<int>(f.kind);
          if (miss < kindBest[k]) {
            kindBest[k] = miss;
            f.delay = d;
            kindForm[k] = f;
          }
        }
      }
      const double best = std::min({kindBest[0], kindBest[1], kindBest[2]});
      for (IdentKind kind : {IdentKind::Integrating, IdentKind::First, IdentKind::Second}) {
        const int k = static_cast<int>(kind);
        if (kindBest[k] <= best + kClearlyBetter * ss) {
          forms[i] = kindForm[k];
          break;
        }
      }
    }
  }

  std::vector<double> Params(const std::vector<IdentForm>& forms) const {
    std::vector<double> th;
    for (const IdentForm& f : forms) {
      if (TimeConstants(f.kind) >= 1) th.push_back(std::log(f.t1));
      if (TimeConstants(f.kind) >= 2) th.push_back(std::log(f.t2));
    }
    return th;
  }

  void SetParams(std::vector<IdentForm>& forms, const std::vector<double>& th) const {
    size_t q = 0;
    for (IdentForm& f : forms) {
      if (TimeConstants(f.kind) >= 1) f.t1 = std::exp(std::clamp(th[q++], tLo_, tHi_));
      if (TimeConstants(f.kind) >= 2) f.t2 = std::exp(std::clamp(th[q++], tLo_, tHi_));
    }
  }

  // Which inputs' parameters are refined: all, or one.
  std::vector<bool> Mask(const std::vector<IdentForm>& forms, std::optional<size_t> only) const {
    std::vector<bool> mask;
    for (size_t i = 0; i < m_; ++i) {
      for (int k = 0; k < TimeConstants(forms[i].kind); ++k) mask.push_back(!only || *only == i);
    }
    return mask;
  }

  // Levenberg-Marquardt over the logarithms of the time constants, gains solved at each point.
  // Sets `converged` false when maxIterations pass without a minimum.
  double Marquardt(std::vector<IdentForm>& forms, std::optional<size_t> only, int maxIterations,
                   bool& converged) {
    std::vector<double> th = Params(forms);
    const std::vector<bool> mask = Mask(forms, only);
    std::vector<size_t> free;
    for (size_t q = 0; q < th.size(); ++q) {
      if (mask[q]) free.push_back(q);
    }
    Solution cur = Solve(forms);
    if (free.empty()) return cur.sse;
    double lambda = 1e-3;
    for (int it = 0; it < maxIterations; ++it) {
      Tick();
      MatrixXd J(static_cast<Eigen::Index>(n_), static_cast<Eigen::Index>(free.size()));
      for (size_t q = 0; q < free.size(); ++q) {
        std::vector<double> t = th;
        const double h = 1e-5;
        t[free[q]] += h;
        std::vector<IdentForm> f = forms;
        SetParams(f, t);
        const Solution moved = Solve(f);
        if (moved.resid.size() != cur.resid.size()) {
          J.col(static_cast<Eigen::Index>(q)).setZero();
        } else {
          J.col(static_cast<Eigen::Index>(q)) = (moved.resid - cur.resid) / h;
        }
      }
      const MatrixXd JtJ = J.transpose() * J;
      const VectorXd g = J.transpose() * cur.resid;
      bool moved = false;
      while (lambda < 1e12) {
        MatrixXd A = JtJ;
        A.diagonal() += lambda * (JtJ.diagonal().array() + 1e-12).matrix();
        const VectorXd delta = A.ldlt().solve(-g);
        std::vector<double> t = th;
        for (size_t q = 0; q < free.size(); ++q) {
          t[free[q]] = std::clamp(t[free[q]] + delta(static_cast<Eigen::Index>(q)), tLo_, tHi_);
        }
        std::vector<IdentForm> f = forms;
        SetParams(f, t);
        Solution next = Solve(f);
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

  // Time constants refined and dead times searched in turn until the dead times hold.
  double Refine(std::vector<IdentForm>& forms, std::optional<size_t> only) {
    double sse = INFINITY;
    converged_ = true;
    for (int round = 0; round < 6; ++round) {
      sse = Marquardt(forms, only, p_.maxIterations, converged_);
      bool changed = false;
      for (size_t i = 0; i < m_; ++i) {
        if (only && *only != i) continue;
        const int d = forms[i].delay;
        if (TimeConstants(forms[i].kind) == 0) {
          IdentForm f = forms[i];
          const double scanned =
              ScanDelay(forms, i, f, m_, std::max(dMin_, d - 3), std::min(dMax_, d + 3), 1);
          if (f.delay != d && scanned < sse) {
            forms[i] = f;
            changed = true;
            sse = scanned;
          }
          continue;
        }
        // A dead time and a lag trade against each other: each neighbouring dead time is tried
        // with this input's time constants refined for it.
        for (int dd : {d - 2, d - 1, d + 1, d + 2}) {
          if (dd < dMin_ || dd > dMax_ || dd == 1) continue;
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
      }
      if (!changed) break;
    }
    ++stage_;
    return Solve(forms).sse;
  }

  void Tick() {
    if (!progress_) return;
    const double done = std::min(1.0, static_cast<double>(stage_) / static_cast<double>(stages_));
    if (!progress_(done)) throw Stopped{};
  }

  const IdentSeries& s_;
  const IdentProblem& p_;
  const IdentProgress& progress_;
  size_t n_, m_;
  std::vector<std::pair<size_t, size_t>> pieceRows_;  // [begin, end) of each piece's used rows
  std::vector<double> tc_;                            // used row index centred in its piece
  std::vector<double> ttSum_;
  VectorXd y_;
  double yy_ = 0;
  int dMin_ = 0, dMax_ = 0;
  double tLo_ = 0, tHi_ = 0;
  std::vector<VectorXd> columns_;
  std::vector<std::optional<Key>> keys_;
  bool converged_ = true;
  size_t stage_ = 0, stages_ = 1;
};

int ParameterCount(const IdentProblem& p) {
  int n = p.drift == IdentDrift::None ? 0 : p.drift == IdentDrift::Bias ? 1 : 2;
  for (const IdentInput& in : p.inputs) {
    n += 2 + (in.structure == IdentStructure::First ? 1 : 2);
  }
  return n;
}

}  // namespace

Result<IdentResult> Identify(const IdentProblem& problem, const IdentProgress& progress) {
  Result<IdentSeries> series = IdentPrepare(problem, ParameterCount(problem));
  if (!series) return series.status();
  Fitter fitter(*series, problem, progress);
  std::vector<IdentForm> forms;
  VectorXd gains;
  double sse = 0;
  VectorXd se;
  try {
    sse = fitter.Run(forms, gains);
    if (!std::isfinite(sse) || gains.size() != static_cast<Eigen::Index>(forms.size()) ||
        !gains.allFinite()) {
      return Status::Error("Подгонка не сошлась: данные не дают устойчивого решения");
    }
    if (!fitter.converged()) {
      return Status::Error("Подгонка не сошлась за " + std::to_string(problem.maxIterations) +
                           " итераций");
    }
    se = fitter.GainErrors(forms, gains, sse);
  } catch (const Stopped&) {
    return Status::Error("Расчёт прерван");
  }
  IdentResult out;
  out.firstRow = series->first;
  out.samples = series->y.size();
  for (size_t i = 0; i < forms.size(); ++i) {
    IdentForm f = forms[i];
    if (f.kind == IdentKind::Second && f.t2 > f.t1) std::swap(f.t1, f.t2);
    IdentRelation rel;
    rel.name = problem.inputs[i].name;
    rel.gain = gains(static_cast<Eigen::Index>(i));
    rel.gainSE = se(static_cast<Eigen::Index>(i));
    IdentDescribe(rel, f, problem.step);
    out.relations.push_back(std::move(rel));
  }
  out.predicted = fitter.Predict(forms, gains);
  double mean = 0, rMean = 0;
  const size_t n = series->y.size();
  std::vector<double> resid(n);
  for (size_t j = 0; j < n; ++j) {
    mean += series->y[j];
    resid[j] = series->y[j] - out.predicted[series->rowsUsed[j]];
    rMean += resid[j];
  }
  mean /= static_cast<double>(n);
  rMean /= static_cast<double>(n);
  double total = 0, rss = 0, spread = 0;
  for (size_t j = 0; j < n; ++j) {
    total += (series->y[j] - mean) * (series->y[j] - mean);
    rss += resid[j] * resid[j];
    spread += (resid[j] - rMean) * (resid[j] - rMean);
  }
  out.fit = total > 0 ? 100 * (1 - rss / total) : 0;
  out.residualSD = std::sqrt(spread / static_cast<double>(std::max<size_t>(n - 1, 1)));
  return out;
}

}  // namespace vantrel
