// The main window offscreen: the tree, its menu and keys, the file commands, the start and
// application pages, the status bar, the about box and the recovery copies.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "editing/recovery.h"
#include "files/app_file.h"
#include "support/scripted_prompter.h"
#include "support/widget_input.h"
#include "ui/dialogs/about_form.h"
#include "ui/main_form.h"
#include "ui/pages/sim_page.h"
#include "ui/widgets/dialog_title_width.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;

// Positions of the pages in the stack, in the page table's order.
enum : int { kStackStart = 0, kStackApp = 1, kStackProc = 2, kStackSet = 3, kStackTun = 4 };

// Reads the whole file in binary mode so the bytes compare exactly with AppFileBytes; a missing
// file yields an empty string because the failed stream gives an empty iterator range.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Fixture giving each test a freshly shown window, one temporary directory for saved files and
// another whose "recovery" subfolder holds the recovery copies. All windows built by MakeForm
// share the one ScriptedPrompter, so a second window answers from the same queues and records into
// the same boxes.
class MainForm : public ::testing::Test {
 protected:
  MainForm() { form = MakeForm(); }

  // Builds a window on the shared prompter and the fixture's recovery folder, so a window made
  // after another was closed finds the copies the first one left; showing it gives the tree and
  // grids the geometry that the mouse clicks need.
  std::unique_ptr<TMainForm> MakeForm() {
    auto f = std::make_unique<TMainForm>(prompt, RecoveryDir());
    f->show();
    return f;
  }

  fs::path Dir() const { return fs::path(files.path().toStdString()); }
  // The fixture never creates this subfolder; the closing test asserts that it exists afterwards,
  // which shows the window itself makes it.
  fs::path RecoveryDir() const { return fs::path(recovery.path().toStdString()) / "recovery"; }

  Workspace& ws() { return form->Ws(); }
  QTreeWidget* Tree() { return form->findChild<QTreeWidget*>("tree"); }
  QStackedWidget* Pages() { return form->findChild<QStackedWidget*>("pages"); }
  QString Header() { return form->findChild<QLabel*>("header")->text(); }
  QString Memo() { return form->findChild<QPlainTextEdit*>("memo")->toPlainText(); }

  // Matches the exact action text in the tree menu; an unknown text records a non-fatal failure
  // and returns null, so Command skips it and the test goes on.
  QAction* MenuItem(const QString& text) {
    for (QAction* a : form->findChild<QMenu*>("treeMenu")->actions())
      if (a->text() == text) return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
  }
  // Triggers the action directly rather than through the popup, so it also reaches commands that
  // aboutToShow has hidden; the running-application test depends on this to see the save commands
  // refuse.
  void Command(const QString& text) {
    if (QAction* a = MenuItem(text)) a->trigger();
  }

  // The tree's nodes in tree order, each indented by two blanks per level.
  std::vector<std::string> TreeTexts() {
    std::vector<std::string> texts;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
      int depth = 0;
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
      texts.push_back(std::string(2 * depth, ' ') + (*it)->text(0).toStdString());
    }
    return texts;
  }
  // The post-decrement compares before counting down, so nth = 0 returns the first match and nth =
  // 1 skips one match and returns the second, as in Node("Набор", 1).
  QTreeWidgetItem* Node(const QString& text, int nth = 0) {
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
      if ((*it)->text(0) == text && nth-- == 0) return *it;
    ADD_FAILURE() << "no node " << text.toStdString();
    return nullptr;
  }
  // Scrolls first so that the item's visual rect lies inside the viewport and the click at its
  // centre lands on it; if the node is missing, Node has already reported a failure and nothing is
  // clicked.
  void Click(const QString& text, int nth = 0) {
    QTreeWidgetItem* item = Node(text, nth);
    if (!item) return;
    Tree()->scrollToItem(item);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                      Tree()->visualItemRect(item).center());
  }

  // Queues one save-dialog result (the full path in the files directory, plus whether the dialog
  // itself confirmed replacing an existing file) and then runs "Сохранить приложение как...";
  // dialogConfirmed = false models a dialog that did not ask.
  void SaveAs(const std::string& name, bool dialogConfirmed = true) {
    prompt.savePaths.push_back(Prompter::SaveChoice{(Dir() / name).string(), dialogConfirmed});
    Command("Сохранить приложение как...");
  }

  // Members are destroyed in reverse order, so the window goes first, before the prompter and the
  // directories it uses.
  QTemporaryDir files;
  QTemporaryDir recovery;
  ScriptedPrompter prompt;
  std::unique_ptr<TMainForm> form;
};

// A new window is locked with no applications, shows the start page of a nine-page stack and has
// an empty tree.
TEST_F(MainForm, StartsLockedOnTheStartPageWithItsTexts) {
  EXPECT_TRUE(ws().TimerLock);
  EXPECT_EQ(ws().AppN(), 0);
  EXPECT_EQ(form->Nav().pageState, kPageStart);
  EXPECT_EQ(form->Run().runInterval, 1000);
  EXPECT_EQ(Pages()->currentIndex(), kStackStart);
  EXPECT_EQ(Pages()->count(), 9);
  EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(form->windowTitle(), "Vantrel Design");
  EXPECT_EQ(Tree()->headerItem()->text(0), "Структура");
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);

  // The start memo holds exactly four lines; only the last two (the version line and a rule of 56
  // underscores) are checked.
  const QStringList lines = Memo().split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[2], "Vantrel Design ver. 1.02.246E");
  EXPECT_EQ(lines[3], QString(56, '_'));
  EXPECT_TRUE(form->findChild<QPlainTextEdit*>("memo2")->toPlainText().isEmpty());
  EXPECT_EQ(form->findChild<QLabel*>("statusVersion")->text(), "Версия 1.02.246E      ");
  EXPECT_EQ(form->findChild<QLabel*>("statusHint")->text(),
            "Двойной щелчок по таблице открывает свойства выделенного элемента");

  // The "check" button appends one line to the memo, so only the text's ending is compared.
  form->findChild<QPushButton*>("check")->click();
  EXPECT_TRUE(Memo().endsWith("\nПрроверка ОК"));
}

