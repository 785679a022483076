#include "ident/start_estimate.h"

#include <algorithm>
#include <cmath>

#include "engine/transfer.h"

namespace vantrel {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

namespace {

Index At(size_t k) {
  return static_cast<Index>(k);
}

// The bank: first-order lags growing threefold from half a step to a quarter of the range, and
// an integrator last. Threefold is close enough for any lag between to be told by its
// neighbours, and keeps the product of the bank's columns small.
std::vector<IdentForm> Bank(double step, size_t rows) {
  std::vector<IdentForm> bank;
  for (double t = 0.5 * step; bank.size() < 9 && t < static_cast<double>(rows) * step / 4; t *= 3) {
    bank.push_back({IdentKind::First, t, 0, 0});
  }
  bank.push_back({IdentKind::Integrating, 0, 0, 0});
  return bank;
}

// The coefficients of every input's bank by least squares, the columns scaled to unit length.
VectorXd BankCoefficients(const IdentNormal& eq, const std::vector<IdentForm>& bank) {
  const size_t m = eq.inputs(), per = bank.size();
  MatrixXd B(At(eq.samples()), At(m * per));
  for (size_t i = 0; i < m; ++i) {
    for (size_t k = 0; k < per; ++k) B.col(At(i * per + k)) = eq.Column(i, bank[k]);
  }
  // Only one triangle of the product is formed: it is symmetric.
  MatrixXd G = MatrixXd::Zero(B.cols(), B.cols());
  G.selfadjointView<Eigen::Lower>().rankUpdate(B.transpose());
  G = G.selfadjointView<Eigen::Lower>();
  VectorXd scale = G.diagonal().cwiseMax(0).cwiseSqrt();
  for (Index k = 0; k < scale.size(); ++k) {
    if (!(scale(k) > 0)) scale(k) = 1;
  }
  const VectorXd inv = scale.cwiseInverse();
  MatrixXd Gs = inv.asDiagonal() * G * inv.asDiagonal();
  Gs.diagonal().array() += 1e-9;
  const VectorXd b = (B.transpose() * eq.output()).cwiseProduct(inv);
  return Gs.ldlt().solve(b).cwiseProduct(inv);
}

// The unit step response of a form over `horizon` steps, the step at step 1.
std::vector<double> UnitStep(const IdentForm& f, double step, size_t horizon) {
  std::vector<double> u(horizon + 1, 1.0), out(horizon + 1);
  u[0] = 0;
  IdentSimulate(f, step, u.data(), u.size(), out.data());
  return std::vector<double>(out.begin() + 1, out.end());
}

// The forms tried on an estimated response: of every kind `asked` allows, time constants on a
// geometric grid up to the horizon.
std::vector<IdentForm> Grid(IdentStructure asked, double step, size_t horizon) {
  std::vector<IdentForm> grid;
  const double hi = static_cast<double>(horizon) * step;
  const auto allowed = [asked](IdentKind kind) {
    return asked == IdentStructure::Auto ||
           (asked == IdentStructure::First && kind == IdentKind::First) ||
           (asked == IdentStructure::Second && kind == IdentKind::Second) ||
           (asked == IdentStructure::Integrating && kind == IdentKind::Integrating);
  };
  for (IdentKind kind : {IdentKind::First, IdentKind::Integrating, IdentKind::Second}) {
    if (!allowed(kind)) continue;
    if (kind == IdentKind::Integrating) {
      grid.push_back({kind, 0, 0, 0});
      continue;
    }
    for (int g = 0; g < 24; ++g) {
      const double t1 = 0.5 * step * std::pow(hi / (0.5 * step), g / 23.0);
      if (kind == IdentKind::First) {
        grid.push_back({kind, t1, 0, 0});
      } else {
        for (double ratio : {0.1, 0.3, 0.6, 1.0}) grid.push_back({kind, t1, t1 * ratio, 0});
      }
    }
  }
  return grid;
}

}  // namespace

IdentLimits IdentLimitsOf(const IdentSeries& s, const IdentProblem& p) {
  IdentLimits l;
  const double T = p.step;
  const int longest = static_cast<int>(std::min<size_t>(s.rows / 20, 100));
  for (const IdentInput& in : p.inputs) {
    const double lo = in.deadMin >= 0 ? in.deadMin : p.deadMin;
    const double hi = in.deadMax >= 0 ? in.deadMax : p.deadMax;
    const int dMax = std::min(hi >= 0 ? IdentDelaySteps(hi, T) : longest, kTFDelayCells);
    l.dMax.push_back(dMax);
    l.dMin.push_back(std::min(lo > 0 ? IdentDelaySteps(lo, T) : 0, dMax));
  }
  l.tLo = std::log(0.05 * T);
  l.tHi = std::log(std::max(20 * static_cast<double>(s.rows) * T, 10 * T));
  return l;
}

namespace {

// How far a form's response delayed by some steps misses an estimated response: the sum of
// squares left after the best gain. The form's squares are summed once, so a dead time costs
// one product with the estimate.
class ResponseMiss {
 public:
  ResponseMiss(const std::vector<double>& est, std::vector<double> g)
      : est_(est), g_(std::move(g)), squares_(g_.size() + 1, 0) {
    for (size_t t = 0; t < g_.size(); ++t) squares_[t + 1] = squares_[t] + g_[t] * g_[t];
    for (double v : est) ss_ += v * v;
  }
  double operator()(int d) const {
    const size_t lag = static_cast<size_t>(d), h = est_.size();
    const double gg = squares_[h - lag];
    if (d == 1 || lag >= h || !(gg > 0)) return INFINITY;  // no line delays by one step
    double gs = 0;
    for (size_t t = lag; t < h; ++t) gs += g_[t - lag] * est_[t];
    return ss_ - gs * gs / gg;
  }

