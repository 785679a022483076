// The variable page's commands: a new variable from the model's defaults, checked typed
// fields, the limit repair and deletion with its cascade.

#include <gtest/gtest.h>

#include "editing/var_page.h"
#include "editing/var_page_form.h"
#include "model/catalogue.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// The cases trace the repair in order: reversed engineering limits are swapped, ControlMin is
// raised to LimitMin, ControlMax is lowered to LimitMax, and a control range still reversed is
// swapped. The result is true only if something moved. For example, 200/300 in 0/100 has its max
// cut to 100, giving 200/100, which is swapped to 100/200 and left partly outside the limits.
TEST(RepairLimits, FollowsTheRepairRulesStepByStep) {
  struct Case {
    double cmin, cmax, lmin, lmax;
    double wantCmin, wantCmax, wantLmin, wantLmax;
    bool changed;
  };
  const Case cases[] = {
      {0, 150, 0, 100, 0, 100, 0, 100, true},
      {50, 20, 0, 100, 20, 50, 0, 100, true},
      {10, 90, 0, 100, 10, 90, 0, 100, false},
      {0, 100, 0, 100, 0, 100, 0, 100, false},
      {-50, 50, 0, 100, 0, 50, 0, 100, true},
      {10, 90, 100, 0, 10, 90, 0, 100, true},
      // A control range wholly outside is cut at the near bound and put in order again, as the
      // rules go, and then stops: no further clamp.
      {200, 300, 0, 100, 100, 200, 0, 100, true},
      {-30, -20, 0, 100, -20, 0, 0, 100, true},
      {0, 0, 10, 5, 0, 5, 5, 10, true},  // engineering limits typed the wrong way round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.cmin << "/" << c.cmax << " in " << c.lmin << "/" << c.lmax);
    TPV pv;
    pv.ControlMin = c.cmin;
    pv.ControlMax = c.cmax;
    pv.LimitMin = c.lmin;
    pv.LimitMax = c.lmax;
    EXPECT_EQ(RepairLimits(pv), c.changed);
    EXPECT_EQ(pv.ControlMin, c.wantCmin);
    EXPECT_EQ(pv.ControlMax, c.wantCmax);
    EXPECT_EQ(pv.LimitMin, c.wantLmin);
    EXPECT_EQ(pv.LimitMax, c.wantLmax);
  }
}

// Opens a new-variable page, then sets four fields to distinct values so a test can tell whether
// the DV averaging time 5 or the general 10, and the innovation size 3, reached the variable.
VarPageFields NewPage(EditFixture& f) {
  VarPageFields page;
  EXPECT_EQ(EditNewVariable(f.ws, page).mode, kEditNewVar);
  page.dvAverageTime = "5";
  page.calibrationHiLimit = "1";
  page.calibrationLoLimit = "2";
  page.maxInnovationSize = "3";
  return page;
}

// A new variable starts from the model's defaults, not from the last variable shown.
TEST(VarPage, NewVariableStartsFromTheModelDefaults) {
  // The page is first filled as for an MV shown earlier, so each default asserted below proves
  // EditNewVariable overwrites that field, including clearing the attribute list. The name takes
  // the next number after the three existing variables.
  EditFixture f(3);
  // What the page held for an MV shown before.
  VarPageFields page;
  page.controlMin = "5";
  page.controlMax = "5";
  page.condition = 0;
  page.calibrationHiLimit = "";
  page.calibrationLoLimit = "7";
  page.maxInnovationSize = "0";
  page.dvAverageTime = "";
  page.attributes.push_back({"Задание (уставка)", "5"});
  page.limitMax = "1";
  const EditReply r = EditNewVariable(f.ws, page);
  EXPECT_EQ(r.page, kPageVar);
  EXPECT_EQ(page.name, "Variable4");
  EXPECT_EQ(page.initValue, "0");
  EXPECT_EQ(page.role, 0);
  EXPECT_EQ(page.type, 0);
  EXPECT_EQ(page.limitMin, "0");
  EXPECT_EQ(page.limitMax, "100");
  EXPECT_EQ(page.validLL, "-1000");
  EXPECT_EQ(page.validHL, "1000");
  EXPECT_EQ(page.averageTime, "10");
  // The model's control limits -1000 and 1000, inside the engineering limits shown.
  EXPECT_EQ(page.controlMin, "0");
  EXPECT_EQ(page.controlMax, "100");
  EXPECT_EQ(page.condition, 2);  // "без условий": OptimizationDirect 0
  EXPECT_EQ(page.calibrationHiLimit, "0.01");
  EXPECT_EQ(page.calibrationLoLimit, "0.01");
  EXPECT_EQ(page.maxInnovationSize, "100");
  EXPECT_EQ(page.dvAverageTime, "10");
  EXPECT_TRUE(page.attributes.empty());

  // Accepted as offered, the new variable needs no repair and holds the model's values.
  const EditReply ok = EditVarPageOk(f.ws, kEditNewVar, page);
  EXPECT_EQ(ok.kind, Kind::None) << ok.text;
  // Compares against InitVariable's model, so the stored values are the defaults rather than what
  // the page held before.
  const TPV& pv = f.proc().PVs[4];
  TPV model;
  InitVariable(model);
  EXPECT_EQ(pv.ControlMin, 0);
  EXPECT_EQ(pv.ControlMax, 100);
  EXPECT_EQ(pv.calibrationHiLimit, model.calibrationHiLimit);
  EXPECT_EQ(pv.calibrationLoLimit, model.calibrationLoLimit);
  EXPECT_EQ(pv.maxInnovationSize, model.maxInnovationSize);
  EXPECT_EQ(pv.averageTime, model.averageTime);
  EXPECT_EQ(pv.OptimizationDirect, model.OptimizationDirect);
  EXPECT_EQ(pv.SV, model.SV);
}