// Adding an application builds its whole subtree (one processor with a set, a matrix and a
// simulation node), unlocks the workspace and selects the application node.
TEST_F(MainForm, NewApplicationShowsItsTreeAndPage) {
  Command("Добавить приложение (App)");
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Приложение 1 ()", "  Процессор 1", "    Набор",
                                                   "    Конфигурация", "    Симуляция"}));
  EXPECT_FALSE(ws().TimerLock);
  EXPECT_EQ(Pages()->currentIndex(), kStackApp);
  EXPECT_EQ(form->findChild<QLineEdit*>("appName")->text(), "Приложение 1");
  EXPECT_EQ(Header(), "Приложение 1         ");
  EXPECT_EQ(Tree()->currentItem(), Node("Приложение 1 ()"));
  // Row 0 of the processor grid is a header row of column titles; each processor follows it, so
  // one processor makes two rows.
  const QAbstractItemModel* grid = form->findChild<QTableView*>("procGrid")->model();
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->index(0, 0).data().toString(), "Имя");
  EXPECT_EQ(grid->index(0, 4).data().toString(), "ReqMode");
  EXPECT_EQ(grid->index(1, 0).data().toString(), "Процессор 1");
  EXPECT_EQ(grid->index(1, 1).data().toString(), "Processor");
}

// The application page's Ok stores name and comment into the model, then the tree, window title
// and header all reflect the new name along with the changed mark.
TEST_F(MainForm, ApplicationPageOkRenamesAndItsGridOpensAProcessor) {
  Command("Добавить приложение (App)");
  form->findChild<QLineEdit*>("appName")->setText("Печь");
  form->findChild<QLineEdit*>("appComment")->setText("нагрев");
  form->findChild<QPushButton*>("appOk")->click();
  EXPECT_EQ(ws().Apps[1].name, "Печь");
  EXPECT_EQ(TreeTexts()[0], "Печь (*)");  // never saved, but changed
  EXPECT_EQ(form->windowTitle(), "Печь* — Vantrel Design");
  EXPECT_EQ(Header(), "Печь    нагрев     ");

  auto* grid = form->findChild<QTableView*>("procGrid");
  // A double click as the window system delivers it: a click, then the second press.
  auto doubleClick = [grid](int row) {
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  };
  doubleClick(0);
  EXPECT_EQ(Pages()->currentIndex(), kStackApp);  // the header row opens nothing
  // CurProc is reset to 0 first, so the following check proves that the double click on row 1
  // selected processor 1 and that the value is not left over from adding it.
  ws().CurProc = 0;
  doubleClick(1);
  EXPECT_EQ(ws().CurProc, 1);
  EXPECT_EQ(form->Nav().pageState, kPageProc);
  EXPECT_EQ(Pages()->currentIndex(), kStackProc);
  EXPECT_EQ(Tree()->currentItem(), Node("Процессор 1"));
}

TEST_F(MainForm, ClicksOnTheTreeOpenTheirPages) {
  Command("Добавить приложение (App)");
  struct Case {
    const char* node;
    int page, stack, item;
  };
  // Order matters: the application node's text changes from "()" to "(*)" only after the matrix
  // page has been shown, so the application case must come after "Конфигурация". CurItem is 1 for
  // the set and matrix nodes and 0 for the others.
  for (const Case c :
       {Case{"Набор", kPageSet, kStackSet, 1}, Case{"Конфигурация", kPageTun, kStackTun, 1},
        Case{"Симуляция", kPageSim, 6, 0}, Case{"Процессор 1", kPageProc, kStackProc, 0},
        Case{"Приложение 1 (*)", kPageApp, kStackApp, 0}}) {  // the matrix was associated
    SCOPED_TRACE(c.node);
    Click(c.node);
    EXPECT_EQ(form->Nav().pageState, c.page);
    EXPECT_EQ(Pages()->currentIndex(), c.stack);
    EXPECT_EQ(ws().CurApp, 1);
    EXPECT_EQ(ws().CurItem, c.item);
  }
}

// Arrow keys in the tree move the selection and show the page of the node reached; Return shows it
// again and Delete runs the delete command.
TEST_F(MainForm, KeysMoveOpenAndDelete) {
  Command("Добавить приложение (App)");
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_Down);  // to "Процессор 1": moving shows its page
  EXPECT_EQ(form->Nav().pageState, kPageProc);
  EXPECT_EQ(Pages()->currentIndex(), kStackProc);
  // Cleared so that the Return key is seen to set CurProc back to 1.
  ws().CurProc = 0;
  QTest::keyClick(Tree(), Qt::Key_Return);  // shows the node's page again
  EXPECT_EQ(ws().CurProc, 1);
  QTest::keyClick(Tree(), Qt::Key_Down);
  EXPECT_EQ(form->Nav().pageState, kPageSet);
  // Showing the matrix first asks to associate it with the set (yes), then the deletion (no).
  prompt.answers = {true, false};
  QTest::keyClick(Tree(), Qt::Key_Down);  // "Конфигурация"
  EXPECT_EQ(form->Nav().pageState, kPageTun);
  // The first Delete takes the queued "no", so the matrix stays; with the queue spent, the second
  // Delete goes through, as the count falling to 0 shows.
  QTest::keyClick(Tree(), Qt::Key_Delete);
  EXPECT_EQ(prompt.Last(), "Удалить Конфигурация?");
  EXPECT_EQ(ws().Apps[1].Procs[1].TunN(), 1);
  QTest::keyClick(Tree(), Qt::Key_Delete);
  EXPECT_EQ(ws().Apps[1].Procs[1].TunN(), 0);
  EXPECT_EQ(form->Nav().pageState, kPageProc);
  // What remains is the application, its processor, the set and the simulation node, with the
  // processor page shown.
  EXPECT_EQ(TreeTexts().size(), 4u);
}

