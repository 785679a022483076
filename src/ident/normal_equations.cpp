/*
 * Holds the linear half of the fit for one output. For given forms it builds each input's column:
 * the input simulated, delayed, and with each piece's level and drift projected out. It keeps
 * those columns' Gram matrix and their products with the output, and solves the gains from them.
 * Solve caches two columns per input, so moving between a current and a trial form rebuilds only
 * what changed. SolveWith, Residual and DelayScan test one input's alternative column against the
 * others' cached columns without touching the cache. Predict rebuilds the output row by row, level
 * and drift included.
 */
#include "ident/normal_equations.h"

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

}  // namespace

IdentNormal::IdentNormal(const IdentSeries& s, const IdentProblem& p)
    : s_(s), p_(p), n_(s.y.size()), m_(s.inputs.size()) {
  // pieceRows_[k] is the range [first, one past last) of used samples in piece k, assuming the
  // samples of one piece are consecutive and the pieces come in order.
  for (size_t j = 0; j < n_; ++j) {
    const size_t k = s.pieceOf[j];
    // Resizing fills any piece with no used samples with an empty range {j, j}, which is why the
    // loops below skip e == b.
    if (pieceRows_.size() <= k) pieceRows_.resize(k + 1, {j, j});
    pieceRows_[k].second = j + 1;
  }
  // tc_ is each used sample's row number minus its piece's mean row, and ttSum_ is the sum of its
  // squares. Rows 10, 11, 12 give -1, 0, 1 and a sum of 2. Because tc_ is centred, level and slope
  // do not interact.
  tc_ = VectorXd::Zero(At(n_));
  ttSum_.assign(pieceRows_.size(), 0);
  for (size_t k = 0; k < pieceRows_.size(); ++k) {
    const auto [b, e] = pieceRows_[k];
    if (e == b) continue;
    double mean = 0;
    for (size_t j = b; j < e; ++j) mean += static_cast<double>(s.rowsUsed[j]);
    mean /= static_cast<double>(e - b);
    for (size_t j = b; j < e; ++j) {
      tc_(At(j)) = static_cast<double>(s.rowsUsed[j]) - mean;
      ttSum_[k] += tc_(At(j)) * tc_(At(j));
    }
  }
  // The output is projected once here, and every column is projected in Delayed. Least squares on
  // the projected data gives the same gains as fitting the level and drift as extra unknowns. yy_
  // is the squared error when no input is used.
  y_ = VectorXd::Map(s.y.data(), At(n_));
  Project(y_);
  yy_ = y_.squaredNorm();
  // Each input gets two cached column slots, and inUse_ names the current one (-1 means none yet).
  // gram_ and cy_ are filled by Solve.
  kept_.assign(m_, {});
  inUse_.assign(m_, -1);
  gram_ = MatrixXd::Zero(At(m_), At(m_));
  cy_ = VectorXd::Zero(At(m_));
}

size_t IdentNormal::nuisance() const {
  // With Drift and 3 pieces this gives 6 parameters.
  const size_t per = p_.drift == IdentDrift::None ? 0 : p_.drift == IdentDrift::Bias ? 1 : 2;
  return per * pieceRows_.size();
}

// Removes the level (and the drift) of each piece from a column over the used rows. The sums go
// through Eigen, which keeps several partial sums at once: a plain loop would wait on each add.
void IdentNormal::Project(VectorXd& v) const {
  if (p_.drift == IdentDrift::None) return;
  for (size_t k = 0; k < pieceRows_.size(); ++k) {
    const auto [b, e] = pieceRows_[k];
    if (e == b) continue;
    auto piece = v.segment(At(b), At(e - b));
    const double mean = piece.mean();
    // A piece with one sample has tc 0 and ttSum 0, so only its mean is removed.
    if (p_.drift == IdentDrift::Drift && ttSum_[k] > 0) {
      const auto t = tc_.segment(At(b), At(e - b));
      const double slope = t.dot(piece) / ttSum_[k];
      piece.array() -= mean + slope * t.array();
    } else {
      piece.array() -= mean;
    }
  }
}

std::vector<double> IdentNormal::Simulated(size_t i, const IdentForm& f) const {
  // Rows outside every piece stay 0. Each piece is simulated on its own, so it starts again from
  // its first row.
  std::vector<double> sim(s_.rows, 0);
  for (const auto& [b, e] : s_.pieces) {
    IdentSimulate(f, p_.step, &s_.inputs[i][b], e - b, &sim[b]);
  }
  return sim;
}

