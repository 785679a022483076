// The fit: separable least squares. For given forms (time constants and dead times) the gains
// and the level (and drift) are linear and solved exactly (normal_equations); the time
// constants are refined and the dead times searched (refinement) from a start found by linear
// least squares (start_estimate). An automatic input tries each structure from its own kind's
// start and keeps the simplest one that a richer one does not clearly beat.
#include <Eigen/Dense>
#include <cmath>

#include "ident/fit_progress.h"
#include "ident/ident.h"
#include "ident/normal_equations.h"
#include "ident/refinement.h"
#include "ident/relation_form.h"
#include "ident/series.h"
#include "ident/start_estimate.h"

namespace vantrel {

namespace {

using Eigen::VectorXd;

struct Fitted {
  std::vector<IdentForm> forms;
  VectorXd gains;
  double sse = INFINITY;
  bool converged = true;
};

// Each automatic input's structures tried in turn, simplest first (integrating, first order,
// second order), every other input held at its form.
void ChooseStructures(IdentRefiner& refiner, const IdentStart& start,
                      const std::vector<IdentStructure>& asked, Fitted& fit) {
  for (size_t i = 0; i < asked.size(); ++i) {
    if (asked[i] != IdentStructure::Auto) continue;
    const IdentKind kinds[] = {IdentKind::Integrating, IdentKind::First, IdentKind::Second};
    std::vector<std::pair<std::vector<IdentForm>, double>> tried;
    for (IdentKind kind : kinds) {
      if (kind == fit.forms[i].kind) {
        tried.emplace_back(fit.forms, fit.sse);
        continue;
      }
      const IdentForm& from = start.kinds[i][static_cast<size_t>(kind)];
      if (from.delay < 0) continue;
      std::vector<IdentForm> alt = fit.forms;
      alt[i] = from;
      bool converged = true;
      const double sse = refiner.Refine(alt, i, converged);
      tried.emplace_back(std::move(alt), sse);
    }
    double best = INFINITY;
    for (const auto& t : tried) best = std::min(best, t.second);
    for (auto& [alt, sse] : tried) {
      if (sse <= best * (1 + kIdentClearlyBetter)) {
        fit.forms = std::move(alt);
        fit.sse = sse;
        break;
      }
    }
  }
}

Fitted Fit(const IdentSeries& s, const IdentProblem& p, IdentNormal& eq, IdentTicker& ticker) {
  std::vector<IdentStructure> asked;
  size_t autos = 0;
  for (const IdentInput& in : p.inputs) {
    asked.push_back(in.structure);
    if (in.structure == IdentStructure::Auto) ++autos;
  }
  ticker.SetStages(2 + 2 * autos);
  const IdentLimits limits = IdentLimitsOf(s, p);
  const IdentStart start = IdentEstimateStart(eq, p.step, s.rows, limits, asked);
  ticker.Tick();
  IdentRefiner refiner(eq, limits, p.maxIterations, ticker);
  Fitted fit;
  fit.forms = start.chosen;
  fit.sse = refiner.Refine(fit.forms, std::nullopt, fit.converged);
  ChooseStructures(refiner, start, asked, fit);
  if (autos > 0) fit.sse = refiner.Refine(fit.forms, std::nullopt, fit.converged);
  fit.gains = eq.Solve(fit.forms).gains;
  return fit;
}

int ParameterCount(const IdentProblem& p) {
  int n = p.drift == IdentDrift::None ? 0 : p.drift == IdentDrift::Bias ? 1 : 2;
  for (const IdentInput& in : p.inputs) {
    n += 2 + (in.structure == IdentStructure::First ? 1 : 2);
  }
  return n;
}

// The fit figure and the residual's spread over the output samples used.
void Figures(const IdentSeries& s, IdentResult& out) {
  double mean = 0, rMean = 0;
  const size_t n = s.y.size();
  std::vector<double> resid(n);
  for (size_t j = 0; j < n; ++j) {
    mean += s.y[j];
    resid[j] = s.y[j] - out.predicted[s.rowsUsed[j]];
    rMean += resid[j];
  }
  mean /= static_cast<double>(n);
  rMean /= static_cast<double>(n);
  double total = 0, rss = 0, spread = 0;
  for (size_t j = 0; j < n; ++j) {
    total += (s.y[j] - mean) * (s.y[j] - mean);
    rss += resid[j] * resid[j];
    spread += (resid[j] - rMean) * (resid[j] - rMean);
  }
  out.fit = total > 0 ? 100 * (1 - rss / total) : 0;
  out.residualSD = std::sqrt(spread / static_cast<double>(std::max<size_t>(n - 1, 1)));
}

}  // namespace

Result<IdentResult> Identify(const IdentProblem& problem, const IdentProgress& progress) {
  Result<IdentSeries> series = IdentPrepare(problem, ParameterCount(problem));
  if (!series) return series.status();
  IdentNormal eq(*series, problem);
  IdentTicker ticker(progress);
  Fitted fit;
  VectorXd se;
  try {
    fit = Fit(*series, problem, eq, ticker);
    if (!std::isfinite(fit.sse) ||
        fit.gains.size() != static_cast<Eigen::Index>(fit.forms.size()) || !fit.gains.allFinite()) {
      return Status::Error("Подгонка не сошлась: данные не дают устойчивого решения");
    }
    if (!fit.converged) {
      return Status::Error("Подгонка не сошлась за " + std::to_string(problem.maxIterations) +
                           " итераций");
    }
    IdentLimits limits = IdentLimitsOf(*series, problem);
    se = IdentRefiner(eq, limits, problem.maxIterations, ticker)
             .GainErrors(fit.forms, fit.gains, fit.sse);
  } catch (const IdentStopped&) {
    return Status::Error("Расчёт прерван");
  }
  IdentResult out;
  out.firstRow = series->first;
  out.samples = series->y.size();
  for (size_t i = 0; i < fit.forms.size(); ++i) {
    IdentForm f = fit.forms[i];
    if (f.kind == IdentKind::Second && f.t2 > f.t1) std::swap(f.t1, f.t2);
    IdentRelation rel;
    rel.name = problem.inputs[i].name;
    rel.gain = fit.gains(static_cast<Eigen::Index>(i));
    rel.gainSE = se(static_cast<Eigen::Index>(i));
    IdentDescribe(rel, f, problem.step);
    out.relations.push_back(std::move(rel));
  }
  out.predicted = eq.Predict(fit.forms, fit.gains);
  Figures(*series, out);
  return out;
}

}  // namespace vantrel
