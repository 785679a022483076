// The tree's commands: adding and deleting applications, processors, sets and their pages'
// objects, closing an application, and the processor page's timing.

#include <gtest/gtest.h>

#include "editing/tree_commands.h"
#include "model/text.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// Starts from an empty workspace with a stale CurItem of 3. Adding an application makes it
// current, selects its processor 1, resets CurItem to 0 and leaves the timer unlocked, and the new
// processor starts with one set and one control model.
TEST(EditCommands, AddApplicationMakesItCurrentWithOneProcessor) {
  Workspace ws;
  ws.CurItem = 3;
  const EditReply r = EditAddApp(ws);
  EXPECT_EQ(r.page, kPageApp);
  EXPECT_TRUE(r.rebuildTree);
  EXPECT_EQ(ws.CurApp, 1);
  EXPECT_EQ(ws.CurProc, 1);
  EXPECT_EQ(ws.CurItem, 0);
  EXPECT_FALSE(ws.TimerLock);
  ASSERT_NE(ws.CurrentProc(), nullptr);
  EXPECT_EQ(ws.CurrentProc()->VSN(), 1);
  EXPECT_EQ(ws.CurrentProc()->TunN(), 1);

  // After filling up to kMaxApps, one more add gives a None reply with no page, so this limit is
  // kept without the message the other tables give.
  for (int i = 2; i <= kMaxApps; ++i) EditAddApp(ws);
  const EditReply full = EditAddApp(ws);  // the 21st: nothing happens, nothing is said
  EXPECT_EQ(full.kind, Kind::None);
  EXPECT_FALSE(full.page);
  EXPECT_EQ(ws.AppN(), kMaxApps);
}

