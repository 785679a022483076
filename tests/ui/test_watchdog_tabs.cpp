// The watchdog tabs of the processor page offscreen: the MV watchdog dialog with its lists, tags
// and messages, adding, editing and deleting a watchdog, the processor watchdog dialog, and the
// warning window that a save through the main window shows for a gap.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <filesystem>

#include "editing/tree_commands.h"
#include "editing/watchdogs.h"
#include "model/tables.h"
#include "model/text.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/dialogs/warning_form.h"
#include "ui/dialogs/watchdog_dialogs.h"
#include "ui/main_form.h"
#include "ui/pages/proc_page.h"
#include "ui/pages/watchdog_tabs.h"

namespace vantrel::ui {
namespace {

// V1 CV, V2 MV, V3 MV; two sources; links of V2 (the last with FIC101.OUT) and V3.
void AddPlant(TProcessor& proc) {
  // The roles go to V1, V2 and V3 in this order. Only V2 and V3 are MVs, so these two are the only
  // variables the add dialog can offer; the CV V1 never appears in its list.
  const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleMV};
  for (int i = 0; i < 3; ++i) {
    TPV& pv = proc.PVs[PVAdd(proc)];
    pv.name = "V" + std::to_string(i + 1);
    pv.role = roles[i];
  }
  // The sources are added as Sim and then Plant, so the dialogs' source index 1 is Plant. Each
  // source's name is its alias behind "OPC.": the watchdog grid shows this name ("OPC.Plant"),
  // while the dialog lists the alias.
  for (const char* alias : {"Sim", "Plant"}) {
    TServer& s = proc.Servers[ServerAdd(proc)];
    s.alias = alias;
    s.name = std::string("OPC.") + alias;
  }
  // The pairs give V2 two links and V3 one. The tests expect V2's tags to be proposed from its
  // last link, FIC101.OUT, not from FIC100.OUT.
  for (auto [var, tag] : {std::pair{2, "FIC100.OUT"}, {3, "FIC103.OUT"}, {2, "FIC101.OUT"}}) {
    TLink& link = proc.Links[LinkAdd(proc)];
    link.VarID = var;
    // VarOrder is taken from PVOrderAt together with VarID, so links and watchdogs can be compared
    // against the same order value (see the WDLinks check in the first test).
    link.VarOrder = PVOrderAt(proc, var);
    link.Tag = tag;
  }
}

class WatchdogTabsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts such as "1.235" and "2.5" depend on '.' being the separator set here.
    SetDecimalSeparator('.');
    EditAddApp(host.ws);
    AddPlant(proc());
    // The host's page callback refills the page, so ShowPage(kPageProc) fills the grids before the
    // MV watchdog tab is picked.
    host.pages[kPageProc] = [this] { page.Fill(); };
    page.resize(1000, 600);
    page.show();
    host.ShowPage(kPageProc);
    Tab(ProcessorPage::kMVWatchdog);
  }

  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  void Tab(int index) {
    // Tabs change by a mouse click at the centre of the tab's rectangle, in the first QTabWidget
    // found under the page.
    QTabBar* bar = page.findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  // Each tab owns one dialog, which these return by address. The same dialog and the same combo
  // boxes come back on every opening, so a pointer taken at one opening still reads the next one.
  TForm12* Form12() { return &page.findChild<MVWatchdogTab*>()->Dialog(); }
  TForm14* Form14() { return &page.findChild<ProcessorWatchdogTab*>()->Dialog(); }
  QTableView* Grid16() { return Child<QTableView>(&page, "StringGrid16"); }
  QTableView* Grid17() { return Child<QTableView>(&page, "StringGrid17"); }
  QComboBox* Combo(QWidget* w, const char* name) { return Child<QComboBox>(w, name); }
  QLineEdit* Edit(QWidget* w, const char* name) { return Child<QLineEdit>(w, name); }
  void Press(QWidget* w, const char* name) { Click(Child<QPushButton>(w, name)); }
  // Item texts in combo order. This is used to check both the content and the order of the offered
  // variables and sources.
  std::vector<std::string> Items(QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }
  // The six columns of one row of the MV watchdog grid; row 0 is the header.
  std::vector<std::string> Row16(int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < 6; ++c) texts.push_back(CellText(Grid16(), row, c));
    return texts;
  }
  // The item is found by its object name in the page's pop-up menu. If none matches, a failure is
  // recorded and nullptr is returned.
  QAction* PopupItem(const char* name) {
    for (QAction* a : page.findChild<QMenu*>("PopupMenuWatchdog")->actions())
      if (a->objectName() == name) return a;
    ADD_FAILURE() << name;
    return nullptr;
  }
  // Adds a watchdog of V2 through the dialog: V2, the second source, the proposed tags.
  void AddV2() {
    Press(&page, "BitBtn24");
    // Index 0 is V2 only while V2 has no watchdog, because the list holds just the MVs that are
    // still unwatched.
    Choose(Combo(Form12(), "ComboBox1"), 0);
    Choose(Combo(Form12(), "ComboBox4"), 1);
    Press(Form12(), "BitBtn1");
  }

  RecordingPageHost host;
  ProcessorPage page{host};
};