 private:
  const std::vector<double>& est_;
  std::vector<double> g_, squares_;
  double ss_ = 0;
};

// The best dead time of a form from dLo to dHi: every few steps, then every step near the best.
std::pair<int, double> BestDelay(const ResponseMiss& miss, int dLo, int dHi) {
  const int stride = std::max(1, (dHi - dLo) / 16);
  int bestD = dLo;
  double best = INFINITY;
  const auto tryDelay = [&](int d) {
    const double m = miss(d);
    if (m < best) best = m, bestD = d;
  };
  for (int d = dLo; d <= dHi; d += stride) tryDelay(d);
  const int centre = bestD;
  for (int d = std::max(dLo, centre - stride + 1); d <= std::min(dHi, centre + stride - 1); ++d) {
    tryDelay(d);
  }
  return {bestD, best};
}

// The estimated unit step response of input i from the bank's coefficients.
std::vector<double> EstimatedResponse(const VectorXd& coef, size_t i,
                                      const std::vector<std::vector<double>>& responses) {
  const size_t per = responses.size();
  std::vector<double> est(responses.front().size(), 0);
  for (size_t k = 0; k < per; ++k) {
    const double c = coef(At(i * per + k));
    for (size_t t = 0; t < est.size(); ++t) est[t] += c * responses[k][t];
  }
  return est;
}

}  // namespace

IdentStart IdentEstimateStart(const IdentNormal& eq, double step, size_t rows,
                              const IdentLimits& limits, const std::vector<IdentStructure>& asked) {
  const std::vector<IdentForm> bank = Bank(step, rows);
  const VectorXd coef = BankCoefficients(eq, bank);
  // The estimated unit step responses over a horizon long enough for the slowest lag.
  const double slowest = bank.size() > 1 ? bank[bank.size() - 2].t1 : step;
  const size_t horizon =
      std::clamp<size_t>(static_cast<size_t>(3 * slowest / step), 20, std::min<size_t>(2000, rows));
  std::vector<std::vector<double>> responses;
  for (const IdentForm& f : bank) responses.push_back(UnitStep(f, step, horizon));

  IdentStart start;
  for (size_t i = 0; i < eq.inputs(); ++i) {
    const std::vector<double> est = EstimatedResponse(coef, i, responses);
    const int dLo = limits.dMin[i];
    const int dHi = std::max(dLo, std::min(limits.dMax[i], static_cast<int>(horizon) / 2));
    // The best form of each kind.
    std::array<double, 3> best = {INFINITY, INFINITY, INFINITY};
    std::array<IdentForm, 3> forms;
    for (IdentForm& f : forms) f.delay = -1;
    for (IdentForm f : Grid(asked[i], step, horizon)) {
      const auto [d, miss] = BestDelay(ResponseMiss(est, UnitStep(f, step, horizon)), dLo, dHi);
      const size_t k = static_cast<size_t>(f.kind);
      if (miss < best[k]) {
        best[k] = miss;
        f.delay = d;
        forms[k] = f;
      }
    }
    // The simplest kind within reach of the best; a plain lag where nothing could be fitted.
    double ss = 0;
    for (double v : est) ss += v * v;
    const double least = *std::min_element(best.begin(), best.end());
    IdentForm chosen{asked[i] == IdentStructure::Integrating ? IdentKind::Integrating
                     : asked[i] == IdentStructure::Second    ? IdentKind::Second
                                                             : IdentKind::First,
                     10 * step, 3 * step, dLo};
    for (IdentKind kind : {IdentKind::Integrating, IdentKind::First, IdentKind::Second}) {
      const size_t k = static_cast<size_t>(kind);
      if (std::isfinite(best[k]) && best[k] <= least + kIdentClearlyBetter * ss) {
        chosen = forms[k];
        break;
      }
    }
    start.kinds.push_back(forms);
    start.chosen.push_back(chosen);
  }
  return start;
}

}  // namespace vantrel