VectorXd IdentNormal::Delayed(size_t i, const std::vector<double>& sim, int d) const {
  VectorXd c(At(n_));
  const size_t delay = static_cast<size_t>(d);
  for (size_t k = 0; k < pieceRows_.size(); ++k) {
    const size_t b = s_.pieces[k].first;
    const double seat = s_.inputs[i][b];
    for (size_t j = pieceRows_[k].first; j < pieceRows_[k].second; ++j) {
      const size_t r = s_.rowsUsed[j];
      // The delay counts within the piece. Rows before it has elapsed take the input's first value
      // in the piece. For a piece from row 100 with d = 3, rows 100–102 take inputs[i][100] and
      // row 103 takes sim[100].
      c(At(j)) = r >= b + delay ? sim[r - delay] : seat;
    }
  }
  Project(c);
  return c;
}

IdentNormal::Solution IdentNormal::Solve(const std::vector<IdentForm>& forms) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < m_; ++i) {
    const IdentForm& f = forms[i];
    const Key key{static_cast<int>(f.kind), f.t1, f.t2, f.delay};
    // If the form is unchanged, this input's column, products and Gram entries are all still
    // valid.
    if (inUse_[i] >= 0 && kept_[i][static_cast<size_t>(inUse_[i])].key == key) continue;
    // The other slot is used so that the column just replaced stays cached. Going back to the
    // previous form then finds it there.
    const int other = inUse_[i] < 0 ? 0 : 1 - inUse_[i];
    Kept& k = kept_[i][static_cast<size_t>(other)];
    if (k.key != key) {
      k.column = Column(i, f);
      k.cy = k.column.dot(y_);
      k.key = key;
    }
    inUse_[i] = other;
    changed.push_back(i);
  }
  // Only the rows and columns of changed inputs are rewritten. The Gram entries between unchanged
  // inputs still hold.
  for (size_t i : changed) {
    const Kept& a = kept_[i][static_cast<size_t>(inUse_[i])];
    cy_(At(i)) = a.cy;
    for (size_t k = 0; k < m_; ++k) {
      const Kept& b = kept_[k][static_cast<size_t>(inUse_[k])];
      gram_(At(i), At(k)) = gram_(At(k), At(i)) = a.column.dot(b.column);
    }
  }
  return FromNormal(gram_, cy_);
}

IdentNormal::Solution IdentNormal::SolveWith(size_t i, const VectorXd& column) const {
  // Working on copies keeps the method const, so repeated trials do not disturb each other or the
  // cache.
  MatrixXd G = gram_;
  VectorXd b = cy_;
  b(At(i)) = column.dot(y_);
  for (size_t k = 0; k < m_; ++k) {
    G(At(i), At(k)) = G(At(k), At(i)) =
        k == i ? column.squaredNorm() : column.dot(kept_[k][static_cast<size_t>(inUse_[k])].column);
  }
  return FromNormal(G, b);
}

// The gains from the normal equations scaled to unit diagonal (the columns to unit length).
IdentNormal::Solution IdentNormal::FromNormal(const MatrixXd& G, const VectorXd& b) const {
  Solution sol;
  // Scaling each column to unit length makes rcond measure collinearity rather than units. A zero
  // column gives a zero diagonal and a default Solution.
  const VectorXd scale = G.diagonal().cwiseMax(0).cwiseSqrt();
  if ((scale.array() <= 0).any() || !scale.allFinite()) return sol;
  const VectorXd inv = scale.cwiseInverse();
  const MatrixXd Gs = inv.asDiagonal() * G * inv.asDiagonal();
  const Eigen::LDLT<MatrixXd> ldlt(Gs);
  // Columns this close to linearly dependent give no gains.
  if (ldlt.info() != Eigen::Success || ldlt.rcond() < 1e-13) return sol;
  const VectorXd bs = b.cwiseProduct(inv);
  // z is the solution for the scaled columns, and the gains are z·inv. At the least-squares gains
  // the error is y·y − g·b, and g·b = (z∘inv)·b = z·bs. The max below absorbs rounding below zero.
  const VectorXd z = ldlt.solve(bs);
  sol.gains = z.cwiseProduct(inv);
  // |y - C g|^2 at the least-squares gains.
  sol.sse = std::max(yy_ - z.dot(bs), 0.0);
  if (!std::isfinite(sol.sse)) sol.sse = INFINITY;
  return sol;
}

