// The relation page without a window: the fields of each kind of relation, what OK stores, the
// formula checks and the step response.

#include "editing/rel_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editing/tun_page.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "engine/tun_edit.h"
#include "support/editing_fixture.h"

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

TEST(RelPage, BadNumberIsRefusedByNameAndNothingStored) {
  const struct {
    const char* label;
    int kind;
    std::string RelPageFields::*text;
    const char* typed;
    RelField field;
    const char* says;
  } cases[] = {
      {"linear gain", kTFLinear, &RelPageFields::linearK, "abc", RelField::LinearK,
       "В поле \"K\" введено \"abc\" - это не число"},
      {"linear free term", kTFLinear, &RelPageFields::linearA, "", RelField::LinearA,
       "Поле \"a\" не заполнено"},
      {"transfer gain", kTFTransfer, &RelPageFields::k, "2x", RelField::K, "\"K\""},
      {"numerator", kTFTransfer, &RelPageFields::num, "1 o", RelField::Num, "\"Числитель\""},
      {"denominator", kTFTransfer, &RelPageFields::denum, " ", RelField::Denum,
       "Поле \"Знаменатель\" не заполнено"},
      {"negative dead time", kTFTransfer, &RelPageFields::delay, "-2", RelField::Delay,
       "\"Запаздывание\" введено \"-2\" - вне допустимых значений. Введите число не меньше 0."},
      {"free term", kTFTransfer, &RelPageFields::freeTerm, "1,2,3", RelField::FreeTerm,
       "\"Свободный член\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RelFixture f;
    const RelCell cell = f.Open(2, 2).cell;
    RelPageFields fields;
    fields.kind = c.kind;
    fields.*c.text = c.typed;
    const EditReply r = EditRelPageOk(f.ws, cell, fields);
    EXPECT_EQ(r.kind, Kind::Error);
    EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
    EXPECT_EQ(r.badField, static_cast<int>(c.field));
    EXPECT_EQ(f.tun().TF(2, 2).typ, kTFNone);
    EXPECT_EQ(f.tun().Ctrl(2, 2), kCtrlNone);
  }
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

// What "Проверка" says of `text` on the page's relation.
std::optional<FormulaCheckResult> Checked(RelFixture& f, const char* text) {
  return RelFormulaCheck(f.ws, text);
}

TEST(RelPage, StepResponseOfTheFieldsAndOfTheStoredRelation) {
  RelFixture f;
  // The step of a run, not the step of the last initialisation (0.5 in the fixture).
  f.app().SimMode = false;
  f.app().timeStep = 0.1;
  const RelCell cell = f.Open(1, 1).cell;
  RelPageFields fields;
  fields.kind = kTFTransfer;
  fields.k = "2";
  fields.num = "1";
  fields.denum = "4 1";
  fields.delay = "5";
  const StepResponse r = RelPageStepResponse(f.ws, cell, fields, std::nullopt);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.gain, 2);
  EXPECT_NEAR(*r.t95, 17.2, 1e-9);  // the 172nd step of 0.1
  EXPECT_EQ(StepSummary(r, "мин"), "Коэффициент усиления: 2    Время достижения 95 %: 17.2 мин");
  // In simulation mode a run steps by 1: a dead time of 6 steps (5.5 rounds to even), then a
  // fifth of the lag's way in the first step.
  f.app().SimMode = true;
  const StepResponse sim = RelPageStepResponse(f.ws, cell, fields, std::nullopt);
  ASSERT_GE(sim.points.size(), 8u);
  EXPECT_EQ(sim.points[6].t, 6);
  EXPECT_EQ(sim.points[6].y, 0);
  EXPECT_EQ(sim.points[7].t, 7);
  EXPECT_NEAR(sim.points[7].y, 2 * 0.2, 1e-12);
  f.app().SimMode = false;

  fields.delay = "x,";
  EXPECT_NE(RelPageStepResponse(f.ws, cell, fields, std::nullopt).error, "");
  fields.delay = "0";
  fields.kFunction = true;
  fields.k = "V2*3";
  EXPECT_EQ(RelPageStepResponse(f.ws, cell, fields, std::nullopt).error,
            "Функция не проверена: нажмите \"Проверка\"");
  const StepResponse formula = RelPageStepResponse(f.ws, cell, fields, Checked(f, "V2*3"));
  ASSERT_EQ(formula.error, "");
  EXPECT_NEAR(formula.gain, 3, 1e-9);
  // A check that failed is said, not "not checked".
  fields.k = "V2*(3";
  EXPECT_EQ(RelPageStepResponse(f.ws, cell, fields, Checked(f, "V2*(3")).error,
            "Ошибка в выражении: непарные скобки");
  fields.k = "Q*3";
  EXPECT_EQ(RelPageStepResponse(f.ws, cell, fields, Checked(f, "Q*3")).error,
            "Не найдены переменные: Q, ");
  // A formula that checks but cannot be evaluated at the current values is said so.
  f.proc().PVs[2].CorrValue = 2;  // V2
  fields.k = "LN(V2-2)";
  EXPECT_EQ(RelPageStepResponse(f.ws, cell, fields, Checked(f, "LN(V2-2)")).error,
            "Функция не вычисляется при текущих значениях переменных");

  // The matrix page shows the stored relation, and nothing for a cell without one.
  EXPECT_EQ(StoredStepResponse(f.ws, 1, 1).error, "Нет связи");
  EXPECT_EQ(StoredStepResponse(f.ws, 0, 1).error, "Выберите связь в таблице");
  TTF& tf = f.tun().TF(1, 1);
  tf.typ = kTFTransfer;
  tf.k = 1;
  tf.num = "1";
  tf.denum = "2 0";
  f.tun().Ctrl(1, 1) = kCtrlControl;
  const StepResponse ramp = StoredStepResponse(f.ws, 1, 1);
  EXPECT_TRUE(ramp.integrating);
  EXPECT_EQ(StepSummary(ramp, "мин"),
            "Интегрирующее звено: выход нарастает, установившегося значения нет");
  tf.denum = "0";
  EXPECT_EQ(StepSummary(StoredStepResponse(f.ws, 1, 1), "мин"),
            "Передаточная функция не вычисляется при шаге 0.1");
}

TEST(RelPage, OkAsksBeforeStoringARelationWhoseFormulaFails) {
  struct Case {
    const char* what;
    int kind;
    const char* formula;
    const char* question;
    const char* cell;
  };
  const char* kAfter =
      ").\nСохранить связь? Пока функция не исправлена, её значение считается равным 0.";
  const Case cases[] = {
      {"unpaired bracket in F(x)", kTFAlgebraic, "V1*(2", "Ошибка в выражении: непарные скобки",
       "Ошибка: V1*(2"},
      {"unknown name in F(x)", kTFAlgebraic, "Q*2", "Не найдены переменные: Q", "Ошибка: Q*2"},
      {"empty F(x)", kTFAlgebraic, "", "Нет выражения", "Ошибка"},
      {"unpaired bracket in K = F(x)", kTFTransfer, "V2*(2", "Ошибка в выражении: непарные скобки",
       "W(s), K = F(x): ошибка"},
  };
  for (const Case& c : cases) {
    RelFixture f;
    const RelCell cell = f.Open(1, 2).cell;  // V2 -> V4
    RelPageFields fields;
    fields.kind = c.kind;
    fields.control = true;
    fields.fx = c.formula;
    fields.kFunction = c.kind == kTFTransfer;
    fields.k = c.formula;
    const EditReply ask = EditRelPageOk(f.ws, cell, fields);
    EXPECT_EQ(ask.kind, Kind::Confirm) << c.what;
    EXPECT_EQ(ask.text, "Функция связи не прошла проверку (" + std::string(c.question) + kAfter)
        << c.what;
    EXPECT_EQ(f.tun().TF(1, 2).typ, kTFNone) << c.what;  // nothing stored before the answer
    EXPECT_EQ(f.tun().Ctrl(1, 2), kCtrlNone) << c.what;

    // A number that cannot be read is said first; nothing is asked.
    fields.delay = ".";
    EXPECT_EQ(EditRelPageOk(f.ws, cell, fields).kind,
              c.kind == kTFTransfer ? Kind::Error : Kind::Confirm)
        << c.what;
    fields.delay = "0";

    // OK to the question: stored as typed, evaluated as 0, and shown broken in the matrix.
    EXPECT_EQ(EditRelPageStore(f.ws, cell, fields).kind, Kind::None) << c.what;
    const TTF& tf = f.tun().TF(1, 2);
    EXPECT_EQ(tf.typ, c.kind) << c.what;
    EXPECT_EQ(tf.expression.Source, c.formula) << c.what;
    EXPECT_FALSE(tf.expression.Checked) << c.what;
    const GridCell shown = RelGridCell(f.proc(), f.tun(), 1, 2);
    EXPECT_EQ(shown.text, c.cell) << c.what;
    EXPECT_EQ(shown.background, kColourBroken) << c.what;
  }

  // A formula that passes is stored at once.
  RelFixture f;
  const RelCell cell = f.Open(1, 2).cell;
  RelPageFields fields;
  fields.kind = kTFAlgebraic;
  fields.fx = "V1*2";
  EXPECT_EQ(EditRelPageOk(f.ws, cell, fields).kind, Kind::None);
  EXPECT_TRUE(f.tun().TF(1, 2).expression.Checked);
}

}  // namespace
}  // namespace vantrel
