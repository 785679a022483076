// The integration tab in a real window: the source and link dialogs, the link grid's sorting and
// deletions.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "editing/integration_commands.h"
#include "editing/tree_commands.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/dialogs/link_dialog.h"
#include "ui/dialogs/source_dialog.h"
#include "ui/pages/integration_tab.h"
#include "ui/pages/proc_page.h"

namespace vantrel::ui {
namespace {

// Replaces a field's text by typing, as a user does, also letters that have no key code.
void TypeText(QWidget* edit, const QString& text) {
  // Ctrl+A selects the whole field, so the Delete that follows clears it; without it the typed
  // text would be added to what the field already held, e.g. "Склад" would become "СкладСклад 2".
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  for (const QChar ch : text) {
    // Each character goes as its own key event with Qt::Key_unknown and the character as the
    // event's text, so Cyrillic letters and signs such as ":" or ";" reach the field through the
    // text alone.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// A host that counts the calls the tab makes to the plant connections.
struct IntegrationHost : RecordingPageHost {
  // The tests compare these counts to the number of applied edits (1 after the first source, 2
  // after editing it) and expect them unchanged after a cancelled or refused action.
  int opcRefreshes = 0;
  int linkChanges = 0;
  void OpcRefresh() override { ++opcRefreshes; }
  void OpcLinksChanged() override { ++linkChanges; }
};

// The tab of processor 1 (V1 CV, V2 MV, V3 DV) of an application that also holds "Котёл" with W1.
class IntegrationTabWindow : public ::testing::Test {
 protected:
  // Application 1 gets processor 1 with V1, V2 and V3 at positions 1 to 3, then a second processor
  // that the tests reach as app().Procs[2]; Fill runs last so the grids show all of it.
  void SetUp() override {
    EditAddApp(host.ws);
    // Indexed by i - 1 because variable positions start at 1, so V1 is the CV, V2 the MV and V3
    // the DV.
    const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleDV};
    for (int i = 1; i <= 3; ++i) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = "V" + std::to_string(i);
      pv.role = roles[i - 1];
    }
    TProcessor& other = app().Procs[ProcAddFull(app())];
    other.name = "Котёл";
    // W1 is the only variable of "Котёл", so the link dialog offers exactly one entry once that
    // processor is chosen.
    TPV& w1 = other.PVs[PVAdd(other)];
    w1.name = "W1";
    w1.role = kRoleMV;
    tab.resize(900, 600);
    tab.show();
    tab.Fill();
  }

  TApp& app() { return host.ws.Apps[1]; }
  TProcessor& proc() { return app().Procs[1]; }
  void AddSource(const std::string& alias) {
    TServer& s = proc().Servers[ServerAdd(proc())];
    s.alias = alias;
    s.name = "opc.tcp://" + alias;
  }
  // Links default to source 1 and take the variable's order from PVOrderAt; callers change
  // ServerID on the returned reference, as DeletionsAskFirst does to put links on source 2.
  TLink& AddTagLink(int var, const std::string& tag, uint8_t dir) {
    TLink& l = proc().Links[LinkAdd(proc())];
    l.VarID = var;
    l.VarOrder = PVOrderAt(proc(), var);
    l.ServerID = 1;
    l.Tag = tag;
    l.LinkDir = dir;
    return l;
  }

  QPushButton* Button(const char* name) { return Child<QPushButton>(&tab, name); }
  QTableView* Sources() { return Child<QTableView>(&tab, "StringGrid3"); }
  QTableView* Links() { return Child<QTableView>(&tab, "StringGrid5"); }
  TForm5* SourceForm() { return &tab.SourceForm(); }
  TFormLink* LinkForm() { return &tab.LinkForm(); }
  template <class W>
  W* InLink(const char* name) {
    return Child<W>(LinkForm(), name);
  }
  QComboBox* Combo10() { return Child<QComboBox>(&tab, "ComboBox10"); }
  // A user's choice in a list: the entry, and its handler, as a click in the open list does.
  static void Pick(QComboBox* combo, int index) {
    // A QComboBox emits activated only on user interaction, not on setCurrentIndex, so the signal
    // is emitted by hand to run the handler a real click would run.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  void LinkTab(int index) {
    // Clicks the tab's centre on the bar so the switch goes through the tab bar as a user's would.
    QTabBar* bar = LinkForm()->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  void ApplyLink() { Click(InLink<QPushButton>("apply")); }
  // The tags of the link grid's rows, top to bottom.
  std::vector<std::string> TagColumn() {
    std::vector<std::string> tags;
    // Starts at row 1 because row 0 holds the captions; column 2 is the tag, as in the row
    // {"V2.SSValue", "Цех", "ns=2;s=FIC101.SP", ...}.
    for (int row = 1; row < Links()->model()->rowCount(); ++row) {
      tags.push_back(CellText(Links(), row, 2));
    }
    return tags;
  }

  // Declared before tab so it is constructed before the tab that takes it in its constructor and
  // destroyed after it.
  IntegrationHost host;
  IntegrationTab tab{host};
};

TEST_F(IntegrationTabWindow, TheSourceDialogAddsAndEditsSources) {
  // With no sources the grid holds its caption row and one empty row, hence two rows.
  ASSERT_EQ(Sources()->model()->rowCount(), 2);
  EXPECT_EQ(CellText(Sources(), 0, 0), "Название источника");
  EXPECT_EQ(Sources()->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
            QColor(176, 176, 255));

  Click(Button("BitBtn17"));
  TForm5* form = SourceForm();
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Добавить новый ОРС-источник");
  TypeText(Child<QLineEdit>(form, "LabeledEdit1"), "Цех");
  TypeText(Child<QLineEdit>(form, "LabeledEdit2"), "opc.tcp://localhost:4840");
  Click(Child<QPushButton>(form, "apply"));
  EXPECT_FALSE(form->isVisible());
  ASSERT_EQ(proc().ServerN(), 1);
  EXPECT_EQ(proc().Servers[1].alias, "Цех");
  EXPECT_EQ(CellText(Sources(), 1, 1), "opc.tcp://localhost:4840");
  EXPECT_EQ(Sources()->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
            QColor(240, 240, 240));
  EXPECT_EQ(host.linkChanges, 1);

  AddSource("Склад");
  tab.Fill();
  // Double-clicking row 2 opens the dialog in edit mode for the second source, with its fields
  // loaded from it.
  DoubleClickCell(Sources(), 2);
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Параметры ОРС-источника");
  EXPECT_EQ(Child<QLineEdit>(form, "LabeledEdit1")->text(), "Склад");
  EXPECT_EQ(Child<QLineEdit>(form, "LabeledEdit2")->text(), "opc.tcp://Склад");
  TypeText(Child<QLineEdit>(form, "LabeledEdit1"), "Склад 2");
  Click(Child<QPushButton>(form, "apply"));
  EXPECT_EQ(proc().Servers[2].alias, "Склад 2");
  EXPECT_EQ(CellText(Sources(), 2, 0), "Склад 2");
  EXPECT_EQ(host.linkChanges, 2);

  // Adding again: the fields keep what they held; "Отмена" changes nothing.
  Click(Button("BitBtn17"));
  EXPECT_EQ(Child<QLineEdit>(form, "LabeledEdit1")->text(), "Склад 2");
  Click(Child<QPushButton>(form, "cancel"));
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(proc().ServerN(), 2);
  EXPECT_TRUE(host.prompt.boxes.empty());
}

TEST_F(IntegrationTabWindow, ADialogLeftOpenActsOnlyForItsProcessor) {
  AddSource("Цех");
  tab.Fill();
  ClickCell(Sources(), 1);
  Click(Button("BitBtn23"));
  TForm5* form = SourceForm();
  ASSERT_TRUE(form->isVisible());
  // Changing CurProc while the dialog is open stands for the user moving to another processor;
  // apply is refused and neither processor changes, and the dialog stays open so the same typed
  // text applies once CurProc is 1 again.
  host.ws.CurProc = 2;  // the user went to another processor meanwhile
  TypeText(Child<QLineEdit>(form, "LabeledEdit1"), "чужой");
  Click(Child<QPushButton>(form, "apply"));
  EXPECT_EQ(host.prompt.Last(), kProcessorChangedMessage);
  EXPECT_TRUE(form->isVisible());  // the user may go back to its processor
  EXPECT_EQ(proc().Servers[1].alias, "Цех");
  EXPECT_EQ(app().Procs[2].ServerN(), 0);
  EXPECT_EQ(host.linkChanges, 0);

  host.ws.CurProc = 1;
  Click(Child<QPushButton>(form, "apply"));
  EXPECT_EQ(proc().Servers[1].alias, "чужой");
  EXPECT_FALSE(form->isVisible());
}

TEST_F(IntegrationTabWindow, TheLinkDialogNeedsSourcesFirst) {
  Click(Button("BitBtn20"));
  EXPECT_EQ(host.prompt.Last(), "Сначала необходимо добавить источники");
  EXPECT_FALSE(LinkForm()->isVisible());
}

TEST_F(IntegrationTabWindow, ATagLinkTakesTheDirectionTheArrowShows) {
  AddSource("Цех");
  tab.Fill();
  Click(Button("BitBtn20"));
  TFormLink* form = LinkForm();
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Связь по интерфейсу");
  auto* read = InLink<QToolButton>("BitBtn3");
  auto* write = InLink<QToolButton>("BitBtn4");
  auto* label = InLink<QLabel>("Label4");
  // The first opening shows reading.
  EXPECT_TRUE(read->isVisible());
  EXPECT_FALSE(write->isVisible());
  EXPECT_EQ(label->text(), "читать значение из ОРС-тэга");
  // No variable is preselected; entries read "name(role)" in position order, so index 2 is V3 and
  // index 1 is V2.
  EXPECT_EQ(InLink<QComboBox>("ComboBox1")->currentIndex(), -1);
  EXPECT_EQ(InLink<QComboBox>("ComboBox1")->itemText(2), "V3(DV)");
  EXPECT_EQ(InLink<QComboBox>("ComboBox4")->currentText(), "Value");

  // The two arrow buttons toggle: clicking the read arrow hides it, shows the write arrow and
  // switches the label to writing.
  Click(read);
  EXPECT_FALSE(read->isVisible());
  EXPECT_TRUE(write->isVisible());
  EXPECT_EQ(label->text(), "передать значение в ОРС-тэг");
  Pick(InLink<QComboBox>("ComboBox1"), 1);
  Pick(InLink<QComboBox>("ComboBox2"), 0);
  TypeText(InLink<QLineEdit>("Edit1"), "ns=2;s=FIC101.SP");
  // ComboBox4 is editable, so the typed attribute replaces the default "Value" and ends up in the
  // link's Attr.
  TypeText(InLink<QComboBox>("ComboBox4")->lineEdit(), "SSValue");
  ApplyLink();
  EXPECT_FALSE(form->isVisible());
  ASSERT_EQ(proc().LinkN(), 1);
  EXPECT_EQ(proc().Links[1].LinkDir, kLinkWrite);
  EXPECT_EQ(proc().Links[1].Attr, "SSValue");
  // Columns: variable.attribute, source alias, tag, direction, value; "-" stands in the value
  // column until values are shown.
  const char* row[] = {"V2.SSValue", "Цех", "ns=2;s=FIC101.SP", "Запись в тэг", "-"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(CellText(Links(), 1, c), row[c]);
  EXPECT_EQ(Links()->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
            QColor(224, 255, 224));
  EXPECT_EQ(host.linkChanges, 1);

  // The next opening in add mode keeps the direction; the other arrow turns it back.
  Click(Button("BitBtn20"));
  EXPECT_TRUE(write->isVisible());
  EXPECT_EQ(InLink<QLineEdit>("Edit1")->text(), "");
  EXPECT_EQ(InLink<QComboBox>("ComboBox4")->currentText(), "Value");
  Click(write);
  EXPECT_TRUE(read->isVisible());
  EXPECT_EQ(label->text(), "читать значение из ОРС-тэга");
  Pick(InLink<QComboBox>("ComboBox1"), 2);
  Pick(InLink<QComboBox>("ComboBox2"), 0);
  // "Valve" is not among V3's parameters: apply reports that, closes the dialog and adds no link,
  // so LinkN stays 1.
  TypeText(InLink<QComboBox>("ComboBox4")->lineEdit(), "Valve");
  ApplyLink();
  EXPECT_EQ(host.prompt.Last(), "Параметр Valve в списке параметров для V3 отсутствует!");
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(proc().LinkN(), 1);

  // Editing the row shows its link with its direction.
  DoubleClickCell(Links(), 1);
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(write->isVisible());
  EXPECT_EQ(InLink<QComboBox>("ComboBox1")->currentIndex(), 1);
  EXPECT_EQ(InLink<QComboBox>("ComboBox4")->currentText(), "SSValue");
  EXPECT_EQ(InLink<QLineEdit>("Edit1")->text(), "ns=2;s=FIC101.SP");
  // Clicking the write arrow turns the direction back to reading; applying in edit mode changes
  // link 1 in place, so LinkN stays 1.
  Click(write);
  ApplyLink();
  EXPECT_EQ(proc().LinkN(), 1);
  EXPECT_EQ(proc().Links[1].LinkDir, kLinkRead);
  EXPECT_EQ(CellText(Links(), 1, 3), "Чтение из тэга");
}

// A link between processors takes a variable of the chosen processor.
TEST_F(IntegrationTabWindow, LinkTakesTheOtherProcessorsVariable) {
  AddSource("Цех");
  tab.Fill();
  Click(Button("BitBtn20"));
  LinkTab(TFormLink::kProcessorTab);
  // With the processor tab open and no variable chosen, apply is refused with kChooseVariable and
  // the dialog stays open.
  ApplyLink();  // nothing chosen yet: the dialog says so and stays
  EXPECT_EQ(host.prompt.Last(), kChooseVariable);
  EXPECT_TRUE(LinkForm()->isVisible());

  Pick(InLink<QComboBox>("ComboBox5"), 2);
  EXPECT_EQ(InLink<QComboBox>("ComboBox3")->itemText(1), "Котёл");
  // Choosing "Котёл" fills ComboBox7 with its variables and leaves none chosen, so the user must
  // pick one.
  Pick(InLink<QComboBox>("ComboBox3"), 1);
  auto* vars = InLink<QComboBox>("ComboBox7");
  ASSERT_EQ(vars->count(), 1);
  EXPECT_EQ(vars->itemText(0), "W1(MV)");
  EXPECT_EQ(vars->currentIndex(), -1);
  Pick(vars, 0);
  ApplyLink();
  ASSERT_EQ(proc().LinkN(), 1);
  const TLink& link = proc().Links[1];
  EXPECT_EQ(link.LinkDir, kLinkFromProcessor);
  // For a link from a processor, ServerID holds that processor's Order and InputVarOrder the
  // chosen variable's Order.
  EXPECT_EQ(link.ServerID, app().Procs[2].Order);
  EXPECT_EQ(link.InputVarOrder, app().Procs[2].PVs[1].Order);
  const char* row[] = {"V3.Value", "Котёл", "W1.Value", "Чтение из переменной", "-"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(CellText(Links(), 1, c), row[c]);
  EXPECT_EQ(Links()->model()->index(1, 4).data(Qt::BackgroundRole).value<QColor>(),
            QColor(220, 230, 255));

  // Editing it opens the other tab with the processor and its variable chosen.
  LinkForm()->findChild<QTabWidget*>()->setCurrentIndex(TFormLink::kTagTab);
  ClickCell(Links(), 1);
  Click(Button("BitBtn21"));
  EXPECT_EQ(LinkForm()->findChild<QTabWidget*>()->currentIndex(), TFormLink::kProcessorTab);
  EXPECT_EQ(InLink<QComboBox>("ComboBox3")->currentIndex(), 1);
  EXPECT_EQ(InLink<QComboBox>("ComboBox7")->currentIndex(), 0);
  EXPECT_EQ(InLink<QComboBox>("ComboBox5")->currentIndex(), 2);
}

TEST_F(IntegrationTabWindow, ComboBox10SortsAndFiltersTheLinkGrid) {
  AddSource("Цех");
  AddTagLink(1, "c", kLinkRead);
  AddTagLink(2, "a", kLinkWrite);
  AddTagLink(3, "b", kLinkRead);
  for (int pos = 1; pos <= 3; ++pos) proc().PVs[pos].ProcValue = pos * 1.5;
  tab.Fill();
  ASSERT_EQ(Combo10()->count(), 8);
  EXPECT_EQ(Combo10()->currentText(), "Без сортировки");

  Pick(Combo10(), 3);  // "Сортировать по тэгу"
  EXPECT_EQ(TagColumn(), (std::vector<std::string>{"a", "b", "c"}));
  // Column 4 gets each linked variable's ProcValue: after sorting by tag, row 1 is "a" on V2 with
  // 2 * 1.5 = 3, and row 3 is "c" on V1 with 1.5.
  tab.ShowLinkValues(proc());
  EXPECT_EQ(CellText(Links(), 1, 4), "3");  // V2's link
  EXPECT_EQ(CellText(Links(), 3, 4), "1.5");
  tab.ShowLinkValues(app().Procs[2]);  // another processor's exchange changes nothing here
  EXPECT_EQ(CellText(Links(), 1, 4), "3");

  // Editing a row opens the link the row shows.
  DoubleClickCell(Links(), 2);
  // Row 2 after sorting is "b", V3's link, not the link stored second; the dialog loads the one
  // the row shows.
  EXPECT_EQ(InLink<QLineEdit>("Edit1")->text(), "b");
  EXPECT_EQ(InLink<QComboBox>("ComboBox1")->currentIndex(), 2);
  Click(InLink<QPushButton>("cancel"));

  Pick(Combo10(), 5);  // "Чтение из тэга"
  EXPECT_EQ(TagColumn(), (std::vector<std::string>{"b", "c"}));
  // Down moves to choice 6, "Запись в тэг"; the grid then holds no links, only its caption row.
  QTest::keyClick(Combo10(), Qt::Key_Down);  // "Запись в тэг" among what is left: nothing
  EXPECT_EQ(Combo10()->currentIndex(), 6);
  EXPECT_EQ(Links()->model()->rowCount(), 1);
  // Choice 0 shows all three links again: three rows plus the caption make 4.
  Pick(Combo10(), 0);
  EXPECT_EQ(Links()->model()->rowCount(), 4);

  // A new fill applies the choice again to every link.
  Pick(Combo10(), 6);
  // Fill rebuilds from every link and keeps choice 6, leaving only the write link "a", whose value
  // column is back to "-".
  tab.Fill();
  EXPECT_EQ(TagColumn(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(CellText(Links(), 1, 4), "-");
}

TEST_F(IntegrationTabWindow, DeletionsAskFirst) {
  AddSource("Цех");
  AddSource("Склад");
  AddTagLink(1, "t1", kLinkRead);
  AddTagLink(2, "t2", kLinkRead).ServerID = 2;
  AddTagLink(3, "t3", kLinkWrite).ServerID = 2;
  tab.Fill();

  ClickCell(Links(), 2);
  // The answers are taken in order: the first question is refused, so the link stays, and the
  // second is accepted.
  host.prompt.answers = {false, true};
  Click(Button("BitBtn22"));
  EXPECT_EQ(host.prompt.Last(), "Удалить выбранную связь с V2?");
  EXPECT_EQ(proc().LinkN(), 3);
  EXPECT_EQ(host.linkChanges, 0);
  Click(Button("BitBtn22"));
  ASSERT_EQ(proc().LinkN(), 2);
  EXPECT_EQ(TagColumn(), (std::vector<std::string>{"t1", "t3"}));
  EXPECT_EQ(host.linkChanges, 1);

  ClickCell(Links(), 1);
  // The menu action N29 deletes the selected link after the same question as the BitBtn22 button.
  tab.findChild<QAction*>("N29")->trigger();
  EXPECT_EQ(host.prompt.Last(), "Удалить выбранную связь с V1?");
  EXPECT_EQ(TagColumn(), (std::vector<std::string>{"t3"}));

  ClickCell(Sources(), 2);
  host.prompt.answers = {false};
  // Refused first, so both sources stay; N41 then asks again and deletes "Склад" together with t3,
  // the only link left and one that used it.
  Click(Button("BitBtn18"));
  EXPECT_EQ(host.prompt.Last(), "Удалить OPC-источник opc.tcp://Склад?");
  EXPECT_EQ(proc().ServerN(), 2);
  tab.findChild<QAction*>("N41")->trigger();
  EXPECT_EQ(proc().ServerN(), 1);
  EXPECT_EQ(proc().LinkN(), 0);  // its links went with it
  EXPECT_EQ(Sources()->model()->rowCount(), 2);
  // With no links the grid falls back to its caption row and one empty row.
  EXPECT_EQ(Links()->model()->rowCount(), 2);
  EXPECT_EQ(CellText(Links(), 1, 0), "");
  // Two link deletions and one source deletion: each applied deletion counts once.
  EXPECT_EQ(host.linkChanges, 3);

  // Nothing to delete: no question.
  const size_t boxes = host.prompt.boxes.size();
  ClickCell(Links(), 1);
  // The selected row is the empty one, so there is nothing to delete and no question is added.
  Click(Button("BitBtn22"));
  EXPECT_EQ(host.prompt.boxes.size(), boxes);
}

TEST_F(IntegrationTabWindow, TheMenuRefreshesThePlantConnections) {
  QAction* refresh = tab.findChild<QAction*>("N18");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->text(), "Обновить ОРС-связи");
  // Refreshing calls OpcRefresh only; the links themselves are not reported as changed.
  refresh->trigger();
  EXPECT_EQ(host.opcRefreshes, 1);
  EXPECT_EQ(host.linkChanges, 0);
}

TEST(IntegrationOnProcPage, TheProcessorPageFillsItsIntegrationTab) {
  IntegrationHost host;
  EditAddApp(host.ws);
  // The source is written before the page exists, so the page's Fill is what must bring it into
  // the tab's grid.
  TServer& s = host.ws.Apps[1].Procs[1].Servers[ServerAdd(host.ws.Apps[1].Procs[1])];
  s.alias = "Цех";
  ProcessorPage page(host);
  page.show();
  page.Fill();
  QTableView* grid = Child<QTableView>(&page.Integration(), "StringGrid3");
  EXPECT_EQ(CellText(grid, 1, 0), "Цех");
  // The dialogs are no children of the page, whose own fields keep their names to themselves.
  EXPECT_EQ(page.findChild<TFormLink*>(), nullptr);
  EXPECT_EQ(page.findChild<TForm5*>(), nullptr);
}

}  // namespace
}  // namespace vantrel::ui
