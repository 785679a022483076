// The variable set page in a real window: its fields, the choice dialog and its members.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "editing/dialog_target.h"
#include "editing/tree_commands.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/pages/var_set_page.h"
#include "ui/pages/variable_page.h"

namespace vantrel::ui {
namespace {

// An application whose processor holds V1 (CV), V2 (MV), V3 (DV) and an empty first set, with
// the set page and the variable page plugged into the host.
class SetPageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EditAddApp(host.ws);
    const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleDV};
    for (int i = 1; i <= 3; ++i) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = "V" + std::to_string(i);
      pv.role = roles[i - 1];
    }
    host.ws.CurItem = 1;
    host.pages[kPageSet] = [this] { page.Fill(); };
    host.pages[kPageVar] = [this] { varPage.Fill(); };
    page.resize(900, 500);
    page.show();
    varPage.show();
    host.ShowPage(kPageSet);
  }

  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  TVarSet& set() { return proc().VSs[1]; }
  QTableView* Grid() { return Child<QTableView>(&page, "StringGrid14"); }
  TFormVar2VS& Choice() { return host.dialogs->VarChoice(); }
  QListWidget* List() { return Child<QListWidget>(&Choice(), "list"); }
  // Chooses entry `row` of the open choice dialog and presses "Добавить".
  void AddChosen(int row) {
    QListWidget* list = List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    Click(Child<QPushButton>(&Choice(), "add"));
  }

  RecordingPageHost host;
  VariableSetPage page{host};
  VariablePage varPage{host};
};

TEST_F(SetPageWindow, ShowsTheSetAndStoresItsNameAndSignificance) {
  EXPECT_EQ(Child<QLineEdit>(&page, "Edit37")->text(), "Набор");
  EXPECT_EQ(Child<QLineEdit>(&page, "Edit38")->text(), "Набор переменных");
  EXPECT_EQ(host.header, "Набор    Набор переменных");
  ASSERT_EQ(Grid()->model()->rowCount(), 2);
  EXPECT_EQ(CellText(Grid(), 0, 13), "Значимость");
  EXPECT_EQ(CellText(Grid(), 1, 2), "");

  auto* box = Child<QCheckBox>(&page, "CheckBox14");
  EXPECT_FALSE(box->isChecked());
  Click(box);
  EXPECT_EQ(set().VSEssential, 1);
  Type(Child<QLineEdit>(&page, "Edit37"), "Main");
  Click(Child<QPushButton>(&page, "confirm"));
  EXPECT_EQ(set().name, "Main");
  EXPECT_EQ(host.treeRebuilds, 1);
  Click(Child<QPushButton>(&page, "back"));
  EXPECT_EQ(host.LastShown(), kPageProc);
}

TEST_F(SetPageWindow, TheChoiceDialogAddsAMemberAndTheGridFollows) {
  Click(Child<QPushButton>(&page, "add"));
  ASSERT_TRUE(Choice().isVisible());
  EXPECT_EQ(Choice().windowTitle(), "Добавить переменную");
  ASSERT_EQ(List()->count(), 3);
  EXPECT_EQ(List()->item(1)->text(), "V2(MV)");

  Click(Child<QPushButton>(&Choice(), "add"));  // nothing chosen: closes, adds nothing
  EXPECT_FALSE(Choice().isVisible());
  EXPECT_EQ(set().VarN, 0);

  Click(Child<QPushButton>(&page, "add"));
  AddChosen(1);
  EXPECT_FALSE(Choice().isVisible());
  ASSERT_EQ(set().VarN, 1);
  ASSERT_EQ(Grid()->model()->rowCount(), 2);
  EXPECT_EQ(CellText(Grid(), 1, 2), "V2");
  EXPECT_EQ(CellText(Grid(), 1, 10), "0");  // an MV's move

  // The same dialog opens again with what is left, not with its old contents.
  Click(Child<QPushButton>(&page, "add"));
  ASSERT_EQ(List()->count(), 2);
  EXPECT_EQ(List()->item(1)->text(), "V3(DV)");
  EXPECT_EQ(List()->currentRow(), -1);
}

// A choice dialog whose processor changed does nothing and says so.
TEST_F(SetPageWindow, ChoiceForAnotherProcessorSaysSo) {
  Click(Child<QPushButton>(&page, "add"));
  EditAddProc(host.ws);  // the user went on to a new processor; the dialog stayed open
  AddChosen(0);
  EXPECT_EQ(host.prompt.Last(), kProcessorChangedMessage);
  EXPECT_EQ(set().VarN, 0);
  EXPECT_TRUE(host.ws.Apps[1].Procs[2].VSs[1].VarN == 0);
  EXPECT_TRUE(Choice().isVisible());  // back on its processor, the user may add still

  host.ws.CurProc = 1;
  host.ws.CurItem = 1;
  AddChosen(0);
  ASSERT_EQ(set().VarN, 1);
  EXPECT_EQ(set().VarOrder[1], PVOrderAt(proc(), 1));
}

TEST_F(SetPageWindow, AChoiceDialogWhoseSetIsGoneClosesAndSaysSo) {
  VSAdd(proc());
  Click(Child<QPushButton>(&page, "add"));
  EditDeleteApply(host.ws, kPageSet);  // set 1 goes
  host.ws.CurItem = 1;                 // the other set, now at the same position
  AddChosen(0);
  EXPECT_EQ(host.prompt.Last(), kTargetGoneMessage);
  EXPECT_EQ(proc().VSs[1].VarN, 0);
  EXPECT_FALSE(Choice().isVisible());
}

TEST_F(SetPageWindow, RemovingAndAddingAllMembers) {
  Click(Child<QPushButton>(&page, "addAll"));
  ASSERT_EQ(Grid()->model()->rowCount(), 4);
  ClickCell(Grid(), 2);
  Click(Child<QPushButton>(&page, "delete"));
  EXPECT_EQ(host.prompt.Last(), "Удалить переменную V2?");
  ASSERT_EQ(set().VarN, 2);
  EXPECT_EQ(CellText(Grid(), 2, 2), "V3");
  EXPECT_EQ(proc().PVN(), 3);  // the variable stays in the processor
}

TEST_F(SetPageWindow, AMemberOpensTheVariablePageWithItsSignificance) {
  Click(Child<QPushButton>(&page, "addAll"));
  set().Essential[2] = 1;
  page.Fill();
  DoubleClickCell(Grid(), 2);
  ASSERT_EQ(host.LastShown(), kPageVar);
  EXPECT_EQ(host.nav.editMode, kEditSetVar);
  EXPECT_EQ(host.ws.CurVar, 2);
  auto* box = Child<QCheckBox>(&varPage, "CheckBox13");
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->isChecked());
  Click(box);
  Click(Child<QPushButton>(&varPage, "BitBtn8"));
  EXPECT_EQ(set().Essential[2], 0);
  EXPECT_EQ(host.LastShown(), kPageSet);

  DoubleClickCell(Grid(), 1);
  Click(Child<QPushButton>(&varPage, "BitBtn16"));  // "Назад" from a member: the set page
  EXPECT_EQ(host.LastShown(), kPageSet);
}

}  // namespace
}  // namespace vantrel::ui
