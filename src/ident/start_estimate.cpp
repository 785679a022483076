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
// A start needs no more than a few thousand rows: a long table gives every few rows, which the
// bank's smooth columns lose nothing by.
VectorXd BankCoefficients(const IdentNormal& eq, const std::vector<IdentForm>& bank) {
  const size_t m = eq.inputs(), per = bank.size();
  const Index n = At(eq.samples()), stride = std::max<Index>(1, n / 4000);
  const auto rows = Eigen::seq(0, n - 1, stride);
  MatrixXd B(rows.size(), At(m * per));
  for (size_t i = 0; i < m; ++i) {
    for (size_t k = 0; k < per; ++k) B.col(At(i * per + k)) = eq.Column(i, bank[k])(rows);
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
  const VectorXd y = eq.output()(rows);
  const VectorXd b = (B.transpose() * y).cwiseProduct(inv);
  return Gs.ldlt().solve(b).cwiseProduct(inv);
}

// The unit step response of a form over `horizon` steps, the step at step 1.
std::vector<double> UnitStep(const IdentForm& f, double step, size_t horizon) {
  std::vector<double> u(horizon + 1, 1.0), out(horizon + 1);
  u[0] = 0;
  IdentSimulate(f, step, u.data(), u.size(), out.data());
  return std::vector<double>(out.begin() + 1, out.end());
}

// Whether a structure asked for allows a kind.
bool Allows(IdentStructure asked, IdentKind kind) {
  switch (asked) {
    case IdentStructure::Auto:
      return true;
    case IdentStructure::First:
      return kind == IdentKind::First;
    case IdentStructure::Second:
      return kind == IdentKind::Second;
    case IdentStructure::Integrating:
      return kind == IdentKind::Integrating;
  }
  return false;
}

// A form tried on the estimated responses, with its unit step response and the running sums of
// the response's squares (so that a dead time costs one product with an estimate).
struct Shape {
  IdentForm form;
  std::vector<double> g, squares;
};

Shape MakeShape(const IdentForm& f, double step, size_t horizon) {
  Shape sh{f, UnitStep(f, step, horizon), std::vector<double>(horizon + 1, 0)};
  for (size_t t = 0; t < horizon; ++t) sh.squares[t + 1] = sh.squares[t] + sh.g[t] * sh.g[t];
  return sh;
}

// Forms of every kind some input allows, time constants on a geometric grid up to the horizon.
std::vector<IdentForm> Grid(const std::vector<IdentStructure>& asked, double step, size_t horizon) {
  std::vector<IdentForm> forms = {{IdentKind::Integrating, 0, 0, 0}};
  const double hi = static_cast<double>(horizon) * step;
  for (int g = 0; g < 24; ++g) {
    const double t1 = 0.5 * step * std::pow(hi / (0.5 * step), g / 23.0);
    forms.push_back({IdentKind::First, t1, 0, 0});
    for (double ratio : {0.1, 0.3, 0.6, 1.0}) {
      forms.push_back({IdentKind::Second, t1, t1 * ratio, 0});
    }
  }
  std::erase_if(forms, [&asked](const IdentForm& f) {
    return std::none_of(asked.begin(), asked.end(),
                        [&f](IdentStructure a) { return Allows(a, f.kind); });
  });
  return forms;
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

// How far a shape delayed by some steps misses an estimated response: the sum of squares left
// after the best gain.
class ResponseMiss {
 public:
  ResponseMiss(const Shape& shape, const std::vector<double>& est, double ss)
      : shape_(shape), est_(est), ss_(ss) {}
  double operator()(int d) const {
    const size_t lag = static_cast<size_t>(d), h = est_.size();
    if (d == 1 || lag >= h) return INFINITY;  // no line delays by one step
    const double gg = shape_.squares[h - lag];
    if (!(gg > 0)) return INFINITY;
    const Index len = At(h - lag);
    const double gs = Eigen::Map<const VectorXd>(shape_.g.data(), len)
                          .dot(Eigen::Map<const VectorXd>(est_.data() + lag, len));
    return ss_ - gs * gs / gg;
  }

 private:
  const Shape& shape_;
  const std::vector<double>& est_;
  double ss_;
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

  // Per input: its estimated response, the response's squares, and the best form of each kind.
  const size_t m = eq.inputs();
  std::vector<std::vector<double>> est(m);
  std::vector<double> ss(m, 0);
  std::vector<std::array<double, 3>> best(m, {INFINITY, INFINITY, INFINITY});
  IdentStart start;
  start.kinds.assign(m, {});
  for (size_t i = 0; i < m; ++i) {
    est[i] = EstimatedResponse(coef, i, responses);
    for (double v : est[i]) ss[i] += v * v;
    for (IdentForm& f : start.kinds[i]) f.delay = -1;
  }
  // A form's response is made once and tried on every input that allows its kind.
  for (const IdentForm& f : Grid(asked, step, horizon)) {
    const Shape shape = MakeShape(f, step, horizon);
    const size_t k = static_cast<size_t>(f.kind);
    for (size_t i = 0; i < m; ++i) {
      if (!Allows(asked[i], f.kind)) continue;
      const int dLo = limits.dMin[i];
      const int dHi = std::max(dLo, std::min(limits.dMax[i], static_cast<int>(horizon) / 2));
      const auto [d, miss] = BestDelay(ResponseMiss(shape, est[i], ss[i]), dLo, dHi);
      if (miss < best[i][k]) {
        best[i][k] = miss;
        start.kinds[i][k] = f;
        start.kinds[i][k].delay = d;
      }
    }
  }
  for (size_t i = 0; i < m; ++i) {
    // The simplest kind within reach of the best; a plain lag where nothing could be fitted.
    const double least = *std::min_element(best[i].begin(), best[i].end());
    IdentForm chosen{asked[i] == IdentStructure::Integrating ? IdentKind::Integrating
                     : asked[i] == IdentStructure::Second    ? IdentKind::Second
                                                             : IdentKind::First,
                     10 * step, 3 * step, limits.dMin[i]};
    for (IdentKind kind : {IdentKind::Integrating, IdentKind::First, IdentKind::Second}) {
      const size_t k = static_cast<size_t>(kind);
      if (std::isfinite(best[i][k]) && best[i][k] <= least + kIdentClearlyBetter * ss[i]) {
        chosen = start.kinds[i][k];
        break;
      }
    }
    start.chosen.push_back(chosen);
  }
  return start;
}

}  // namespace vantrel
