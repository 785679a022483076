// The term and priority dialogs in a real window: they act on what they were opened for or say
// that it is gone.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "editing/dialog_target.h"
#include "editing/terms.h"
#include "editing/tree_commands.h"
#include "editing/var_page.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"

namespace vantrel::ui {
namespace {

// A processor with V1..V3 and an estimator, its page standing for the one that opens the term
// dialog.
class DialogsWindow : public ::testing::Test {
 protected:
  // The processor gets V1..V3 with priorities 10, 20 and 30. A new estimator becomes the current
  // item, and the page state points term commands at the estimator page.
  void SetUp() override {
    EditAddApp(host.ws);
    for (int i = 1; i <= 3; ++i) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = "V" + std::to_string(i);
      pv.priority = i * 10;
    }
    host.ws.CurItem = EFAdd(proc());
    host.nav.pageState = kPageEF;
  }
  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  TEF& ef() { return proc().EFs[1]; }
  TFormVar2EF& Term() { return host.dialogs->Term(); }
  // The click lands on the centre of the row's rectangle in the viewport, so selection goes
  // through the list's own mouse handling. The row must be visible for this to work.
  void ChooseItem(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }

  RecordingPageHost host;
};

TEST_F(DialogsWindow, TheTermDialogAddsATermToItsEstimator) {
  // The add-term reply that the host applies opens the window's own term dialog.
  host.ApplyReply(EditTermAddAsk(host.ws));
  ASSERT_TRUE(Term().isVisible());
  EXPECT_EQ(Term().windowTitle(), "Добавить слагаемое");
  auto* coefficient = Child<QLineEdit>(&Term(), "coefficient");
  EXPECT_EQ(coefficient->text(), "1");
  auto* list = Child<QListWidget>(&Term(), "list");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(2)->text(), "V3(POV)");

  ChooseItem(list, 2);
  Type(coefficient, ".");
  Click(Child<QPushButton>(&Term(), "ok"));
  // A coefficient of "." cannot be read. The dialog warns, leaves the estimator without terms and
  // stays open.
  EXPECT_EQ(host.prompt.boxes.back().kind, "warn");  // cannot be read: nothing changes
  EXPECT_EQ(ef().PVNum, 0);
  EXPECT_TRUE(Term().isVisible());

  // A comma is accepted as the decimal separator, so "2,5" becomes 2.5.
  Type(coefficient, "2,5");
  Click(Child<QPushButton>(&Term(), "ok"));
  EXPECT_FALSE(Term().isVisible());
  ASSERT_EQ(ef().PVNum, 1);
  // Row 2 of the list is the third variable, so the term's PVID is 3.
  EXPECT_EQ(ef().PVID[1], 3);
  EXPECT_EQ(ef().K[1], 2.5);
  EXPECT_EQ(host.refreshes, 1);
}

TEST_F(DialogsWindow, TheTermDialogEditsTheFreeTermWithoutAList) {
  Choice choice;
  choice.title = "Свободный член выражения";
  choice.coefficient = "0";
  Term().Open(choice, kEditFreeTerm);
  // In free-term mode the variable list is hidden and OK writes only the estimator's free term c.
  EXPECT_FALSE(Child<QListWidget>(&Term(), "list")->isVisible());
  Type(Child<QLineEdit>(&Term(), "coefficient"), "7");
  Click(Child<QPushButton>(&Term(), "ok"));
  EXPECT_EQ(ef().c, 7);
}

TEST_F(DialogsWindow, ATermDialogWhoseEstimatorIsGoneClosesAndSaysSo) {
  host.ApplyReply(EditTermAddAsk(host.ws));
  // After deleting the estimator, a new one takes index 1. The dialog must still see that its own
  // estimator is gone, even though EFs[1] exists.
  EditDeleteApply(host.ws, kPageEF);
  host.ws.CurItem = EFAdd(proc());  // another estimator in its place
  ChooseItem(Child<QListWidget>(&Term(), "list"), 0);
  Click(Child<QPushButton>(&Term(), "ok"));
  EXPECT_EQ(host.prompt.Last(), kTargetGoneMessage);
  EXPECT_EQ(proc().EFs[1].PVNum, 0);
  EXPECT_FALSE(Term().isVisible());
}

TEST_F(DialogsWindow, PriorityDialogsChangeTheirOwnVariable) {
  TFormPriority& output = host.dialogs->Priority();
  TFormPriority& input = host.dialogs->MVPriority();
  EXPECT_EQ(Child<QLabel>(&output, "label")->text(), "Приоритет переменной при управлении");
  EXPECT_EQ(Child<QLabel>(&input, "label")->text(), "Приоритет управления");
  // Before any opening, the two dialogs show 1 and 0.
  EXPECT_EQ(Child<QLineEdit>(&output, "Edit1")->text(), "1");
  EXPECT_EQ(Child<QLineEdit>(&input, "Edit1")->text(), "0");

  // Opening for variable 2 sets CurVar and shows that variable's name and current priority of 20.
  input.Open(2);
  EXPECT_EQ(host.ws.CurVar, 2);
  EXPECT_EQ(input.windowTitle(), "V2");
  auto* edit = Child<QLineEdit>(&input, "Edit1");
  EXPECT_EQ(edit->text(), "20");
  // "abc" cannot be read, so the priority stays 20 and the dialog stays open. No box is checked
  // here.
  Type(edit, "abc");
  Click(Child<QPushButton>(&input, "change"));
  EXPECT_EQ(proc().PVs[2].priority, 20);
  EXPECT_TRUE(input.isVisible());

  // The dialog writes to the variable it was opened for, 2, not to whatever CurVar now holds.
  host.ws.CurVar = 1;  // the grid moved on; the dialog keeps its variable
  Type(edit, "3");
  Click(Child<QPushButton>(&input, "change"));
  EXPECT_EQ(proc().PVs[2].priority, 3);
  EXPECT_EQ(proc().PVs[1].priority, 10);
  EXPECT_FALSE(input.isVisible());
  EXPECT_EQ(host.refreshes, 1);

  output.Open(3);  // an opening sets what the dialog shows
  EXPECT_EQ(output.windowTitle(), "V3");
  EXPECT_EQ(Child<QLineEdit>(&output, "Edit1")->text(), "30");
  Click(Child<QPushButton>(&output, "cancel"));
  EXPECT_FALSE(output.isVisible());
}

TEST_F(DialogsWindow, PriorityDialogOfAGoneVariableDoesNothing) {
  TFormPriority& output = host.dialogs->Priority();
  output.Open(3);
  // Variable 3 is deleted while its dialog is open. The change then reports kTargetGoneMessage
  // instead of writing to another variable.
  EditDeleteVariableAsk(host.ws, 3);
  EditDeleteVariableApply(host.ws);
  Type(Child<QLineEdit>(&output, "Edit1"), "5");
  Click(Child<QPushButton>(&output, "change"));
  EXPECT_EQ(host.prompt.Last(), kTargetGoneMessage);
  for (const TPV& pv : proc().PVs) EXPECT_NE(pv.priority, 5);
}

}  // namespace
}  // namespace vantrel::ui
