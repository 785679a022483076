#include "editing/rel_page.h"

#include <gtest/gtest.h>

#include <string>

#include "editing/tun_page.h"
#include "editing_fixture.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "engine/tun_edit.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// V1..V5 (CV, MV, DV, CV, MV) in the first set; the matrix follows it: inputs V2, V5, V3;
// outputs V1, V4.
struct RelFixture : EditFixture {
  RelFixture() {
    ws.CurItem = 1;
    TVarSet& set = proc().VSs[1];
    for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = order(v);
    VSPrepare(proc(), set);
    TunBuild(tun(), proc(), 1);
    ws.StepLength = 0.5;
  }
  TTun& tun() { return proc().Tuns[1]; }
  RelPageView Open(int i, int j) {
    auto v = RelPageOpen(ws, i, j);
    EXPECT_TRUE(v);
    return v ? *v : RelPageView{};
  }
};

TEST(RelPage, OpensWithDefaultsThenTheStoredRelation) {
  RelFixture f;
  const RelPageView fresh = f.Open(2, 1);  // V5 -> V1, no relation yet
  EXPECT_EQ(fresh.heading, "Параметры связи  V5 -> V1");
  EXPECT_EQ(fresh.checkLabel, "Проверка не проведена");
  const RelPageFields defaults = fresh.fields;
  EXPECT_EQ(defaults.kind, kTFNone);
  EXPECT_EQ(defaults.linearK, "1");
  EXPECT_EQ(defaults.linearA, "0");
  EXPECT_EQ(defaults.fx, "1");
  EXPECT_EQ(defaults.k, "1");
  EXPECT_EQ(defaults.num, "1");
  EXPECT_EQ(defaults.denum, "3 1");
  EXPECT_EQ(defaults.delay, "0");
  EXPECT_EQ(defaults.freeTerm, "0");
  // A new relation of an MV starts ticked for control, but nothing is stored by looking.
  EXPECT_TRUE(defaults.control);
  EXPECT_TRUE(fresh.controlVisible);
  EXPECT_EQ(f.tun().Ctrl(2, 1), kCtrlNone);

  TTF& linear = f.tun().TF(1, 1);
  linear.typ = kTFLinear;
  linear.k = 0.1 + 0.2;  // shown exactly, so an OK without edits keeps it
  linear.c = -1.5;
  f.tun().Ctrl(1, 1) = kCtrlPredict;
  const RelPageView lv = f.Open(1, 1);
  EXPECT_EQ(lv.fields.kind, kTFLinear);
  EXPECT_EQ(lv.fields.linearK, "0.30000000000000004");
  EXPECT_EQ(lv.fields.linearA, "-1.5");
  EXPECT_EQ(lv.fields.denum, "3 1");
  EXPECT_FALSE(lv.fields.control);

  TTF& transfer = f.tun().TF(1, 2);
  transfer.typ = kTFTransfer;
  transfer.KFunction = true;
  transfer.expression.Source = "V3*2";
  transfer.num = "5,2 1";
  transfer.denum = "2,4 3,1 1";
  transfer.timeDelay = 4;
  transfer.c = 0.25;
  f.tun().Ctrl(1, 2) = kCtrlControl;
  const RelPageView tv = f.Open(1, 2);
  EXPECT_EQ(tv.fields.kind, kTFTransfer);
  EXPECT_TRUE(tv.fields.kFunction);
  EXPECT_EQ(tv.fields.k, "V3*2");
  EXPECT_EQ(tv.fields.num, "5,2 1");
  EXPECT_EQ(tv.fields.denum, "2,4 3,1 1");
  EXPECT_EQ(tv.fields.delay, "4");
  EXPECT_EQ(tv.fields.freeTerm, "0.25");
  EXPECT_TRUE(tv.fields.control);

  TTF& algebraic = f.tun().TF(3, 2);
  algebraic.typ = kTFAlgebraic;
  algebraic.expression.Source = "SQRT(V1)";
  const RelPageView av = f.Open(3, 2);  // V3 is a DV: no control box
  EXPECT_EQ(av.fields.fx, "SQRT(V1)");
  EXPECT_FALSE(av.controlVisible);
  EXPECT_FALSE(av.fields.control);

  EXPECT_FALSE(RelPageOpen(f.ws, 4, 1));
  EXPECT_FALSE(RelPageOpen(f.ws, 1, 0));
}

