// The simulation page's grids: control, calibration and initial conditions, and the value dialog.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/sim_page_commands.h"
#include "sim/sim_page_grids.h"

namespace vantrel {
namespace {

// One processor whose first set holds, in member order: MV "M", CV "C", a Calc CV "E", DV "D"
// and a basic POV "P" (positions 1..5).
class SimGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    ASSERT_EQ(AppAddWithProcessor(ws_), 1);
    struct Var {
      const char* name;
      uint8_t role;
      uint8_t io;
    };
    const Var vars[] = {{"M", kRoleMV, kIoBasic},
                        {"C", kRoleCV, kIoBasic},
                        {"E", kRoleCV, kIoCalc},
                        {"D", kRoleDV, kIoBasic},
                        {"P", kRolePOV, kIoBasic}};
    for (const Var& v : vars) {
      const int pos = PVAdd(P());
      P().PVs[pos].name = v.name;
      P().PVs[pos].role = v.role;
      P().PVs[pos].io = v.io;
      AddMember(pos);
    }
    P().CurVSID = P().VSID = 1;
  }

  TProcessor& P() { return ws_.Apps[1].Procs[1]; }
  TPV& V(int pos) { return P().PVs[pos]; }
  void AddMember(int pos) {
    TVarSet& set = P().VSs[1];
    ++set.VarN;
    set.VarID[static_cast<size_t>(set.VarN)] = pos;
    set.VarOrder[static_cast<size_t>(set.VarN)] = P().PVs[pos].Order;
    VSRebuild(P(), set);
  }
  std::string Text(const std::vector<int>& rows, int r, int c) {
    return ControlGridCell(P(), rows, r, c).text;
  }

  Workspace ws_;
};

TEST_F(SimGrids, ControlGridGroupsTheMembersByRoleAndKind) {
  const std::vector<int> rows = ControlGridBuild(P());
  const std::vector<int> want = {kGroupMV, kGroupMV, 1, kGroupCV,  kGroupCV,  2,
                                 kGroupDV, kGroupDV, 4, kGroupPOV, kGroupPOV, 3};
  EXPECT_EQ(rows, want);  // the basic POV belongs to no group
  // The record's copies of the groups are stored by a run, not by building the grid.
  EXPECT_EQ(P().MVindex, 0);
  SimPageCopiesStore(P());
  EXPECT_EQ(P().MVindex, 1);
  EXPECT_EQ(P().CVindex, 4);
  EXPECT_EQ(P().DVindex, 7);
  EXPECT_EQ(P().POVindex, 10);
  EXPECT_EQ(P().CurCVN, 1);
  EXPECT_EQ(P().CurPOVN, 1);

  struct Case {
    int row, col;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "MV"},
      {0, 1, "Управляющие воздействия (1)"},
      {1, 6, "Шаг"},
      {1, 11, ""},
      {3, 1, "Контролируемые переменные (1)"},
      {4, 6, "Уставка"},
      {4, 11, "Усл."},
      {6, 0, "DV"},
      {7, 5, ""},
      {7, 6, ""},
      {7, 8, "Состояние"},
      {9, 1, "Прочие переменные (1)"},
      {9, 0, "  "},
      {11, 0, "E (Calc)"},
      {2, 0, "M"},
      {2, 8, "Active"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(rows, c.row, c.col), c.text) << c.row << "," << c.col;

  // Colours: group rows blue (caption rows bold), variable rows by role, Calc over role.
  EXPECT_EQ(ControlGridCell(P(), rows, 3, 0).background, kColourGroupRow);
  EXPECT_TRUE(ControlGridCell(P(), rows, 3, 0).bold);
  EXPECT_FALSE(ControlGridCell(P(), rows, 4, 0).bold);
  EXPECT_EQ(ControlGridCell(P(), rows, 2, 3).background, kColourMV);
  EXPECT_EQ(ControlGridCell(P(), rows, 5, 3).background, kColourCV);
  EXPECT_EQ(ControlGridCell(P(), rows, 8, 3).background, kColourDV);
  EXPECT_EQ(ControlGridCell(P(), rows, 11, 3).background, kColourCalc);
  EXPECT_EQ(ControlGridCell(P(), rows, 2, 1).align, CellAlign::Left);
  EXPECT_EQ(ControlGridCell(P(), rows, 2, 2).align, CellAlign::Center);
  EXPECT_EQ(ControlGridCell(P(), rows, 1, 0).align, CellAlign::Center);
}