// A newline in the name becomes a space, and the name is cut to 30 characters. "12,5" is read as
// 12.5 and copied into every value field. Role 1 stores kRoleMV, type 2 stores io 2 and condition
// 1 stores OptimizationDirect 4. Attribute rows are matched by caption: the setpoint row sets SV
// to 42, while an unknown caption is passed over without an error.
TEST(VarPage, OkOnANewVariableCreatesItFromTheFields) {
  EditFixture f(2);
  VarPageFields page = NewPage(f);
  page.name = "FIC\n101 flow of the feed to the reactor";
  page.unit = "м3/ч";
  page.initValue = "12,5";
  page.role = 1;  // MV
  page.type = 2;  // Lab
  page.condition = 1;
  page.maxMoveUp = "4";
  page.attributes.push_back({"Задание (уставка)", "42"});
  page.attributes.push_back({"нет такого", "1"});
  const EditReply r = EditVarPageOk(f.ws, kEditNewVar, page);
  EXPECT_EQ(r.kind, Kind::None);
  EXPECT_EQ(r.page, kPageProc);
  // The new variable becomes current and takes the processor's latest order counter as its
  // identity.
  ASSERT_EQ(f.proc().PVN(), 3);
  EXPECT_EQ(f.ws.CurVar, 3);
  const TPV& pv = f.proc().PVs[3];
  EXPECT_EQ(pv.name, "FIC 101 flow of the feed to th");
  EXPECT_EQ(pv.unitstr, "м3/ч");
  EXPECT_EQ(pv.Order, f.proc().PVOrderN);
  EXPECT_EQ(pv.role, kRoleMV);
  EXPECT_EQ(pv.io, 2);
  EXPECT_EQ(pv.OptimizationDirect, 4);
  EXPECT_EQ(pv.SV, 42);
  for (double v : {pv.InitValue, pv.ProcValue, pv.CalcValue, pv.OldValue, pv.OldCalcValue,
                   pv.SSvalue, pv.ProcAverage, pv.CalcAverage}) {
    EXPECT_EQ(v, 12.5);
  }
  EXPECT_EQ(pv.averageTime, 10);  // not a DV: the calibration group's time
  EXPECT_EQ(pv.MaxMoveUp, 4);
  EXPECT_EQ(pv.maxInnovationSize, 3);
  EXPECT_TRUE(f.app().InitRequired);
  EXPECT_TRUE(f.ws.OptAllRequest);
}

// A control maximum of 150, above the engineering 100, is cut to 100. The variable is still
// created and the page still goes back to the processor, but the reply becomes a message.
TEST(VarPage, OkReportsTheLimitRepair) {
  EditFixture f(1);
  VarPageFields page = NewPage(f);
  page.controlMax = "150";
  const EditReply r = EditVarPageOk(f.ws, kEditNewVar, page);
  EXPECT_EQ(r.kind, Kind::Message);
  EXPECT_EQ(r.text, "Пределы были указаны некорректно! Исправлено.");
  EXPECT_EQ(r.page, kPageProc);
  EXPECT_EQ(f.proc().PVs[2].ControlMax, 100);
}