TEST(RelPage, OkStoresEachKindAndPreparesIt) {
  RelFixture f;
  f.proc().PVs[2].CorrValue = 2;           // V2, input 1
  const RelCell cell = f.Open(1, 2).cell;  // V2 -> V4
  RelPageFields fields;

  fields.kind = kTFLinear;
  fields.linearK = "2";
  fields.linearA = "-1,5";
  fields.control = true;
  EXPECT_EQ(EditRelPageOk(f.ws, cell, fields).kind, Kind::None);
  {
    const TTF& tf = f.tun().TF(1, 2);
    EXPECT_EQ(tf.typ, kTFLinear);
    EXPECT_EQ(tf.k, 2);
    EXPECT_EQ(tf.c, -1.5);
    EXPECT_EQ(tf.inputOrder, f.order(2));
    EXPECT_EQ(tf.OutputOrder, f.order(4));
    EXPECT_EQ(tf.output, 2.5);  // prepared at the input's value
    EXPECT_EQ(f.tun().Ctrl(1, 2), kCtrlControl);
    EXPECT_EQ(RelGridCell(f.proc(), f.tun(), 1, 2).text, "2*x -1.5");
  }

  fields.kind = kTFTransfer;
  fields.k = "4";
  fields.num = "1";
  fields.denum = "10 1";
  fields.delay = "3";
  fields.freeTerm = "0";
  fields.control = false;
  EditRelPageOk(f.ws, cell, fields);
  {
    const TTF& tf = f.tun().TF(1, 2);
    EXPECT_EQ(tf.typ, kTFTransfer);
    EXPECT_EQ(tf.k, 4);
    EXPECT_EQ(tf.denum, "10 1");
    EXPECT_EQ(tf.timeDelay, 3);
    EXPECT_EQ(tf.filter.G, 4);  // seated: the static gain is known
    EXPECT_EQ(tf.delay.n, 6);   // 3 / 0.5 steps
    EXPECT_EQ(f.tun().Ctrl(1, 2), kCtrlPredict);
    EXPECT_EQ(RelGridCell(f.proc(), f.tun(), 1, 2).text, "W(s), K = 4");
  }

  fields.kFunction = true;
  fields.k = "V3*2";
  EditRelPageOk(f.ws, cell, fields);
  EXPECT_TRUE(f.tun().TF(1, 2).KFunction);
  EXPECT_EQ(f.tun().TF(1, 2).expression.Source, "V3*2");
  EXPECT_TRUE(f.tun().TF(1, 2).expression.Checked);
  EXPECT_EQ(RelGridCell(f.proc(), f.tun(), 1, 2).text, "W(s), K = F(x)");

  fields.kind = kTFAlgebraic;
  fields.fx = "SQRT(V1*V1+V4*V4)";
  EditRelPageOk(f.ws, cell, fields);
  EXPECT_EQ(RelGridCell(f.proc(), f.tun(), 1, 2).text, "F(x)=SQRT(V1..");

  fields.kind = kTFNone;
  EditRelPageOk(f.ws, cell, fields);
  EXPECT_EQ(f.tun().TF(1, 2).typ, kTFNone);
  EXPECT_EQ(f.tun().Ctrl(1, 2), kCtrlNone);
}