VectorXd IdentNormal::Residual(const VectorXd& gains, size_t i, const VectorXd& column) const {
  // The gains must come from the same set of columns, with column i substituted, or the residual
  // means nothing.
  VectorXd r = y_;
  for (size_t k = 0; k < m_; ++k) {
    const VectorXd& c = k == i ? column : kept_[k][static_cast<size_t>(inUse_[k])].column;
    r -= gains(At(k)) * c;
  }
  return r;
}

MatrixXd IdentNormal::Matrix() const {
  MatrixXd C(At(n_), At(m_));
  for (size_t i = 0; i < m_; ++i) C.col(At(i)) = kept_[i][static_cast<size_t>(inUse_[i])].column;
  return C;
}

IdentNormal::DelayScan::DelayScan(const IdentNormal& eq, size_t i) : eq_(eq), i_(i) {
  for (size_t k = 0; k < eq.m_; ++k) {
    if (k != i) idx_.push_back(k);
  }
  const Index q = At(idx_.size());
  // base_ becomes the squared error of y on the other inputs alone: yy_ − bᵀA⁻¹b. It reads gram_
  // and cy_ as the last Solve left them. With no other inputs it stays yy_.
  base_ = eq.yy_;
  if (q == 0) return;
  MatrixXd A(q, q);
  b_.resize(q);
  for (Index a = 0; a < q; ++a) {
    b_(a) = eq.cy_(At(idx_[static_cast<size_t>(a)]));
    for (Index c = 0; c < q; ++c) {
      A(a, c) = eq.gram_(At(idx_[static_cast<size_t>(a)]), At(idx_[static_cast<size_t>(c)]));
    }
  }
  ldlt_.compute(A);
  Ab_ = ldlt_.solve(b_);
  base_ -= b_.dot(Ab_);
}

double IdentNormal::DelayScan::Try(const std::vector<double>& sim, int d) const {
  const VectorXd c = eq_.Delayed(i_, sim, d);
  const double cc = c.squaredNorm();
  // The negated test also catches a NaN norm.
  if (!(cc > 0)) return INFINITY;
  double s = cc, t = c.dot(eq_.y_);
  if (!idx_.empty()) {
    VectorXd oc(At(idx_.size()));
    for (size_t a = 0; a < idx_.size(); ++a) {
      oc(At(a)) = c.dot(eq_.kept_[idx_[a]][static_cast<size_t>(eq_.inUse_[idx_[a]])].column);
    }
    const VectorXd w = ldlt_.solve(oc);
    // s is the squared length of the part of c the other inputs do not explain. t is c's product
    // with the part of y they leave unexplained. Adding c lowers the error by t²/s. With no other
    // inputs, y = (1,-1) and c = (1,-1) give base 2, t 2 and s 2, so the error is 0.
    s -= oc.dot(w);
    t -= w.dot(b_);
  }
  // A column nearly inside the span of the others is refused rather than divided by a tiny s.
  if (!(s > 1e-12 * cc)) return INFINITY;
  return base_ - t * t / s;
}

std::vector<double> IdentNormal::Predict(const std::vector<IdentForm>& forms,
                                         const VectorXd& gains) const {
  // Rows cut from the data stay NaN, and rows inside a piece start from 0.
  std::vector<double> pred(s_.rows, NAN);
  for (const auto& [b, e] : s_.pieces) std::fill(pred.begin() + b, pred.begin() + e, 0.0);
  for (size_t i = 0; i < m_; ++i) {
    const std::vector<double> sim = Simulated(i, forms[i]);
    const size_t d = static_cast<size_t>(forms[i].delay);
    for (const auto& [b, e] : s_.pieces) {
      const double seat = s_.inputs[i][b];
      // This uses the same delay rule as Delayed, but over every row of the piece and without
      // projection.
      for (size_t r = b; r < e; ++r) pred[r] += gains(At(i)) * (r >= b + d ? sim[r - d] : seat);
    }
  }
  if (p_.drift == IdentDrift::None) return pred;
  // Level and drift are refitted from the residual over the used samples. Since tc_ is centred,
  // the slope taken from the raw residual equals the slope taken after removing its mean.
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
      for (size_t j = b; j < e; ++j) slope += tc_(At(j)) * (s_.y[j] - pred[s_.rowsUsed[j]]);
      slope /= ttSum_[k];
    }
    const auto [rb, re] = s_.pieces[k];
    // tMean is the same mean that tc_ was centred on, so r − tMean matches tc_ on used rows and
    // extends the line to the piece's other rows.
    for (size_t r = rb; r < re; ++r) pred[r] += mean + slope * (static_cast<double>(r) - tMean);
  }
  return pred;
}

}  // namespace vantrel
