// Applying identified relations to a relation matrix: written as the relation page stores them,
// asking before a relation is replaced, and the matrices offered.

#include "editing/ident_apply.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editing/rel_page.h"
#include "editing/unsaved.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/tables.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// V1..V5 (CV, MV, DV, CV, MV) in the first set and a matrix built from it: inputs V2, V5, V3;
// outputs V1, V4. The fitted relations are V2 -> V1 (second order) and V3 -> V1 (first order).
struct ApplyFixture : EditFixture {
  ApplyFixture() {
    TVarSet& set = proc().VSs[1];
    for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = order(v);
    VSPrepare(proc(), set);
    TunBuild(tun(1), proc(), 1);
    ws.StepLength = 0.5;
    apply.appSerial = app().Serial;
    apply.procOrder = proc().Order;
    apply.outputOrder = order(1);
    apply.relations = {{order(2), "2.5", "1", "6 5 1", "3.5"},
                       {order(3), "-0.75", "1", "4 1", "0"}};
  }
  TTun& tun(int pos) { return proc().Tuns[pos]; }
  // A second matrix over the same set (or without V3 when `withDV` is false).
  int AddMatrix(const std::string& name, bool withDV) {
    const int pos = TunAdd(proc());
    tun(pos).name = name;
    TunBuild(tun(pos), proc(), 1);
    if (!withDV) tun(pos).Resize(2, tun(pos).VVN());  // rows V2, V5: V3 cut away
    return tun(pos).order;
  }

  IdentApply apply;
};

TEST(IdentApply, WritesTheRelationsAsTheRelationPageStoresThem) {
  ApplyFixture f;
  SavedStates saved;
  saved.Remember(f.app());
  const IdentMatrixChoice choice = IdentApplyMatrices(f.ws, f.apply);
  ASSERT_EQ(choice.orders, std::vector<int>{f.tun(1).order});
  EXPECT_TRUE(choice.question.empty());  // one matrix: nothing to ask

  const EditReply r = EditIdentApply(f.ws, f.apply, choice.orders[0]);
  EXPECT_EQ(r.kind, Kind::Message);
  EXPECT_EQ(r.text, "В матрицу \"Конфигурация\" записаны связи V2 -> V1, V3 -> V1");
  EXPECT_TRUE(saved.Changed(f.app()));

  // The page opened on each cell shows the fitted texts: what its own "OK" would store.
  f.ws.CurItem = 1;
  const auto v2 = RelPageOpen(f.ws, 1, 1);
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->fields.kind, kTFTransfer);
  EXPECT_EQ(v2->fields.k, "2.5");
  EXPECT_EQ(v2->fields.num, "1");
  EXPECT_EQ(v2->fields.denum, "6 5 1");
  EXPECT_EQ(v2->fields.delay, "3.5");
  EXPECT_EQ(v2->fields.freeTerm, "0");
  const auto v3 = RelPageOpen(f.ws, 3, 1);
  ASSERT_TRUE(v3);
  EXPECT_EQ(v3->fields.k, "-0.75");
  EXPECT_EQ(v3->fields.denum, "4 1");
  // A new relation of an MV is used in control, one of a DV for prediction; V4 is untouched.
  EXPECT_EQ(f.tun(1).Ctrl(1, 1), kCtrlControl);
  EXPECT_EQ(f.tun(1).Ctrl(3, 1), kCtrlPredict);
  EXPECT_EQ(f.tun(1).Ctrl(1, 2), kCtrlNone);
  EXPECT_EQ(f.tun(1).Ctrl(2, 1), kCtrlNone);
  // Prepared as the page prepares it: the step response has the fitted gain.
  const StepResponse step = StoredStepResponse(f.ws, 1, 1);
  EXPECT_TRUE(step.error.empty()) << step.error;
  EXPECT_NEAR(step.gain, 2.5, 1e-9);
}

