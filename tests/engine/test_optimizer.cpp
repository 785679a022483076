// The steady-state optimizer: bringing controlled variables into range with the manipulated ones
// in priority order.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/optimizer.h"
#include "model/catalogue.h"
#include "model/tables.h"

namespace vantrel {
namespace {

// A processor whose first relation matrix has the given MVs as inputs and CVs as outputs, with
// linear relations of the given gains, all used in control.
struct Plant {
  TApp app;
  TProcessor* proc = nullptr;
  std::vector<int> mvs, cvs;

  Plant(int nMV, int nCV) {
    proc = &app.Procs[ProcAddFull(app)];
    for (int i = 0; i < nMV; ++i) mvs.push_back(AddVar(kRoleMV, "MV" + std::to_string(i + 1)));
    for (int j = 0; j < nCV; ++j) cvs.push_back(AddVar(kRoleCV, "CV" + std::to_string(j + 1)));
    TTun& tun = proc->Tuns[1];
    tun.Resize(nMV, nCV);
    for (int i = 1; i <= nMV; ++i) tun.HVID[i] = mvs[i - 1];
    for (int j = 1; j <= nCV; ++j) tun.VVID[j] = cvs[j - 1];
  }
  int AddVar(uint8_t role, const std::string& name) {
    const int pos = PVAdd(*proc);
    TPV& pv = proc->PVs[pos];
    pv.role = role;
    pv.name = name;
    pv.ControlMin = 0;
    pv.ControlMax = 100;
    return pos;
  }
  void Gain(int i, int j, double k) {
    TTun& tun = proc->Tuns[1];
    tun.TF(i, j).typ = 1;
    tun.Ctrl(i, j) = 1;
    tun.Kmodel(i, j) = k;
  }
  TPV& Var(int pos) { return proc->PVs[pos]; }
};

TEST(Optimizer, OneMVBringsItsCVToTheMiddleOfItsRange) {
  Plant p(1, 1);
  p.Gain(1, 1, 2);
  TPV& mv = p.Var(p.mvs[0]);
  TPV& cv = p.Var(p.cvs[0]);
  mv.CalcValue = 7;
  cv.ControlMax = 10;
  cv.CalcValue = 14;
  Workspace ws;
  OptRun(ws, p.app, *p.proc);
  EXPECT_DOUBLE_EQ(mv.CalcValue, 2.5);
  EXPECT_DOUBLE_EQ(mv.SSvalue, 2.5);
  EXPECT_DOUBLE_EQ(cv.SSvalue, 5);
  EXPECT_NE(ws.OptimizerMemo.find("Проблема: Переменная CV1 вышла за пределы!"), std::string::npos);
  EXPECT_NE(ws.OptimizerMemo.find("1 cost=0 bestcost=0 First Out Lim=0  V: 2.5 5"),
            std::string::npos)
      << ws.OptimizerMemo;
  EXPECT_NE(ws.OptimizerMemo.find("Itog:   V: 2.5 5"), std::string::npos) << ws.OptimizerMemo;
  EXPECT_FALSE(ws.OptAsked);
}

TEST(Optimizer, NothingChangesWhenEveryCVIsInRange) {
  Plant p(1, 1);
  p.Gain(1, 1, 2);
  p.Var(p.mvs[0]).CalcValue = 3;
  p.Var(p.cvs[0]).CalcValue = 6;
  Workspace ws;
  OptRun(ws, p.app, *p.proc);
  EXPECT_NE(ws.OptimizerMemo.find("Не требуется оптимизация\nНе стоит ничего менять.\n"),
            std::string::npos);
  EXPECT_EQ(p.Var(p.mvs[0]).CalcValue, 3);
  EXPECT_EQ(p.Var(p.mvs[0]).SSvalue, 0);
  EXPECT_TRUE(ws.OptAsked);  // survives a run that changed nothing
}

TEST(Optimizer, SetpointTargetIsTheSetpointLessTheBias) {
  Plant p(1, 1);
  p.Gain(1, 1, 1);
  TPV& cv = p.Var(p.cvs[0]);
  cv.OptimizationDirect = 4;
  cv.SV = 7;
  cv.innovation = 1;
  OptProblem prob;
  ASSERT_TRUE(OptSetup(*p.proc, prob));
  const int c = p.cvs[0];
  EXPECT_DOUBLE_EQ(prob.Vur[c], 6);
  EXPECT_DOUBLE_EQ(prob.Vmin[c], 6 - 0.0002);
  EXPECT_DOUBLE_EQ(prob.Vmax[c], 6 + 0.0002);
}

TEST(Optimizer, SubsetsAreTriedInPriorityWeightOrder) {
  const std::vector<int> prior = {0, 1, 2, 3};
  const auto mv = OptSubsets({1, 2, 3}, prior, /*ascending=*/true);
  const std::vector<std::vector<int>> expected = {{1}, {2}, {1, 2}, {3}, {1, 3}, {2, 3}, {1, 2, 3}};
  EXPECT_EQ(mv, expected);
  const auto cv = OptSubsets({1, 2, 3}, prior, /*ascending=*/false);
  EXPECT_EQ(cv.front(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cv.back(), (std::vector<int>{1}));
  EXPECT_EQ(OptPriorityWeight(0), 1);
  EXPECT_EQ(OptPriorityWeight(1), 1);
  EXPECT_EQ(OptPriorityWeight(4), 8);
}

TEST(Optimizer, SingularCandidateIsRejectedNotApplied) {
  // Two MVs acting on one CV: moving both at once leaves A·Aᵀ singular.
  Plant p(2, 1);
  p.Gain(1, 1, 1);
  p.Gain(2, 1, 1);
  p.Var(p.mvs[0]).priority = 2;  // MV2 alone is tried first, then MV1, then both
  p.Var(p.cvs[0]).ControlMax = 10;
  p.Var(p.cvs[0]).CalcValue = 50;
  OptProblem prob;
  ASSERT_TRUE(OptSetup(*p.proc, prob));
  ASSERT_EQ(prob.PlanMV.size(), 3u);
  ASSERT_EQ(prob.PlanMV[2].size(), 2u);
  const auto before = prob.V;
  EXPECT_FALSE(OptSolve(prob, 2, 0));
  EXPECT_EQ(prob.V, before);
  EXPECT_TRUE(OptSolve(prob, 0, 0));
  EXPECT_DOUBLE_EQ(prob.V[p.mvs[1]], 5);
}

// Violations of negative ranges add up instead of cancelling.
TEST(Optimizer, NegativeRangesAddTheirViolations) {
  Plant p(1, 2);
  p.Gain(1, 1, 1);
  p.Gain(1, 2, 1);
  TPV& neg = p.Var(p.cvs[0]);
  neg.ControlMin = -20;
  neg.ControlMax = -10;
  TPV& pos = p.Var(p.cvs[1]);
  pos.ControlMin = 10;
  pos.ControlMax = 20;
  OptProblem prob;
  ASSERT_TRUE(OptSetup(*p.proc, prob));
  prob.V[p.mvs[0]] = 0;  // both CVs predicted at 0: one above its range, one below
  const double cost = OptCost(prob);
  EXPECT_GT(cost, 0);
  // |scale| * violation * penalty plus |scale| * distance from the middle of the range, for
  // each CV: 0.1 * 10 * 10 + 0.1 * 15 and 0.05 * 10 * 10 + 0.05 * 15.
  EXPECT_NEAR(std::sqrt(cost), 17.25, 1e-9);
}

}  // namespace
}  // namespace vantrel
