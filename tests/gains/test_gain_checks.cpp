// The checks of a relation matrix's static gains: what the controller cannot do, the condition
// number, the relative gain array and the gain matrix a check reads.

#include "gains/gain_checks.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/transfer.h"
#include "support/gain_plant.h"

namespace vantrel {
namespace {

// Gains are laid out one row per MV and one column per CV, as the cases show: in
// UnmovedCVAndIdleMV, FIC103's row is {0, 0} and AI302's column is {0, 0, 0}.
struct CheckCase {
  const char* name;
  std::vector<std::string> mvs, cvs;
  std::vector<double> gains;
  std::vector<std::string> findings;
  double condition;  // NaN: none; kSome: any finite value
};

// NaN cannot be compared with ==, so the test recognises this marker with isnan.
const double kNone = std::nan("");
const double kSingular = INFINITY;
// A condition number is at least 1, so -1 cannot clash with a real expected value.
const double kSome = -1;

// Names the case in test listings (the default would print the object's bytes, addresses
// included, so the listed names would change from run to run).
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class GainChecks : public ::testing::TestWithParam<CheckCase> {};

// The findings say what the controller cannot do.
TEST_P(GainChecks, Findings) {
  const CheckCase& c = GetParam();
  // The braced list builds the GainMatrix from MV names, CV names and the row-major gains.
  const GainCheck check = CheckGains({c.mvs, c.cvs, c.gains});
  EXPECT_EQ(check.findings, c.findings);
  // An absent condition means the check computed none at all, which differs from a singular
  // (infinite) one.
  if (std::isnan(c.condition)) {
    EXPECT_FALSE(check.condition);
  } else {
    ASSERT_TRUE(check.condition);
    // kSome is tested first because -1 is finite and would otherwise fall through to the
    // EXPECT_NEAR branch.
    if (c.condition == kSome) {
      EXPECT_TRUE(std::isfinite(*check.condition));
    } else if (std::isinf(c.condition)) {
      EXPECT_TRUE(std::isinf(*check.condition));
    } else {
      // The tolerance is relative to the expected value: for 1e4 it allows an error of 1e-5.
      EXPECT_NEAR(*check.condition, c.condition, 1e-9 * c.condition);
    }
  }
}

// The expected conditions follow from what is left after dropping idle MVs, unmoved CVs and
// integrating CVs: diag(2, 4) gives 4 / 2 = 2; diag(1, 1e-4) gives 1e4; a single remaining CV
// column gives 1; rows {1, 1} and {-1, -1} are rank 1, so the condition is infinite.
INSTANTIATE_TEST_SUITE_P(
    Cases, GainChecks,
    ::testing::Values(
        CheckCase{"WellConditionedDiagonal",
                  {"FIC101", "FIC102"},
                  {"TI301", "AI302"},
                  {2, 0, 0, 4},
                  {},
                  2},
        // FIC102's row is FIC101's turned by about 0.64 degrees.
        CheckCase{"CollinearMVs",
                  {"FIC101", "FIC102", "FIC103"},
                  {"TI301", "AI302", "PI303"},
                  {1, 2, 3, 2, 4.1, 6, 3, -1, 1},
                  {"FIC101 и FIC102 действуют на TI301, AI302, PI303 почти одинаково (угол "
                   "0.6425°): регулятор не сможет развести их."},
                  kSome},
        CheckCase{"OppositeMVsAreCollinearToo",
                  {"FIC101", "FIC102"},
                  {"TI301", "AI302"},
                  {1, 1, -1, -1},
                  {"FIC101 и FIC102 действуют на TI301, AI302 почти одинаково (угол 0°): "
                   "регулятор не сможет развести их.",
                   "TI301 и AI302 отвечают на FIC101, FIC102 почти одинаково (угол 0°): "
                   "регулятор не сможет вести их порознь.",
                   "Матрица коэффициентов вырождена (ранг 1 из 2): регулятор не сможет вести "
                   "все CV независимо."},
                  kSingular},
        // Two MVs on one CV only are spare, not collinear.
        CheckCase{"UnmovedCVAndIdleMV",
                  {"FIC101", "FIC102", "FIC103"},
                  {"TI301", "AI302"},
                  {1, 0, 3, 0, 0, 0},
                  {"FIC103 не действует ни на одну CV: регулятор не станет двигать FIC103.",
                   "На AI302 не действует ни одна MV: регулятор не сможет вести AI302."},
                  1},
        CheckCase{"IllConditioned",
                  {"FIC101", "FIC102"},
                  {"TI301", "AI302"},
                  {1, 0, 0, 1e-4},
                  {"Матрица коэффициентов плохо обусловлена (число обусловленности 1E04): "
                   "малые ошибки модели сильно изменят ходы MV."},
                  1e4},
        CheckCase{"IntegratingCVLeftOut",
                  {"FIC101", "FIC102"},
                  {"TI301", "LI401"},
                  {1, kTFIntegratingGain, 0, 1},
                  {"Связь FIC101 → LI401 интегрирующая: LI401 не входит в число "
                   "обусловленности и в сравнение направлений."},
                  1},
        CheckCase{"NoCVs",
                  {"FIC101"},
                  {},
                  {},
                  {"FIC101 не действует ни на одну CV: регулятор не станет двигать FIC101."},
                  kNone}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A single MV with zero gain is both idle and leaves its CV unmoved, giving two findings and
// nothing left to compute a condition from.
TEST(GainChecksCondition, NoneWhenEveryMVIsIdle) {
  const GainCheck check = CheckGains({{"FIC101"}, {"TI301"}, {0}});
  EXPECT_FALSE(check.condition);
  EXPECT_EQ(check.findings.size(), 2u);
}

// The picked block is FIC101 {2, 1} and FIC102 {1, 2}, so l = 1 / (1 - 1·1 / (2·2)) = 4/3, and
// FIC103's row {5, 7} is ignored.
TEST(RelativeGainArray, KnownCasesAndRefusals) {
  // The rows of a 2 x 2 RGA are l and 1 - l with l = 1 / (1 - g12 g21 / (g11 g22)).
  const GainMatrix g{{"FIC101", "FIC102", "FIC103"}, {"TI301", "AI302"}, {2, 1, 1, 2, 5, 7}};
  // The two index lists pick rows (MVs) and columns (CVs) of g by position.
  const std::vector<double> rga = RelativeGainArray(g, {0, 1}, {0, 1});
  ASSERT_EQ(rga.size(), 4u);
  const double l = 1 / (1 - 1.0 * 1.0 / (2.0 * 2.0));
  EXPECT_NEAR(rga[0], l, 1e-12);
  EXPECT_NEAR(rga[1], 1 - l, 1e-12);
  EXPECT_NEAR(rga[2], 1 - l, 1e-12);
  EXPECT_NEAR(rga[3], l, 1e-12);
  // The picked rows in another order give the array in that order.
  const std::vector<double> swapped = RelativeGainArray(g, {1, 0}, {0, 1});
  ASSERT_EQ(swapped.size(), 4u);
  EXPECT_NEAR(swapped[0], 1 - l, 1e-12);
  // An empty result is the only refusal signal: a non-square pick, an index out of range and a
  // singular block all give it.
  EXPECT_TRUE(RelativeGainArray(g, {0, 1, 2}, {0, 1}).empty());  // not square
  EXPECT_TRUE(RelativeGainArray(g, {0, 3}, {0, 1}).empty());     // no such MV
  // The determinant is 1·4 - 2·2 = 0, so the relative gain array has no inverse to draw on.
  const GainMatrix singular{{"A", "B"}, {"C", "D"}, {1, 2, 2, 4}};
  EXPECT_TRUE(RelativeGainArray(singular, {0, 1}, {0, 1}).empty());
}

// A pick by name: the array in the order picked, or why there is none and whose fault it is.
TEST(RelativeGainArray, PickedByName) {
  // FIC101 {1, 0.5} and FIC102 {0.5, 1} give l = 1 / (1 - 0.25) = 4/3; FIC103's link to AI302 is
  // integrating.
  const GainMatrix g{
      {"FIC101", "FIC102", "FIC103"}, {"TI301", "AI302"}, {1, 0.5, 0.5, 1, 2, kTFIntegratingGain}};
  using Kind = PickedRga::Kind;
  const struct {
    const char* name;
    std::vector<std::string> mvs, cvs;
    Kind kind;
    std::vector<double> values;
    std::string message;
  } cases[] = {
      {"TwoByTwo",
       {"FIC101", "FIC102"},
       {"TI301", "AI302"},
       Kind::Array,
       {4.0 / 3, -1.0 / 3, -1.0 / 3, 4.0 / 3},
       ""},
      {"ColumnsSwapped",
       {"FIC101", "FIC102"},
       {"AI302", "TI301"},
       Kind::Array,
       {-1.0 / 3, 4.0 / 3, 4.0 / 3, -1.0 / 3},
       ""},
      {"OneByOne", {"FIC102"}, {"AI302"}, Kind::Array, {1}, ""},
      {"Nothing", {}, {}, Kind::BadPick, {}, "Отметьте MV и CV, для которых рассчитать ОМУ."},
      {"UnequalCounts",
       {"FIC101", "FIC102"},
       {"TI301"},
       Kind::BadPick,
       {},
       "Отмечено MV: 2, CV: 1. Для ОМУ нужно поровну MV и CV."},
      {"UnknownCV", {"FIC101"}, {"TI999"}, Kind::BadPick, {}, "В матрице нет CV TI999."},
      {"CVAsMV", {"TI301"}, {"AI302"}, Kind::BadPick, {}, "В матрице нет MV TI301."},
      {"Twice",
       {"FIC101", "FIC101"},
       {"TI301", "AI302"},
       Kind::BadPick,
       {},
       "FIC101 отмечена дважды."},
      {"Integrating",
       {"FIC102", "FIC103"},
       {"TI301", "AI302"},
       Kind::None,
       {},
       "Связь FIC103 → AI302 интегрирующая: её установившегося коэффициента нет, и ОМУ не "
       "определена."},
  };
  // Kind separates a bad pick (the user's selection) from None (the gains themselves allow no
  // array), and the message must match exactly.
  for (const auto& c : cases) {
    const PickedRga rga = RelativeGainsOf(g, c.mvs, c.cvs);
    EXPECT_EQ(rga.kind, c.kind) << c.name;
    EXPECT_EQ(rga.message, c.message) << c.name;
    // The sizes are asserted first, so the loop below never reads past either vector.
    ASSERT_EQ(rga.values.size(), c.values.size()) << c.name;
    for (size_t k = 0; k < c.values.size(); ++k) {
      EXPECT_NEAR(rga.values[k], c.values[k], 1e-12) << c.name << " " << k;
    }
  }
  // Here the pick is valid, but the block's determinant is 0, so the result is None, not BadPick.
  const GainMatrix singular{{"A", "B"}, {"C", "D"}, {1, 2, 2, 4}};
  const PickedRga none = RelativeGainsOf(singular, {"A", "B"}, {"C", "D"});
  EXPECT_EQ(none.kind, Kind::None);
  EXPECT_EQ(none.message,
            "Коэффициенты от A, B к C, D образуют вырожденную матрицу: ОМУ не определена, и "
            "регулятор не сможет вести эти CV этими MV независимо.");
  // The three values show three significant figures with trailing zeros dropped.
  EXPECT_EQ(RgaText(4.0 / 3), "1.33");
  EXPECT_EQ(RgaText(-1.0 / 3), "-0.333");
  EXPECT_EQ(RgaText(1), "1");
}

// The plant's gains are FIC101 {1, 2} and FIC102 {3, 4}, by MV row.
TEST(GainMatrixOf, ControllingRelationsOfActiveMVsAndCVs) {
  Workspace ws;
  TApp& app = testing::AddGainPlant(ws, {"FIC101", "FIC102"}, {"TI301", "AI302"}, {1, 2, 3, 4});
  TProcessor& proc = app.Procs[1];
  TTun& tun = proc.Tuns[1];
  tun.Ctrl(1, 2) = kCtrlPredict;  // a prediction only: the optimizer cannot move AI302 by it
  // With FIC101 → AI302 only predicted, that entry reads 0 while the other three keep their gains.
  GainMatrix g = GainMatrixOf(tun, proc);
  EXPECT_EQ(g.mvs, (std::vector<std::string>{"FIC101", "FIC102"}));
  EXPECT_EQ(g.cvs, (std::vector<std::string>{"TI301", "AI302"}));
  EXPECT_EQ(g.gains, (std::vector<double>{1, 0, 3, 4}));
  // Deactivating FIC102 drops its whole row, leaving FIC101's {1, 0}.
  proc.PVs[2].ActMode = kModeInactive;
  g = GainMatrixOf(tun, proc);
  EXPECT_EQ(g.mvs, (std::vector<std::string>{"FIC101"}));
  EXPECT_EQ(g.gains, (std::vector<double>{1, 0}));
}

}  // namespace
}  // namespace vantrel