TEST_F(WatchdogTabsWindow, AddingOffersLinkedMVsAndTheirTags) {
  // Row 0 of the grid holds the headers, so watchdogs start at row 1.
  EXPECT_EQ(Row16(0),
            (std::vector<std::string>{"Источник", "Переменная", "Комментарий", "Адрес тэга статуса",
                                      "Адрес тэга запроса", "Действие"}));
  Press(&page, "BitBtn24");
  TForm12* dialog = Form12();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), "Добавить сторож");
  QComboBox* variable = Combo(dialog, "ComboBox1");
  // V1 is a CV and so is absent; both MVs have links.
  EXPECT_EQ(Items(variable), (std::vector<std::string>{"V2", "V3"}));
  // No variable is preselected, so no tags are proposed yet.
  EXPECT_EQ(variable->currentIndex(), -1);
  EXPECT_EQ(Items(Combo(dialog, "ComboBox4")), (std::vector<std::string>{"Sim", "Plant"}));
  EXPECT_EQ(Combo(dialog, "ComboBox2")->currentText(), "игнорировать");

  Choose(variable, 0);
  // The tags are FIC101.OUT with ".WD" and ".ReqMode" appended. FIC101.OUT is the later of V2's
  // two links.
  EXPECT_EQ(Edit(dialog, "Edit1")->text(), "FIC101.OUT.WD");
  EXPECT_EQ(Edit(dialog, "Edit2")->text(), "FIC101.OUT.ReqMode");
  // Choosing a source proposes the tags again, over what was typed.
  Type(Edit(dialog, "Edit1"), "typed");
  Choose(Combo(dialog, "ComboBox4"), 1);
  EXPECT_EQ(Edit(dialog, "Edit1")->text(), "FIC101.OUT.WD");
  // Action index 1 appears in the grid as "ShedMV".
  Choose(Combo(dialog, "ComboBox2"), 1);
  Press(dialog, "BitBtn1");

  EXPECT_FALSE(dialog->isVisible());
  // The source column shows the source's name "OPC.Plant", and the comment column is empty because
  // none was typed.
  EXPECT_EQ(Row16(1), (std::vector<std::string>{"OPC.Plant", "V2", "", "FIC101.OUT.WD",
                                                "FIC101.OUT.ReqMode", "ShedMV"}));
  ASSERT_EQ(proc().WDNum(), 1);
  EXPECT_EQ(proc().WDLinks[1].VarOrder, PVOrderAt(proc(), 2));
  // A successful apply shows no message at all.
  EXPECT_TRUE(host.prompt.boxes.empty());

  // The next opening offers only the MV left, and "Отмена" changes nothing.
  Press(&page, "BitBtn24");
  // V2 is watched now, so only V3 is left. The proposed tag edit starts empty again because no
  // variable is chosen.
  EXPECT_EQ(Items(variable), (std::vector<std::string>{"V3"}));
  EXPECT_EQ(Edit(dialog, "Edit1")->text(), "");
  // BitBtn2 closes the dialog without storing anything.
  Press(dialog, "BitBtn2");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(proc().WDNum(), 1);
}

TEST_F(WatchdogTabsWindow, ApplyWithoutAVariableSaysSoAndStaysOpen) {
  Press(&page, "BitBtn24");
  // Applying with no variable chosen.
  Press(Form12(), "BitBtn1");
  EXPECT_EQ(host.prompt.Last(), kChooseWatchdogVariableMessage);
  // The dialog stays open after the message, so the user can still choose a variable.
  EXPECT_TRUE(Form12()->isVisible());
  EXPECT_EQ(proc().WDNum(), 0);
}

