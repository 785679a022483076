// The non-linear part of the fit: the time constants refined by Levenberg-Marquardt over their
// logarithms (the gains solved exactly at every point, so only the time constants are searched),
// and the dead times, which are whole steps, searched around the current ones in turn until
// they hold. Also the gains' standard errors at the end.
#pragma once

#include <optional>
#include <vector>

#include "ident/fit_progress.h"
#include "ident/normal_equations.h"
#include "ident/start_estimate.h"

namespace vantrel {

class IdentRefiner {
 public:
  IdentRefiner(IdentNormal& eq, const IdentLimits& limits, int maxIterations, IdentTicker& ticker)
      : eq_(eq), limits_(limits), maxIterations_(maxIterations), ticker_(ticker) {}

  // Time constants refined and dead times searched, of every input or of one; returns the sum
  // of squares. `converged` turns false when a refinement ran out of iterations.
  double Refine(std::vector<IdentForm>& forms, std::optional<size_t> only, bool& converged);

  // The standard errors of the gains: from the Jacobian of the prediction in the time
  // constants' logarithms and the gains, at the fitted point.
  Eigen::VectorXd GainErrors(const std::vector<IdentForm>& forms, const Eigen::VectorXd& gains,
                             double sse);

 private:
  double Marquardt(std::vector<IdentForm>& forms, std::optional<size_t> only, int maxIterations,
                   bool& converged);
  double ScanIntegrating(std::vector<IdentForm>& forms, size_t i, double sse, bool& changed);
  double TryNeighbours(std::vector<IdentForm>& forms, size_t i, double sse, bool& changed);
  std::vector<double> Params(const std::vector<IdentForm>& forms) const;
  void SetParams(std::vector<IdentForm>& forms, const std::vector<double>& th) const;

  IdentNormal& eq_;
  IdentLimits limits_;
  int maxIterations_;
  IdentTicker& ticker_;
};

}  // namespace vantrel
