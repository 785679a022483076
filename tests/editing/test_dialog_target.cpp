#include <gtest/gtest.h>

#include "editing/dialog_target.h"
#include "editing/priority.h"
#include "editing/var_page.h"
#include "editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// A command that records the selection it ran under.
struct Probe {
  int runs = 0, item = 0, var = 0;
  std::function<EditReply()> Command(Workspace& ws) {
    return [this, &ws] {
      ++runs;
      item = ws.CurItem;
      var = ws.CurVar;
      EditReply r;
      r.refresh = true;
      return r;
    };
  }
};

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

TEST(DialogTarget, NothingRunsWhenTheProcessorChangedOrTheTargetIsGone) {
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

TEST(DialogTarget, AnotherApplicationAtTheSamePositionIsNotTheTarget) {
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

TEST(Priority, ChangesTheCurrentVariablesPriorityOnlyFromAnInteger) {
  EditFixture f(2);
  f.ws.CurVar = 2;
  f.proc().PVs[2].priority = 7;
  EXPECT_EQ(PriorityText(f.ws), "7");
  const EditReply ok = EditPriorityOk(f.ws, "3");
  EXPECT_TRUE(ok.refresh);
  EXPECT_EQ(f.proc().PVs[2].priority, 3);
  for (const char* bad : {"abc", "2.5", ""}) {
    const EditReply r = EditPriorityOk(f.ws, bad);
    EXPECT_EQ(r.kind, Kind::Error) << bad;
    EXPECT_FALSE(r.refresh);
    EXPECT_EQ(f.proc().PVs[2].priority, 3);
  }
  f.ws.CurVar = 0;
  EXPECT_EQ(PriorityText(f.ws), "");
  EXPECT_EQ(EditPriorityOk(f.ws, "1").kind, Kind::None);
}

}  // namespace
}  // namespace vantrel