TEST_F(WatchdogTabsWindow, OpeningWarnsWhenThereIsNothingToWatch) {
  struct Case {
    const char* what;
    std::function<void(TProcessor&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no sources", [](TProcessor& p) { p.Servers.Clear(); },
       "Сначала необходимо добавить источники"},
      {"no linked MV", [](TProcessor& p) { p.Links.Clear(); }, "Нет переменных MV в списке связей"},
      {"no variables", [](TProcessor& p) { p.PVs.Clear(); },
       "Сначала необходимо добавить переменные в процессор"},
  };
  for (const Case& c : cases) {
    // All three tables are cleared and the plant is rebuilt for each case, so each case removes
    // exactly one thing from a complete plant.
    proc().PVs.Clear();
    proc().Servers.Clear();
    proc().Links.Clear();
    AddPlant(proc());
    c.change(proc());
    // The change bypasses the host, so the page is refilled by hand before the pop-up item is
    // triggered.
    page.Fill();
    PopupItem("N37")->trigger();
    // Each case gets exactly its own message, as a warning, and no dialog is opened.
    EXPECT_EQ(host.prompt.Last(), c.message) << c.what;
    EXPECT_EQ(host.prompt.boxes.back().kind, "warn") << c.what;
    EXPECT_FALSE(Form12()->isVisible()) << c.what;
  }
}

