// The variable page's form: the fields it shows, its layout by role and type, and what it reads
// back exactly.

#include <gtest/gtest.h>

#include "editing/var_page_form.h"
#include "model/catalogue.h"
#include "model/enums.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;
// H, L and R abbreviate the three group places so each expected layout in the tables below fits on
// one line.
constexpr GroupPlace H = GroupPlace::Hidden;
constexpr GroupPlace L = GroupPlace::Left;
constexpr GroupPlace R = GroupPlace::Right;

TEST(VarPageForm, FieldsShowTheVariable) {
  TPV pv;
  InitVariable(pv);
  pv.name = "TI101";
  pv.unitstr = "°C";
  pv.comment = "температура";
  pv.InitValue = 1234.5678;
  pv.averageTime = 1234.5678;
  // 0.1 + 0.2 is not exactly 0.3 as a double, yet the limit field rounds it to "0.3", so the page
  // text alone cannot restore the stored value.
  pv.LimitMin = 0.1 + 0.2;
  pv.ControlMax = 1e20;
  // Four significant digits turn 0.012345 into "0.01235".
  pv.calibrationHiLimit = 0.012345;
  pv.role = kRoleMV;
  pv.io = kIoLab;
  pv.CalibrationStatus = kCalibAverage;
  pv.MoveControl = true;
  // The second argument comes back as f.essential, and a freshly built set of fields marks nothing
  // as untouched.
  const VarPageFields f = VarPageFieldsOf(pv, true);
  EXPECT_EQ(f.name, "TI101");
  EXPECT_EQ(f.unit, "°C");
  EXPECT_EQ(f.comment, "температура");
  EXPECT_EQ(f.initValue, "1234.5678");  // fifteen digits
  EXPECT_EQ(f.averageTime, "1235");     // four
  EXPECT_EQ(f.dvAverageTime, "1235");
  EXPECT_EQ(f.limitMin, "0.3");
  EXPECT_EQ(f.controlMax, "1E20");
  EXPECT_EQ(f.calibrationHiLimit, "0.01235");
  // These are list positions, not model codes: MV is the second role, Lab the third type,
  // averaging the third calibration choice.
  EXPECT_EQ(f.role, 1);
  EXPECT_EQ(f.type, 2);
  EXPECT_EQ(f.calibration, 2);
  EXPECT_TRUE(f.moveControl);
  EXPECT_TRUE(f.essential);
  EXPECT_TRUE(f.untouched.none());
}

// Each code goes into role, io and OptimizationDirect at once, so one row checks three mappings:
// roles shift down by one with 0 (POV) and 5 selecting nothing, types keep codes 0..3, and
// conditions put 3 first, 4 second and 0..2 third; code 5 selects nothing in any list.
TEST(VarPageForm, ListPositionsOfRolesTypesAndConditions) {
  const struct {
    uint8_t code;
    int role, type, condition;
  } cases[] = {
      {0, -1, 0, 2},  // POV selects no role; OptimizationDirect 0 is "без условий"
      {1, 0, 1, 2},    {2, 1, 2, 2}, {3, 2, 3, 0},  // 3 "в пределах"
      {4, 3, -1, 1},                                // None; 4 "по уставке"
      {5, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    TPV pv;
    pv.role = c.code;
    pv.io = c.code;
    pv.OptimizationDirect = c.code;
    const VarPageFields f = VarPageFieldsOf(pv, false);
    EXPECT_EQ(f.role, c.role);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.condition, c.condition);
  }
}

// Each expected layout is a colour followed by six group places; an unknown role such as 7 falls
// back to the POV colour like None, and a Lab type adds the second group (the calibration) at
// Left.
TEST(VarPageForm, LayoutOfAFilledPageByRoleAndType) {
  const struct {
    uint8_t role, io;
    VarPageLayout want;
  } cases[] = {
      {kRoleCV, kIoBasic, {kColourCV, H, L, R, R, R, H}},
      {kRoleMV, kIoBasic, {kColourMV, R, H, R, H, H, H}},
      {kRoleDV, kIoBasic, {kColourDV, H, H, H, R, H, L}},
      {kRolePOV, kIoBasic, {kColourPOV, H, H, H, R, H, H}},
      {kRoleNone, kIoBasic, {kColourPOV, H, L, R, R, H, H}},
      {7, kIoCalc, {kColourPOV, H, L, R, R, H, H}},
      {kRoleMV, kIoLab, {kColourMV, R, L, R, H, H, H}},  // Lab: calibration whatever the role
      {kRoleDV, kIoLab, {kColourDV, H, L, H, R, H, L}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.role} << "/" << int{c.io});
    EXPECT_EQ(VarPageLayoutOf(c.role, c.io), c.want);
  }
}