TEST_F(SimGrids, ControlGridLimitColumnsFollowTheDirection) {
  const std::vector<int> rows = ControlGridBuild(P());
  TPV& c = V(2);
  c.ControlMin = 1.25;
  c.ControlMax = 123456.789012;
  c.SV = 50;
  struct Case {
    uint8_t dir;
    bool limited;
    const char *min, *sv, *max, *word;
  };
  const Case cases[] = {
      {kOptNone, false, "1.25", "", "123456.789012", " "},
      {kOptMin, true, "1.25", "", "", "MIN"},
      {kOptMin, false, "", "", "", "MIN"},
      {kOptMax, true, "", "", "123456.789012", "MAX"},
      {kOptLim, false, "1.25", "", "123456.789012", "LIM"},
      {kOptSV, true, "", "50", "", "SV"},
  };
  for (const Case& k : cases) {
    c.OptimizationDirect = k.dir;
    c.limited = k.limited;
    EXPECT_EQ(Text(rows, 5, 5), k.min) << int(k.dir);
    EXPECT_EQ(Text(rows, 5, 6), k.sv) << int(k.dir);
    EXPECT_EQ(Text(rows, 5, 7), k.max) << int(k.dir);
    EXPECT_EQ(Text(rows, 5, 11), k.word) << int(k.dir);
  }
  // Value columns: CorrValue, or ProcValue with the OPC exchange on; FormatReal's 4 digits.
  c.CorrValue = 3.14159;
  c.ProcValue = 7;
  EXPECT_EQ(Text(rows, 5, 3), "3.142");
  P().OPCmode = true;
  EXPECT_EQ(Text(rows, 5, 3), "7");
  c.EventType = 4;
  EXPECT_EQ(Text(rows, 5, 10), "Control Max");
  c.EventType = 200;
  EXPECT_EQ(Text(rows, 5, 10), "");
  // An MV shows its limits only when limited, and always its move.
  V(1).move = 0.5;
  V(1).ControlMin = -1000;
  V(1).limited = false;
  EXPECT_EQ(Text(rows, 2, 5), "");
  EXPECT_EQ(Text(rows, 2, 6), "0.5");
  V(1).limited = true;
  EXPECT_EQ(Text(rows, 2, 5), "-1000");
}

TEST_F(SimGrids, StalePositionsShowNothing) {
  std::vector<int> rows = ControlGridBuild(P());
  P().PVs.Remove(5);
  P().PVs.Remove(4);  // the DV's row now names no variable
  EXPECT_EQ(Text(rows, 8, 0), "");
  EXPECT_EQ(ControlGridVar(P(), rows, 8), 0);
  EXPECT_EQ(ControlGridVar(P(), rows, 2), 1);
  EXPECT_EQ(ControlGridVar(P(), rows, 99), 0);
  EXPECT_EQ(ControlGridVar(P(), rows, -1), 0);
  P().VSs.Remove(1);  // the set is gone
  EXPECT_TRUE(ControlGridBuild(P()).empty());
  EXPECT_EQ(CalibGridRows(P()), 1);
  EXPECT_EQ(InitGridRows(P()), 1);
  EXPECT_EQ(InitGridCell(P(), 1, 0).text, "");
}

TEST_F(SimGrids, AHundredMembersGiveMoreRowsThanTheProcessorsRowMap) {
  TProcessor& p = P();
  while (p.PVN() < kMaxVars) {
    const int pos = PVAdd(p);
    p.PVs[pos].role = static_cast<uint8_t>(pos % 2 ? kRoleCV : kRoleMV);
    AddMember(pos);
  }
  const std::vector<int> rows = ControlGridBuild(p);
  EXPECT_GT(rows.size(), size_t{kMaxVars});
  EXPECT_EQ(ControlGridVar(p, rows, static_cast<int>(rows.size()) - 1), 3);
}