// Add commands act on the processor that owns the selected node, not on the last processor added.
TEST_F(MainForm, AddCommandsGoIntoTheSelectedNodesProcessor) {
  Command("Добавить приложение (App)");
  Command("Добавить процессор");
  EXPECT_EQ(Tree()->currentItem(), Node("Процессор 2"));
  // Tree order puts processor 1's subtree first, so the first "Симуляция" match is processor 1's.
  Click("Симуляция", 0);  // processor 1's
  Command("Добавить набор переменных");
  // Processor 1 now has two sets while processor 2 keeps its single one.
  EXPECT_EQ(ws().Apps[1].Procs[1].VSN(), 2);
  EXPECT_EQ(ws().Apps[1].Procs[2].VSN(), 1);
  EXPECT_EQ(form->Nav().pageState, kPageSet);
  EXPECT_EQ(form->Nav().editMode, kEditNewSet);
  EXPECT_EQ(Tree()->currentItem(), Node("Набор", 1));  // the new set is selected after the rebuild
  Command("Добавить косв. измерение");                 // still processor 1
  EXPECT_EQ(ws().Apps[1].Procs[1].EFN(), 1);
  Click("Процессор 2");
  Command("Добавить конфигурацию");
  EXPECT_EQ(ws().Apps[1].Procs[2].TunN(), 2);
  EXPECT_EQ(form->Nav().pageState, kPageTun);

  // A rebuild that shows no other page (here a save) keeps the node selected, so the next
  // command does not fall to the last node of the tree.
  Click("Процессор 1");
  SaveAs("plant");
  EXPECT_EQ(Tree()->currentItem(), Node("Процессор 1"));
  Command("Добавить набор переменных");
  // The set went to processor 1, now three sets, which proves the selection survived the save's
  // rebuild.
  EXPECT_EQ(ws().Apps[1].Procs[1].VSN(), 3);
}

// Deleting the only set is refused with a message, and the memo is empty afterwards.
TEST_F(MainForm, DeletingAsksOrRefusesAndAlwaysClearsTheMemos) {
  Command("Добавить приложение (App)");
  Click("Набор");
  Command("Удалить");
  EXPECT_EQ(prompt.Last(), "Необходим хотя бы один набор переменных!");
  EXPECT_EQ(ws().Apps[1].Procs[1].VSN(), 1);
  EXPECT_TRUE(Memo().isEmpty());

  Click("Процессор 1");
  prompt.answers = {false};
  Command("Удалить");
  EXPECT_EQ(prompt.Last(), "Удалить процессор Процессор 1?");
  // The queued "no" kept the processor; the next Delete, with no answer queued, removes it and
  // falls back to the application page.
  EXPECT_EQ(ws().Apps[1].ProcN(), 1);
  Command("Удалить");
  EXPECT_EQ(ws().Apps[1].ProcN(), 0);
  EXPECT_EQ(Pages()->currentIndex(), kStackApp);
  EXPECT_EQ(TreeTexts(), std::vector<std::string>{"Приложение 1 (*)"});

  Command("Удалить");  // on the application page: the application
  EXPECT_EQ(prompt.Last(), "Удалить приложение Приложение 1?");
  EXPECT_EQ(ws().AppN(), 0);
  EXPECT_EQ(Pages()->currentIndex(), kStackStart);
  EXPECT_TRUE(Header().isEmpty());
}

// The first close is declined through the queued answer; the second, with the queue empty, goes
// through and returns to the start page with an empty tree.
TEST_F(MainForm, ClosingAnApplicationAsksFirst) {
  Command("Добавить приложение (App)");
  prompt.answers = {false};
  Command("Закрыть приложение");
  EXPECT_EQ(prompt.Last(), "Закрыть приложение Приложение 1?");
  EXPECT_EQ(ws().AppN(), 1);
  Command("Закрыть приложение");
  EXPECT_EQ(ws().AppN(), 0);
  EXPECT_EQ(form->Nav().pageState, kPageStart);
  EXPECT_TRUE(Header().isEmpty());
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}

// After Save As, the model keeps the full name with extension while Nav().lastFileName keeps the
// path as typed, without ".flt"; the file's bytes equal AppFileBytes of the application.
TEST_F(MainForm, SaveAsWritesTheFileAndNamesItInTheTree) {
  Command("Добавить приложение (App)");
  SaveAs("plant");
  ASSERT_TRUE(fs::exists(Dir() / "plant.flt"));
  EXPECT_EQ(TreeTexts()[0], "Приложение 1 (plant.flt)");
  EXPECT_EQ(ws().Apps[1].FileName, (Dir() / "plant.flt").string());
  EXPECT_EQ(form->Nav().lastFileName, (Dir() / "plant").string());
  EXPECT_EQ(form->windowTitle(), "plant.flt — Vantrel Design");
  EXPECT_TRUE(Header().endsWith(QString::fromStdString((Dir() / "plant.flt").string())));
  EXPECT_EQ(ReadFile(Dir() / "plant.flt"), AppFileBytes(ws().Apps[1]));

  // "Сохранить приложение" writes to the same file again.
  ws().Apps[1].comment = "второй раз";
  Command("Сохранить приложение");
  EXPECT_EQ(ReadFile(Dir() / "plant.flt"), AppFileBytes(ws().Apps[1]));
  EXPECT_TRUE(prompt.boxes.empty());
}

