// Scenarios: when steps fire, what they set, and editing the list of steps.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "editing/cascade.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/scenario.h"
#include "sim/scenario_editor.h"
#include "sim/scenario_file.h"

namespace vantrel {
namespace {

// One application with one processor holding a CV, an MV and a DV (positions 1, 2, 3).
class Scenario : public ::testing::Test {
 protected:
  // Builds the fixture every case relies on: one application with one processor, whose three
  // variables get the roles CV, MV and DV in that order. Variables are addressed by 1-based
  // position, so a step's VarID 1, 2 or 3 means the CV, MV or DV.
  void SetUp() override {
    // The separator is global and FormatScenarioReal writes numbers with it, so fixing it to '.'
    // keeps grid cells such as "0.1" the same whatever an earlier case set.
    SetDecimalSeparator('.');
    ASSERT_EQ(AppAddWithProcessor(ws_), 1);
    TProcessor& proc = Proc();
    // The order matters: PVAdd appends, so the roles land at positions 1, 2 and 3.
    const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleDV};
    for (uint8_t role : roles) {
      const int pos = PVAdd(proc);
      proc.PVs[pos].role = role;
    }
    // The grid and step editor cases find the DV by this name.
    proc.PVs[3].name = "Расход";
  }

  TApp& App() { return ws_.Apps[1]; }
  TProcessor& Proc() { return App().Procs[1]; }
  TPV& Var(int pos) { return Proc().PVs[pos]; }

  // Appends steps with the given delays; step i sets ControlMin of the CV to i.
  void AddSteps(const std::vector<int>& delays) {
    for (int d : delays) {
      TAction a;
      a.ID = 100 + scn_.Count;
      a.Num = scn_.Count + 1;
      a.Param = std::string(kScenarioParams[kParamControlMin]);
      a.ParamValue = scn_.Count + 1;
      a.Delay = d;
      a.VarID = 1;
      // An ASSERT inside a void helper only leaves the helper; the calling case goes on.
      ASSERT_TRUE(ActionAdd(ws_, scn_, a).ok());
    }
  }

  // IDs of the steps in run order.
  std::vector<int> RunIDs() const {
    // RunOrder is the firing order; Actions keeps the order steps were added in, so the two lists
    // differ once steps are inserted or moved.
    std::vector<int> ids;
    for (int i = 1; i <= scn_.Count; ++i) ids.push_back(scn_.RunOrder[i].ID);
    return ids;
  }
  std::vector<int> ActionNums() const {
    std::vector<int> nums;
    for (int k = 1; k <= scn_.Count; ++k) nums.push_back(scn_.Actions[k].Num);
    return nums;
  }

