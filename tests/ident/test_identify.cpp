// Identification: fitting relations to step-test data reproduces the plant in the engine, and
// unsuitable data is refused with a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/step_response.h"
#include "engine/transfer.h"
#include "ident/ident.h"
#include "ident/relation_form.h"
#include "model/tables.h"
#include "model/text.h"
#include "support/step_test.h"

namespace vantrel {
namespace {

using testing::MakeStepTest;
using testing::StepTestPlan;
using testing::TrueRelation;

// The relation the page would store from the fit's texts.
TTF FromTexts(const IdentRelation& r) {
  TTF tf;
  tf.typ = kTFTransfer;
  tf.k = ParseReal(r.k);
  tf.num = r.num;
  tf.denum = r.denum;
  tf.timeDelay = ParseReal(r.timeDelay);
  return tf;
}

TTF FromTruth(const TrueRelation& t) {
  TTF tf = testing::EngineRelation(t);
  tf.denum = t.kind == IdentKind::First ? FormatRealExact(t.t1) + " 1"
             : t.kind == IdentKind::Second
                 ? FormatRealExact(t.t1 * t.t2) + " " + FormatRealExact(t.t1 + t.t2) + " 1"
                 : "1 0";
  return tf;
}

double At(const StepResponse& r, double t) {
  double y = 0;
  for (const StepPoint& p : r.points) {
    if (p.t <= t + 1e-9) y = p.y;
  }
  return y;
}

// The largest gap between the two step responses over `horizon`, as a share of the true one's
// size there (its gain, or where an integrating one has got to).
double StepGap(const TTF& found, const TTF& truth, double step, double horizon) {
  const TProcessor proc;
  const StepResponse a = StepResponseOf(found, proc, step);
  const StepResponse b = StepResponseOf(truth, proc, step);
  EXPECT_EQ(a.error, "");
  double size = 0, gap = 0;
  for (double t = 0; t <= horizon; t += step) {
    size = std::max(size, std::fabs(At(b, t)));
    gap = std::max(gap, std::fabs(At(a, t) - At(b, t)));
  }
  return gap / size;
}

struct FitCase {
  std::string name;
  StepTestPlan plan;
  IdentDrift drift = IdentDrift::Bias;
  std::vector<IdentStructure> structures;  // empty: all automatic
};

// Names the case in test listings (the default would print the object's bytes, addresses
// included, so the listed names would change from run to run).
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class IdentifyFits : public ::testing::TestWithParam<FitCase> {};

// Every input's relation, stepped by the engine, follows the true one within a few per cent, and
// the automatic choice names the kind the plant has.
TEST_P(IdentifyFits, MatchTheTruth) {
  const FitCase& c = GetParam();
  IdentProblem p = MakeStepTest(c.plan);
  p.drift = c.drift;
  for (size_t i = 0; i < c.structures.size(); ++i) p.inputs[i].structure = c.structures[i];
  const Result<IdentResult> r = Identify(p);
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->relations.size(), c.plan.relations.size());
  for (size_t i = 0; i < c.plan.relations.size(); ++i) {
    const TrueRelation& t = c.plan.relations[i];
    const IdentRelation& found = r->relations[i];
    SCOPED_TRACE(found.name + " " + IdentKindWord(found.kind) + " gain " + found.k + " denum " +
                 found.denum + " dead " + found.timeDelay);
    EXPECT_EQ(found.kind, t.kind);
    const double horizon = (t.t1 + t.t2) * 5 + t.dead + 20 * c.plan.step;
    EXPECT_LT(StepGap(FromTexts(found), FromTruth(t), c.plan.step, horizon), 0.03);
    EXPECT_GT(found.gainSE, 0);
    EXPECT_LT(found.gainSE, 0.05 * std::fabs(t.gain));
  }
  EXPECT_GT(r->fit, 95);
  EXPECT_NEAR(r->residualSD, c.plan.noise, 0.3 * c.plan.noise);
  EXPECT_EQ(r->predicted.size(), c.plan.rows);
}

const TrueRelation kLag{IdentKind::First, 2, 8, 0, 3.5};
const TrueRelation kTwoLags{IdentKind::Second, -1.5, 12, 5, 0};
const TrueRelation kRamp{IdentKind::Integrating, 0.05, 0, 0, 2.5};

std::vector<FitCase> Cases() {
  std::vector<FitCase> cases;
  {
    FitCase c{"ThreeKindsMovedTogether", {}, IdentDrift::Bias, {}};
    c.plan.relations = {kLag, kTwoLags, kRamp};
    c.plan.missing = 5;
    cases.push_back(c);
  }
  {
    FitCase c{"DriftAtHalfSecondSteps", {}, IdentDrift::Drift, {}};
    c.plan.relations = {{IdentKind::First, -0.8, 6, 0, 2}, {IdentKind::Second, 3, 10, 3, 4.5}};
    c.plan.step = 0.5;
    c.plan.drift = 0.002;
    c.plan.noise = 0.02;
    c.plan.seed = 7;
    cases.push_back(c);
  }
  {
    FitCase c{"FixedStructuresNoLevel", {}, IdentDrift::None, {}};
    c.plan.relations = {kLag, kTwoLags};
    c.plan.level = 0;
    c.plan.seed = 3;
    c.structures = {IdentStructure::First, IdentStructure::Second};
    cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Plants, IdentifyFits, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// The dead time reported makes the engine's line delay by exactly the steps fitted, at any step.
TEST(IdentDeadTime, GivesTheFittedDelayInTheEngine) {
  for (double step : {0.1, 0.3, 1.0, 2.5, 60.0}) {
    for (int d = 0; d <= 60; ++d) {
      if (d == 1) continue;
      EXPECT_EQ(IdentDelaySteps(IdentDeadTime(d, step), step), d) << "step " << step;
      EXPECT_EQ(IdentDelaySteps(ParseReal(FormatRealExact(IdentDeadTime(d, step))), step), d);
    }
  }
}

struct EngineCase {
  std::string name;
  std::vector<TrueRelation> relations;
  double integratingRest = 0;
};

class IdentifyInTheEngine : public ::testing::TestWithParam<EngineCase> {};

// The fitted relations, typed into a processor and stepped by the engine from the first row,
// give the prediction the fit shows, but for the level. An integrator's input resting away from
// 0 makes the engine's output ramp while the input holds: the fit sees the same ramp.
TEST_P(IdentifyInTheEngine, RelationsReproduceThePrediction) {
  StepTestPlan plan;
  plan.relations = GetParam().relations;
  plan.integratingRest = GetParam().integratingRest;
  plan.missing = 0;
  const IdentProblem p = MakeStepTest(plan);
  const Result<IdentResult> r = Identify(p);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_GT(r->fit, 99);
  TProcessor proc;
  std::vector<int> inputs;
  for (const IdentInput& in : p.inputs) {
    inputs.push_back(PVAdd(proc));
    proc.PVs[inputs.back()].name = in.name;
  }
  const int out = PVAdd(proc);
  std::vector<TTF> rels;
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(r->relations[i].kind, plan.relations[i].kind);
    TTF tf = FromTexts(r->relations[i]);
    tf.inputOrder = proc.PVs[inputs[i]].Order;
    tf.OutputOrder = proc.PVs[out].Order;
    proc.PVs[inputs[i]].CorrValue = p.inputs[i].values[0];
    rels.push_back(std::move(tf));
  }
  TFContext ctx;
  ctx.stepLength = p.step;
  ctx.initFromValues = true;
  for (TTF& tf : rels) TFPrepare(tf, proc, ctx);
  double level = NAN;
  for (size_t row = 0; row < p.output.size(); ++row) {
    double y = 0;
    for (size_t i = 0; i < rels.size(); ++i) y += TFStep(rels[i], proc, p.inputs[i].values[row]);
    const double offset = r->predicted[row] - y;
    if (std::isnan(level)) level = offset;
    ASSERT_NEAR(offset, level, 1e-9 * std::max(1.0, std::fabs(y))) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Relations, IdentifyInTheEngine,
    ::testing::Values(EngineCase{"Lags", {kLag, kTwoLags}, 0},
                      EngineCase{"IntegratorRestingAwayFromZero", {kLag, kRamp}, 0.4}),
    [](const auto& info) { return info.param.name; });

// An input's own range of dead times holds for it alone: fixed at a dead time the data do not
// have, it keeps that one, while the other input's dead time is still searched.
TEST(Identify, AnInputsOwnDeadTimeRangeHoldsForIt) {
  StepTestPlan plan;
  plan.relations = {kLag, {IdentKind::First, -1, 6, 0, 5.5}};
  IdentProblem p = MakeStepTest(plan);
  for (IdentInput& in : p.inputs) in.structure = IdentStructure::First;
  p.inputs[0].deadMin = p.inputs[0].deadMax = IdentDeadTime(7, p.step);
  const Result<IdentResult> r = Identify(p);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->relations[0].delaySteps, 7);
  EXPECT_EQ(r->relations[1].delaySteps, IdentDelaySteps(5.5, p.step));
}

struct RefusalCase {
  std::string name;
  std::function<void(IdentProblem&)> spoil;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class IdentifyRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(IdentifyRefuses, WithAMessage) {
  StepTestPlan plan;
  plan.relations = {kLag, kTwoLags};
  plan.rows = 600;
  IdentProblem p = MakeStepTest(plan);
  GetParam().spoil(p);
  const Result<IdentResult> r = Identify(p);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Data, IdentifyRefuses,
    ::testing::Values(
        RefusalCase{"TooFewSamples",
                    [](IdentProblem& p) {
                      p.firstRow = 100;
                      p.lastRow = 119;
                    },
                    "Слишком мало отсчётов для расчёта: 20, нужно не меньше 45"},
        RefusalCase{"InputNeverMoves",
                    [](IdentProblem& p) {
                      std::fill(p.inputs[1].values.begin(), p.inputs[1].values.end(), 4.0);
                    },
                    "Вход «U2» не меняется на выбранных строках: его усиление не найти"},
        RefusalCase{"InputsMoveTogether",
                    [](IdentProblem& p) {
                      for (size_t r = 0; r < p.inputs[0].values.size(); ++r) {
                        p.inputs[1].values[r] = 3 - 2 * p.inputs[0].values[r];
                      }
                    },
                    "Входы «U1» и «U2» всегда меняются вместе: их усиления не разделить"},
        RefusalCase{"ColumnWithoutNumbers",
                    [](IdentProblem& p) { std::fill(p.output.begin(), p.output.end(), NAN); },
                    "В столбце «CV» нет чисел"},
        RefusalCase{"NoConvergence", [](IdentProblem& p) { p.maxIterations = 1; },
                    "Подгонка не сошлась за 1 итераций"},
        RefusalCase{"TooManyInputs",
                    [](IdentProblem& p) {
                      while (p.inputs.size() <= kIdentMaxInputs) p.inputs.push_back(p.inputs[0]);
                    },
                    "Входов больше 10: для одного выхода их не больше 10"}),
    [](const auto& info) { return info.param.name; });

// A progress callback sees the fraction grow and stops the fit by returning false.
TEST(Identify, ProgressReportsAndCancels) {
  StepTestPlan plan;
  plan.relations = {kLag, kRamp};
  const IdentProblem p = MakeStepTest(plan);
  std::vector<double> seen;
  const Result<IdentResult> done = Identify(p, [&](double f) {
    seen.push_back(f);
    return true;
  });
  ASSERT_TRUE(done.ok()) << done.message();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.front(), 0);
  EXPECT_LE(seen.back(), 1);
  int calls = 0;
  const Result<IdentResult> stopped = Identify(p, [&](double) { return ++calls < 5; });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.message(), "Расчёт прерван");
}

}  // namespace
}  // namespace vantrel