// With kMaxVars variables the Ok is refused with a message and no change of page.
TEST(VarPage, OkWithAHundredVariablesAddsNothing) {
  EditFixture f(kMaxVars);
  VarPageFields page = NewPage(f);
  const EditReply r = EditVarPageOk(f.ws, kEditNewVar, page);
  EXPECT_EQ(r.kind, Kind::Message);
  EXPECT_EQ(r.text, "Достигнуто максимальное количество переменных");
  EXPECT_FALSE(r.page);
  EXPECT_EQ(f.proc().PVN(), kMaxVars);
}

// One unreadable field stops the whole Ok: no variable is added and PVOrderN is not advanced. On
// an existing variable not even the name, read before the bad field, is stored.
TEST(VarPage, AFieldThatCannotBeReadChangesNothing) {
  EditFixture f(2);
  VarPageFields page = NewPage(f);
  page.maxMoveDown = ".";
  const int counter = f.proc().PVOrderN;
  EXPECT_EQ(EditVarPageOk(f.ws, kEditNewVar, page).kind, Kind::Error);
  EXPECT_EQ(f.proc().PVN(), 2);
  EXPECT_EQ(f.proc().PVOrderN, counter);

  f.ws.CurVar = 1;
  page.name = "renamed";
  EXPECT_EQ(EditVarPageOk(f.ws, kEditVar, page).kind, Kind::Error);
  EXPECT_EQ(f.proc().PVs[1].name, "V1");
}