// The extension check is case-sensitive: "a.flt" is written unchanged, while "b.FLT" gets ".flt"
// appended; the tree then names the last file saved.
TEST_F(MainForm, SaveAsAppendsTheExtensionOnlyWhenMissing) {
  Command("Добавить приложение (App)");
  SaveAs("a.flt");
  SaveAs("b.FLT");
  EXPECT_TRUE(fs::exists(Dir() / "a.flt"));
  EXPECT_FALSE(fs::exists(Dir() / "a.flt.flt"));
  EXPECT_TRUE(fs::exists(Dir() / "b.FLT.flt"));
  EXPECT_EQ(TreeTexts()[0], "Приложение 1 (b.FLT.flt)");
}

// With no file name yet, the plain save goes through the save dialog; once a name is set, it
// writes without one.
TEST_F(MainForm, SaveWithoutAFileNameAsksForOne) {
  Command("Добавить приложение (App)");
  Command("Сохранить приложение");  // the dialog is cancelled: nothing is written
  EXPECT_TRUE(ws().Apps[1].FileName.empty());
  prompt.savePaths.push_back(Prompter::SaveChoice{(Dir() / "new").string(), true});
  Command("Сохранить приложение");
  EXPECT_TRUE(fs::exists(Dir() / "new.flt"));
  prompt.savePaths.push_back(Prompter::SaveChoice{(Dir() / "other").string(), true});
  Command("Сохранить приложение");  // now it has a name: no dialog
  // The "other" entry is still queued, showing that no dialog consumed it.
  EXPECT_EQ(prompt.savePaths.size(), 1u);
  EXPECT_FALSE(fs::exists(Dir() / "other.flt"));
}

// Save as asks before replacing a file the dialog did not confirm.
TEST_F(MainForm, SaveAsAsksBeforeReplacingUnconfirmed) {
  Command("Добавить приложение (App)");
  { std::ofstream(Dir() / "plant.flt") << "the old file"; }
  // The dialog confirmed "plant", but "plant.flt" is what would be replaced.
  prompt.answers = {false};
  // The dialog confirmed "plant", but the written name becomes "plant.flt", so the window asks on
  // its own; the queued "no" leaves the old bytes and no file name.
  SaveAs("plant", true);
  EXPECT_EQ(prompt.Last(), "Файл plant.flt уже существует. Заменить?");
  EXPECT_EQ(ReadFile(Dir() / "plant.flt"), "the old file");
  EXPECT_TRUE(ws().Apps[1].FileName.empty());

  prompt.boxes.clear();
  SaveAs("plant.flt", true);  // the dialog asked about this very file
  EXPECT_TRUE(prompt.boxes.empty());
  EXPECT_EQ(ReadFile(Dir() / "plant.flt"), AppFileBytes(ws().Apps[1]));

  SaveAs("plant.flt", false);  // a dialog that did not ask
  EXPECT_EQ(prompt.Last(), "Файл plant.flt уже существует. Заменить?");
}

// The parent folder does not exist, so writing fails; exactly one warning box appears, naming the
// file with its appended extension, and no file name is recorded.
TEST_F(MainForm, WriteErrorsShowTheFileLayersMessage) {
  Command("Добавить приложение (App)");
  prompt.savePaths.push_back(Prompter::SaveChoice{(Dir() / "missing" / "plant").string(), true});
  Command("Сохранить приложение как...");
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].kind, "warn");
  EXPECT_NE(prompt.Last().find("plant.flt"), std::string::npos) << prompt.Last();
  EXPECT_TRUE(ws().Apps[1].FileName.empty());
}

// Separators are listed as "-" so that the groups of commands are checked together with the order.
TEST_F(MainForm, TreeMenuListsItsCommandsInOrder) {
  QStringList items;
  for (QAction* a : form->findChild<QMenu*>("treeMenu")->actions())
    items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items, (QStringList{"Добавить приложение (App)", "Сохранить приложение",
                                "Сохранить приложение как...", "Загрузить приложение",
                                "Закрыть приложение", "-", "Добавить процессор", "-",
                                "Добавить набор переменных", "Добавить конфигурацию",
                                "Добавить косв. измерение", "-", "Удалить"}));
  // Visibility is decided when the menu is about to show, so the signal is emitted by hand before
  // the checks.
  emit form->findChild<QMenu*>("treeMenu")->aboutToShow();  // nothing open yet
  EXPECT_FALSE(MenuItem("Удалить")->isVisible());
  EXPECT_TRUE(MenuItem("Загрузить приложение")->isVisible());
}

// With an application running (GoApp), the menu hides every command that acts on an application,
// while the save commands refuse with a message before any dialog opens.
TEST_F(MainForm, RunningAppIsNotSavedAndMenuHidesCommands) {
  Command("Добавить приложение (App)");
  QMenu* menu = form->findChild<QMenu*>("treeMenu");
  const QStringList appItems = {"Сохранить приложение",      "Сохранить приложение как...",
                                "Закрыть приложение",        "Добавить процессор",
                                "Добавить набор переменных", "Добавить конфигурацию",
                                "Добавить косв. измерение",  "Удалить"};
  const QStringList always = {"Добавить приложение (App)", "Загрузить приложение"};
  emit menu->aboutToShow();
  for (const QString& t : appItems + always)
    EXPECT_TRUE(MenuItem(t)->isVisible()) << t.toStdString();

  // aboutToShow reads the flag anew on each emission, so setting it directly is enough.
  ws().Apps[1].GoApp = true;
  emit menu->aboutToShow();
  for (const QString& t : appItems) EXPECT_FALSE(MenuItem(t)->isVisible()) << t.toStdString();
  for (const QString& t : always) EXPECT_TRUE(MenuItem(t)->isVisible()) << t.toStdString();

  prompt.savePaths.push_back(Prompter::SaveChoice{(Dir() / "plant").string(), true});
  Command("Сохранить приложение");
  // The save refuses before reaching the dialog, so the queued path stays unused for the next
  // command.
  EXPECT_EQ(prompt.Last(), "Остановите приложение");
  prompt.boxes.clear();
  Command("Сохранить приложение как...");
  EXPECT_EQ(prompt.Last(), "Остановите приложение");
  EXPECT_EQ(prompt.savePaths.size(), 1u);  // no dialog was shown
  EXPECT_FALSE(fs::exists(Dir() / "plant.flt"));

  Click("Конфигурация");
  QTest::keyClick(Tree(), Qt::Key_Delete);  // the key follows the menu
  EXPECT_EQ(ws().Apps[1].Procs[1].TunN(), 1);
}