TEST_F(SimGrids, CalibrationAndInitialConditionsGrids) {
  ControlGridBuild(P());
  V(2).ProcValue = 1.5;
  V(2).CalibrationStatus = kCalibAverage;
  V(2).calibrationLoLimit = 0.01;
  ASSERT_EQ(CalibGridRows(P()), 3);  // the two CVs
  EXPECT_EQ(CalibGridCell(P(), 0, 7).text, "Нижний предел");
  EXPECT_EQ(CalibGridCell(P(), 0, 7).background, kColourGroupRow);
  EXPECT_EQ(CalibGridCell(P(), 1, 3).text, "1.5");
  EXPECT_EQ(CalibGridCell(P(), 1, 7).text, "0.01");
  EXPECT_EQ(CalibGridCell(P(), 1, 9).text, "По среднему");
  EXPECT_EQ(CalibGridCell(P(), 1, 3).background, kColourCV);
  EXPECT_EQ(CalibGridCell(P(), 2, 3).background, kColourCalc);

  ASSERT_EQ(InitGridRows(P()), 6);
  V(5).InitValue = 2.5;
  V(5).unitstr = "м3/ч";
  EXPECT_EQ(InitGridCell(P(), 0, 2).background, kColourSkyBlue);
  EXPECT_EQ(InitGridCell(P(), 5, 2).text, "2.5");
  EXPECT_EQ(InitGridCell(P(), 5, 2).background, kColourPOV);
  EXPECT_EQ(InitGridCell(P(), 5, 2).align, CellAlign::Left);
  EXPECT_EQ(InitGridCell(P(), 5, 1).align, CellAlign::Center);

  std::vector<std::array<std::string, 4>> texts(5);
  for (int i = 0; i < 5; ++i)
    texts[static_cast<size_t>(i)] = {"n" + std::to_string(i), "c", "1,5", "u"};
  texts[3][2] = ",";  // not a number: nothing is stored
  EXPECT_FALSE(ApplyInitialConditions(P(), texts).ok());
  EXPECT_EQ(V(1).name, "M");
  for (const char* typo : {"abc", "", "1.5 м3"}) {  // never read as 0 or as a guess
    texts[3][2] = typo;
    const Status s = ApplyInitialConditions(P(), texts);
    EXPECT_FALSE(s.ok()) << typo;
    EXPECT_NE(s.message().find("\"Нач. значение (n3)\""), std::string::npos) << s.message();
    EXPECT_EQ(s.field(), 2);
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(V(1).name, "M");
  }
  texts[3][2] = "4";
  ASSERT_TRUE(ApplyInitialConditions(P(), texts).ok());
  EXPECT_EQ(V(1).name, "n0");
  EXPECT_EQ(V(1).InitValue, 1.5);
  EXPECT_EQ(V(4).InitValue, 4);
}

TEST_F(SimGrids, TheRunTimeReadsAsAPlainNumber) {
  const struct {
    double time;
    const char* text;
  } cases[] = {{16650, "16650"}, {0, "0"}, {2.5, "2.5"}, {1234567, "1234567"}};
  for (const auto& c : cases) {
    ws_.Apps[1].CurTime = c.time;
    EXPECT_EQ(ControlGridLabels(ws_.Apps[1], P()).time, c.text) << c.time;
  }
}

// The value dialog shows readable numbers and writes only what changed.
TEST_F(SimGrids, ValueDialogWritesOnlyWhatChanged) {
  TPV& m = V(1);
  m.CorrValue = 353.08029197080305;
  m.ControlMin = 0.123456789;
  m.ControlMax = 10;
  m.LimitMin = -100;
  m.LimitMax = 100;
  m.move = 2;
  m.ActMode = kModeActive;
  m.ReqMode = kModeInactive;  // asked, not yet taken over
  ValueDialogFields f = ValueDialogOpen(P(), 1);
  EXPECT_EQ(f.caption, "M");
  EXPECT_EQ(f.value, "353.08");
  EXPECT_EQ(f.min, "0.123457");
  EXPECT_EQ(f.max, "10");
  EXPECT_EQ(f.secondTitle, "Шаг");
  EXPECT_TRUE(f.valueEnabled);
  EXPECT_FALSE(f.optShown);

  ws_.OptAllRequest = false;
  ValueDialogEdits e;
  e.max = "50";
  e.value = "7";
  ASSERT_TRUE(ValueDialogApply(ws_, P(), 1, e).ok());
  EXPECT_EQ(m.ControlMin, 0.123456789);  // left alone: not rounded
  EXPECT_EQ(m.ControlMax, 50);
  EXPECT_EQ(m.SSvalue, 7);
  EXPECT_EQ(m.ReqMode, kModeInactive);  // the mode was not chosen
  EXPECT_TRUE(ws_.OptAllRequest);

  // Limits in the wrong order are swapped, then kept inside the hard limits.
  e = {};
  e.min = "500";
  e.max = "-500";
  e.mode = kModeActive;
  ASSERT_TRUE(ValueDialogApply(ws_, P(), 1, e).ok());
  EXPECT_EQ(m.ControlMin, -100);
  EXPECT_EQ(m.ControlMax, 100);
  EXPECT_EQ(m.ReqMode, kModeActive);

  // In automatic mode an MV's value is not written; a CV's value never is.
  P().ControlMode = 1;
  e = {};
  e.value = "9";
  ASSERT_TRUE(ValueDialogApply(ws_, P(), 1, e).ok());
  EXPECT_EQ(m.SSvalue, 7);
  f = ValueDialogOpen(P(), 2);
  EXPECT_FALSE(f.valueEnabled);
  EXPECT_FALSE(f.secondEnabled);
  EXPECT_EQ(f.secondTitle, "Уставка");

  // A DV takes the value as its calculated and steady value; its limits are hidden.
  f = ValueDialogOpen(P(), 4);
  EXPECT_FALSE(f.limitsShown);
  EXPECT_EQ(f.min, "");
  ASSERT_TRUE(ValueDialogApply(ws_, P(), 4, e).ok());
  EXPECT_EQ(V(4).CalcValue, 9);
  EXPECT_EQ(V(4).SSvalue, 9);

  // A text that is not a number changes nothing; a variable that is gone is said so.
  e.value = ",";
  EXPECT_FALSE(ValueDialogApply(ws_, P(), 4, e).ok());
  e.value = "abc";
  const Status typo = ValueDialogApply(ws_, P(), 4, e);
  EXPECT_NE(typo.message().find("В поле \"Значение\" введено \"abc\""), std::string::npos)
      << typo.message();
  EXPECT_EQ(typo.field(), static_cast<int>(ValueDialogField::Value));
  EXPECT_EQ(V(4).CalcValue, 9);
  e = {};
  e.min = "1";
  e.second = "x";  // a good field before the bad one: nothing stored either
  const Status setpoint = ValueDialogApply(ws_, P(), 2, e);
  EXPECT_NE(setpoint.message().find("\"Уставка\""), std::string::npos) << setpoint.message();
  EXPECT_EQ(setpoint.field(), static_cast<int>(ValueDialogField::Second));
  EXPECT_NE(V(2).ControlMin, 1);
  EXPECT_EQ(ValueDialogApply(ws_, P(), 42, {}).message(), kValueVariableGone);
}