// Each of four add commands is called until its table is full, checking the page and dialog mode
// it opens, then once more to get its own full-table message. Processors open no mode.
TEST(EditCommands, EachAddGoesToItsPageOrSaysTheTableIsFull) {
  struct Case {
    const char* message;
    EditReply (*add)(Workspace&);
    int capacity;
    int (*count)(const TApp&);
    int page;
    std::optional<int> mode;
  };
  const Case cases[] = {
      {"Достигнуто максимальное количество процессоров!", EditAddProc, kMaxProcs,
       [](const TApp& a) { return a.ProcN(); }, kPageProc, std::nullopt},
      {"Достигнуто максимальное количество наборов переменных!", EditAddVarSet, kMaxSets,
       [](const TApp& a) { return a.Procs[1].VSN(); }, kPageSet, kEditNewSet},
      {"Достигнуто максимальное количество моделей управления!", EditAddTun, kMaxTuns,
       [](const TApp& a) { return a.Procs[1].TunN(); }, kPageTun, kEditNewTun},
      {"Достигнуто максимальное количество косвенных измерений!", EditAddEF, kMaxEFs,
       [](const TApp& a) { return a.Procs[1].EFN(); }, kPageEF, kEditNewEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EditFixture f(0);
    // Counting starts after whatever the fixture already holds in that table.
    for (int n = c.count(f.app()) + 1; n <= c.capacity; ++n) {
      // Adding a processor makes the new one current, so CurProc is put back to 1 before each call
      // to keep the later adds on processor 1.
      f.ws.CurProc = 1;
      const EditReply r = c.add(f.ws);
      ASSERT_EQ(r.kind, Kind::None);
      EXPECT_EQ(r.page, c.page);
      EXPECT_EQ(r.mode, c.mode);
      EXPECT_EQ(c.count(f.app()), n);
      // A new processor is tracked by CurProc and every other object by CurItem, and in each case
      // the new object's number equals the new count.
      EXPECT_EQ(c.page == kPageProc ? f.ws.CurProc : f.ws.CurItem, n);
    }
    // When full, the reply is a Message with no page, the count stays at capacity and CurItem is
    // left as it was.
    f.ws.CurProc = 1;
    f.ws.CurItem = 1;
    const EditReply r = c.add(f.ws);
    EXPECT_EQ(r.kind, Kind::Message);
    EXPECT_EQ(r.text, c.message);
    EXPECT_FALSE(r.page);
    EXPECT_EQ(c.count(f.app()), c.capacity);
    EXPECT_EQ(f.ws.CurItem, 1);
  }
}

// Without an application, adding a processor does nothing. With CurProc 0, each of the three adds
// declines to open a page, and the set count stays at its starting 1.
TEST(EditCommands, AddsNeedACurrentApplicationAndProcessor) {
  Workspace ws;
  EXPECT_EQ(EditAddProc(ws).kind, Kind::None);
  EditAddApp(ws);
  ws.CurProc = 0;  // position 0 must never reach the processor table
  for (auto add : {EditAddVarSet, EditAddTun, EditAddEF}) {
    EXPECT_FALSE(add(ws).page);
  }
  EXPECT_EQ(ws.Apps[1].Procs[1].VSN(), 1);
}

// Each page names its object in the confirmation, while an estimator number past the table and the
// simulation page give None. Every reply, even None, asks for a tree rebuild and cleared memos.
TEST(EditCommands, DeleteAsksByPageAndKeepsTheLastSet) {
  EditFixture f;
  f.proc().name = "Реактор";
  f.app().name = "Установка";
  VSAdd(f.proc());
  f.proc().VSs[2].name = "Второй";
  f.proc().Tuns[1].name = "Модель";
  f.proc().EFs[EFAdd(f.proc())].name = "Косв1";
  f.ws.CurItem = 1;  // the first set, matrix and estimator by page
  struct Case {
    int page;
    int item;
    Kind kind;
    const char* text;
  };
  const Case cases[] = {
      {kPageApp, 1, Kind::Confirm, "Удалить приложение Установка?"},
      {kPageProc, 1, Kind::Confirm, "Удалить процессор Реактор?"},
      {kPageSet, 2, Kind::Confirm, "Удалить Второй?"},
      {kPageTun, 1, Kind::Confirm, "Удалить Модель?"},
      {kPageEF, 1, Kind::Confirm, "Удалить Косв1?"},
      {kPageEF, 2, Kind::None, ""},  // no such estimator
      {kPageSim, 1, Kind::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.ws.CurItem = c.item;
    const EditReply r = EditDeleteAsk(f.ws, c.page);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.text, c.text);
    EXPECT_TRUE(r.rebuildTree);
    EXPECT_TRUE(r.clearMemos);
  }

  // Deleting set 2 returns to the processor page with no current item. Set 1 is then the last one,
  // so asking gives a message instead of a confirmation and applying changes nothing.
  f.ws.CurItem = 2;
  EXPECT_EQ(EditDeleteApply(f.ws, kPageSet).page, kPageProc);
  EXPECT_EQ(f.ws.CurItem, 0);
  f.ws.CurItem = 1;
  const EditReply last = EditDeleteAsk(f.ws, kPageSet);
  EXPECT_EQ(last.kind, Kind::Message);
  EXPECT_EQ(last.text, "Необходим хотя бы один набор переменных!");
  EXPECT_FALSE(EditDeleteApply(f.ws, kPageSet).page);
  EXPECT_EQ(f.proc().VSN(), 1);
}

// Deleting the current processor 2 returns to the application page and clears CurProc and CurVar,
// so no position points at a removed row, and a second delete with CurProc 0 does nothing. Control
// models have no keep-the-last rule, so model 1 can go.
TEST(EditCommands, DeletingTheCurrentObjectLeavesNoStalePosition) {
  EditFixture f;
  EditAddProc(f.ws);  // processor 2 is current
  f.ws.CurVar = 4;
  EXPECT_EQ(EditDeleteApply(f.ws, kPageProc).page, kPageApp);
  EXPECT_EQ(f.app().ProcN(), 1);
  EXPECT_EQ(f.ws.CurProc, 0);
  EXPECT_EQ(f.ws.CurVar, 0);
  EXPECT_EQ(EditDeleteApply(f.ws, kPageProc).kind, Kind::None);  // CurProc 0: nothing

  f.ws.CurProc = 1;
  f.ws.CurItem = 1;
  EXPECT_EQ(EditDeleteApply(f.ws, kPageTun).page, kPageProc);
  EXPECT_EQ(f.proc().TunN(), 0);
  EXPECT_EQ(f.ws.CurItem, 0);

  // Closing the application returns to the start page, clears the headers and leaves no current
  // application or processor.
  const EditReply closed = EditCloseAppApply(f.ws);
  EXPECT_EQ(closed.page, kPageStart);
  EXPECT_TRUE(closed.clearHeader);
  EXPECT_TRUE(closed.resetHeaders);
  EXPECT_EQ(f.ws.AppN(), 0);
  EXPECT_EQ(f.ws.CurApp, 0);
  EXPECT_EQ(f.ws.CurProc, 0);
  EXPECT_EQ(f.ws.CurrentProc(), nullptr);
}

// The question always names the application. A non-empty file name is added in parentheses, and
// unsaved changes add a warning sentence.
TEST(EditCommands, ClosingNamesTheFileAndWhatWouldBeLost) {
  EditFixture f;
  struct Case {
    const char* file;
    bool unsaved;
    const char* question;
  };
  for (const Case& c :
       {Case{"", false, "Закрыть приложение Приложение 1?"},
        Case{"", true, "Закрыть приложение Приложение 1? Несохранённые изменения будут потеряны."},
        Case{"/d/plant.flt", false, "Закрыть приложение Приложение 1 (/d/plant.flt)?"},
        Case{"/d/plant.flt", true,
             "Закрыть приложение Приложение 1 (/d/plant.flt)? Несохранённые изменения будут "
             "потеряны."}}) {
    f.app().FileName = c.file;
    const EditReply ask = EditCloseAppAsk(f.ws, c.unsaved);
    EXPECT_EQ(ask.kind, Kind::Confirm);
    EXPECT_EQ(ask.text, c.question);
  }
}

// With three sets, deleting set 2 moves every reference to set 3 down to 2: the matrix's
// AssociatedVSID, the processor's VSID with its VSOrder taken from the set now at 2, and CurVSID.
// Deleting the bound set itself resets all of them to 0.
TEST(EditCommands, DeletingASetRebindsTheReferencesToLaterSets) {
  EditFixture f;
  TProcessor& p = f.proc();
  VSAdd(p);
  VSAdd(p);
  TTun& tun = p.Tuns[1];
  tun.AssociatedVSID = 3;
  tun.AssociatedVSOrder = p.VSs[3].order;
  p.VSID = 3;  // no identity stored: found by position before the deletion
  p.CurVSID = 3;
  f.ws.CurItem = 2;
  EditDeleteApply(f.ws, kPageSet);
  EXPECT_EQ(tun.AssociatedVSID, 2);
  EXPECT_EQ(p.VSID, 2);
  EXPECT_EQ(p.VSOrder, p.VSs[2].order);
  EXPECT_EQ(p.CurVSID, 2);

  f.ws.CurItem = 2;  // the associated set itself goes: the matrix has none
  EditDeleteApply(f.ws, kPageSet);
  EXPECT_EQ(tun.AssociatedVSID, 0);
  EXPECT_EQ(tun.AssociatedVSOrder, 0);
  EXPECT_EQ(p.VSID, 0);
  EXPECT_EQ(p.CurVSID, 0);
}

// Names are cut to 30 characters and a tab in a comment becomes a space, while a set comment of
// 300 characters is cut to 255.
TEST(EditCommands, PageOkTextsEnterTheModelCut) {
  EditFixture f;
  const std::string longName(40, 'x');
  EXPECT_TRUE(EditAppPageOk(f.ws, longName, "a\tb").rebuildTree);
  EXPECT_EQ(f.app().name, std::string(30, 'x'));
  EXPECT_EQ(f.app().comment, "a b");
  f.ws.CurItem = 1;
  EditSetPageOk(f.ws, "Набор 2", std::string(300, 'c'));
  EXPECT_EQ(f.proc().VSs[1].name, "Набор 2");
  EXPECT_EQ(f.proc().VSs[1].comment.size(), 255u);
  EditSetEssential(f.ws, true);
  EXPECT_EQ(f.proc().VSs[1].VSEssential, 1);
}

// In simulation mode the timer ticks every 1000 ms with one step of length 1, whatever period is
// typed. Otherwise the interval is period × 60000 ms, timeStep is the period, and the step count
// is period × 60 rounded. So 2 gives 120000 ms and 120 steps, 0.025 gives 1500 ms with 1.5 rounded
// to 2, and 0.0417 gives 2502 ms with 2.502 rounded to 3. timeCounter starts at the step count.
TEST(EditCommands, ProcessorPageSetsTheTimingOfBothModes) {
  struct Case {
    bool simMode;
    const char* period;
    int interval;
    double timeStep;
    int steps;
  };
  const Case cases[] = {
      {true, "2", 1000, 1, 1},
      {false, "2", 120000, 2, 120},
      {false, "0,025", 1500, 0.025, 2},  // 1.5 s goes to the even neighbour
      {false, "0.0417", 2502, 0.0417, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    EditFixture f;
    const EditReply r = EditProcPageOk(f.ws, {"P", "комм.", c.period, c.simMode, true});
    ASSERT_EQ(r.kind, Kind::None);
    EXPECT_EQ(r.timerIntervalMs, c.interval);
    EXPECT_EQ(f.app().SimMode, c.simMode);
    EXPECT_DOUBLE_EQ(f.app().timeStep, c.timeStep);
    EXPECT_EQ(f.proc().ProcPeriodSteps, c.steps);
    EXPECT_DOUBLE_EQ(f.app().timeCounter, c.steps);
    EXPECT_TRUE(f.proc().InitInnoToZero);
    EXPECT_EQ(f.proc().name, "P");
  }

  EditFixture f;
  // An unreadable period is an Error with no timer interval and nothing stored: the name and the
  // fixture's SimMode stay as they were.
  const EditReply bad = EditProcPageOk(f.ws, {"Новое", "", ".", false, true});
  EXPECT_EQ(bad.kind, Kind::Error);
  EXPECT_FALSE(bad.timerIntervalMs);
  EXPECT_EQ(f.proc().name, "Процессор 1");
  EXPECT_TRUE(f.app().SimMode);

  // 1e9 is refused as well, again without storing the name.
  const EditReply huge = EditProcPageOk(f.ws, {"Новое", "", "1e9", false, true});
  EXPECT_EQ(huge.kind, Kind::Error);
  EXPECT_EQ(f.proc().name, "Процессор 1");

  // A typed period must be a number above 0, in either mode.
  for (const char* typo : {"abc", "0", "-1", ""}) {
    const EditReply r = EditProcPageOk(f.ws, {"Новое", "", typo, true, true});
    EXPECT_EQ(r.kind, Kind::Error) << typo;
    EXPECT_NE(r.text.find("\"Период работы процессора\""), std::string::npos) << r.text;
    // Every rejected period reports field 0 and quotes the field's caption in the message.
    EXPECT_EQ(r.badField, 0);
    EXPECT_EQ(f.proc().name, "Процессор 1");
  }
  // A period of 0 loaded from a file gives an interval of zero, which stops the run timer.
  f.proc().ProcPeriod = 0;
  f.app().SimMode = false;
  // ApplyProcTiming returns the interval by itself, here 0 for a zero period in run mode.
  EXPECT_EQ(ApplyProcTiming(f.app(), f.proc()), 0);
}

// InitRequired is raised only when the step length changes. Period 1 in simulation mode keeps the
// step at 1, while period 5 in run mode makes it 5.
TEST(EditCommands, ANewStepLengthAsksForInitialisation) {
  EditFixture f;
  f.app().InitRequired = false;
  ASSERT_EQ(EditProcPageOk(f.ws, {"P", "", "1", true, false}).kind, Kind::None);
  EXPECT_FALSE(f.app().InitRequired);  // still one unit a step
  ASSERT_EQ(EditProcPageOk(f.ws, {"P", "", "5", false, false}).kind, Kind::None);
  EXPECT_TRUE(f.app().InitRequired);
  EXPECT_DOUBLE_EQ(f.app().timeStep, 5);
}

}  // namespace
}  // namespace vantrel
