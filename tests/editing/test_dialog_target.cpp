// Dialogs that stay open while the model changes: each finds its object again by identity or
// does nothing; the choice, term and priority dialogs' commands.

#include <gtest/gtest.h>

#include "editing/choice.h"
#include "editing/dialog_commands.h"
#include "editing/dialog_target.h"
#include "editing/priority.h"
#include "editing/terms.h"
#include "editing/var_page.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// A command that records the selection it ran under.
struct Probe {
  // runs counts the calls, and item and var record CurItem and CurVar as they were while the
  // command ran.
  int runs = 0, item = 0, var = 0;
  std::function<EditReply()> Command(Workspace& ws) {
    // The lambda captures this and ws by reference, so the Probe and the Workspace must outlive
    // the command it returns.
    return [this, &ws] {
      ++runs;
      item = ws.CurItem;
      var = ws.CurVar;
      EditReply r;
      // refresh is set so the test can see that RunOnTarget passes the command's own reply back.
      r.refresh = true;
      return r;
    };
  }
};

// The target remembers set 2 and variable 3. Deleting set 1 moves the set to position 1, so the
// command must run with CurItem 1 and CurVar 3. Afterwards the user's selection of 2 and 1 must be
// back.
TEST(DialogTarget, RunsOnTheRememberedItemAndPutsTheSelectionBack) {
  EditFixture f(3);
  VSAdd(f.proc());
  VSAdd(f.proc());
  f.ws.CurItem = 2;
  const DialogTarget t = CurrentTarget(f.ws, TargetItem::Set, 3);
  VSDelete(f.proc(), 1);  // the set moves to position 1, the variable stays at 3
  f.ws.CurItem = 2;       // the user went on to another set of the processor
  f.ws.CurVar = 1;
  Probe p;
  const TargetRun run = RunOnTarget(f.ws, t, p.Command(f.ws));
  EXPECT_EQ(run.state, TargetState::Ok);
  EXPECT_TRUE(run.reply.refresh);
  EXPECT_EQ(p.item, 1);
  EXPECT_EQ(p.var, 3);
  EXPECT_EQ(f.ws.CurItem, 2);
  EXPECT_EQ(f.ws.CurVar, 1);
}

// A target taken in processor 1 gives a ProcessorChanged notice while another processor is
// current, and nothing runs. Once the variable is deleted, its target is Gone. The set target
// still runs once processor 1 is current again.
TEST(DialogTarget, NothingRunsForAnotherProcessorOrAGoneTarget) {
  EditFixture f(3);
  f.ws.CurItem = 1;
  const DialogTarget set = CurrentTarget(f.ws, TargetItem::Set);
  const DialogTarget var = CurrentTarget(f.ws, TargetItem::None, 2);
  Probe p;

  EditAddProc(f.ws);  // processor 2 becomes the current one
  TargetRun run = RunOnTarget(f.ws, set, p.Command(f.ws));
  EXPECT_EQ(run.state, TargetState::ProcessorChanged);
  EXPECT_EQ(run.reply.kind, Kind::Notice);
  EXPECT_EQ(run.reply.text, kProcessorChangedMessage);

  f.ws.CurProc = 1;
  EditDeleteVariableAsk(f.ws, 2);
  EditDeleteVariableApply(f.ws);
  run = RunOnTarget(f.ws, var, p.Command(f.ws));
  EXPECT_EQ(run.state, TargetState::Gone);
  EXPECT_EQ(run.reply.text, kTargetGoneMessage);
  EXPECT_EQ(p.runs, 0);
  EXPECT_EQ(RunOnTarget(f.ws, set, p.Command(f.ws)).state, TargetState::Ok);
}

// Deleting the application and adding a new one reuses its position and its processor and set
// identities. The target still reports Gone, so it is tied to the application itself, not to its
// position.
TEST(DialogTarget, OtherApplicationAtSamePositionIsNotTarget) {
  EditFixture f(3);
  f.ws.CurItem = 1;
  const DialogTarget t = CurrentTarget(f.ws, TargetItem::Set);
  EditDeleteApply(f.ws, kPageApp);
  EditAddApp(f.ws);  // the same position, processor and set identities as before
  f.ws.CurItem = 1;
  Probe p;
  EXPECT_EQ(RunOnTarget(f.ws, t, p.Command(f.ws)).state, TargetState::Gone);
  EXPECT_EQ(p.runs, 0);
}

// All three estimators carry identity 0, so targets must be told apart by the record itself.
// Deleting estimator 1 makes the first target Gone, while the second is found again at position 1.
TEST(DialogTarget, EstimatorsWithoutIdentityAreToldApartByRecord) {
  EditFixture f(1);
  for (int i = 0; i < 3; ++i) {
    EFAlloc(f.proc());  // as read from a file: identity 0
  }
  f.ws.CurItem = 2;
  const DialogTarget second = CurrentTarget(f.ws, TargetItem::Estimator);
  f.ws.CurItem = 1;
  const DialogTarget first = CurrentTarget(f.ws, TargetItem::Estimator);
  EFDelete(f.proc(), 1);
  Probe p;
  EXPECT_EQ(RunOnTarget(f.ws, first, p.Command(f.ws)).state, TargetState::Gone);
  EXPECT_EQ(RunOnTarget(f.ws, second, p.Command(f.ws)).state, TargetState::Ok);
  EXPECT_EQ(p.item, 1);
}

