// The move optimizer: in automatic mode it chooses steady-state targets for a processor's MVs so
// that the predicted steady states of its CVs stay within their control ranges, or so that an
// economic function is minimised or maximised. It works on the static linear model formed by
// the relation matrices' gains and the table estimators' coefficients, tries subsets of MVs in
// priority order, and leaves a trace of its reasoning in the workspace's optimizer memo.
#pragma once

#include <string>
#include <vector>

#include "model/records.h"
#include "model/workspace.h"

namespace vantrel {

// At most this many MV and CV candidates take part in one run (2^6 - 1 subsets each).
inline constexpr int kMaxOptCandidates = 6;

// The working arrays of one run, indexed by 1-based variable position (element 0 unused).
struct OptProblem {
  int n = 0;  // number of variables of the processor
  std::vector<std::vector<double>> Kmatr;
  std::vector<std::vector<uint8_t>> CtrlM;
  std::vector<uint8_t> InCalc, Ctrl, CtrlCV;
  std::vector<int> OptMode, OptDir, Prior;
  std::vector<double> V, Inno, Vmin, Vmax, Vur, Scale, Penalty;
  std::vector<int> mvCandidates, cvCandidates;   // positions, in position order
  std::vector<std::vector<int>> PlanMV, PlanCV;  // subsets, in trial order (0-based rows)
  std::vector<std::string> notes;                // set-up remarks for the trace
};

// w(p): the weight of a priority in the subset order and in the violation cost.
double OptPriorityWeight(int priority);

// Builds the problem of a processor. Returns false when no variable is a free MV (nothing to do).
bool OptSetup(TProcessor& proc, OptProblem& p);

// The subsets of a candidate list in trial order: ascending weight for MVs, descending for CVs,
// ordered by the exchange procedure the trace has always shown.
std::vector<std::vector<int>> OptSubsets(const std::vector<int>& candidates,
                                         const std::vector<int>& prior, bool ascending);

// One single pass of the linear model over the modelled variables that are not free MVs.
void OptPredict(OptProblem& p);

// Predicts, then returns the squared penalty cost of the current V.
double OptCost(OptProblem& p);

// Moves the MVs of subset mvRow to bring the CVs of subset cvRow to their targets by least
// squares. Returns false (and leaves V unchanged) when the normal matrix is singular or the
// solution is not finite.
bool OptSolve(OptProblem& p, int mvRow, int cvRow);

// The automatic-mode run on one processor of app. Its trace replaces ws.OptimizerMemo.
void OptRun(Workspace& ws, const TApp& app, TProcessor& proc);

// Manual mode: the steady state of each output of the processor's first relation matrix.
void SteadyPredict(TProcessor& proc);

}  // namespace vantrel