// With every MV watched, editing still works and keeps the variable.
TEST_F(WatchdogTabsWindow, AllWatchedStillEditsKeepingTheMV) {
  AddV2();
  Press(&page, "BitBtn24");
  // With V2 already watched, index 0 now stands for V3. No source is chosen, which leaves V3's
  // source empty.
  Choose(Combo(Form12(), "ComboBox1"), 0);  // V3
  Press(Form12(), "BitBtn1");
  ASSERT_EQ(proc().WDNum(), 2);

  // Adding is refused once no unwatched MV is left, and the dialog does not open.
  Press(&page, "BitBtn24");
  EXPECT_EQ(host.prompt.Last(), "Сторож есть по всем MV");
  EXPECT_FALSE(Form12()->isVisible());

  // A double click on a data row opens the dialog for editing that watchdog; here row 2 is V3's.
  DoubleClickCell(Grid16(), 2, 1);
  TForm12* dialog = Form12();
  ASSERT_TRUE(dialog->isVisible());
  QComboBox* variable = Combo(dialog, "ComboBox1");
  EXPECT_EQ(variable->currentText(), "V3");
  // While editing, the variable is fixed, so its combo box is disabled.
  EXPECT_FALSE(variable->isEnabled());
  EXPECT_EQ(Edit(dialog, "Edit1")->text(), "FIC103.OUT.WD");
  Type(Edit(dialog, "Edit1"), "FIC103.STATUS");
  Choose(Combo(dialog, "ComboBox2"), 2);
  Press(dialog, "BitBtn1");
  // The source cell stays empty because V3's watchdog never got a source. Action index 2 appears
  // as "ShedController".
  EXPECT_EQ(Row16(2), (std::vector<std::string>{"", "V3", "", "FIC103.STATUS", "FIC103.OUT.ReqMode",
                                                "ShedController"}));
  // Editing keeps the watchdog's variable.
  EXPECT_EQ(proc().WDLinks[2].VarID, 3);

  // The button and the pop-up item edit the selected row; the header row opens nothing.
  ClickCell(Grid16(), 1);
  // N38 edits the row selected just before, which is V2's.
  PopupItem("N38")->trigger();
  EXPECT_EQ(Combo(dialog, "ComboBox1")->currentText(), "V2");
  dialog->hide();
  // With the header row selected, BitBtn25 opens no dialog.
  ClickCell(Grid16(), 0);
  Press(&page, "BitBtn25");
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(WatchdogTabsWindow, DeletingAsksFirst) {
  AddV2();
  ClickCell(Grid16(), 1);
  // The scripted prompter answers the confirmation with no, so nothing is deleted.
  host.prompt.answers = {false};
  Press(&page, "BitBtn26");
  EXPECT_EQ(host.prompt.boxes.back().kind, "confirm");
  EXPECT_EQ(host.prompt.Last(), "Удалить сторож V2?");
  EXPECT_EQ(proc().WDNum(), 1);

  host.prompt.answers = {true};
  // With a yes answer, the pop-up item N39 deletes the selected watchdog.
  PopupItem("N39")->trigger();
  EXPECT_EQ(proc().WDNum(), 0);
  // The grid keeps a blank data row once the last watchdog is gone.
  EXPECT_EQ(Row16(1), std::vector<std::string>(6));

  const size_t boxes = host.prompt.boxes.size();
  Press(&page, "BitBtn26");  // nothing left to delete: nothing asked
  EXPECT_EQ(host.prompt.boxes.size(), boxes);
}

// An open dialog changes nothing once its processor is not current.
TEST_F(WatchdogTabsWindow, OpenDialogIgnoresAnotherProcessor) {
  Press(&page, "BitBtn24");
  Choose(Combo(Form12(), "ComboBox1"), 0);
  // Adding a processor makes it the current one. The dialog still belongs to processor 1.
  EditAddProc(host.ws);  // the user went on to a new processor
  Press(Form12(), "BitBtn1");
  // The apply is refused with a message, and neither processor gets a watchdog.
  EXPECT_EQ(host.prompt.Last(), kProcessorChangedMessage);
  EXPECT_TRUE(Form12()->isVisible());  // back on its processor, the user may apply it
  EXPECT_EQ(proc().WDNum(), 0);
  EXPECT_EQ(host.ws.Apps[1].Procs[2].WDNum(), 0);

  // Once processor 1 is current again, the same open dialog applies normally.
  host.ws.CurProc = 1;
  Press(Form12(), "BitBtn1");
  EXPECT_EQ(proc().WDNum(), 1);
}

TEST_F(WatchdogTabsWindow, ProcessorWatchdogDialogEditsTheHeartbeat) {
  Tab(ProcessorPage::kProcWatchdog);
  // AliveTime is set directly, so page.Fill is needed for the grid to show it.
  proc().AliveTime = 1.23456;
  page.Fill();
  EXPECT_EQ(CellText(Grid17(), 0, 1), "Адрес тэга IsAlive");
  // The waiting time is shown with three decimals: 1.23456 appears as "1.235".
  EXPECT_EQ(CellText(Grid17(), 1, 3), "1.235");

  DoubleClickCell(Grid17(), 1);
  TForm14* dialog = Form14();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "Сторож процессора");
  // No source is chosen yet for the processor watchdog.
  EXPECT_EQ(Combo(dialog, "ComboBox17")->currentIndex(), -1);
  EXPECT_EQ(Edit(dialog, "Edit43")->text(), "1.235");
  Choose(Combo(dialog, "ComboBox17"), 1);
  Type(Edit(dialog, "Edit42"), "APC.IsAlive");
  Type(Edit(dialog, "Edit2"), "DCS.ItIsAlive");
  Press(dialog, "BitBtn1");  // the waiting time as shown: the exact value stays
  EXPECT_FALSE(dialog->isVisible());
  // The edit still held the unchanged rounded text "1.235", so the stored value was not replaced
  // by 1.235.
  EXPECT_DOUBLE_EQ(proc().AliveTime, 1.23456);
  // Source index 1 is stored as server ID 2, which is Plant.
  EXPECT_EQ(proc().WDServerID, 2);
  // Unlike the MV watchdog grid, this grid shows the alias and not the "OPC." name.
  EXPECT_EQ(CellText(Grid17(), 1, 0), "Plant");
  EXPECT_EQ(CellText(Grid17(), 1, 1), "APC.IsAlive");
  EXPECT_EQ(CellText(Grid17(), 1, 2), "DCS.ItIsAlive");

  // A waiting time that is not a number is refused and the dialog stays open.
  Press(&page, "BitBtn28");
  // The tag typed here is not stored, because the apply below is refused.
  Type(Edit(dialog, "Edit42"), "other");
  Type(Edit(dialog, "Edit43"), "long");
  Press(dialog, "BitBtn1");
  EXPECT_EQ(host.prompt.boxes.back().kind, "warn");
  EXPECT_TRUE(dialog->isVisible());
  // The refused apply left even the valid tag edit unstored.
  EXPECT_EQ(proc().IsAliveTag, "APC.IsAlive");
  // A comma is accepted as the separator. The value is stored as 2.5 and shown as "2.5" with the
  // '.' separator.
  Type(Edit(dialog, "Edit43"), "2,5");
  Press(dialog, "BitBtn1");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(proc().AliveTime, 2.5);
  EXPECT_EQ(CellText(Grid17(), 1, 3), "2.5");
}