TEST(IdentApply, AsksBeforeReplacingARelationAndKeepsItsUse) {
  ApplyFixture f;
  TTF& held = f.tun(1).TF(1, 1);
  held.typ = kTFLinear;
  held.k = 9;
  f.tun(1).Ctrl(1, 1) = kCtrlPredict;
  const int tunOrder = f.tun(1).order;

  const EditReply ask = EditIdentApply(f.ws, f.apply, tunOrder);
  EXPECT_EQ(ask.kind, Kind::Confirm);
  EXPECT_EQ(ask.text,
            "В матрице \"Конфигурация\" уже заданы связи V2 -> V1.\nЗаменить их рассчитанными?");
  EXPECT_EQ(f.tun(1).TF(1, 1).typ, kTFLinear);  // nothing written before the answer
  EXPECT_EQ(f.tun(1).Ctrl(3, 1), kCtrlNone);

  EXPECT_EQ(EditIdentApplyStore(f.ws, f.apply, tunOrder).kind, Kind::Message);
  EXPECT_EQ(f.tun(1).TF(1, 1).typ, kTFTransfer);
  EXPECT_EQ(f.tun(1).TF(1, 1).denum, "6 5 1");
  EXPECT_EQ(f.tun(1).Ctrl(1, 1), kCtrlPredict);  // the user's choice of use stays
}

TEST(IdentApply, OffersEveryMatrixThatHoldsTheOutputAndAllInputs) {
  ApplyFixture f;
  const int second = f.AddMatrix("Конфигурация", true);
  f.AddMatrix("Без DV", false);  // lacks V3: cannot take the relations
  const IdentMatrixChoice choice = IdentApplyMatrices(f.ws, f.apply);
  EXPECT_EQ(choice.orders, (std::vector<int>{f.tun(1).order, second}));
  EXPECT_EQ(choice.names, (std::vector<std::string>{"Конфигурация #1", "Конфигурация #2"}));
  EXPECT_EQ(choice.question,
            "Связи V2 -> V1, V3 -> V1 есть в нескольких матрицах. В какую записать рассчитанные "
            "связи?");

  EXPECT_EQ(EditIdentApply(f.ws, f.apply, second).kind, Kind::Message);
  EXPECT_EQ(f.tun(1).Ctrl(1, 1), kCtrlNone);  // only the chosen matrix is written
  EXPECT_EQ(f.tun(2).TF(1, 1).denum, "6 5 1");
}

TEST(IdentApply, RefusesWithoutWritingAnything) {
  struct Case {
    const char* name;
    std::function<int(ApplyFixture&)> spoil;  // returns the matrix to write into
    Kind kind;
    std::string text;  // what the reply's text holds
  };
  const auto first = [](ApplyFixture& f) { return f.tun(1).order; };
  const Case cases[] = {
      {"no relation chosen",
       [&](ApplyFixture& f) {
         f.apply.relations.clear();
         return first(f);
       },
       Kind::Notice, "Выберите связи, которые нужно записать в матрицу"},
      {"a text that is no number",
       [&](ApplyFixture& f) {
         f.apply.relations[1].denum = "4 x";
         return first(f);
       },
       Kind::Error, "(V3)"},
      {"a negative dead time",
       [&](ApplyFixture& f) {
         f.apply.relations[1].timeDelay = "-1";
         return first(f);
       },
       Kind::Error, "Запаздывание"},
      {"a variable deleted since the fit",
       [&](ApplyFixture& f) {
         f.apply.relations[1].inputOrder = 999;
         return first(f);
       },
       Kind::Notice,
       "Переменная, для которой рассчитаны связи, удалена из процессора: рассчитайте связи "
       "заново"},
      {"the processor gone",
       [&](ApplyFixture& f) {
         f.apply.procOrder = 999;
         return first(f);
       },
       Kind::Notice, "Процессор, для которого рассчитаны связи, больше не существует"},
      {"a matrix without an input", [&](ApplyFixture& f) { return f.AddMatrix("Без DV", false); },
       Kind::Notice,
       "Ни одна матрица связей процессора не содержит связи V2 -> V1, V3 -> V1: добавьте эти "
       "входы и выход в матрицу"},
      {"a matrix gone", [&](ApplyFixture&) { return 999; }, Kind::Notice,
       "Ни одна матрица связей процессора не содержит связи V2 -> V1, V3 -> V1: добавьте эти "
       "входы и выход в матрицу"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApplyFixture f;
    const int tunOrder = c.spoil(f);
    for (auto* command : {&EditIdentApply, &EditIdentApplyStore}) {
      const EditReply r = command(f.ws, f.apply, tunOrder);
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_NE(r.text.find(c.text), std::string::npos) << r.text;
      for (int pos = 1; pos <= f.proc().TunN(); ++pos) {
        const TTun& tun = f.tun(pos);
        for (int i = 1; i <= tun.HVN(); ++i) {
          for (int j = 1; j <= tun.VVN(); ++j) EXPECT_EQ(tun.Ctrl(i, j), kCtrlNone);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