// Here the role is a list position: position 3 (None) gives no colour and only the fourth group,
// whereas VarPageLayoutOf for kRoleNone shows the POV colour with the second and third groups too;
// type position 2 adds the calibration at Left.
TEST(VarPageForm, LayoutAfterARoleChoiceDiffersForNone) {
  const struct {
    int role, type;
    VarPageLayout want;
  } cases[] = {
      {0, 0, {kColourCV, H, L, R, R, R, H}},
      {1, 0, {kColourMV, R, H, R, H, H, H}},
      {2, 0, {kColourDV, H, H, H, R, H, L}},
      {3, 0, {std::nullopt, H, H, H, R, H, H}},  // the menu-bar colour, measurement limits only
      {1, 2, {kColourMV, R, L, R, H, H, H}},
      {3, 2, {std::nullopt, H, L, H, R, H, H}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.role << "/" << c.type);
    EXPECT_EQ(VarPageLayoutForRoleChoice(c.role, c.type), c.want);
  }
  EXPECT_NE(VarPageLayoutOf(kRoleNone, kIoBasic), VarPageLayoutForRoleChoice(3, 0));
}

// ApplyTypeChoice sets only the calibration group: Left for type position 2, Hidden for others,
// while the other places, such as the MV group at Right, stay as they were.
TEST(VarPageForm, ATypeChoiceAloneShowsOrHidesTheCalibration) {
  VarPageLayout mv = VarPageLayoutOf(kRoleMV, kIoBasic);
  ApplyTypeChoice(mv, 2);
  EXPECT_EQ(mv.calibration, L);
  EXPECT_EQ(mv.mv, R);
  ApplyTypeChoice(mv, 0);
  EXPECT_EQ(mv.calibration, H);
  VarPageLayout cv = VarPageLayoutOf(kRoleCV, kIoBasic);
  ApplyTypeChoice(cv, 0);  // also for a CV
  EXPECT_EQ(cv.calibration, H);
}

// With the third argument true only catalogue attributes whose Access is "a" are listed, so the
// list is shorter than with false; each row carries the key, the Russian caption and the
// variable's own value text, e.g. SV 2.5 as "2.5".
TEST(VarPageForm, AttributeListRowsByRoleTextAndMode) {
  TPV pv = AttrListScratch("Variable3");
  pv.SV = 2.5;
  const std::vector<AttrListRow> inputs = AttrListRows(pv, "CV", true);
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs[0].key, "name");
  EXPECT_EQ(inputs[0].caption, "Имя переменной");
  EXPECT_EQ(inputs[0].value, "Variable3");
  for (const AttrListRow& r : inputs) EXPECT_EQ(FindAttr(r.key)->Access, "a") << r.key;
  bool sv = false;
  for (const AttrListRow& r : inputs) sv = sv || (r.key == "SV" && r.value == "2.5");
  EXPECT_TRUE(sv);
  EXPECT_GT(AttrListRows(pv, "CV", false).size(), inputs.size());
  EXPECT_TRUE(AttrListRows(pv, "", false).empty());  // no role selected: no rows
  EXPECT_EQ(AttrListRows(pv, "None", false).size(), AttrListRows(pv, "POV", false).size());

  EXPECT_EQ(RoleChoiceText(3), "None");
  EXPECT_EQ(RoleChoiceText(-1), "");
  const char* head[] = {"Имя", "Описание", "Значение"};
  // Row 0 of the grid is the header and row r shows inputs[r - 1], so a row at size + 1 lies past
  // the end and gives empty text.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(AttrListCell(inputs, 0, c).text, head[c]);
  EXPECT_EQ(AttrListCell(inputs, 1, 1).text, "Имя переменной");
  EXPECT_EQ(AttrListCell(inputs, 1, 2).text, "Variable3");
  EXPECT_EQ(AttrListCell(inputs, static_cast<int>(inputs.size()) + 1, 0).text, "");
}

// Variable 2 sits at member slot 2, the slot flagged in Essential, and variable 3 at slot 1, which
// is not flagged.
TEST(VarPageForm, MemberEssentialFlagOfTheSet) {
  EditFixture f(3);
  TVarSet& set = f.proc().VSs[1];
  set.VarN = 2;
  set.VarOrder[1] = f.order(3);
  set.VarOrder[2] = f.order(2);
  set.Essential[2] = 1;
  EXPECT_TRUE(MemberEssential(f.proc(), 1, 2));
  EXPECT_FALSE(MemberEssential(f.proc(), 1, 3));
  EXPECT_FALSE(MemberEssential(f.proc(), 1, 1));  // not a member
  EXPECT_FALSE(MemberEssential(f.proc(), 2, 2));  // no such set
}

// Every attribute's exact text, but the name.
std::vector<std::string> ExactAttributes(const TPV& pv) {
  // The name is left out because the rename test below changes it on purpose.
  std::vector<std::string> out;
  for (const TAttrDef& def : AttrCatalogue()) {
    if (def.Name != "name") out.push_back(GetAttrTextExact(pv, def.Name));
  }
  return out;
}

// A variable whose numbers the page can only show rounded, with a run state of its own.
void Awkward(TPV& pv) {
  // Each number here has more digits than the page shows, e.g. -1/3 and 2/3, and ProcValue and
  // innovation differ from InitValue so tests can see whether the run state is reseeded.
  pv.InitValue = 0.1 + 0.2;
  pv.ProcValue = 7.25;
  pv.innovation = 0.5;
  pv.LimitMin = -1.0 / 3;
  pv.LimitMax = 100.00000000000001;
  pv.ControlMin = 1.0 / 7;
  pv.ControlMax = 99.999999999999986;
  pv.MaxMoveUp = 2.0 / 3;
  pv.averageTime = 1234.5678;
  pv.calibrationHiLimit = 0.0123456;
  pv.OptimizationDirect = kOptMax;  // shown as "без условий", which reads back as 0
  pv.role = kRoleCV;
}