// Saving through the main window.
class WatchdogSave : public ::testing::Test {
 protected:
  WatchdogSave() {
    // The main window gets the scripted prompter and the recovery folder. The prompter supplies
    // the save paths and records the messages.
    form =
        std::make_unique<TMainForm>(prompt, std::filesystem::path(recovery.path().toStdString()));
    form->show();
  }
  void Command(const QString& text) {
    // Every action of the tree menu whose text matches is triggered.
    for (QAction* a : form->findChild<QMenu*>("treeMenu")->actions())
      if (a->text() == text) a->trigger();
  }
  std::string Path(const std::string& name) {
    return (std::filesystem::path(files.path().toStdString()) / name).string();
  }
  TProcessor& proc() { return form->Ws().Apps[1].Procs[1]; }
  // The warning window is found as a child of the main window.
  TForm15* Warning() { return form->findChild<TForm15*>(); }
  QString Memo() { return Child<QPlainTextEdit>(Warning(), "Memo1")->toPlainText(); }

  // Saved files go to `files`. The main window gets `recovery` as its own folder, so both stay
  // inside temporary folders.
  QTemporaryDir files;
  QTemporaryDir recovery;
  ScriptedPrompter prompt;
  std::unique_ptr<TMainForm> form;
};

TEST_F(WatchdogSave, SaveShowsTheGapsAndWritesTheFileAnyway) {
  Command("Добавить приложение (App)");
  proc().name = "Proc1";
  AddPlant(proc());
  TWDLink& wd = proc().WDLinks[WDAdd(proc())];  // V2 without a source; V3 without a watchdog
  wd.VarID = 2;
  wd.VarOrder = PVOrderAt(proc(), 2);
  // The save path is chosen without an extension; the file is written as "plant.flt".
  prompt.savePaths.push_back(Prompter::SaveChoice{Path("plant"), true});
  Command("Сохранить приложение как...");

  // The file is written even though the check finds gaps.
  EXPECT_TRUE(std::filesystem::exists(Path("plant.flt")));
  ASSERT_TRUE(Warning()->isVisible());
  EXPECT_FALSE(Warning()->isModal());
  EXPECT_EQ(Warning()->windowTitle(), "Предупреждение");
  // The memo lists the processor by name, then one line per gap: a watchdog with no source, and an
  // MV with no watchdog.
  EXPECT_EQ(Memo(),
            "Процессор \"Proc1\":\nСторож 1 не привязан к серверу\nПеременная V3 не имеет сторожа");
  Click(Child<QPushButton>(Warning(), "BitBtn1"));
  EXPECT_FALSE(Warning()->isVisible());

  // Complete watchdogs: "Сохранить приложение" fills the memo but shows no window.
  wd.ServerID = 1;
  // With this second watchdog, V3 is watched and has a source, and the first watchdog's source was
  // set just above.
  TWDLink& second = proc().WDLinks[WDAdd(proc())];
  second.VarID = 3;
  second.ServerID = 2;
  Command("Сохранить приложение");
  EXPECT_FALSE(Warning()->isVisible());
  // When nothing is missing, the memo reads "OK", and a plain save shows no window.
  EXPECT_EQ(Memo(), "Процессор \"Proc1\":\nOK");
}

TEST_F(WatchdogSave, SaveChecksBeforeWritingAndSaveAsOnlyAfterAWrite) {
  Command("Добавить приложение (App)");  // a processor without watchdogs fails the check
  // The folder does not exist, so the write is bound to fail.
  form->Ws().Apps[1].FileName = Path("missing/plant.flt");
  Command("Сохранить приложение");
  EXPECT_EQ(prompt.boxes.size(), 1u);  // the write error
  // The warning still appears, so the check ran before the failed write.
  EXPECT_TRUE(Warning()->isVisible());
  EXPECT_TRUE(Memo().contains("Не сконфигурирован сторож"));

  Warning()->hide();
  // Save as also targets a missing folder. Because the write fails, no warning is shown: save as
  // checks only after a write succeeds.
  prompt.savePaths.push_back(Prompter::SaveChoice{Path("missing/other"), true});
  Command("Сохранить приложение как...");
  EXPECT_FALSE(Warning()->isVisible());
}

}  // namespace
}  // namespace vantrel::ui
