// The choice dialogs' commands: set members, matrix inputs and outputs, estimator terms, and lists
// that stay right after a deletion.

#include <gtest/gtest.h>

#include "editing/cascade.h"
#include "editing/choice.h"
#include "editing/terms.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// Writes membership as identity orders taken from the fixture, 1-based with slot 0 unused. It then
// calls VSPrepare so that the set's other fields, such as VarID and the role counts read by later
// checks, match the new VarOrder. An empty list leaves VarN at 0.
void SetMembers(EditFixture& f, TVarSet& set, std::initializer_list<int> positions) {
  set.VarN = 0;
  for (int v : positions) set.VarOrder[++set.VarN] = f.order(v);
  VSPrepare(f.proc(), set);
}

// With V1 and V3 already members, the dialog offers only V2, V4 and V5, in table order, each
// labelled by name and role. V5 is given no role first to show that it is still offered, labelled
// with a dash.
TEST(SetMembers, TheDialogOffersTheVariablesNotYetMembers) {
  EditFixture f;
  f.proc().PVs[5].role = kRoleNone;
  f.ws.CurItem = 1;
  SetMembers(f, f.proc().VSs[1], {1, 3});
  const EditReply r = EditSetAddMemberAsk(f.ws);
  ASSERT_EQ(r.kind, Kind::Dialog);
  EXPECT_EQ(r.mode, kEditAddMember);
  EXPECT_EQ(r.choice.title, "Добавить переменную");
  EXPECT_EQ(r.choice.positions, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(r.choice.texts, (std::vector<std::string>{"V2(MV)", "V4(CV)", "V5(-)"}));

  // Index -1 stands for no row picked, so the reply is None and the set keeps its two members.
  EXPECT_EQ(EditChoiceApply(f.ws, kEditAddMember, r.choice, -1).kind, Kind::None);
  EXPECT_EQ(f.proc().VSs[1].VarN, 2);  // nothing chosen: nothing added
  // Index 1 picks positions[1], which is 4, so V4 becomes the third member. Since V4 and V1 are
  // both CVs, the set's CV count becomes 2.
  EXPECT_TRUE(EditChoiceApply(f.ws, kEditAddMember, r.choice, 1).refresh);
  const TVarSet& set = f.proc().VSs[1];
  ASSERT_EQ(set.VarN, 3);
  EXPECT_EQ(set.VarID[3], 4);
  EXPECT_EQ(set.VarOrder[3], f.order(4));
  EXPECT_EQ(set.CVN, 2);
  EditChoiceApply(f.ws, kEditAddMember, r.choice, 1);  // the same again: a set lists it once
  EXPECT_EQ(set.VarN, 3);
}

// Both the single-member dialog and add-all refuse an empty variable table with the same notice.
// With two variables that are both members, the dialog has nothing left to offer, whatever the
// member order.
TEST(SetMembers, NoticesWhenThereIsNothingToChoose) {
  EditFixture none(0);
  none.ws.CurItem = 1;
  for (auto ask : {EditSetAddMemberAsk, EditSetAddAll}) {
    const EditReply r = ask(none.ws);
    EXPECT_EQ(r.kind, Kind::Notice);
    EXPECT_EQ(r.text, "Сначала необходимо добавить переменные в процессор");
  }
  EditFixture f(2);
  f.ws.CurItem = 1;
  SetMembers(f, f.proc().VSs[1], {2, 1});
  const EditReply r = EditSetAddMemberAsk(f.ws);
  EXPECT_EQ(r.kind, Kind::Notice);
  EXPECT_EQ(r.text, "Все переменные добавлены в набор");
}

// Add-all discards the order {4, 2} and lists every variable by table position. The Essential flag
// set on slot 1 stays on slot 1 even though that slot now holds V1 instead of V4. The counts of 2
// CV, 2 MV and 1 DV come from the default variables' roles.
TEST(SetMembers, AddAllReplacesTheMembershipInTableOrder) {
  EditFixture f;
  f.ws.CurItem = 1;
  TVarSet& set = f.proc().VSs[1];
  SetMembers(f, set, {4, 2});
  set.Essential[1] = 1;
  EXPECT_TRUE(EditSetAddAll(f.ws).refresh);
  ASSERT_EQ(set.VarN, 5);
  for (int m = 1; m <= 5; ++m) {
    EXPECT_EQ(set.VarID[m], m);
    EXPECT_EQ(set.VarOrder[m], f.order(m));
  }
  EXPECT_EQ(set.Essential[1], 1);  // flags keep their slots
  EXPECT_EQ(set.CVN, 2);
  EXPECT_EQ(set.MVN, 2);
  EXPECT_EQ(set.DVN, 1);
}

// Row 2 of the set {V3, V1, V2} is V1, so asking names it and points CurVar at its table position
// 1. Applying moves V2 up to row 2 while the processor keeps all three variables, and since row 3
// no longer exists, asking about it gives None.
TEST(SetMembers, RemovingAMemberKeepsTheVariable) {
  EditFixture f(3);
  f.ws.CurItem = 1;
  TVarSet& set = f.proc().VSs[1];
  SetMembers(f, set, {3, 1, 2});
  const EditReply ask = EditSetRemoveMemberAsk(f.ws, 2);
  EXPECT_EQ(ask.text, "Удалить переменную V1?");
  EXPECT_EQ(f.ws.CurVar, 1);
  EditSetRemoveMemberApply(f.ws, 2);
  ASSERT_EQ(set.VarN, 2);
  EXPECT_EQ(set.VarID[2], 2);
  EXPECT_EQ(f.proc().PVN(), 3);
  EXPECT_EQ(EditSetRemoveMemberAsk(f.ws, 3).kind, Kind::None);
}

// Each case fails one precondition of the add-input dialog. In "all used" the set is also used up,
// yet its own notice wins, so that check comes first. An AssociatedVSID of 0, or of a set that
// does not exist (7), gives the same notice as an empty set.
TEST(TunInputs, NoticesInTheirOrder) {
  struct Case {
    const char* what;
    int vars;
    int inputs;      // already used as inputs: V1..Vn
    int associated;  // AssociatedVSID
    int members;     // the set holds V1..Vn
    const char* notice;
  };
  const Case cases[] = {
      {"no variables", 0, 0, 1, 0, "Сначала необходимо добавить переменные в процессор"},
      {"all used", 2, 2, 1, 2, "Все переменные из текущего набора уже задействованы как входные."},
      {"no set", 3, 0, 0, 3, "В текущем наборе нет переменных!"},
      {"stale set", 3, 0, 7, 3, "В текущем наборе нет переменных!"},
      {"empty set", 3, 0, 1, 0, "В текущем наборе нет переменных!"},
      {"set used up", 3, 2, 1, 2, "Все переменные из привязанного набора использованы."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditFixture f(c.vars);
    f.ws.CurItem = 1;
    TTun& tun = f.proc().Tuns[1];
    tun.AssociatedVSID = c.associated;
    // Sizes the matrix for c.inputs inputs, which the next line marks as V1..Vn by identity.
    tun.Resize(c.inputs, 0);
    for (int i = 1; i <= c.inputs; ++i) tun.HVID[i] = i;
    TVarSet& set = f.proc().VSs[1];
    for (int m = 1; m <= c.members; ++m) set.VarOrder[++set.VarN] = f.order(m);
    VSPrepare(f.proc(), set);
    const EditReply r = EditTunAddInputAsk(f.ws);
    EXPECT_EQ(r.kind, Kind::Notice);
    EXPECT_EQ(r.text, c.notice);
  }
}

// The input list follows the associated set's member order {2, 3, 1}, not table order, so index 1
// picks V3. Once V3 is an input it drops out of the next input list, leaving positions {2, 1}.
TEST(TunInputs, ChosenVariablesBecomeRowsAndColumns) {
  EditFixture f;
  f.ws.CurItem = 1;
  TTun& tun = f.proc().Tuns[1];
  tun.AssociatedVSID = 1;
  SetMembers(f, f.proc().VSs[1], {2, 3, 1});
  const EditReply in = EditTunAddInputAsk(f.ws);
  ASSERT_EQ(in.kind, Kind::Dialog);
  EXPECT_EQ(in.mode, kEditAddInput);
  EXPECT_EQ(in.choice.title, "Добавить входную переменную");
  EXPECT_EQ(in.choice.texts, (std::vector<std::string>{"V2(MV)", "V3(DV)", "V1(CV)"}));
  EditChoiceApply(f.ws, kEditAddInput, in.choice, -1);
  EXPECT_EQ(tun.HVN(), 0);
  EditChoiceApply(f.ws, kEditAddInput, in.choice, 1);
  ASSERT_EQ(tun.HVN(), 1);
  EXPECT_EQ(tun.HVID[1], 3);
  EXPECT_EQ(tun.HVOrder[1], f.order(3));
  EXPECT_EQ(EditTunAddInputAsk(f.ws).choice.positions, (std::vector<int>{2, 1}));

  // The output list is offered apart from the inputs: index 2 of it is V1, which becomes output 1,
  // and the new cell at input 1, output 1 starts at 0.
  const EditReply out = EditTunAddOutputAsk(f.ws);
  EXPECT_EQ(out.choice.title, "Добавить выходную переменную");
  EditChoiceApply(f.ws, kEditAddOutput, out.choice, 2);
  ASSERT_EQ(tun.VVN(), 1);
  EXPECT_EQ(tun.VVID[1], 1);
  EXPECT_EQ(tun.Ctrl(1, 1), 0);

  // Removing input 1 names V3 and leaves no inputs. There is only one output, so asking about
  // output 2 gives None.
  EXPECT_EQ(EditTunRemoveInputAsk(f.ws, 1).text, "Удалить переменную V3?");
  EditTunRemoveInputApply(f.ws, 1);
  EXPECT_EQ(tun.HVN(), 0);
  EXPECT_EQ(EditTunRemoveOutputAsk(f.ws, 2).kind, Kind::None);
}

// The dialogs are modeless: the user may delete a variable while a list is open. "Добавить" then
// adds the variable that was picked (found again by its identity), never the one that moved into
// its place, and a picked variable that was deleted is refused with a message.
TEST(OpenLists, SurviveTheDeletionOfAnEarlierVariable) {
  // Each case pairs a dialog mode with the ask function that opens it, so one body checks all
  // three lists.
  struct Case {
    const char* name;
    int mode;
    EditReply (*ask)(Workspace&);
  };
  for (const Case& c : {Case{"member", kEditAddMember, EditSetAddMemberAsk},
                        Case{"input", kEditAddInput, EditTunAddInputAsk},
                        Case{"output", kEditAddOutput, EditTunAddOutputAsk}}) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    f.ws.CurItem = 1;
    f.proc().Tuns[1].AssociatedVSID = 1;
    SetMembers(f, f.proc().VSs[1], {1, 2, 3, 4, 5});
    // For the member dialog the set is emptied again so every variable is a candidate. The input
    // and output dialogs need all five as members of the associated set.
    if (c.mode == kEditAddMember) SetMembers(f, f.proc().VSs[1], {});
    const EditReply r = c.ask(f.ws);
    ASSERT_EQ(r.kind, Kind::Dialog);
    // Identity orders are read before the deletion, while positions 4 and 5 still hold V4 and V5.
    const int v4 = f.order(4), v5 = f.order(5);
    PVDeleteCascade(f.app(), 1, 1);  // V1 goes: V4 now sits at position 3

    // The open list is not rebuilt: its index 3 still records position 4, which after the deletion
    // holds V5, so adding by position alone would pick the wrong variable.
    ASSERT_EQ(r.choice.positions[3], 4);
    EXPECT_TRUE(EditChoiceApply(f.ws, c.mode, r.choice, 3).refresh);
    const TTun& tun = f.proc().Tuns[1];
    // Each list was empty before, so the added variable sits in slot 1 of whichever list the mode
    // writes to.
    const int added = c.mode == kEditAddMember  ? f.proc().VSs[1].VarOrder[1]
                      : c.mode == kEditAddInput ? tun.HVOrder[1]
                                                : tun.VVOrder[1];
    EXPECT_EQ(added, v4);
    EXPECT_NE(added, v5);

    const EditReply gone = EditChoiceApply(f.ws, c.mode, r.choice, 0);  // V1 itself
    EXPECT_EQ(gone.kind, Kind::Message);
    EXPECT_EQ(gone.text, kCandidateGone);
  }
}

// Each test starts from the default fixture plus one new estimator made current, with ef pointing
// at it for direct checks.
class Terms : public ::testing::Test {
 protected:
  void SetUp() override {
    f.ws.CurItem = EFAdd(f.proc());
    ef = &f.proc().EFs[f.ws.CurItem];
  }
  EditFixture f;
  TEF* ef = nullptr;
};

// The dialog offers every variable with a default coefficient of 1.
TEST_F(Terms, TheDialogAddsEditsAndSetsTheFreeTerm) {
  const EditReply r = EditTermAddAsk(f.ws);
  ASSERT_EQ(r.kind, Kind::Dialog);
  EXPECT_EQ(r.mode, kEditAddTerm);
  EXPECT_EQ(r.choice.title, "Добавить слагаемое");
  EXPECT_EQ(r.choice.coefficient, "1");
  ASSERT_EQ(r.choice.texts.size(), 5u);
  EXPECT_EQ(r.choice.texts[2], "V3(DV)");

  const Choice& list = r.choice;
  // Index 3 picks V4, and the coefficient "2,5", written with a comma, is read as 2.5.
  EXPECT_TRUE(EditTermDialogOk(f.ws, kEditAddTerm, 0, list, 3, "2,5").refresh);
  ASSERT_EQ(ef->PVNum, 1);
  EXPECT_EQ(ef->PVID[1], 4);
  EXPECT_EQ(ef->PVorder[1], f.order(4));
  EXPECT_EQ(ef->K[1], 2.5);
  EditTermDialogOk(f.ws, 0, 1, list, 0, "-1");  // the page's double click edits term 1
  EXPECT_EQ(ef->PVNum, 1);
  EXPECT_EQ(ef->PVID[1], 1);
  EXPECT_EQ(ef->K[1], -1);
  // No variable is picked (-1), and the number goes to the free term c.
  EditTermDialogOk(f.ws, kEditFreeTerm, 0, list, -1, "7");
  EXPECT_EQ(ef->c, 7);

  EXPECT_EQ(EditTermDialogOk(f.ws, kEditAddTerm, 0, list, -1, "3").kind, Kind::None);
  EXPECT_EQ(EditTermDialogOk(f.ws, kEditAddTerm, 0, list, 1, ".").kind, Kind::Error);
  EXPECT_EQ(ef->PVNum, 1);  // neither an unchosen variable nor an unreadable coefficient adds
}

// After V2 is deleted, index 3 of the earlier list still adds V4. V4 now sits at table position 3,
// so its PVID is 3 while its order is unchanged. Index 1 held V2 itself and is refused with
// kCandidateGone.
TEST_F(Terms, TheOpenDialogAddsThePickedVariableAfterADeletion) {
  const Choice list = EditTermAddAsk(f.ws).choice;
  const int v4 = f.order(4);
  PVDeleteCascade(f.app(), 1, 2);
  EXPECT_TRUE(EditTermDialogOk(f.ws, kEditAddTerm, 0, list, 3, "1").refresh);
  ASSERT_EQ(ef->PVNum, 1);
  EXPECT_EQ(ef->PVorder[1], v4);
  EXPECT_EQ(ef->PVID[1], 3);
  EXPECT_EQ(EditTermDialogOk(f.ws, kEditAddTerm, 0, list, 1, "1").text, kCandidateGone);
  EXPECT_EQ(ef->PVNum, 1);
}

// Terms V1..V3 with coefficients 1..3 are built, and term 3 gets Ctrl 2 as a marker to follow
// through the deletion.
TEST_F(Terms, RemovingTermTwoOfThreeKeepsTermThreeTogether) {
  const Choice list = EditTermAddAsk(f.ws).choice;
  for (int v : {1, 2, 3}) EditTermDialogOk(f.ws, kEditAddTerm, 0, list, v - 1, std::to_string(v));
  ef->Ctrl[3] = 2;
  EXPECT_EQ(EditTermRemoveAsk(f.ws, 2).text, "Удалить переменную V2?");
  EXPECT_EQ(EditTermRemoveAsk(f.ws, 4).kind, Kind::None);  // the free-term row
  // Removing term 2 moves term 3 into slot 2 with its identity, order, coefficient and Ctrl
  // together, so no array is left out of step.
  EXPECT_TRUE(EditTermRemoveApply(f.ws, 2).refresh);
  ASSERT_EQ(ef->PVNum, 2);
  EXPECT_EQ(ef->PVID[2], 3);
  EXPECT_EQ(ef->PVorder[2], f.order(3));
  EXPECT_EQ(ef->K[2], 3);
  EXPECT_EQ(ef->Ctrl[2], 2);
  // Index 4 picks V5, which becomes the new term 3.
  EditTermDialogOk(f.ws, kEditAddTerm, 0, list, 4, "1");
  EXPECT_EQ(ef->Ctrl[3], 0);  // the new term does not inherit the old third term's flag
}

// The estimator dialog refuses an empty variable table with the same notice as the set and matrix
// dialogs.
TEST(TermsNotice, WithoutVariables) {
  EditFixture f(0);
  f.ws.CurItem = EFAdd(f.proc());
  const EditReply r = EditTermAddAsk(f.ws);
  EXPECT_EQ(r.kind, Kind::Notice);
  EXPECT_EQ(r.text, "Сначала необходимо добавить переменные в процессор");
}

}  // namespace
}  // namespace vantrel