TEST_F(SimGrids, ValueDialogSwitchesTheEstimators) {
  const int ef = EFAdd(P());
  P().EFs[ef].outputID = 3;
  P().EFs[ef].OutputOrder = V(3).Order;
  P().EFs[ef].OptOn = true;
  ValueDialogFields f = ValueDialogOpen(P(), 3);
  EXPECT_TRUE(f.optShown);
  EXPECT_TRUE(f.optChecked);
  ValueDialogEdits e;
  e.optChecked = true;
  e.mode = kModeInactive;  // an inactive output takes no part in the optimisation
  ASSERT_TRUE(ValueDialogApply(ws_, P(), 3, e).ok());
  EXPECT_FALSE(P().EFs[ef].OptOn);
  e.mode = kModeActive;
  ASSERT_TRUE(ValueDialogApply(ws_, P(), 3, e).ok());
  EXPECT_TRUE(P().EFs[ef].OptOn);
}

// "Изменить" acts on the variable the dialog was opened for, found again by identity, and
// resolves a deleted variable or another current processor as the other dialogs do.
TEST_F(SimGrids, ValueDialogOkFindsItsVariableOrSaysWhyNot) {
  ws_.CurApp = 1;
  const DialogTarget target = CurrentTarget(ws_, TargetItem::None, 2);  // "C"
  const int other = ProcAdd(ws_.Apps[1]);
  const auto setpoint = [](const char* text) {
    ValueDialogEdits e;
    e.second = text;
    return e;
  };
  const auto setpointOfC = [this] {
    const int pos = PVPosByName(P(), "C");
    return pos ? V(pos).SV : -1.0;
  };
  struct Case {
    const char* name;
    std::function<void()> before;
    ValueDialogEdits edits;
    TargetState state;
    EditReply::Kind kind;
    bool refresh;
    int badField;
    double setpointAfter;
  };
  const Case cases[] = {
      {"applied", [] {}, setpoint("7"), TargetState::Ok, EditReply::Kind::None, true, -1, 7},
      {"typo", [] {}, setpoint("x"), TargetState::Ok, EditReply::Kind::Error, false,
       static_cast<int>(ValueDialogField::Second), 7},
      {"another processor", [&] { ws_.CurProc = other; }, setpoint("8"),
       TargetState::ProcessorChanged, EditReply::Kind::Notice, false, -1, 7},
      {"moved by a deletion", [&] { ws_.CurProc = 1, P().PVs.Remove(1); }, setpoint("9"),
       TargetState::Ok, EditReply::Kind::None, true, -1, 9},
      {"deleted", [&] { P().PVs.Remove(PVPosByName(P(), "C")); }, setpoint("10"), TargetState::Gone,
       EditReply::Kind::Notice, false, -1, -1},
  };
  for (const Case& c : cases) {
    c.before();
    const TargetRun run = ValueDialogOk(ws_, target, c.edits);
    EXPECT_EQ(run.state, c.state) << c.name;
    EXPECT_EQ(run.reply.kind, c.kind) << c.name;
    EXPECT_EQ(run.reply.refresh, c.refresh) << c.name;
    EXPECT_EQ(run.reply.badField, c.badField) << c.name;
    EXPECT_EQ(setpointOfC(), c.setpointAfter) << c.name;
    EXPECT_EQ(ws_.CurVar, 0) << c.name;  // the selection is put back
  }
  EXPECT_EQ(ValueDialogOk(ws_, target, {}).reply.text, kTargetGoneMessage);
}

}  // namespace
}  // namespace vantrel
