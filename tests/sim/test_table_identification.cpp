// Identification from the value table: the columns offered by role, the fit of the chosen rows
// applied to a matrix, and a choice that gives no problem refused.

#include "sim/table_identification.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/rel_page.h"
#include "engine/matrix.h"
#include "model/tables.h"
#include "model/text.h"
#include "support/editing_fixture.h"
#include "support/step_test.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;

// V1..V5 (CV, MV, DV, CV, MV) with a matrix over all of them, and a value table of a step test:
// column 1 V2 (gain 2, lag 6, dead time 3), column 2 V3 (gain -0.5, lag 3), column 3 V1, their
// output; column 4 a free column. Title row 1, data from row 2.
struct IdentBench : EditFixture {
  IdentBench() {
    TVarSet& set = proc().VSs[1];
    for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = order(v);
    VSPrepare(proc(), set);
    TunBuild(proc().Tuns[1], proc(), 1);
    testing::StepTestPlan plan;
    plan.relations = {{IdentKind::First, 2, 6, 0, 3}, {IdentKind::First, -0.5, 3, 0, 0}};
    plan.rows = 800;
    const IdentProblem made = testing::MakeStepTest(plan);
    rows = static_cast<int>(plan.rows) + 1;
    cells.assign(static_cast<size_t>((rows + 2) * 5), "");
    const char* titles[] = {"U1", "U2", "CV", "note"};
    for (int c = 1; c <= 4; ++c) Cell(c, 1) = titles[c - 1];
    for (int r = 2; r <= rows; ++r) {
      const size_t k = static_cast<size_t>(r - 2);
      Cell(1, r) = FormatRealExact(made.inputs[0].values[k]);
      Cell(2, r) = FormatRealExact(made.inputs[1].values[k]);
      Cell(3, r) = FormatRealExact(made.output[k]);
    }
    XlsDescriptor& xls = proc().xls;
    xls.XLSfileName = "step.txt";
    xls.XLSrows = rows;
    xls.XLScols = 4;
    xls.XLStitlerow = 1;
    xls.XLSDataRow = 2;
    Bind(1, 1, 2);
    Bind(2, 2, 3);
    Bind(3, 3, 1);
    choice.outputOrder = order(1);
    choice.inputs = {{order(2), IdentStructure::First}, {order(3), IdentStructure::Auto}};
  }
  void Bind(int b, int col, int pos) {
    XlsDescriptor& xls = proc().xls;
    xls.XLSvarColN = std::max(xls.XLSvarColN, b);
    xls.XLSID[b] = pos;
    xls.XLStablI[b] = col;
    xls.XLSOrder[b] = order(pos);
  }
  std::string& Cell(int c, int r) { return cells[static_cast<size_t>((r + 1) * 5 + c)]; }
  CalibGrid Grid() {
    CalibGrid g;
    g.cols = 5;
    g.rows = rows + 2;
    g.cell = [this](int c, int r) { return cells[static_cast<size_t>(r * 5 + c)]; };
    return g;
  }
  IdentTableProblem Problem() { return IdentProblemOf(app(), proc(), Grid(), choice); }

  int rows = 0;
  std::vector<std::string> cells;
  IdentTableChoice choice;
};

// The columns bound to CVs are offered as outputs, those bound to MVs and DVs as inputs.
TEST(TableIdentification, OffersBoundColumnsByRole) {
  IdentBench b;
  b.Bind(4, 4, 4);
  b.proc().xls.XLSOrder[4] = 999;  // a binding left behind by a deleted variable
  const IdentTableColumns c = IdentColumnsOf(b.proc(), b.Grid().cols);
  ASSERT_EQ(c.outputs.size(), 1u);
  EXPECT_EQ(c.outputs[0].name, "V1");
  EXPECT_EQ(c.outputs[0].col, 3);
  ASSERT_EQ(c.inputs.size(), 2u);
  EXPECT_EQ(c.inputs[0].name, "V2");
  EXPECT_EQ(c.inputs[1].name, "V3");
  EXPECT_EQ(c.inputs[1].order, b.order(3));
}