// MarkUntouchedFields flags every field still equal to what was shown, and EditVarPageOk keeps the
// stored value for flagged fields, so the rounded texts never overwrite the exact doubles; both
// the variable and the set-variable paths are checked.
TEST(VarPageForm, OkAfterOnlyRenamingKeepsEveryNumberBitForBit) {
  for (int mode : {kEditVar, kEditSetVar}) {
    SCOPED_TRACE(mode);
    EditFixture f(2);
    Awkward(f.proc().PVs[2]);
    f.ws.CurItem = 1;
    f.ws.CurVar = 2;
    const std::vector<std::string> before = ExactAttributes(f.proc().PVs[2]);
    const VarPageFields shown = VarPageFieldsOf(f.proc().PVs[2], false);
    VarPageFields typed = shown;
    typed.name = "TI-2";
    MarkUntouchedFields(typed, shown);
    EXPECT_FALSE(typed.Untouched(VarField::Name));
    EXPECT_TRUE(typed.Untouched(VarField::InitValue));
    const EditReply r = EditVarPageOk(f.ws, mode, typed);
    EXPECT_EQ(r.kind, Kind::None);
    EXPECT_EQ(f.proc().PVs[2].name, "TI-2");
    EXPECT_EQ(ExactAttributes(f.proc().PVs[2]), before);
  }
}

// Only controlMax and condition differ from what was shown, so only ControlMax and
// OptimizationDirect change; condition position 1 stores kOptSV.
TEST(VarPageForm, FieldsReadAndANewInitialValueSeatsIt) {
  EditFixture f(1);
  Awkward(f.proc().PVs[1]);
  f.ws.CurVar = 1;
  const VarPageFields shown = VarPageFieldsOf(f.proc().PVs[1], false);
  VarPageFields typed = shown;
  typed.controlMax = "50";
  typed.condition = 1;
  MarkUntouchedFields(typed, shown);
  EditVarPageOk(f.ws, kEditVar, typed);
  const TPV& pv = f.proc().PVs[1];
  EXPECT_EQ(pv.ControlMax, 50);
  EXPECT_EQ(pv.OptimizationDirect, kOptSV);
  EXPECT_EQ(pv.ControlMin, 1.0 / 7);
  EXPECT_EQ(pv.ProcValue, 7.25);  // the run state stays while the initial value does

  // Starting again from the shown fields, a new initial value seeds every running value with it
  // and zeroes the innovation; pv is a reference and sees the update.
  typed = shown;
  typed.initValue = "3";
  MarkUntouchedFields(typed, shown);
  EditVarPageOk(f.ws, kEditVar, typed);
  EXPECT_EQ(pv.InitValue, 3);
  for (double v : {pv.ProcValue, pv.CalcValue, pv.SSvalue, pv.ProcAverage}) EXPECT_EQ(v, 3);
  EXPECT_EQ(pv.innovation, 0);
}

// List attributes are matched by caption; the output value and the Kalman coefficient are left
// unchanged, and only the set point is stored.
TEST(VarPageForm, OnlyInputAttributesOfTheListAreWrittenBack) {
  EditFixture f(1);
  f.ws.CurVar = 1;
  const VarPageFields shown = VarPageFieldsOf(f.proc().PVs[1], false);
  VarPageFields typed = shown;
  MarkUntouchedFields(typed, shown);
  typed.attributes = {{"Рассчитанное значение", "77"},  // an output ("r")
                      {"Задание (уставка)", "5"},       // an input
                      {"Коэффициент фильтра Калмана", "0.9"}};
  EditVarPageOk(f.ws, kEditVar, typed);
  const TPV& pv = f.proc().PVs[1];
  EXPECT_EQ(pv.CalcValue, 0);
  EXPECT_EQ(pv.SV, 5);
  EXPECT_NE(pv.Kalman, 0.9);
}

// For a new variable untouched flags are ignored, so the defaults from EditNewVariable are read
// too: the fixture already holds one variable, hence the name Variable2 at position 2, with role
// CV and LimitMax 100.
TEST(VarPageForm, ANewVariableReadsEveryField) {
  EditFixture f(1);
  VarPageFields page;
  EditNewVariable(f.ws, page);
  page.controlMax = "50";
  page.untouched.set();  // ignored: there is nothing to keep
  ASSERT_EQ(EditVarPageOk(f.ws, kEditNewVar, page).kind, Kind::None);
  const TPV& pv = f.proc().PVs[2];
  EXPECT_EQ(pv.name, "Variable2");
  EXPECT_EQ(pv.role, kRoleCV);
  EXPECT_EQ(pv.ControlMax, 50);
  EXPECT_EQ(pv.LimitMax, 100);
}

}  // namespace
}  // namespace vantrel
