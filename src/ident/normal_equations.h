// The linear part of the fit. For given forms (time constants and dead times) every input gives
// one column, its unit-gain output as the engine runs it over the used rows, and the gains and
// the level (and drift) of each piece are linear in them: solved exactly by least squares. The
// level and drift are projected out of the columns and the output once, so the gains come from
// the small normal equations of the columns alone. The columns and their inner products are
// kept and only those of an input whose form changed are made again: a refinement moves one
// input at a time, and a sum of squares then costs one input's simulation and a few inner
// products instead of the whole product of the columns.
#pragma once

#include <Eigen/Dense>
#include <array>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "ident/ident.h"
#include "ident/relation_form.h"
#include "ident/series.h"

namespace vantrel {

class IdentNormal {
 public:
  IdentNormal(const IdentSeries& s, const IdentProblem& p);

  struct Solution {
    double sse = INFINITY;  // residual sum of squares; INFINITY when the gains are not found
    Eigen::VectorXd gains;
  };

  size_t samples() const { return n_; }
  size_t inputs() const { return m_; }
  // The level (and drift) parameters of all pieces together.
  size_t nuisance() const;
  // The output over the used rows, projected.
  const Eigen::VectorXd& output() const { return y_; }

  // The undelayed unit-gain output of input i over the whole range.
  std::vector<double> Simulated(size_t i, const IdentForm& f) const;
  // The used rows of a simulated output delayed by d steps, projected.
  Eigen::VectorXd Delayed(size_t i, const std::vector<double>& sim, int d) const;
  Eigen::VectorXd Column(size_t i, const IdentForm& f) const {
    return Delayed(i, Simulated(i, f), f.delay);
  }

  // The gains of `forms`; their columns become the kept ones.
  Solution Solve(const std::vector<IdentForm>& forms);
  // The gains of the kept forms with input i's column replaced by `column`; nothing is kept.
  Solution SolveWith(size_t i, const Eigen::VectorXd& column) const;
  // The residual of the kept forms with input i's column replaced by `column` (none: i past
  // the inputs), at these gains.
  Eigen::VectorXd Residual(const Eigen::VectorXd& gains, size_t i = SIZE_MAX,
                           const Eigen::VectorXd& column = {}) const;
  // The kept columns side by side.
  Eigen::MatrixXd Matrix() const;

  // The sums of squares of the kept forms with input i's dead time changed, every other column
  // held: from the others' normal equations (a Schur complement), one pass over the data for
  // each dead time tried.
  class DelayScan {
   public:
    DelayScan(const IdentNormal& eq, size_t i);
    // `sim` is input i's undelayed output; INFINITY when its column delayed by d adds nothing.
    double Try(const std::vector<double>& sim, int d) const;

   private:
    const IdentNormal& eq_;
    size_t i_;
    std::vector<size_t> idx_;
    Eigen::LDLT<Eigen::MatrixXd> ldlt_;
    Eigen::VectorXd b_, Ab_;
    double base_ = 0;
  };

  // The prediction on every range row of the pieces: the inputs' part and the level (and
  // drift) the residual leaves in each piece.
  std::vector<double> Predict(const std::vector<IdentForm>& forms,
                              const Eigen::VectorXd& gains) const;

 private:
  using Key = std::tuple<int, double, double, int>;
  struct Kept {
    std::optional<Key> key;
    Eigen::VectorXd column;
    double cy = 0;  // its product with the output
  };

  void Project(Eigen::VectorXd& v) const;
  Solution FromNormal(const Eigen::MatrixXd& G, const Eigen::VectorXd& b) const;

  const IdentSeries& s_;
  const IdentProblem& p_;
  size_t n_, m_;
  std::vector<std::pair<size_t, size_t>> pieceRows_;  // [begin, end) of each piece's used rows
  Eigen::VectorXd tc_;                                // used row index centred in its piece
  std::vector<double> ttSum_;
  Eigen::VectorXd y_;
  double yy_ = 0;
  // Two columns kept per input, the form just left and the form in use: a trial that failed
  // goes back without simulating again. `inUse_` names the one in the products.
  std::vector<std::array<Kept, 2>> kept_;
  std::vector<int> inUse_;
  Eigen::MatrixXd gram_;  // products of the columns in use
  Eigen::VectorXd cy_;    // their products with the output
};

}  // namespace vantrel