// Both a wrong extension and no extension are refused with an information box. The window starts
// locked, so the unlocked state afterwards shows that even a refused load releases the lock.
TEST_F(MainForm, LoadRefusesOtherFileTypes) {
  for (const char* name : {"plant.txt", "plant"}) {
    prompt.openPaths.push_back((Dir() / name).string());
    Command("Загрузить приложение");
    EXPECT_EQ(prompt.Last(), "Выбран неверный тип файла!");
    EXPECT_EQ(prompt.boxes.back().kind, "inform");
    EXPECT_EQ(ws().AppN(), 0);
    EXPECT_FALSE(ws().TimerLock);
  }
}

// Loading a second copy appends a new application after the first and selects it. Each application
// with two processors makes nine nodes (itself, two processors, three children each), so the
// loaded one starts at 9 and its second processor at 9 + 1 + 4 = 14.
TEST_F(MainForm, LoadOfASavedFileRebuildsTheTree) {
  Command("Добавить приложение (App)");
  Command("Добавить процессор");
  SaveAs("plant");
  fs::copy_file(Dir() / "plant.flt", Dir() / "copy.flt");  // the same file is not opened twice
  prompt.openPaths.push_back((Dir() / "copy.flt").string());
  Command("Загрузить приложение");
  EXPECT_TRUE(prompt.boxes.empty());
  ASSERT_EQ(ws().AppN(), 2);
  EXPECT_EQ(ws().CurApp, 2);
  EXPECT_EQ(ws().CurProc, 1);
  EXPECT_FALSE(ws().TimerLock);
  EXPECT_EQ(form->Nav().pageState, kPageApp);
  EXPECT_EQ(Pages()->currentIndex(), kStackApp);
  EXPECT_EQ(Tree()->currentItem(), Node("Приложение 1 (copy.flt)"));
  const auto texts = TreeTexts();
  ASSERT_EQ(texts.size(), 18u);
  EXPECT_EQ(texts[9], "Приложение 1 (copy.flt)");
  EXPECT_EQ(texts[10], "  Процессор 1");
  EXPECT_EQ(texts[14], "  Процессор 2");
  EXPECT_EQ(form->windowTitle(), "copy.flt — Vantrel Design");
}

// A malformed file gives a warning that names it, adds nothing and releases the lock.
TEST_F(MainForm, LoadFailuresAndCancelLeaveTheWorkspaceUnlocked) {
  { std::ofstream(Dir() / "bad.flt") << "\r\n*=proc\r\n"; }
  prompt.openPaths.push_back((Dir() / "bad.flt").string());
  Command("Загрузить приложение");
  EXPECT_EQ(prompt.boxes.back().kind, "warn");
  EXPECT_NE(prompt.Last().find("bad.flt"), std::string::npos) << prompt.Last();
  EXPECT_EQ(ws().AppN(), 0);
  EXPECT_FALSE(ws().TimerLock);

  // Locked by hand, then the load runs with no queued path, so the dialog is cancelled; the lock
  // must still be released.
  ws().TimerLock = true;
  Command("Загрузить приложение");  // cancelled
  EXPECT_FALSE(ws().TimerLock);
}

// At the application limit the load returns before both its dialog and the unlock, so the lock set
// by hand stays.
TEST_F(MainForm, LoadDoesNothingWithTwentyApplicationsOpen) {
  for (int i = 0; i < kMaxApps; ++i) Command("Добавить приложение (App)");
  ws().TimerLock = true;
  prompt.openPaths.push_back((Dir() / "plant.flt").string());
  Command("Загрузить приложение");
  EXPECT_EQ(prompt.openPaths.size(), 1u);  // no dialog
  EXPECT_TRUE(prompt.boxes.empty());
  EXPECT_TRUE(ws().TimerLock);
}

TEST_F(MainForm, DoubleClickOnTheStatusBarReturnsToTheStartPage) {
  Command("Добавить приложение (App)");
  Click("Набор");
  ASSERT_EQ(Pages()->currentIndex(), kStackSet);
  // A non-empty header is set first, so that clearing it on the double click can be observed.
  form->SetHeader("Набор    x");
  QTest::mouseDClick(form->findChild<QLabel*>("statusHint"), Qt::LeftButton);
  EXPECT_EQ(form->Nav().pageState, kPageStart);
  EXPECT_EQ(Pages()->currentIndex(), kStackStart);
  EXPECT_TRUE(Header().isEmpty());

  Click("Приложение 1 ()");
  // The status bar itself, not only its hint label, responds to a double click.
  QTest::mouseDClick(form->statusBar(), Qt::LeftButton);
  EXPECT_EQ(Pages()->currentIndex(), kStackStart);
  EXPECT_TRUE(Header().isEmpty());
}