TEST(RelPage, OkReadsEverythingFirstAndFindsItsCellAgain) {
  RelFixture f;
  const RelCell cell = f.Open(2, 2).cell;  // V5 -> V4
  RelPageFields fields;
  fields.kind = kTFTransfer;
  fields.delay = ".";
  const EditReply bad = EditRelPageOk(f.ws, cell, fields);
  EXPECT_EQ(bad.kind, Kind::Error);
  EXPECT_EQ(f.tun().TF(2, 2).typ, kTFNone);

  // The row above goes: the relation of V5 -> V4 is now at (1, 2).
  TunRemoveInput(f.tun(), 1);
  fields.delay = "0";
  fields.control = true;
  EXPECT_EQ(EditRelPageOk(f.ws, cell, fields).kind, Kind::None);
  EXPECT_EQ(f.tun().TF(1, 2).typ, kTFTransfer);
  EXPECT_EQ(f.tun().Ctrl(1, 2), kCtrlControl);

  // Its input gone, or another matrix current: nothing is written, and the page says so.
  const int gone = f.order(5);
  TunRemoveVar(f.tun(), gone);
  const EditReply r = EditRelPageOk(f.ws, cell, fields);
  EXPECT_EQ(r.kind, Kind::Notice);
  EXPECT_EQ(r.text,
            "Связь, для которой открыта страница, больше не существует: откройте её "
            "заново из матрицы");
  RelFixture g;
  const RelCell other = g.Open(1, 1).cell;
  EditAddTun(g.ws);  // the new matrix becomes the current item
  EXPECT_EQ(EditRelPageOk(g.ws, other, fields).kind, Kind::Notice);
  EXPECT_EQ(RelInputName(g.ws, other), "");
  g.ws.CurItem = 1;
  EXPECT_EQ(RelInputName(g.ws, other), "V2");
}

TEST(RelPage, FormulaChecksLeaveTheRelationAlone) {
  RelFixture f;
  struct Case {
    const char* text;
    const char* message;
    bool ok;
  };
  const Case cases[] = {{"V1*2+V3", "Проверка OK!", true},
                        {"v1*2", "Не найдены переменные: v1, ", false},
                        {"", "Нет выражения", false}};
  for (const Case& c : cases) {
    const FormulaCheckResult r = RelFormulaCheck(f.ws, c.text);
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.ok, c.ok) << c.text;
  }
  EXPECT_EQ(f.tun().TF(1, 1).expression.Source, "");
}

TEST(RelPage, StepResponseOfTheFieldsAndOfTheStoredRelation) {
  RelFixture f;
  f.ws.StepLength = 0.1;
  const RelCell cell = f.Open(1, 1).cell;
  RelPageFields fields;
  fields.kind = kTFTransfer;
  fields.k = "2";
  fields.num = "1";
  fields.denum = "4 1";
  fields.delay = "5";
  const TStepResponse r = RelPageStepResponse(f.ws, cell, fields, false);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.gain, 2);
  EXPECT_NEAR(*r.t95, 17, 0.2);
  EXPECT_EQ(StepSummary(r, "мин"),
            "Коэффициент усиления: 2    Время достижения 95 %: " + FormatReal(*r.t95) + " мин");

  fields.delay = "x,";
  EXPECT_NE(RelPageStepResponse(f.ws, cell, fields, true).error, "");
  fields.delay = "0";
  fields.kFunction = true;
  fields.k = "V2*3";
  EXPECT_EQ(RelPageStepResponse(f.ws, cell, fields, false).error,
            "Функция не проверена: нажмите \"Проверка\"");
  const TStepResponse formula = RelPageStepResponse(f.ws, cell, fields, true);
  ASSERT_EQ(formula.error, "");
  EXPECT_NEAR(formula.gain, 3, 1e-9);
  fields.k = "Q*3";
  EXPECT_EQ(RelPageStepResponse(f.ws, cell, fields, true).error, "Не найдены переменные: Q, ");

  // The matrix page shows the stored relation, and nothing for a cell without one.
  EXPECT_EQ(StoredStepResponse(f.ws, 1, 1).error, "Нет связи");
  EXPECT_EQ(StoredStepResponse(f.ws, 0, 1).error, "Выберите связь в таблице");
  TTF& tf = f.tun().TF(1, 1);
  tf.typ = kTFTransfer;
  tf.k = 1;
  tf.num = "1";
  tf.denum = "2 0";
  f.tun().Ctrl(1, 1) = kCtrlControl;
  const TStepResponse ramp = StoredStepResponse(f.ws, 1, 1);
  EXPECT_TRUE(ramp.integrating);
  EXPECT_EQ(StepSummary(ramp, "мин"),
            "Интегрирующее звено: выход нарастает, установившегося значения нет");
  tf.denum = "0";
  EXPECT_EQ(StepSummary(StoredStepResponse(f.ws, 1, 1), "мин"),
            "Передаточная функция не вычисляется при шаге 0.1");
}

}  // namespace
}  // namespace vantrel