  Workspace ws_;
  TScenario scn_;
};

// A step's activation time is the running sum of the delays in run order, and negative delays
// subtract. For example, 3, -2, 4 gives 3, 1, 5, and INT_MAX + 5 stays at INT_MAX, after which
// adding INT_MIN gives -1.
TEST_F(Scenario, ActivationTimesAddUpDelays) {
  struct Case {
    std::vector<int> delays;
    std::vector<int> times;
  };
  const Case cases[] = {
      {{5, 0, 10}, {5, 5, 15}},
      {{0}, {0}},
      {{3, -2, 4}, {3, 1, 5}},
      {{INT_MAX, 5, INT_MIN}, {INT_MAX, INT_MAX, -1}},  // saturates instead of overflowing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.delays));
    // Init empties the scenario, so every case starts from Count 0 and IDs from 100 again.
    Init(scn_);
    AddSteps(c.delays);
    std::vector<int> times;
    for (int i = 1; i <= scn_.Count; ++i) times.push_back(scn_.RunOrder[i].ActivationTime);
    EXPECT_EQ(times, c.times);
  }
}

// OrdRefresh rounds the current time half-to-even and picks the first step in run order whose time
// is not below it. With times 5, 5, 15: 5.4 rounds to 5, giving step 1; 5.5 rounds to 6, giving
// step 3; 14.5 rounds to 14, still giving step 3.
TEST_F(Scenario, OrdRefreshFindsFirstStepNotInThePast) {
  AddSteps({5, 0, 10});  // activation times 5, 5, 15
  struct Case {
    double now;
    int next;
  };
  const Case cases[] = {
      {0, 1},
      {5, 1},
      {5.4, 1},
      {5.5, 3},
      {6, 3},
      {14.5, 3},
      {15, 3},
      {15.5, 0},  // halves go to the even neighbour: 16, every step is in the
                  // past
      {100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    App().CurTime = c.now;
    OrdRefresh(ws_, scn_);
    EXPECT_EQ(scn_.NextAction, c.next);
    EXPECT_EQ(scn_.NextLabelVisible, c.next != 0);
    if (c.next != 0) {
      EXPECT_EQ(scn_.NextLabel, "Следующий сценарий=" + std::to_string(c.next));
    }
  }
  // An empty scenario still points at step 1, not 0, after the table is refreshed.
  Init(scn_);
  ScenarioTableChange(ws_, scn_);
  EXPECT_EQ(scn_.NextAction, 1);
}

// The run tick: the application step hands the rounded model time to the player (unless the
// application is Inactive and stops before it), then the tick calls it again with the model
// time itself.
TEST_F(Scenario, StepsFireAtTheTickTheirTimeIsReached) {
  // roundedCall adds the application step's call with the rounded time before the tick's own call
  // with the raw time.
  struct Case {
    const char* what;
    double timeStep;
    bool roundedCall;
    std::vector<int> delays;
    std::vector<int> fireTick;  // tick at which each step fires
  };
  const Case cases[] = {
      {"whole steps", 1, true, {5, 0, 10}, {5, 5, 15}},
      {"time 0 fires at the first tick", 1, true, {0, 0, 1}, {1, 1, 1}},
      // 1.5 rounds to 2, 2.5 rounds to 2 and 2.75 to 3
      {"quarter steps", 0.25, true, {2, 1}, {6, 11}},
      {"unrounded call only", 0.25, false, {2, 1}, {8, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Init(scn_);
    App().CurTime = 0;
    App().timeStep = c.timeStep;
    AddSteps(c.delays);
    ASSERT_EQ(scn_.NextAction, 1);
    std::vector<int> fired(c.delays.size(), 0);
    // Tracing quarter steps with delays 2, 1 (times 2 and 3): tick 6 reaches 1.5, which rounds to
    // 2, so step 1 fires. Tick 10 reaches 2.5, which rounds to 2, so nothing fires. Tick 11
    // reaches 2.75, which rounds to 3, so step 2 fires. Without the rounded call, the steps wait
    // for ticks 8 and 12.
    for (int tick = 1; tick <= 40; ++tick) {
      App().CurTime += c.timeStep;
      const int before = scn_.NextAction;
      if (c.roundedCall) scenarioList(ws_.CurrentProc(), scn_, RoundHalfEven(App().CurTime));
      scenarioList(ws_.CurrentProc(), scn_, App().CurTime);
      // Every step between the old and the new NextAction fired during this tick; one call can use
      // up several steps, as the case with delays 0, 0, 1 shows.
      for (int i = before; i < scn_.NextAction; ++i) fired[static_cast<size_t>(i - 1)] = tick;
    }
    EXPECT_EQ(fired, c.fireTick);
    // Count + 1 means every step has been used up.
    EXPECT_EQ(scn_.NextAction, scn_.Count + 1);
    EXPECT_EQ(Var(1).ControlMin, scn_.Count);  // the last step wins
  }
}

// At time 10 both activation times (1 and 2) are past, so OrdRefresh sets NextAction to 0, and a
// player at 0 fires nothing at any later time.
TEST_F(Scenario, PastStepsDoNotFireAgainUntilRewind) {
  AddSteps({1, 1});
  App().CurTime = 10;
  OrdRefresh(ws_, scn_);
  ASSERT_EQ(scn_.NextAction, 0);
  Var(1).ControlMin = -1;
  scenarioList(ws_.CurrentProc(), scn_, 10);
  scenarioList(ws_.CurrentProc(), scn_, 11);
  EXPECT_EQ(Var(1).ControlMin, -1);
  EXPECT_EQ(scn_.NextAction, 0);

  // "На начало" replays the whole scenario from the next step on.
  ScenarioRewind(scn_);
  EXPECT_EQ(scn_.NextLabel, "Следующий сценарий=1");
  App().CurTime = 0;
  // After the rewind, a single call at time 2 fires both steps (times 1 and 2); the second one's
  // value 2 is what remains.
  scenarioList(ws_.CurrentProc(), scn_, 2);
  EXPECT_EQ(Var(1).ControlMin, 2);
  EXPECT_EQ(scn_.NextAction, 3);
  EXPECT_EQ(scn_.NextLabel, "Следующий сценарий=3");
}

// field is a pointer to the one TPV member a case expects to change; nullptr goes with changedVar
// 0, where no member may change.
TEST_F(Scenario, FiringSetsTheParameterOfTheVariable) {
  struct Case {
    const char* what;
    int param;  // index in kScenarioParams, -1 for an unknown text
    int varID;
    double value;
    int changedVar;  // 0: nothing may change
    double TPV::*field;
    double expected;
  };
  const Case cases[] = {
      {"min of a CV", kParamControlMin, 1, 7.5, 1, &TPV::ControlMin, 7.5},
      {"max of an MV", kParamControlMax, 2, -3, 2, &TPV::ControlMax, -3},
      {"value of a DV", kParamValue, 3, 4.25, 3, &TPV::CalcValue, 4.25},
      {"value of a CV", kParamValue, 1, 4.25, 0, nullptr, 0},
      {"value of an MV", kParamValue, 2, 4.25, 0, nullptr, 0},
      {"unknown parameter", -1, 1, 4.25, 0, nullptr, 0},
      {"no variable", kParamControlMin, 0, 1, 0, nullptr, 0},
      {"variable past the table", kParamControlMin, 4, 1, 0, nullptr, 0},
      {"negative position", kParamControlMin, -1, 1, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TPV> before;
    // The snapshot is taken before the step is added, so any change to any of the three variables
    // shows up in the comparison below.
    for (const TPV& pv : Proc().PVs) before.push_back(pv);
    Init(scn_);
    TAction a;
    a.Num = 1;
    // "Max" is used as a parameter text that the cases treat as unknown.
    a.Param = c.param >= 0 ? std::string(kScenarioParams[static_cast<size_t>(c.param)]) : "Max";
    a.ParamValue = c.value;
    a.VarID = c.varID;
    ASSERT_TRUE(ActionAdd(ws_, scn_, a).ok());
    scenarioList(ws_.CurrentProc(), scn_, 0);
    EXPECT_EQ(scn_.NextAction, 2);  // a skipped step is used up like any other
    for (int pos = 1; pos <= 3; ++pos) {
      TPV expected = before[static_cast<size_t>(pos - 1)];
      // Only the expected field of the expected variable differs from the snapshot; every other
      // field must match it exactly.
      if (pos == c.changedVar) expected.*c.field = c.expected;
      EXPECT_EQ(Var(pos).ControlMin, expected.ControlMin) << pos;
      EXPECT_EQ(Var(pos).ControlMax, expected.ControlMax) << pos;
      EXPECT_EQ(Var(pos).CalcValue, expected.CalcValue) << pos;
      EXPECT_EQ(Var(pos).ReqMode, expected.ReqMode) << pos;
    }
  }
}

// The variable starts in the opposite mode each time, so a step that did nothing would fail the
// check.
TEST_F(Scenario, ReqModeStepSwitchesTheVariable) {
  for (bool active : {false, true}) {
    Init(scn_);
    TAction a;
    a.Num = 1;
    a.Param = "ReqMode";
    a.Active = active;
    a.VarID = 2;
    ASSERT_TRUE(ActionAdd(ws_, scn_, a).ok());
    Var(2).ReqMode = active ? kModeInactive : kModeActive;
    scenarioList(ws_.CurrentProc(), scn_, 0);
    EXPECT_EQ(Var(2).ReqMode, active ? kModeActive : kModeInactive);
  }
}

// A step follows its variable, not its position: made on F ("ControlMin 42"), it still lands on F
// after A, before it, is deleted, also when the scenario was saved and read again in between; a
// step whose variable is deleted is skipped when it fires.
TEST(ScenarioDeletion, StepsFollowTheirVariableAcrossDeletions) {
  // The second pass sends the scenario through ScenarioFileBytes and ParseScenario after the
  // deletion, so the binding to F must survive saving and reading as well.
  for (bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "saved and read again after the deletion" : "kept in memory");
    Workspace ws;
    ASSERT_EQ(AppAddWithProcessor(ws), 1);
    TProcessor& proc = ws.Apps[1].Procs[1];
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
      const int pos = PVAdd(proc);
      proc.PVs[pos].name = name;
      proc.PVs[pos].role = kRoleCV;
    }
    TScenario scn;
    auto addStep = [&](int num, int varPos, double value) {
      TAction a;
      a.Num = num;
      a.Param = std::string(kScenarioParams[kParamControlMin]);
      a.ParamValue = value;
      a.VarID = varPos;
      ASSERT_TRUE(ActionAdd(ws, scn, a).ok());
    };
    addStep(1, 6, 42);  // on F
    addStep(2, 1, 7);   // on A, which goes
    // D sits at position 4 before the deletion and at 3 after it; its ControlMin must not change.
    const double dBefore = proc.PVs[4].ControlMin;

    // Removes A, so B through F each move down one position and F ends at 5.
    PVDeleteCascade(ws.Apps[1], 1, 1);
    if (reload) {
      ScenarioTableChange(ws, scn);  // the window refreshes the table after a deletion
      const std::string bytes = ScenarioFileBytes(scn);
      TScenario read;
      ASSERT_TRUE(ParseScenario(bytes, read).ok());
      scn = read;
      ScenarioTableChange(ws, scn);
    }
    // One call at time 0 uses up both steps: F's step lands at position 5, while A's step finds no
    // variable, changes nothing and still counts, so NextAction ends at 3.
    scenarioList(ws.CurrentProc(), scn, 0);
    EXPECT_EQ(proc.PVs[5].name, "F");
    EXPECT_EQ(proc.PVs[5].ControlMin, 42);
    EXPECT_EQ(proc.PVs[3].name, "D");
    EXPECT_EQ(proc.PVs[3].ControlMin, dBefore);
    // Checks that the value 7 meant for A did not land on whichever variable now holds A's old
    // position.
    for (int pos = 1; pos <= proc.PVN(); ++pos) {
      if (pos != 5) {
        EXPECT_NE(proc.PVs[pos].ControlMin, 7) << pos;
      }
    }
    EXPECT_EQ(scn.NextAction, 3);
  }
}

TEST_F(Scenario, NoCurrentProcessorFiresNothing) {
  AddSteps({0});
  const double before = Var(1).ControlMin;
  // Only processor 1 exists, so 2 names none and the step acts on nothing, yet it is still used
  // up.
  ws_.CurProc = 2;
  scenarioList(ws_.CurrentProc(), scn_, 0);
  ws_.CurProc = 1;
  EXPECT_EQ(Var(1).ControlMin, before);
  EXPECT_EQ(scn_.NextAction, 2);
}

// A new step with number n goes to run position n and shifts the later steps along; a number past
// Count + 1, such as 9, appends it at the end.
TEST_F(Scenario, AddKeepsStepNumbersDense) {
  struct Case {
    int num;
    std::vector<int> runIDs;  // existing steps are 100, 101, 102; the new one is 7
  };
  const Case cases[] = {
      {1, {7, 100, 101, 102}},
      {2, {100, 7, 101, 102}},
      {4, {100, 101, 102, 7}},
      {9, {100, 101, 102, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    Init(scn_);
    AddSteps({1, 1, 1});
    TAction a;
    a.ID = 7;
    a.Num = c.num;
    ASSERT_TRUE(ActionAdd(ws_, scn_, a).ok());
    EXPECT_EQ(RunIDs(), c.runIDs);
    EXPECT_EQ(scn_.Actions[4].ID, 7);  // Actions keeps the order of adding
  }
}

// A refused add leaves Actions, Count and run order as they were.
TEST_F(Scenario, AddRefusesA101stStepAndNumbersBelowOne) {
  AddSteps({1, 2, 3});
  const TScenario before = scn_;
  TAction a;
  a.Num = 0;
  Status s = ActionAdd(ws_, scn_, a);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Номер шага должен быть не меньше 1");
  EXPECT_EQ(scn_.Actions, before.Actions);
  EXPECT_EQ(scn_.Count, 3);

  // Fills the scenario up to kMaxActions; the refusal message for the next add quotes 100.
  AddSteps(std::vector<int>(kMaxActions - 3, 1));
  ASSERT_EQ(scn_.Count, kMaxActions);
  a.Num = 1;
  s = ActionAdd(ws_, scn_, a);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("100"), std::string::npos);
  EXPECT_EQ(scn_.Count, kMaxActions);
  EXPECT_EQ(scn_.RunOrder[1].ID, 100);
}

// Delays 1, 2, 3, 4. After step 4 moves up, the run order carries delays 1, 2, 4, 3. Deleting run
// position 2 (ID 101) recomputes the times as 1, 1+4=5 and 5+3=8. The step numbers follow the new
// run order, and the freed last slot of Actions is reset to an empty TAction.
TEST_F(Scenario, DeleteClosesTheGap) {
  AddSteps({1, 2, 3, 4});            // IDs 100..103, numbers 1..4
  ActionUPDOWN(ws_, scn_, true, 4);  // run order 100, 101, 103, 102
  ActionDel(ws_, scn_, 2);
  EXPECT_EQ(scn_.Count, 3);
  EXPECT_EQ(RunIDs(), (std::vector<int>{100, 103, 102}));
  EXPECT_EQ(ActionNums(), (std::vector<int>{1, 3, 2}));  // Actions keeps its order
  EXPECT_EQ(scn_.Actions[4], TAction{});
  std::vector<int> times;
  for (int i = 1; i <= 3; ++i) times.push_back(scn_.RunOrder[i].ActivationTime);
  EXPECT_EQ(times, (std::vector<int>{1, 5, 8}));

  // Positions 0, -1 and anything past Count are ignored.
  for (int n : {0, 4, -1}) {
    ActionDel(ws_, scn_, n);
    EXPECT_EQ(scn_.Count, 3) << n;
  }
  Init(scn_);
  ActionDel(ws_, scn_, 1);
  EXPECT_EQ(scn_.Count, 0);
}

// Moving up swaps step n with n-1, and moving down swaps it with n+1; the return value is the
// position to select afterwards. At either end, or for n outside 1..Count, nothing moves and n
// comes back unchanged.
TEST_F(Scenario, UpDownSwapsNeighbours) {
  struct Case {
    bool up;
    int n;
    int selected;
    std::vector<int> runIDs;
  };
  const Case cases[] = {
      {true, 2, 1, {101, 100, 102}},  {false, 2, 3, {100, 102, 101}}, {true, 1, 1, {100, 101, 102}},
      {false, 3, 3, {100, 101, 102}}, {false, 0, 0, {100, 101, 102}}, {true, 4, 4, {100, 101, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.up << " " << c.n);
    Init(scn_);
    AddSteps({1, 1, 1});
    EXPECT_EQ(ActionUPDOWN(ws_, scn_, c.up, c.n), c.selected);
    EXPECT_EQ(RunIDs(), c.runIDs);
  }
}

// Row 0 is the header and rows 1..Count are the steps in run order, so two steps make 3 rows; a
// row past the end gives empty cells. Row 2 shows delay 10 and activation time 5+10=15.
TEST_F(Scenario, GridShowsRunOrder) {
  AddSteps({5, 10});
  scn_.Actions[2].VarName = "Расход";
  scn_.Actions[2].ParamValue = 0.1;
  ScenarioTableChange(ws_, scn_);
  ASSERT_EQ(ScenarioGridRows(scn_), 3);
  std::vector<std::string> header, row;
  for (int col = 0; col < kScenarioGridCols; ++col) {
    header.push_back(ScenarioGridCell(scn_, 0, col));
    row.push_back(ScenarioGridCell(scn_, 2, col));
  }
  EXPECT_EQ(header, (std::vector<std::string>{"№", "Переменная", "Набор", "Тип", "Параметр",
                                              "Значение параметра", "Задержка", "Время активации",
                                              "ID переменной"}));
  EXPECT_EQ(row, (std::vector<std::string>{"2", "Расход", "", "", std::string(kScenarioParams[0]),
                                           "0.1", "10", "15", "1"}));
  EXPECT_EQ(ScenarioGridCell(scn_, 3, 0), "");
}

// By default a value is shown with up to 15 significant digits, and the exact form keeps more, as
// 1/3 shows. Both use the current separator and switch to a capital E with no plus sign for very
// small or very large values, while 1e-5 and a 15-digit integer stay in fixed notation.
TEST(ScenarioFormat, GeneralFormatWith15Digits) {
  struct Case {
    double x;
    char sep;
    const char* shown;
    const char* exact;
  };
  const Case cases[] = {
      {0, '.', "0", "0"},
      {12345.678, '.', "12345.678", "12345.678"},
      {-0.1, ',', "-0,1", "-0,1"},
      {1e-5, '.', "0.00001", "0.00001"},
      {1.5e-7, '.', "1.5E-7", "1.5E-7"},
      {1e15, '.', "1E15", "1E15"},
      {123456789012345, '.', "123456789012345", "123456789012345"},
      {1.0 / 3, '.', "0.333333333333333", "0.3333333333333333"},
      {2.0 / 3 * 1e20, '.', "6.66666666666667E19", "6.666666666666666E19"},
  };
  for (const Case& c : cases) {
    SetDecimalSeparator(c.sep);
    EXPECT_EQ(FormatScenarioReal(c.x), c.shown);
    EXPECT_EQ(FormatScenarioReal(c.x, true), c.exact);
  }
  // Puts the global separator back so later cases format with '.'.
  SetDecimalSeparator('.');
}

// Types come from the set's CV and DV lists; the empty MV list yields no type. The entry 77
// matches no variable and is left out, and set 2 lists no types at all.
TEST_F(Scenario, StepEditorListsCascadeFromTheSet) {
  TVarSet& set = Proc().VSs[1];
  set.VarN = 2;
  set.CVN = 1;
  set.CV[1] = 1;
  set.DVN = 2;
  set.DV[1] = 3;
  set.DV[2] = 77;  // stale entry: names no variable
  EXPECT_EQ(StepEditorSets(Proc()), std::vector<std::string>{"Набор"});
  EXPECT_EQ(StepEditorTypes(Proc(), 1), (std::vector<std::string>{"CV", "DV"}));
  EXPECT_EQ(StepEditorVariables(Proc(), 1, "DV"), std::vector<std::string>{"Расход"});
  EXPECT_TRUE(StepEditorVariables(Proc(), 1, "MV").empty());
  EXPECT_TRUE(StepEditorTypes(Proc(), 2).empty());
}

// The names chosen in the editor resolve to VarID 3, and "2,5" is read as 2.5 even though the
// separator is '.'. IDs come from ActionSerial, counting 0, then 1.
TEST_F(Scenario, StepEditorBuildsTheStep) {
  StepEditorFields f;
  f.VSName = "Набор";
  f.VarType = "DV";
  f.VarName = "Расход";
  f.NumText = "1";
  f.ParamIndex = kParamValue;
  f.ValueText = "2,5";
  f.DelayText = "4";
  ASSERT_TRUE(StepEditorApply(ws_, scn_, f).ok());
  // For a ReqMode step the value text is not read; Active true is stored as 1.0. Number 7 is past
  // Count + 1, so the step is appended as number 2. The delay is still 4, giving time 4+4=8.
  f.ParamIndex = kParamReqMode;
  f.Active = true;
  f.ValueText = "not read";
  f.NumText = "7";
  ASSERT_TRUE(StepEditorApply(ws_, scn_, f).ok());
  ASSERT_EQ(scn_.Count, 2);
  const TAction& v = scn_.RunOrder[1];
  EXPECT_EQ(v.ID, 0);
  EXPECT_EQ(v.VarID, 3);
  EXPECT_EQ(v.Param, "Value");
  EXPECT_EQ(v.ParamValue, 2.5);
  EXPECT_EQ(v.ActivationTime, 4);
  const TAction& m = scn_.RunOrder[2];
  EXPECT_EQ(m.ID, 1);
  EXPECT_EQ(m.Num, 2);
  EXPECT_TRUE(m.Active);
  EXPECT_EQ(m.ParamValue, 1.0);
  EXPECT_EQ(m.ActivationTime, 8);
  EXPECT_EQ(scn_.ActionSerial, 2);

  // Texts that are not integers or numbers add nothing.
  const struct {
    const char* num;
    const char* delay;
    StepEditorField field;
    const char* says;
  } bad[] = {
      {"x", "1", StepEditorField::Num, "В поле \"Номер шага\" введено \"x\""},
      {"1", "1.5", StepEditorField::Delay,
       "\"Задержка шага\" введено \"1.5\" - это не целое число"},
      {"", "1", StepEditorField::Num, "Поле \"Номер шага\" не заполнено"},
      {"0", "1", StepEditorField::Num, "\"Номер шага\" введено \"0\" - вне допустимых значений"},
      {"1", "-2", StepEditorField::Delay, "\"Задержка шага\" введено \"-2\""},
  };
  for (const auto& b : bad) {
    f.NumText = b.num;
    f.DelayText = b.delay;
    const Status s = StepEditorApply(ws_, scn_, f);
    EXPECT_FALSE(s.ok()) << b.num << " " << b.delay;
    EXPECT_NE(s.message().find(b.says), std::string::npos) << s.message();
    EXPECT_EQ(s.field(), static_cast<int>(b.field));
  }
  f.NumText = "1";
  f.DelayText = "1";
  f.ParamIndex = kParamControlMax;
  // Each bad value text is refused and charged to the Value field.
  for (const char* typo : {",", "abc", "1O"}) {
    f.ValueText = typo;
    const Status s = StepEditorApply(ws_, scn_, f);
    EXPECT_FALSE(s.ok()) << typo;
    EXPECT_EQ(s.field(), static_cast<int>(StepEditorField::Value));
  }
  EXPECT_EQ(scn_.Count, 2);
}

// Opening on run step 2 fills the fields from that step, locks its number and sets EditMode. The
// first apply replaces the step (Count stays 3) and recomputes the later times, 1+20+3=24. It also
// clears EditMode, so applying the same fields again adds a fourth step at number 2.
TEST_F(Scenario, EditorOnAnExistingStepReplacesOnceThenAdds) {
  AddSteps({1, 2, 3});
  StepEditorFields f = StepEditorOpen(scn_, true, 2);
  EXPECT_TRUE(scn_.EditMode);
  EXPECT_EQ(f.NumText, "2");
  EXPECT_FALSE(f.NumEnabled);
  EXPECT_EQ(f.ParamIndex, kParamControlMin);
  EXPECT_EQ(f.ValueText, "2");
  EXPECT_EQ(f.DelayText, "2");
  f.DelayText = "20";
  ASSERT_TRUE(StepEditorApply(ws_, scn_, f).ok());
  EXPECT_FALSE(scn_.EditMode);
  EXPECT_EQ(scn_.Count, 3);
  EXPECT_EQ(scn_.RunOrder[2].Delay, 20);
  EXPECT_EQ(scn_.RunOrder[3].ActivationTime, 24);

  const int replacedID = scn_.RunOrder[2].ID;
  ASSERT_TRUE(StepEditorApply(ws_, scn_, f).ok());
  EXPECT_EQ(scn_.Count, 4);
  EXPECT_EQ(RunIDs(), (std::vector<int>{100, scn_.Actions[4].ID, replacedID, 102}));

  // An editor opened on a step and closed without "Изменить" leaves no edit mode behind for
  // the add button's editor.
  StepEditorOpen(scn_, true, 1);
  f = StepEditorOpen(scn_, false, 0);
  EXPECT_FALSE(scn_.EditMode);
  EXPECT_TRUE(f.NumEnabled);
  // Fields filled by an edit-mode open and then applied after an add-mode open are added as a new
  // step (Count 5) rather than replacing step 1, because the later open cleared EditMode.
  f = StepEditorOpen(scn_, true, 1);
  f.NumText = "1";
  StepEditorOpen(scn_, false, 0);
  ASSERT_TRUE(StepEditorApply(ws_, scn_, f).ok());
  EXPECT_EQ(scn_.Count, 5);
}

// Only a scenario that already has steps asks before being replaced. An empty name is refused and
// keeps the old scenario; a newline in the name becomes a space, and the new scenario is enabled
// and points at step 1.
TEST_F(Scenario, NewScenarioNeedsAName) {
  EXPECT_FALSE(ScenarioNewAsks(scn_));
  AddSteps({1});
  scn_.Name = "Старый";
  EXPECT_TRUE(ScenarioNewAsks(scn_));
  Status s = ScenarioNew(ws_, scn_, "", "c");
  EXPECT_EQ(s.message(), "Заполните имя сценария");
  EXPECT_EQ(scn_.Count, 1);  // the old scenario stays as it was
  EXPECT_EQ(scn_.Name, "Старый");
  ASSERT_TRUE(ScenarioNew(ws_, scn_, "Скачок\nрасхода", "Комментарий").ok());
  EXPECT_EQ(scn_.Name, "Скачок расхода");
  EXPECT_TRUE(scn_.Enabled);
  EXPECT_EQ(scn_.NextAction, 1);
}

}  // namespace
}  // namespace vantrel