// The opened choice lists V1..V4. After V1 is deleted, index -1 does nothing, and index 0 (V1)
// gives the gone notice with state Ok and adds no member. Index 3 still means V4, which is now
// added with its new id 3.
TEST(DialogCommands, TheChoiceAddsTheChosenVariableByIdentity) {
  EditFixture f(4);
  f.ws.CurItem = 1;
  const EditReply ask = EditSetAddMemberAsk(f.ws);  // V1..V4, no member yet
  const OpenedChoice opened = OpenVarChoice(f.ws, ask.mode.value(), ask.choice);
  const int v4 = f.order(4);
  EditDeleteVariableAsk(f.ws, 1);
  EditDeleteVariableApply(f.ws);  // V4 moves to position 3

  EXPECT_EQ(VarChoiceAdd(f.ws, opened, -1).reply.kind, Kind::None);  // nothing chosen
  TargetRun run = VarChoiceAdd(f.ws, opened, 0);                     // V1: gone
  EXPECT_EQ(run.state, TargetState::Ok);
  EXPECT_EQ(run.reply.text, kVariableGoneMessage);
  EXPECT_EQ(f.proc().VSs[1].VarN, 0);

  run = VarChoiceAdd(f.ws, opened, 3);
  EXPECT_TRUE(run.reply.refresh);
  ASSERT_EQ(f.proc().VSs[1].VarN, 1);
  EXPECT_EQ(f.proc().VSs[1].VarOrder[1], v4);
  EXPECT_EQ(f.proc().VSs[1].VarID[1], 3);
}

// "2,5" with a decimal comma is read as 2.5. The first term names V3, whose id is now 2, and the
// second names V2 with coefficient 1.
TEST(DialogCommands, TheTermDialogFindsItsVariableAndItsTermAgain) {
  EditFixture f(3);
  f.ws.CurItem = EFAdd(f.proc());
  const EditReply ask = EditTermAddAsk(f.ws);
  const OpenedChoice adding = OpenTermChoice(f.ws, kEditAddTerm, 0, ask.choice);
  EditDeleteVariableAsk(f.ws, 1);
  EditDeleteVariableApply(f.ws);
  ASSERT_TRUE(TermDialogOk(f.ws, adding, 2, "2,5").reply.refresh);  // V3, now at position 2
  ASSERT_TRUE(TermDialogOk(f.ws, adding, 1, "1").reply.refresh);    // V2
  TEF& ef = f.proc().EFs[1];
  ASSERT_EQ(ef.PVNum, 2);
  EXPECT_EQ(ef.PVID[1], 2);
  EXPECT_EQ(ef.K[1], 2.5);

  const OpenedChoice editing = OpenTermChoice(f.ws, 2, 2, ask.choice);  // term 2, V2
  const OpenedChoice freeTerm = OpenTermChoice(f.ws, kEditFreeTerm, 0, ask.choice);
  // A lone ".", a word, an empty field and trailing letters are all refused as errors naming the
  // field, with badField 0. The coefficient stays 1.
  EXPECT_EQ(TermDialogOk(f.ws, editing, 1, ".").reply.kind, Kind::Error);
  for (const char* typo : {"abc", "", "2,5x"}) {  // never read as 0
    const EditReply r = TermDialogOk(f.ws, editing, 1, typo).reply;
    EXPECT_EQ(r.kind, Kind::Error) << typo;
    EXPECT_NE(r.text.find("\"Коэффициент\""), std::string::npos) << r.text;
    EXPECT_EQ(r.badField, 0);
    EXPECT_EQ(ef.K[2], 1);
  }
  EXPECT_TRUE(TermDialogOk(f.ws, freeTerm, -1, "4").reply.refresh);
  EXPECT_EQ(ef.c, 4);
  // Once term 1 is removed, the editing dialog's term is gone, and its OK changes nothing.
  EditTermRemoveApply(f.ws, 1);  // term 2 becomes term 1
  const TargetRun run = TermDialogOk(f.ws, editing, 2, "9");
  EXPECT_EQ(run.reply.text, kTargetGoneMessage);
  EXPECT_EQ(ef.K[1], 1);
}

// The number is accepted only as an integer, and 101 and -1 are refused. The error text quotes the
// field label the caller passes in. With no current variable (CurVar 0) the text is empty and OK
// does nothing.
TEST(Priority, ChangesTheCurrentVariablesPriorityOnlyFromAnInteger) {
  EditFixture f(2);
  f.ws.CurVar = 2;
  f.proc().PVs[2].priority = 7;
  EXPECT_EQ(PriorityText(f.ws), "7");
  const EditReply ok = EditPriorityOk(f.ws, "3", "Приоритет управления");
  EXPECT_TRUE(ok.refresh);
  EXPECT_EQ(f.proc().PVs[2].priority, 3);
  for (const char* bad : {"abc", "2.5", "", "101", "-1"}) {
    const EditReply r = EditPriorityOk(f.ws, bad, "Приоритет управления");
    EXPECT_EQ(r.kind, Kind::Error) << bad;
    EXPECT_NE(r.text.find("\"Приоритет управления\""), std::string::npos) << r.text;
    EXPECT_EQ(r.badField, 0);
    EXPECT_FALSE(r.refresh);
    EXPECT_EQ(f.proc().PVs[2].priority, 3);
  }
  f.ws.CurVar = 0;
  EXPECT_EQ(PriorityText(f.ws), "");
  EXPECT_EQ(EditPriorityOk(f.ws, "1", "Приоритет управления").kind, Kind::None);
}

}  // namespace
}  // namespace vantrel