TEST(TableIdentification, FitsTheRowsAndAppliesToTheMatrix) {
  IdentBench b;
  b.choice.fromRow = "50";
  b.choice.deadMax = "10";
  const IdentTableProblem p = b.Problem();
  ASSERT_EQ(p.message, "");
  EXPECT_EQ(p.firstRow, 2);
  EXPECT_EQ(p.problem.firstRow, 48u);  // table row 50
  EXPECT_EQ(p.problem.inputs[1].name, "V3");
  EXPECT_EQ(p.problem.step, 1);  // the demo's simulation step
  const Result<IdentResult> r = Identify(p.problem);
  ASSERT_TRUE(r) << r.message();
  EXPECT_GT(r->fit, 99);
  const std::vector<std::string> row = IdentGridRow(r->relations[0]);
  EXPECT_EQ(row[0], "V2");
  EXPECT_EQ(row[1], "1-й порядок");
  EXPECT_EQ(row[5], "-");  // a first order has no second lag
  EXPECT_EQ(IdentGridHeadings("мин")[6], "Запаздывание, мин");

  // The step response the tab shows is the one the matrix runs once the relation is applied.
  const StepResponse shown = IdentStepResponse(b.proc(), r->relations[0], 1);
  EXPECT_NEAR(shown.gain, 2, 0.04);
  const IdentApply apply = IdentApplyOf(b.app(), b.proc(), b.choice, *r, {0});
  ASSERT_EQ(apply.relations.size(), 1u);
  EXPECT_EQ(EditIdentApply(b.ws, apply, b.proc().Tuns[1].order).kind, EditReply::Kind::Message);
  b.ws.CurItem = 1;
  const StepResponse stored = StoredStepResponse(b.ws, 1, 1);  // V2 -> V1
  ASSERT_EQ(stored.error, "");
  EXPECT_DOUBLE_EQ(stored.gain, shown.gain);
  ASSERT_EQ(stored.points.size(), shown.points.size());
  EXPECT_DOUBLE_EQ(stored.points.back().y, shown.points.back().y);
}

// The grid shows what a fit can vouch for: four significant digits, the gain's standard error
// two, a time the kind has not as "-".
TEST(TableIdentification, GridRowsShowSensibleDigits) {
  const auto fitted = [](const char* name, IdentKind kind, double gain, double gainSE, double t1,
                         double t2, double dead) {
    IdentRelation rel;
    rel.name = name;
    rel.kind = kind;
    rel.gain = gain;
    rel.gainSE = gainSE;
    rel.t1 = t1;
    rel.t2 = t2;
    rel.dead = dead;
    return rel;
  };
  struct Case {
    const char* name;
    IdentRelation rel;
    std::vector<std::string> row;
  };
  const Case cases[] = {
      {"SecondOrder",
       fitted("FIC101", IdentKind::Second, 13.5019, 0.0855144, 7.81986, 0.435287, 1.5),
       {"FIC101", "2-й порядок", "13.5", "0.086", "7.82", "0.4353", "1.5"}},
      {"FirstOrderNegative",
       fitted("FI201", IdentKind::First, -0.353738, 0.00342021, 1.81128, 0, 7.5),
       {"FI201", "1-й порядок", "-0.3537", "0.0034", "1.811", "-", "7.5"}},
      {"IntegratingLargeGain",
       fitted("HIC103", IdentKind::Integrating, 123456.7, 98.76, 0, 0, 0),
       {"HIC103", "интегрирующее", "123457", "99", "-", "-", "0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(IdentGridRow(c.rel), c.row) << c.name;
  IdentResult fit;
  fit.fit = 99.74;
  fit.residualSD = 0.145869;
  fit.samples = 480;
  EXPECT_EQ(IdentFitSummary(fit),
            "Совпадение с измерением: 99.7 %    СКО остатка: 0.15    Точек: 480");
}

TEST(TableIdentification, RefusesAChoiceThatGivesNoProblem) {
  struct Case {
    const char* name;
    std::function<void(IdentBench&)> spoil;
    std::string message;  // what the message holds
    int field = -1;
  };
  const Case cases[] = {
      {"no table", [](IdentBench& b) { b.proc().xls.XLSfileName.clear(); },
       "Сначала необходимо загрузить в процессор таблицу с данными"},
      {"no data row", [](IdentBench& b) { b.proc().xls.XLSDataRow = 0; },
       "не отмечена первая строка с данными"},
      {"no output", [](IdentBench& b) { b.choice.outputOrder = 0; }, "Выберите выход"},
      {"no input", [](IdentBench& b) { b.choice.inputs.clear(); }, "Выберите хотя бы один вход"},
      {"an unbound input",
       [](IdentBench& b) {
         b.choice.inputs.push_back({b.order(5), {}});
       },
       "Переменная V5 не привязана к столбцу таблицы"},
      {"a row that is no number", [](IdentBench& b) { b.choice.fromRow = "2x"; }, "Строки с",
       static_cast<int>(IdentTableField::FromRow)},
      {"a row past the data", [](IdentBench& b) { b.choice.toRow = "5000"; }, "по",
       static_cast<int>(IdentTableField::ToRow)},
      {"rows in reverse",
       [](IdentBench& b) {
         b.choice.fromRow = "300";
         b.choice.toRow = "200";
       },
       "позже последней", static_cast<int>(IdentTableField::ToRow)},
      {"a negative dead time", [](IdentBench& b) { b.choice.deadMin = "-1"; }, "Запаздывание от",
       static_cast<int>(IdentTableField::DeadMin)},
      {"dead times in reverse",
       [](IdentBench& b) {
         b.choice.deadMin = "5";
         b.choice.deadMax = "2";
       },
       "меньше наименьшего", static_cast<int>(IdentTableField::DeadMax)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdentBench b;
    c.spoil(b);
    const IdentTableProblem p = b.Problem();
    EXPECT_NE(p.message.find(c.message), std::string::npos) << p.message;
    EXPECT_EQ(p.badField, c.field);
  }
}

}  // namespace
}  // namespace vantrel
