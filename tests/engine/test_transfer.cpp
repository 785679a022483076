// Transfer-function relations: reading coefficients, preparing the discrete form and stepping it.

#include "engine/transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {
namespace {

// A processor with an input variable X (position 1) and an output variable Y (position 2).
struct Rig {
  TProcessor proc;
  int x = 0, y = 0;
  Rig() {
    x = PVAdd(proc);
    y = PVAdd(proc);
    proc.PVs[x].name = "X";
    proc.PVs[y].name = "Y";
  }
  TPV& X() { return proc.PVs[x]; }
  TPV& Y() { return proc.PVs[y]; }
  TTF Relation(int typ, double k, const std::string& num, const std::string& denum, double tau = 0,
               double c = 0) {
    TTF tf;
    tf.typ = typ;
    tf.k = k;
    tf.c = c;
    tf.num = num;
    tf.denum = denum;
    tf.timeDelay = tau;
    tf.inputOrder = X().Order;
    tf.OutputOrder = Y().Order;
    return tf;
  }
};

TFContext Seat(double T = 1) {
  return TFContext{T, true, 0};
}
TFContext Relinearise(double T = 1) {
  return TFContext{T, false, 0};
}

TEST(ParseCoefficients, ReadsNumbersAsWritten) {
  struct Case {
    const char* text;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"5,2 1", {5.2, 1}},
      {"2,4 3,1 1", {2.4, 3.1, 1}},
      {"1.08E04", {10800}},
      {"2e-3", {0.002}},
      {"1,235E04 1", {12350, 1}},
      {"1E-05 1", {1e-5, 1}},
      {"1e+2", {100}},
      {"1,2,3", {1.23}},  // later separators are dropped
      {"-1 -2", {-1, -2}},
      {"1-2", {12}},  // a minus inside a token is dropped
      {"- 3", {3}},   // a lone minus is no number
      {"a1b 2", {1, 2}},
      {"3e x e5", {3, 5}},  // an "e" without digits after it is skipped as before
      {"1\t2", {12}},       // only a blank separates numbers
      {"", {}},
      {"   ", {}},
      {".", {}},
      {"1e400", {}},  // overflows: no usable number
      {"1e-400", {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCoefficients(c.text), c.want) << c.text;
  }
}

TEST(TFPrepare, AssignsCoefficientsByCount) {
  struct Case {
    const char* denum;
    double a2, a1, a0;
  };
  const Case cases[] = {
      {"", 0, 0, 1},
      {"x", 0, 0, 1},
      {"4", 0, 0, 4},
      {"5,2 1", 0, 5.2, 1},
      {"2,4 3,1 1 9", 2.4, 3.1, 1},
  };
  for (const Case& c : cases) {
    Rig r;
    TTF tf = r.Relation(kTFTransfer, 1, "1", c.denum);
    TFPrepare(tf, r.proc, Seat());
    EXPECT_DOUBLE_EQ(tf.a2, c.a2) << c.denum;
    EXPECT_DOUBLE_EQ(tf.a1, c.a1) << c.denum;
    EXPECT_DOUBLE_EQ(tf.a0, c.a0) << c.denum;
  }
}

TEST(TFPrepare, BackwardDifferenceFilterNumbers) {
  Rig r;
  TTF tf = r.Relation(kTFTransfer, 1, "1", "10 1");
  TFPrepare(tf, r.proc, Seat());  // X is 0: a steady zero state
  EXPECT_DOUBLE_EQ(tf.filter.b0c, 1.0 / 11);
  EXPECT_DOUBLE_EQ(tf.filter.a1c, 10.0 / 11);
  EXPECT_DOUBLE_EQ(tf.filter.b1c, 0);
  EXPECT_DOUBLE_EQ(tf.filter.a2c, 0);
  EXPECT_DOUBLE_EQ(tf.filter.G, 1);
  EXPECT_DOUBLE_EQ(TFStep(tf, r.proc, 1), 1.0 / 11);
  EXPECT_DOUBLE_EQ(tf.output, 1.0 / 11);

  // A second-order model at T = 0.5: r = a0 T^2 + a1 T + a2.
  TFFilter f;
  TFDesignFilter(f, 2, 1, 3, 4, 1, 5, 6, 0.5);
  const double rr = 0.25 + 2.5 + 6;
  EXPECT_DOUBLE_EQ(f.b0c, 2 * (0.25 + 1.5 + 4) / rr);
  EXPECT_DOUBLE_EQ(f.b1c, -2 * (1.5 + 8) / rr);
  EXPECT_DOUBLE_EQ(f.b2c, 2 * 4 / rr);
  EXPECT_DOUBLE_EQ(f.a1c, (2.5 + 12) / rr);
  EXPECT_DOUBLE_EQ(f.a2c, -6 / rr);
}

TEST(TFStep, StaticTransferFunctionIsExactFromTheFirstStep) {
  Rig r;
  TTF tf = r.Relation(kTFTransfer, 2, "1", "1", 0, 0.5);
  TFPrepare(tf, r.proc, Seat());
  for (double x : {1.0, -3.0, 7.25, 0.0}) EXPECT_DOUBLE_EQ(TFStep(tf, r.proc, x), 2 * x + 0.5);
}

TEST(TFStep, KindsWithoutDynamics) {
  Rig r;
  TTF lin = r.Relation(kTFLinear, 3, "", "", 0, 1);
  TTF eq = r.Relation(kTFEquality, 3, "", "", 0, 1);
  TTF none = r.Relation(kTFNone, 3, "", "", 0, 1);
  none.output = 42;
  EXPECT_DOUBLE_EQ(TFStep(lin, r.proc, 2), 7);
  EXPECT_DOUBLE_EQ(TFStep(eq, r.proc, 2), 2);
  EXPECT_DOUBLE_EQ(TFStep(none, r.proc, 2), 0);
  EXPECT_DOUBLE_EQ(none.output, 42);  // a relation of no kind keeps its output
}

// Seated from current values, a relation with a free term stays where it is while its input
// does: the free term is added once, after the filter and the dead time.
TEST(TFPrepare, SeatedRelationWithFreeTermHoldsSteady) {
  Rig r;
  r.X().CorrValue = 1;
  TTF tf = r.Relation(kTFTransfer, 2, "1", "10 1", 3, 5);
  TFPrepare(tf, r.proc, Seat());
  EXPECT_DOUBLE_EQ(tf.output, 7);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(TFStep(tf, r.proc, 1), 7, 1e-12) << k;
  // TFReseat does the same at a given output.
  TFReseat(tf, r.proc, 9, 1);
  EXPECT_DOUBLE_EQ(tf.filter.y1, 4);
  r.X().CorrValue = 2;
  TFReseat(tf, r.proc, 9, 1);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(TFStep(tf, r.proc, 2), 9, 1e-12) << k;
}

TEST(TFPrepare, SeatsStateOnlyWithInitFromValues) {
  Rig r;
  r.X().CorrValue = 2;
  TTF tf = r.Relation(kTFTransfer, 3, "1", "10 1", 2);
  TFPrepare(tf, r.proc, Seat());
  EXPECT_DOUBLE_EQ(tf.filter.G, 3);
  EXPECT_EQ(tf.delay.n, 2);
  TFStep(tf, r.proc, 4);
  const TFFilter before = tf.filter;
  const std::vector<double> cells = tf.delay.cells;

  tf.k = 5;
  tf.denum = "4 1";
  TFPrepare(tf, r.proc, Relinearise());
  EXPECT_DOUBLE_EQ(tf.filter.G, 3);  // the static gain is seated, not re-linearised
  EXPECT_DOUBLE_EQ(tf.filter.x1, before.x1);
  EXPECT_DOUBLE_EQ(tf.filter.y1, before.y1);
  EXPECT_EQ(tf.delay.cells, cells);
  EXPECT_DOUBLE_EQ(tf.filter.b0c, 5.0 / 5);  // the coefficients are redesigned
  EXPECT_DOUBLE_EQ(tf.filter.a1c, 4.0 / 5);
}

TEST(TFPrepare, InitialOutputs) {
  struct Case {
    const char* initial;
    double y2, y1;
  };
  const Case cases[] = {{"", 6, 6}, {"5", 5, 5}, {"3 4", 3, 4}, {"3 4 9", 3, 4}};
  for (const Case& c : cases) {
    Rig r;
    r.X().CorrValue = 3;
    TTF tf = r.Relation(kTFTransfer, 2, "1", "10 1", 2);
    tf.initial = c.initial;
    TFPrepare(tf, r.proc, Seat());
    EXPECT_DOUBLE_EQ(tf.filter.y2, c.y2) << c.initial;
    EXPECT_DOUBLE_EQ(tf.filter.y1, c.y1) << c.initial;
    EXPECT_DOUBLE_EQ(tf.output, c.y1) << c.initial;
    EXPECT_EQ(tf.delay.cells, std::vector<double>(2, c.y1)) << c.initial;
  }
}

TEST(TFPrepare, IntegratingMarker) {
  Rig r;
  TTF tf = r.Relation(kTFTransfer, 2, "1", "1 0");
  TFPrepare(tf, r.proc, Seat(0.5));
  EXPECT_DOUBLE_EQ(tf.filter.G, kTFIntegratingGain);
  EXPECT_DOUBLE_EQ(TFGain(tf, r.proc), kTFIntegratingGain);
  // The filter itself integrates: K * T per step for a unit input.
  EXPECT_DOUBLE_EQ(TFStep(tf, r.proc, 1), 1);
  EXPECT_DOUBLE_EQ(TFStep(tf, r.proc, 1), 2);
}

TEST(TFPrepare, UncomputableDenominatorContributesNothing) {
  Rig r;
  TTF tf = r.Relation(kTFTransfer, 2, "1", "0", 0, 1.5);
  TFPrepare(tf, r.proc, Seat());
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(TFStep(tf, r.proc, 4), 1.5);
}

TEST(TFPrepare, BindsPositionsAndWritesNothingAtPositionZero) {
  Rig r;
  r.X().CorrValue = 4;
  TTF tf = r.Relation(kTFLinear, 2, "", "", 0, 1);
  tf.inputID = 7;  // stale
  TFPrepare(tf, r.proc, Seat());
  EXPECT_EQ(tf.inputID, r.x);
  EXPECT_EQ(tf.outputID, r.y);
  EXPECT_DOUBLE_EQ(tf.output, 9);

  // A relation from an older file holds positions only: it takes the identities there.
  TTF old = r.Relation(kTFLinear, 2, "", "", 0, 1);
  old.inputOrder = old.OutputOrder = 0;
  old.inputID = r.x;
  old.outputID = r.y;
  TFPrepare(old, r.proc, Seat());
  EXPECT_EQ(old.inputOrder, r.X().Order);
  EXPECT_EQ(old.OutputOrder, r.Y().Order);
  EXPECT_DOUBLE_EQ(old.output, 9);

  TTF lost = r.Relation(kTFTransfer, 2, "1", "1", 0, 1);
  lost.inputOrder = 999;
  lost.OutputOrder = 998;
  TFPrepare(lost, r.proc, Seat());
  EXPECT_EQ(lost.inputID, 0);
  EXPECT_EQ(lost.outputID, 0);
  EXPECT_DOUBLE_EQ(lost.output, 1);  // the missing input reads 0
}

TEST(TFPrepare, CalcValueStartsAtOutputWhenNearZero) {
  Rig r;
  r.X().CorrValue = 2;
  TTF tf = r.Relation(kTFTransfer, 3, "1", "1");
  TFPrepare(tf, r.proc, Seat());
  EXPECT_DOUBLE_EQ(r.Y().CalcValue, 6);
  r.Y().CorrValue = 1;
  r.Y().CalcValue = 0;
  TFPrepare(tf, r.proc, Seat());
  EXPECT_DOUBLE_EQ(r.Y().CalcValue, 0);
}

TEST(TFDelay, RoundingAndResolution) {
  struct Case {
    double tau, T;
    int n, e;
    int firstDelayedStep;  // the step at which a unit step applied from step 1 comes out
  };
  const Case cases[] = {
      {0, 1, 0, 1, 1},          {0.4, 1, 1, 1, 1},       {1, 1, 2, 1, 3},
      {2, 1, 2, 1, 3},          {3, 1, 4, 1, 5},         {1, 0.5, 2, 1, 3},
      {1000, 1, 1000, 1, 1001}, {1001, 1, 500, 2, 1001}, {5000, 1, 833, 6, 4999},
  };
  for (const Case& c : cases) {
    TFDelay d;
    TFDelayInit(d, c.tau, c.T, 0);
    EXPECT_EQ(d.n, c.n) << c.tau;
    EXPECT_EQ(d.e, c.e) << c.tau;
    int first = 0;
    for (int k = 1; k <= 6000 && first == 0; ++k) {
      if (TFDelayStep(d, 1) == 1) first = k;
    }
    EXPECT_EQ(first, c.firstDelayedStep) << c.tau;
  }
  for (double T : {0.0, -1.0}) {  // a broken step never gives a line of negative size
    TFDelay bad;
    TFDelayInit(bad, 3, T, 1);
    EXPECT_LE(bad.n, kTFDelayCells) << T;
    EXPECT_EQ(static_cast<int>(bad.cells.size()), bad.n) << T;
  }
  TFDelay d;
  TFDelayInit(d, 3, 1, 7);
  TFDelayInit(d, -1, 1, 0);  // a negative dead time changes nothing
  EXPECT_EQ(d.n, 4);
  EXPECT_EQ(d.cells, std::vector<double>(4, 7));
}

TEST(TFGain, GainFreeTermAndSteadyByKind) {
  struct Case {
    int typ;
    double gain, freeTerm, steadyAt4;
  };
  const Case cases[] = {
      {kTFNone, 0, 0, 0},
      {kTFLinear, 2, 3, 11},
      {kTFEquality, 1, 0, 4},
      {kTFTransfer, 2, 3, 11},
  };
  for (const Case& c : cases) {
    Rig r;
    TTF tf = r.Relation(c.typ, 2, "1", "5 1", 0, 3);
    TFPrepare(tf, r.proc, Seat());
    EXPECT_DOUBLE_EQ(TFGain(tf, r.proc), c.gain) << c.typ;
    EXPECT_DOUBLE_EQ(TFFreeTerm(tf, r.proc), c.freeTerm) << c.typ;
    EXPECT_DOUBLE_EQ(TFSteady(tf, r.proc, 4), c.steadyAt4) << c.typ;
  }
}

TEST(TFGain, FormulaRelations) {
  Rig r;
  r.X().CorrValue = 3;
  r.X().SSvalue = 5;
  TTF alg = r.Relation(kTFAlgebraic, 7, "", "", 0, 100);
  alg.expression.Source = "2*X+1";
  TFPrepare(alg, r.proc, Seat());
  ASSERT_TRUE(alg.expression.Checked);
  EXPECT_DOUBLE_EQ(alg.output, 7);
  EXPECT_NEAR(TFGain(alg, r.proc), 2, 1e-6);
  EXPECT_DOUBLE_EQ(TFFreeTerm(alg, r.proc), 1);
  EXPECT_DOUBLE_EQ(TFSteady(alg, r.proc, 0), 11);  // at SSvalue, without c
  EXPECT_DOUBLE_EQ(TFStep(alg, r.proc, 0), 7);

  // K = F(x): a typed K is replaced by 1, the filter runs on F, the gain is F's slope.
  TTF kf = r.Relation(kTFTransfer, 5, "1", "10 1", 0, 1);
  kf.KFunction = true;
  kf.expression.Source = "X*X";
  TFPrepare(kf, r.proc, Seat());
  EXPECT_DOUBLE_EQ(kf.k, 1);
  EXPECT_DOUBLE_EQ(kf.output, 10);
  EXPECT_NEAR(TFGain(kf, r.proc), 6, 1e-3);
  EXPECT_DOUBLE_EQ(TFFreeTerm(kf, r.proc), 1);
  EXPECT_DOUBLE_EQ(TFSteady(kf, r.proc, 0), 26);
  EXPECT_NEAR(TFStep(kf, r.proc, 0), 10, 1e-12);  // seated on F: no jump
}

TEST(TFPrepare, RecheckedFormulaFollowsRenamedVariables) {
  Rig r;
  r.X().CorrValue = 3;
  TTF alg = r.Relation(kTFAlgebraic, 1, "", "");
  alg.expression.Source = "X";
  TFContext ctx = Relinearise();
  ctx.namesKey = VarNamesKey(r.proc);
  TFPrepare(alg, r.proc, ctx);
  EXPECT_DOUBLE_EQ(alg.output, 3);
  r.X().name = "Z";
  ctx.namesKey = VarNamesKey(r.proc);
  TFPrepare(alg, r.proc, ctx);
  EXPECT_FALSE(alg.expression.Checked);
  EXPECT_DOUBLE_EQ(alg.output, 0);
}

}  // namespace
}  // namespace vantrel