// Triggering the about command twice reuses one box; it is not modal, and its Ok button hides it
// without deleting it.
TEST_F(MainForm, AboutBoxIsOneModelessWindow) {
  QAction* about = nullptr;
  for (QAction* a : form->menuBar()->actions())
    if (a->text() == "О программе") about = a;
  ASSERT_NE(about, nullptr);
  about->trigger();
  about->trigger();
  const auto boxes = form->findChildren<TformAbout*>();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0]->isVisible());
  EXPECT_FALSE(boxes[0]->isModal());
  EXPECT_EQ(boxes[0]->windowTitle(), "О программе");
  bool heading = false;
  for (QLabel* l : boxes[0]->findChildren<QLabel*>()) heading |= l->text() == "Контактные данные: ";
  EXPECT_TRUE(heading);
  for (QPushButton* b : boxes[0]->findChildren<QPushButton*>())
    if (b->text() == "Ok") b->click();
  EXPECT_FALSE(boxes[0]->isVisible());
}

// Each dialog owned by the window is shown and must be at least as wide as DialogWidthForTitle
// gives for its title.
TEST_F(MainForm, DialogsAreAsWideAsTheirTitles) {
  // The window's own dialogs, each with its title.
  for (QDialog* dialog : form->findChildren<QDialog*>()) {
    dialog->show();
    EXPECT_GE(dialog->width(), DialogWidthForTitle(dialog->windowTitle()))
        << dialog->windowTitle().toStdString();
    dialog->hide();
  }
  // A fixed dialog titled later with a long name, as the priority boxes are, keeps the width of
  // its title when its layout sets its size again.
  QDialog fixed(form.get());
  auto* layout = new QVBoxLayout(&fixed);
  auto* label = new QLabel("Приоритет", &fixed);
  layout->addWidget(label);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  fixed.show();
  // The title is set after showing, so the width must follow a title that arrives late.
  fixed.setWindowTitle("Температура газа на выходе печи");
  const int needed = DialogWidthForTitle(fixed.windowTitle());
  EXPECT_GE(fixed.width(), needed);
  label->setText("Приоритет управления");
  // activate() makes the fixed-size layout compute the size again for the longer label; the width
  // must not shrink below what the title needs.
  layout->activate();
  EXPECT_GE(fixed.width(), needed);
  EXPECT_EQ(fixed.minimumWidth(), fixed.maximumWidth());  // still a fixed frame
}

// OpenAppFile on a second window behaves like the load command, including the wrong-type message,
// which lands in the shared prompter.
TEST_F(MainForm, FileNamedAtStartOpensAsTheLoadCommandWould) {
  Command("Добавить приложение (App)");
  SaveAs("plant");
  auto second = MakeForm();
  second->OpenAppFile((Dir() / "plant.flt").string());
  EXPECT_EQ(second->Ws().AppN(), 1);
  EXPECT_EQ(second->windowTitle(), "plant.flt — Vantrel Design");
  second->OpenAppFile((Dir() / "plant.txt").string());
  EXPECT_EQ(prompt.Last(), "Выбран неверный тип файла!");
}

// Four applications are closed in different states: saved then changed, never saved but renamed,
// saved after its last change, and never changed. The recovery question names only the first two,
// so only changed work that is not saved is kept.
TEST_F(MainForm, ClosingKeepsUnsavedApplicationsForTheNextStart) {
  Command("Добавить приложение (App)");
  SaveAs("plant");
  Command("Добавить приложение (App)");  // never saved
  form->findChild<QLineEdit*>("appName")->setText("Новая");
  form->findChild<QPushButton*>("appOk")->click();
  Command("Добавить приложение (App)");
  SaveAs("third");                       // saved after its last change
  Command("Добавить приложение (App)");  // never changed
  Click("Приложение 1 (plant.flt)");
  Command("Добавить процессор");  // changed after its save
  prompt.boxes.clear();

  form->close();
  // Closing locks the workspace and asks nothing; the copies are written to the recovery folder
  // instead.
  EXPECT_TRUE(ws().TimerLock);
  EXPECT_TRUE(prompt.boxes.empty());  // nothing is asked at closing
  ASSERT_TRUE(fs::exists(RecoveryDir()));

  form = MakeForm();
  prompt.choices = {kRecoveryOpen};
  // Answering "open" restores both kept applications, including the processor added after the save
  // and the original file name.
  form->OfferRecovery();
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].kind, "choose");
  EXPECT_EQ(prompt.Last(), RecoveryQuestion(RecoveryList(RecoveryDir())));
  EXPECT_NE(prompt.Last().find(": Приложение 1 (plant.flt), Новая."), std::string::npos);
  ASSERT_EQ(ws().AppN(), 2);
  EXPECT_EQ(ws().Apps[1].ProcN(), 2);
  EXPECT_EQ(ws().Apps[1].FileName, (Dir() / "plant.flt").string());
  EXPECT_EQ(ws().Apps[2].name, "Новая");
  EXPECT_EQ(form->Nav().pageState, kPageApp);
  // Reopened, they are changed: the mark says that plant.flt does not hold what is shown.
  EXPECT_EQ(TreeTexts()[0], "Приложение 1 (plant.flt*)");
  Click("Приложение 1 (plant.flt*)");
  EXPECT_EQ(form->windowTitle(), "plant.flt* — Vantrel Design");

  // Offered once a session; the copies stay until the window keeps its own at closing.
  prompt.boxes.clear();
  form->OfferRecovery();
  EXPECT_TRUE(prompt.boxes.empty());
  // The second offer shows nothing, yet both copies remain on disk until this window's own closing
  // replaces them.
  EXPECT_EQ(RecoveryList(RecoveryDir()).size(), 2u);
  Command("Сохранить приложение");
  EXPECT_EQ(TreeTexts()[0], "Приложение 1 (plant.flt)");
  EXPECT_EQ(form->windowTitle(), "plant.flt — Vantrel Design");
  form->close();
  const auto left = RecoveryList(RecoveryDir());
  // After saving plant.flt, only "Новая" is still changed, so closing keeps a copy for it alone.
  ASSERT_EQ(left.size(), 1u);  // the saved one is gone, the other kept anew
  EXPECT_EQ(left[0].name, "Новая");
}

