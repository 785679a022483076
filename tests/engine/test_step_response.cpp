// Step responses of relations: gains, settling, dead times, ramps, and why one cannot be computed.

#include "engine/step_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/transfer.h"
#include "model/tables.h"

namespace vantrel {
namespace {

// A processor with an input X (position 1) at 3 and an output Y (position 2).
struct Rig {
  TProcessor proc;
  Rig() {
    for (const char* name : {"X", "Y"}) proc.PVs[PVAdd(proc)].name = name;
    proc.PVs[1].CorrValue = 3;
  }
  TTF Relation(int typ, const char* num = "1", const char* denum = "1", double k = 1,
               double tau = 0) const {
    TTF tf;
    tf.typ = typ;
    tf.k = k;
    tf.num = num;
    tf.denum = denum;
    tf.timeDelay = tau;
    tf.inputOrder = proc.PVs[1].Order;
    tf.OutputOrder = proc.PVs[2].Order;
    return tf;
  }
};

// Where the curve stands at time t (the last point at or before it).
double At(const StepResponse& r, double t) {
  double y = 0;
  for (const StepPoint& p : r.points) {
    if (p.t <= t + 1e-9) y = p.y;
  }
  return y;
}

// Where the drawn curve (straight lines between the points) stands at time t; at a jump, after
// it.
double Drawn(const StepResponse& r, double t) {
  for (size_t k = r.points.size(); k-- > 0;) {
    const StepPoint& p = r.points[k];
    if (p.t > t) continue;
    if (k + 1 == r.points.size() || p.t == t) return p.y;
    const StepPoint& q = r.points[k + 1];
    return p.y + (q.y - p.y) * (t - p.t) / (q.t - p.t);
  }
  return 0;
}

TEST(StepResponse, FirstOrderLagWithDeadTime) {
  Rig rig;
  TTF tf = rig.Relation(kTFTransfer, "1", "4 1", 1, 5);
  tf.c = 7;  // the free term does not move with the input
  const StepResponse r = StepResponseOf(tf, rig.proc, 0.1);
  ASSERT_EQ(r.error, "");
  EXPECT_DOUBLE_EQ(r.gain, 1);
  EXPECT_FALSE(r.integrating);
  ASSERT_TRUE(r.t95.has_value());
  // Three time constants and the dead time, as the continuous lag gives it.
  EXPECT_NEAR(*r.t95, 3 * 4 + 5, 0.25);
  // Nothing moves before the dead time has passed; a step later the backward difference's first
  // step.
  EXPECT_EQ(At(r, 5.0), 0);
  EXPECT_NEAR(At(r, 5.1), 0.1 / 4.1, 1e-12);
  EXPECT_NEAR(r.points.back().y, 1, 1e-3);
  EXPECT_EQ(r.points.front().t, 0);
  EXPECT_EQ(r.points.front().y, 0);
}

// Each cycle's output is drawn at the time it belongs to: the k-th cycle after the step at k
// steps. A lag starts from 0 at the step, a dead time holds the curve at 0 for its whole length,
// a relation without dynamics jumps, and the time to 95 % is where the drawn curve enters the
// band for good.
TEST(StepResponse, EachOutputIsDrawnAtItsOwnTime) {
  struct Case {
    const char* what;
    TTF tf;
    double zeroUntil;  // the curve is 0 up to here
    double t, y;       // and here it stands
    double t95;
  };
  const Rig rig;
  const Case cases[] = {
      // 1/(4s + 1) at a step of 1: a fifth of the way after one step, not at once.
      {"lag", rig.Relation(kTFTransfer, "1", "4 1"), 0, 1, 0.2, 14},
      {"lag halfway into the first step", rig.Relation(kTFTransfer, "1", "4 1"), 0, 0.5, 0.1, 14},
      // Two minutes of dead time: the curve leaves 0 at 2, not at 1.
      {"lag with dead time", rig.Relation(kTFTransfer, "1", "4 1", 1, 2), 2, 3, 0.2, 16},
      {"gain with dead time", rig.Relation(kTFTransfer, "1", "1", 3, 2), 2, 2, 3, 2},
      {"gain", rig.Relation(kTFTransfer, "1", "1", 3), 0, 0, 3, 0},
      {"linear", rig.Relation(kTFLinear, "1", "1", 3), 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    const StepResponse r = StepResponseOf(c.tf, rig.proc, 1);
    ASSERT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.points.front().t, 0) << c.what;
    EXPECT_EQ(r.points.front().y, 0) << c.what;
    for (const StepPoint& p : r.points) {
      if (p.t < c.zeroUntil) {
        EXPECT_EQ(p.y, 0) << c.what << " at " << p.t;
      }
    }
    EXPECT_EQ(Drawn(r, c.zeroUntil - 1e-9), 0) << c.what;
    EXPECT_NEAR(Drawn(r, c.t), c.y, 1e-12) << c.what;
    ASSERT_TRUE(r.t95.has_value()) << c.what;
    EXPECT_EQ(*r.t95, c.t95) << c.what;
    const double band = 0.05 * std::fabs(r.gain);
    EXPECT_LE(std::fabs(Drawn(r, *r.t95) - r.gain), band) << c.what;
    for (const StepPoint& p : r.points) {
      if (p.t > *r.t95) {
        EXPECT_LE(std::fabs(p.y - r.gain), band) << c.what << " at " << p.t;
      }
    }
    if (*r.t95 > 0) {
      EXPECT_GT(std::fabs(Drawn(r, *r.t95 - 1) - r.gain), band) << c.what;
    }
  }
}

TEST(StepResponse, GainsAndSettlingOfEveryKind) {
  struct Case {
    const char* what;
    TTF tf;
    double step;
    double gain;
    double t95;  // < 0: none expected
  };
  const Rig rig;
  TTF linear = rig.Relation(kTFLinear, "1", "1", 2);
  linear.c = 5;
  TTF algebraic = rig.Relation(kTFAlgebraic);
  algebraic.expression.Source = "X*X+Y";  // at X = 3: 16 - 9
  TTF gainFormula = rig.Relation(kTFTransfer, "1", "4 2");
  gainFormula.KFunction = true;
  gainFormula.expression.Source = "2*X";
  const Case cases[] = {
      {"linear", linear, 1, 2, 0},
      {"equality", rig.Relation(kTFEquality), 1, 1, 0},
      {"algebraic", algebraic, 1, 7, 0},
      {"static transfer", rig.Relation(kTFTransfer, "1", "1", 2.5), 1, 2.5, 0},
      {"numerator over denominator", rig.Relation(kTFTransfer, "2", "5 2", 3), 1, 3, -1},
      {"second order", rig.Relation(kTFTransfer, "1", "2 3 1"), 0.1, 1, -1},
      {"underdamped", rig.Relation(kTFTransfer, "1", "1 0.2 1"), 0.05, 1, -1},
      {"gain formula: its rise times b0/a0", gainFormula, 0.5, 1, -1},
      {"zero gain", rig.Relation(kTFTransfer, "1", "3 1", 0), 1, 0, 0},
  };
  for (const Case& c : cases) {
    const StepResponse r = StepResponseOf(c.tf, rig.proc, c.step);
    ASSERT_EQ(r.error, "") << c.what;
    EXPECT_NEAR(r.gain, c.gain, 1e-12) << c.what;
    EXPECT_NEAR(r.points.back().y, c.gain, 1e-3 * (c.gain == 0 ? 1 : c.gain)) << c.what;
    ASSERT_TRUE(r.t95.has_value()) << c.what;
    if (c.t95 >= 0) {
      EXPECT_EQ(*r.t95, c.t95) << c.what;
    } else {
      EXPECT_GT(*r.t95, 0) << c.what;
      EXPECT_LT(*r.t95, r.points.back().t) << c.what;
    }
  }
}

TEST(StepResponse, IntegratingRelationRamps) {
  const Rig rig;
  const StepResponse r = StepResponseOf(rig.Relation(kTFTransfer, "1", "2 0", 1, 3), rig.proc, 1);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.integrating);
  EXPECT_FALSE(r.t95.has_value());
  ASSERT_GT(r.points.size(), 100u);
  // 1/(2s): half a unit per step once the dead time (4 cells) has passed.
  EXPECT_NEAR(r.points.back().y - r.points[r.points.size() - 2].y, 0.5, 1e-12);
  EXPECT_EQ(At(r, 3), 0);
}

TEST(StepResponse, SaysWhyARelationCannotBeComputed) {
  struct Case {
    const char* what;
    TTF tf;
    double step;
    std::string error;
  };
  const Rig rig;
  TTF missing = rig.Relation(kTFAlgebraic);
  missing.expression.Source = "Z*2";
  TTF empty = rig.Relation(kTFTransfer);
  empty.KFunction = true;
  TTF noInput = rig.Relation(kTFAlgebraic);
  noInput.expression.Source = "X";
  noInput.inputOrder = 99;
  TTF cannotNow = rig.Relation(kTFAlgebraic);
  cannotNow.expression.Source = "LN(X-3)";
  TTF cannotAfter = rig.Relation(kTFTransfer, "1", "4 1");
  cannotAfter.KFunction = true;
  cannotAfter.expression.Source = "SQRT(3.5-X)";
  const Case cases[] = {
      {"no relation", rig.Relation(kTFNone), 1, "Нет связи"},
      {"unknown kind", rig.Relation(4), 1, "Неизвестный вид связи"},
      {"failing check", missing, 1, "Не найдены переменные: Z, "},
      {"gain formula without text", empty, 1, "Нет выражения"},
      {"input gone", noInput, 1, "Входная переменная связи не найдена"},
      {"denominator 0", rig.Relation(kTFTransfer, "1", "0"), 1,
       "Передаточная функция не вычисляется при шаге 1"},
      {"unstable", rig.Relation(kTFTransfer, "1", "-4 1"), 0.1,
       "Переходный процесс расходится: знаменатель неустойчив при этом шаге"},
      {"no step", rig.Relation(kTFLinear), 0, "Шаг расчета должен быть больше нуля"},
      // X is 3: the logarithm fails at the current value, or only after the step.
      {"F(x) fails at the current values", cannotNow, 1,
       "Функция не вычисляется при текущих значениях переменных"},
      {"K = F(x) fails after the step", cannotAfter, 1,
       "Функция не вычисляется при текущих значениях переменных"},
  };
  for (const Case& c : cases) {
    const StepResponse r = StepResponseOf(c.tf, rig.proc, c.step);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_TRUE(r.points.empty()) << c.what;
  }
}

TEST(StepResponse, LongRunsAreThinnedAndTheModelIsLeftAlone) {
  Rig rig;
  TTF tf = rig.Relation(kTFTransfer, "1", "1000 1", 2, 30);
  tf.KFunction = true;
  tf.expression.Source = "X";
  const TTF before = tf;
  const StepResponse r = StepResponseOf(tf, rig.proc, 0.1);
  ASSERT_EQ(r.error, "");
  EXPECT_LE(r.points.size(), static_cast<size_t>(kStepResponseMaxPoints) + 2);
  EXPECT_GT(r.points.back().t, 3000);
  EXPECT_DOUBLE_EQ(r.gain, 1);
  EXPECT_EQ(tf.k, before.k);
  EXPECT_FALSE(tf.expression.Checked);
  EXPECT_EQ(rig.proc.PVs[1].CorrValue, 3);
  EXPECT_EQ(rig.proc.PVs[2].CalcValue, 0);
}

}  // namespace
}  // namespace vantrel