// A typo or a value out of range is refused with a message naming the field.
TEST(VarPage, TypoOrOutOfRangeIsRefusedAndNothingStored) {
  // Each case names a page field by member pointer, the text typed into it, the VarField expected
  // in badField and a part of the expected message.
  const struct {
    const char* label;
    std::string VarPageFields::*text;
    const char* typed;
    VarField field;
    const char* says;
  } cases[] = {
      {"control limit typo", &VarPageFields::controlMax, "abc", VarField::ControlMax,
       "В поле \"Пределы для управления: Макс. значение\" введено \"abc\" - это не число"},
      {"blank engineering limit", &VarPageFields::limitMin, " ", VarField::LimitMin,
       "Поле \"Инженерные границы: Мин. значение\" не заполнено"},
      {"negative step", &VarPageFields::maxMoveUp, "-1", VarField::MaxMoveUp,
       "\"Макс. шаг вверх\" введено \"-1\" - вне допустимых значений. Введите число не меньше 0."},
      {"separator alone", &VarPageFields::initValue, ".", VarField::InitValue,
       "\"Начальное значение\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EditFixture f(2);
    const TPV before = f.proc().PVs[1];
    f.ws.CurVar = 1;
    VarPageFields shown = VarPageFieldsOf(before, false);
    VarPageFields page = shown;
    page.name = "renamed";  // read before the bad field: must not be stored either
    page.*c.text = c.typed;
    MarkUntouchedFields(page, shown);
    // Cleared so the check below shows that a refused Ok does not request initialisation.
    f.app().InitRequired = false;
    const EditReply r = EditVarPageOk(f.ws, kEditVar, page);
    EXPECT_EQ(r.kind, Kind::Error);
    EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
    EXPECT_EQ(r.badField, static_cast<int>(c.field));
    EXPECT_FALSE(r.page);  // the page stays open
    EXPECT_EQ(f.proc().PVs[1].name, before.name);
    EXPECT_EQ(f.proc().PVs[1].ControlMax, before.ControlMax);
    EXPECT_EQ(f.proc().PVs[1].LimitMin, before.LimitMin);
    EXPECT_FALSE(f.app().InitRequired);

    // The same typo on a new-variable page is refused with the same field and adds nothing.
    VarPageFields fresh = NewPage(f);
    fresh.*c.text = c.typed;
    EXPECT_EQ(EditVarPageOk(f.ws, kEditNewVar, fresh).badField, static_cast<int>(c.field));
    EXPECT_EQ(f.proc().PVN(), 2);
  }
}

// An attribute value is parsed like any other number, so "5x" is an Error quoting the attribute's
// caption, and SV keeps its value.
TEST(VarPage, ARealOfTheAttributeListMustBeANumber) {
  EditFixture f(1);
  f.ws.CurVar = 1;
  const double sv = f.proc().PVs[1].SV;
  VarPageFields page = VarPageFieldsOf(f.proc().PVs[1], false);
  MarkUntouchedFields(page, page);
  page.attributes.push_back({"Задание (уставка)", "5x"});
  const EditReply r = EditVarPageOk(f.ws, kEditVar, page);
  EXPECT_EQ(r.kind, Kind::Error);
  EXPECT_NE(r.text.find("\"Задание (уставка)\""), std::string::npos) << r.text;
  EXPECT_EQ(f.proc().PVs[1].SV, sv);
}

// Opening row 2 makes it current. Ok keeps its Order and stores role 2 as DV, and because it is a
// DV it takes the averaging time from the DV field (5), not the general one (10). Opening row 4 of
// three gives None and leaves CurVar alone.
TEST(VarPage, EditKeepsTheIdentityAndReadsTheDVAveragingTime) {
  EditFixture f(3);
  const int order = f.order(2);
  EXPECT_EQ(EditOpenVariable(f.ws, 2).mode, kEditVar);
  EXPECT_EQ(f.ws.CurVar, 2);
  VarPageFields page = NewPage(f);
  page.name = "V2";
  page.role = 2;                          // DV
  page.attributes.push_back({"", "99"});  // a caption-less row must not reach the identity
  EXPECT_EQ(EditVarPageOk(f.ws, kEditVar, page).page, kPageProc);
  const TPV& pv = f.proc().PVs[2];
  EXPECT_EQ(pv.Order, order);
  EXPECT_EQ(pv.role, kRoleDV);
  EXPECT_EQ(pv.averageTime, 5);
  EXPECT_EQ(EditOpenVariable(f.ws, 4).kind, Kind::None);  // no such row
  EXPECT_EQ(f.ws.CurVar, 2);

  page.role = -1;  // a POV variable selects no role and stays POV
  EditVarPageOk(f.ws, kEditVar, page);
  EXPECT_EQ(pv.role, kRolePOV);
}

// The set lists V3 then V1, so member row 2 is V1 and CurVar becomes its table position 1. The
// essential box goes to the set's row 2 flag, not to slot 1 matching CurVar, and Ok returns to the
// set page.
TEST(VarPage, FromASetPageTheEssentialBoxGoesToTheMember) {
  EditFixture f(3);
  f.ws.CurItem = 1;
  TVarSet& set = f.proc().VSs[1];
  set.VarN = 2;
  set.VarOrder[1] = f.order(3);
  set.VarOrder[2] = f.order(1);
  VSPrepare(f.proc(), set);
  EXPECT_EQ(EditOpenMember(f.ws, 2).mode, kEditSetVar);
  EXPECT_EQ(f.ws.CurVar, 1);
  VarPageFields page = NewPage(f);
  page.essential = true;
  EXPECT_EQ(EditVarPageOk(f.ws, kEditSetVar, page).page, kPageSet);
  EXPECT_EQ(set.Essential[1], 0);
  EXPECT_EQ(set.Essential[2], 1);
}

// Asking makes row 2 current, and applying removes it, so V3 moves to position 2 and CurVar is
// cleared. A second apply, or an ask for row 0, then does nothing.
TEST(VarPage, DeleteAsksThenRunsTheCascade) {
  EditFixture f(3);
  const EditReply ask = EditDeleteVariableAsk(f.ws, 2);
  EXPECT_EQ(ask.kind, Kind::Confirm);
  EXPECT_EQ(ask.text, "Удалить переменную V2?");
  EXPECT_EQ(f.ws.CurVar, 2);
  EXPECT_EQ(EditDeleteVariableApply(f.ws).page, kPageProc);
  EXPECT_EQ(f.proc().PVN(), 2);
  EXPECT_EQ(f.proc().PVs[2].name, "V3");
  EXPECT_EQ(f.ws.CurVar, 0);
  EXPECT_EQ(EditDeleteVariableApply(f.ws).kind, Kind::None);  // nothing current: nothing goes
  EXPECT_EQ(f.proc().PVN(), 2);
  EXPECT_EQ(EditDeleteVariableAsk(f.ws, 0).kind, Kind::None);
}

}  // namespace
}  // namespace vantrel