// Choosing "later" opens nothing and keeps the copy; a later closing adds its own copies to it,
// and only a confirmed discard removes them all.
TEST_F(MainForm, DeclinedRecoveryCopiesStayUntilDiscardedOnPurpose) {
  Command("Добавить приложение (App)");
  form->findChild<QLineEdit*>("appName")->setText("Первая");
  form->findChild<QPushButton*>("appOk")->click();
  form->close();

  form = MakeForm();
  prompt.choices = {kRecoveryLater};
  form->OfferRecovery();
  EXPECT_EQ(ws().AppN(), 0);
  ASSERT_EQ(RecoveryList(RecoveryDir()).size(), 1u);
  // A later closing with other changes adds its copies to the declined ones.
  Command("Добавить приложение (App)");
  form->findChild<QLineEdit*>("appName")->setText("Вторая");
  form->findChild<QPushButton*>("appOk")->click();
  form->close();

  form = MakeForm();
  prompt.boxes.clear();
  prompt.choices = {kRecoveryDiscard};
  prompt.answers = {false};  // "Удалить" asks first; cancelled, nothing goes
  form->OfferRecovery();
  // The first box is the choice listing both copies in the order they were kept; the second asks
  // whether to discard, and the queued "no" keeps both copies.
  ASSERT_EQ(prompt.boxes.size(), 2u);
  EXPECT_NE(prompt.boxes[0].text.find(": Первая, Вторая."), std::string::npos);
  EXPECT_EQ(prompt.boxes[1].kind, "confirm");
  EXPECT_EQ(prompt.boxes[1].text, kRecoveryDiscardQuestion);
  EXPECT_EQ(RecoveryList(RecoveryDir()).size(), 2u);
  prompt.choices = {kRecoveryDiscard};
  prompt.answers = {true};
  form->OfferRecovery();
  EXPECT_TRUE(RecoveryList(RecoveryDir()).empty());
  EXPECT_EQ(ws().AppN(), 0);
}

// The changed mark compares the application with what its file holds: Ok with no change adds no
// mark, and renaming back to the saved name removes it again.
TEST_F(MainForm, ChangesAreMarkedUntilSaved) {
  Command("Добавить приложение (App)");
  SaveAs("plant");
  auto* name = form->findChild<QLineEdit*>("appName");
  auto* ok = form->findChild<QPushButton*>("appOk");
  ok->click();  // nothing changed
  EXPECT_EQ(TreeTexts()[0], "Приложение 1 (plant.flt)");
  name->setText("Печь");
  ok->click();
  EXPECT_EQ(TreeTexts()[0], "Печь (plant.flt*)");
  EXPECT_EQ(form->windowTitle(), "plant.flt* — Vantrel Design");
  prompt.answers = {false};
  Command("Закрыть приложение");
  // When the application is changed, the close question names the full file path and adds the
  // warning about lost changes; after a save it ends at the question mark.
  EXPECT_EQ(prompt.Last(), "Закрыть приложение Печь (" + (Dir() / "plant.flt").string() +
                               ")? Несохранённые изменения будут потеряны.");
  name->setText("Приложение 1");  // back to what the file holds
  ok->click();
  EXPECT_EQ(TreeTexts()[0], "Приложение 1 (plant.flt)");
  name->setText("Печь");
  ok->click();
  Command("Сохранить приложение");
  EXPECT_EQ(TreeTexts()[0], "Печь (plant.flt)");
  EXPECT_EQ(form->windowTitle(), "plant.flt — Vantrel Design");
  prompt.answers = {false};
  Command("Закрыть приложение");
  EXPECT_EQ(prompt.Last(), "Закрыть приложение Печь (" + (Dir() / "plant.flt").string() + ")?");
}

// The simulation page's check boxes are commands like any other: a click marks the application
// changed at once, and setting the box back takes the mark away.
TEST_F(MainForm, SimPageBoxesMarkTheApplicationChanged) {
  Command("Добавить приложение (App)");
  SaveAs("plant");
  // The simulation page is shown directly, without a tree click.
  form->ShowPage(kPageSim);
  auto* sim = form->findChild<SimulationPage*>();
  ASSERT_NE(sim, nullptr);
  sim->Tabs()->setCurrentIndex(0);  // "Параметры"
  // Which radio button changes PacketGo depends on its current value: if it is true, "simOneProc"
  // changes it and "simAllProcs" sets it back, and the reverse if it is false.
  const bool all = ws().CurrentApp()->PacketGo;
  struct Case {
    const char* name;
    const char* change;  // the object names of the buttons clicked
    const char* back;
  };
  const Case cases[] = {
      {"SimMode", "simMode", "simMode"},
      {"InitInnoToZero", "simInnoZero", "simInnoZero"},
      {"PacketGo", all ? "simOneProc" : "simAllProcs", all ? "simAllProcs" : "simOneProc"},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(Child<QAbstractButton>(sim, c.change), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), "plant.flt* — Vantrel Design") << c.name;
    QTest::mouseClick(Child<QAbstractButton>(sim, c.back), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), "plant.flt — Vantrel Design") << c.name;
  }
}

// The boxes and lists that store at a click on the set, matrix and estimator pages, and the
// estimator's "Проверка", which stores the formula it checks, mark the application changed at
// once; setting them back takes the mark away.
TEST_F(MainForm, BoxesStoringAtAClickMarkTheApplicationChanged) {
  const fs::path file = Dir() / "heater.flt";
  // The sample is copied into the temporary folder so that the test works on its own copy.
  fs::copy_file(fs::path(VANTREL_SOURCE_DIR) / "examples/heater.flt", file);
  form->OpenAppFile(file.string());
  ASSERT_EQ(ws().AppN(), 1);
  struct Case {
    const char* node;
    const char* change;        // the button clicked, or the list chosen from, to change the model
    const char* back;          // the button clicked to set it back (a list: its entry shown)
    const char* formula = "";  // "Проверка": the formula typed before the change
  };
  const Case cases[] = {
      {"Основной набор", "CheckBox14", "CheckBox14"}, {"Модель печи", "CheckBox12", "CheckBox12"},
      {"Модель печи", "CheckBox8", "CheckBox8"},      {"Нагрузка", "RadioButton8", "RadioButton9"},
      {"Нагрузка", "ComboBox19", "ComboBox19"},  // the optimisation's direction
      {"Нагрузка", "EFCheck", "EFCheck", "FI201"},
  };
  // setCurrentIndex alone does not emit activated, the signal of a user's choice, so it is emitted
  // by hand to make the page store the entry.
  const auto choose = [](QComboBox* list, int entry) {
    list->setCurrentIndex(entry);
    emit list->activated(entry);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + c.change);
    Click(QString::fromUtf8(c.node));
    QWidget* page = Pages()->currentWidget();
    // When the name belongs to a list, another entry is chosen (1 if entry 0 is shown, else 0) and
    // then the shown entry is chosen again.
    if (auto* list = page->findChild<QComboBox*>(c.change)) {
      const int shown = list->currentIndex();
      choose(list, shown == 0 ? 1 : 0);
      EXPECT_EQ(form->windowTitle(), "heater.flt* — Vantrel Design");
      choose(list, shown);
      EXPECT_EQ(form->windowTitle(), "heater.flt — Vantrel Design");
      continue;
    }
    auto* change = page->findChild<QAbstractButton*>(c.change);
    auto* back = page->findChild<QAbstractButton*>(c.back);
    ASSERT_TRUE(change && back);
    // Only the EFCheck case types a formula before the click; the shown text is put back before
    // the second click, so the formula stored then matches the file again.
    auto* formula = page->findChild<QLineEdit*>("Edit28");
    const QString shown = formula ? formula->text() : QString();
    if (*c.formula) formula->setText(QString::fromUtf8(c.formula));
    change->click();
    EXPECT_EQ(form->windowTitle(), "heater.flt* — Vantrel Design");
    if (*c.formula) formula->setText(shown);
    back->click();
    EXPECT_EQ(form->windowTitle(), "heater.flt — Vantrel Design");
  }
  EXPECT_TRUE(prompt.boxes.empty());
}

// Showing a page only reads the model: an application opened from its file and looked at on
// every page of the tree stays as its file holds it.
TEST_F(MainForm, LookingAtEveryPageChangesNothing) {
  const fs::path file = Dir() / "heater.flt";
  fs::copy_file(fs::path(VANTREL_SOURCE_DIR) / "examples/heater.flt", file);
  form->OpenAppFile(file.string());
  ASSERT_EQ(ws().AppN(), 1);
  const std::vector<std::string> nodes = TreeTexts();
  // A fresh iterator is counted to position i each round, so no item pointer is carried across a
  // click that may rebuild the tree.
  for (size_t i = 0; i < nodes.size(); ++i) {
    QTreeWidgetItemIterator it(Tree());
    for (size_t k = 0; k < i && *it; ++k) ++it;
    ASSERT_TRUE(*it);
    Tree()->scrollToItem(*it);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(*it).center());
    EXPECT_EQ(form->windowTitle(), "heater.flt — Vantrel Design") << nodes[i];
  }
  EXPECT_TRUE(prompt.boxes.empty());
}

// A file already open is not loaded twice: the load shows that application and says so, and saving
// another application under that name is refused with a warning.
TEST_F(MainForm, AFileIsOpenAsOneApplicationOnly) {
  Command("Добавить приложение (App)");
  SaveAs("plant");
  Command("Добавить приложение (App)");
  prompt.boxes.clear();
  // The path is spelled with "." but still names the same file, and the window recognises it as
  // already open.
  prompt.openPaths.push_back((Dir() / "." / "plant.flt").string());
  Command("Загрузить приложение");
  EXPECT_EQ(ws().AppN(), 2);
  EXPECT_EQ(ws().CurApp, 1);  // shown instead
  EXPECT_EQ(Pages()->currentIndex(), kStackApp);
  EXPECT_EQ(Tree()->currentItem(), Node("Приложение 1 (plant.flt)"));
  EXPECT_FALSE(ws().TimerLock);
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.Last(), "Файл plant.flt уже открыт как приложение Приложение 1.");

  // Nor may another application be saved as that file.
  const std::string before = ReadFile(Dir() / "plant.flt");
  Click("Приложение 2 ()");
  SaveAs("plant");
  EXPECT_EQ(prompt.boxes.back().kind, "warn");
  EXPECT_EQ(prompt.Last(),
            "Файл plant.flt уже открыт как приложение Приложение 1. Выберите другое имя.");
  // The refused save leaves the second application without a file name and the file's bytes
  // untouched.
  EXPECT_EQ(ws().Apps[2].FileName, "");
  EXPECT_EQ(ReadFile(Dir() / "plant.flt"), before);
  Click("Приложение 1 (plant.flt)");
  prompt.boxes.clear();
  SaveAs("plant.flt");  // the application's own file
  EXPECT_TRUE(prompt.boxes.empty());
}

// When every application is saved at closing, the next window's recovery offer shows nothing and
// opens nothing.
TEST_F(MainForm, ClosingWithEverythingSavedKeepsNothing) {
  Command("Добавить приложение (App)");
  SaveAs("plant");
  form->close();
  form = MakeForm();
  form->OfferRecovery();
  EXPECT_TRUE(prompt.boxes.size() == 0u);
  EXPECT_EQ(ws().AppN(), 0);
}

}  // namespace
}  // namespace vantrel::ui
