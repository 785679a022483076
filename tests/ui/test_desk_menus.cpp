// The main window's "Файл" and "Правка" menus offscreen, with their keys: undo and redo of an
// edit, the changed mark, the recent files, and the tree following the page shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "editing/rel_page.h"
#include "editing/tree_commands.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "files/app_file.h"
#include "model/tables.h"
#include "support/scripted_prompter.h"
#include "ui/main_form.h"
#include "ui/pages/tun_page.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;

// DeskMenus gives each test a fresh main window. The file and save questions the window asks are
// answered from the prompt's openPaths and savePaths queues. Each test must fill those queues
// before pressing the key that asks.
class DeskMenus : public ::testing::Test {
 protected:
  DeskMenus() {
    // The "recentFiles" key is cleared before any form exists, so the recent list starts empty.
    // Without this, files saved by an earlier test or run would appear, and the "nothing yet"
    // check would fail.
    QSettings(QSettings::UserScope, "vantrel", "vantrel").remove("recentFiles");
    form = MakeForm();
  }

  // The form is shown and made the active window so the window's shortcuts react to the key
  // sequences that Keys sends. A window that never becomes active fails here instead of silently
  // ignoring every key later.
  std::unique_ptr<TMainForm> MakeForm() {
    auto f = std::make_unique<TMainForm>(prompt, fs::path(recovery.path().toStdString()));
    f->show();
    QApplication::setActiveWindow(f.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
    return f;
  }

  // plant.flt: V1..V5 (CV, MV, DV, CV, MV) in one set, which the matrix follows: inputs V2, V5,
  // V3; outputs V1, V4.
  std::string WritePlant() {
    // The plant is built in a workspace of its own, not the form's. It reaches the form only
    // through the file that the test opens.
    Workspace w;
    // Tables are indexed from 1. Everything below relies on EditAddApp leaving Apps[1], Procs[1],
    // VSs[1] and Tuns[1] in place.
    EditAddApp(w);
    TProcessor& proc = w.Apps[1].Procs[1];
    const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleDV, kRoleCV, kRoleMV};
    TVarSet& set = proc.VSs[1];
    // Each new variable takes its name and role from the loop counter. Its Order is appended to
    // the set by pre-incrementing VarN, so V1 lands at VarOrder[1] and V5 at VarOrder[5].
    for (int v = 1; v <= 5; ++v) {
      TPV& pv = proc.PVs[PVAdd(proc)];
      pv.name = "V" + std::to_string(v);
      pv.role = roles[v - 1];
      set.VarOrder[++set.VarN] = pv.Order;
    }
    // The set is prepared before the matrix is built from it. TunBuild therefore sees the five
    // variables and lays them out as the comment above describes.
    VSPrepare(proc, set);
    TunBuild(proc.Tuns[1], proc, 1);
    const std::string path = (fs::path(files.path().toStdString()) / "plant.flt").string();
    // EXPECT is used rather than ASSERT because gtest's ASSERT cannot return a value. A failed
    // write still returns the path, and the later Open then finds nothing.
    EXPECT_TRUE(AppFileWrite(w.Apps[1], path));
    return path;
  }

  Workspace& ws() { return form->Ws(); }
  // This is cell (1,1) of the first matrix, the relation that StoreRelation edits.
  TTF& Relation() { return ws().Apps[1].Procs[1].Tuns[1].TF(1, 1); }

  // The top menu is matched by its exact title, and aboutToShow is emitted so items filled or
  // enabled on opening are current. An item matches on its exact text or on that text followed by
  // ":". So "Отменить" finds "Отменить: изменение связи V2 → V1".
  QAction* MenuItem(const QString& menu, const QString& text) {
    for (QAction* m : form->menuBar()->actions()) {
      if (m->text() != menu || !m->menu()) continue;
      emit m->menu()->aboutToShow();  // as when the menu opens
      for (QAction* a : m->menu()->actions())
        if (a->text() == text || a->text().startsWith(text + ":")) return a;
    }
    ADD_FAILURE() << "no menu item " << menu.toStdString() << " / " << text.toStdString();
    return nullptr;
  }
  // Returns an empty string when the item is absent, after MenuItem has recorded the failure.
  QString ItemText(const QString& menu, const QString& text) {
    QAction* a = MenuItem(menu, text);
    return a ? a->text() : QString();
  }
  void Keys(const QKeySequence& keys) { QTest::keySequence(form.get(), keys); }

  QTreeWidget* Tree() { return form->findChild<QTreeWidget*>("tree"); }
  // Walks the whole tree in order and returns the first item whose first column matches. If two
  // nodes share the text, the later one is never found.
  QTreeWidgetItem* Node(const QString& text) {
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
      if ((*it)->text(0) == text) return *it;
    ADD_FAILURE() << "no node " << text.toStdString();
    return nullptr;
  }
  // Returns an empty string when no tree item is current.
  QString CurrentNode() { return Tree()->currentItem() ? Tree()->currentItem()->text(0) : ""; }

  // The path must be queued before Ctrl+O, because the open command takes its file from the
  // prompt's queue.
  void Open(const std::string& path) {
    prompt.openPaths.push_back(path);
    Keys(QKeySequence(Qt::CTRL | Qt::Key_O));
  }
  // "OK" of the relation page on relation V2 -> V1 of the current matrix, with gain `k`.
  void StoreRelation(const std::string& k) {
    // Only the kind and gain are changed; every other field stays as the page shows it. ApplyReply
    // handles the OK reply as the window would, and each call adds one step to the edit history.
    const std::optional<RelPageView> view = RelPageOpen(ws(), 1, 1);
    ASSERT_TRUE(view);
    RelPageFields fields = view->fields;
    fields.kind = kTFTransfer;
    fields.k = k;
    form->ApplyReply(EditRelPageOk(ws(), view->cell, fields), {});
  }

  // These members are declared before form. They are built before the constructor makes the form
  // and destroyed after it, since members are destroyed in reverse order.
  QTemporaryDir files;
  QTemporaryDir recovery;
  ScriptedPrompter prompt;
  std::unique_ptr<TMainForm> form;
};

TEST_F(DeskMenus, UndoBringsBackTheRelationRedoRepeatsIt) {
  Open(WritePlant());
  ASSERT_EQ(ws().AppN(), 1);
  // Selecting this node shows the matrix page, kPageTun.
  Tree()->setCurrentItem(Node("Конфигурация"));
  ASSERT_EQ(form->Nav().pageState, kPageTun);
  // This undo text is whatever showing the matrix left behind. The check after the two undos
  // compares against it to confirm that both stores were taken back.
  const QString opened = ItemText("Правка", "Отменить");  // what showing the matrix changed
  StoreRelation("2");
  StoreRelation("5");
  // The undo item names the latest step, k=5. Redo stays disabled because nothing has been undone
  // yet.
  EXPECT_EQ(ItemText("Правка", "Отменить"), "Отменить: изменение связи V2 → V1");
  EXPECT_FALSE(MenuItem("Правка", "Повторить")->isEnabled());

  // The first undo drops the k=5 step, so the relation reads the earlier gain of 2.
  Keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(Relation().k, 2);
  EXPECT_EQ(ItemText("Правка", "Повторить"), "Повторить: изменение связи V2 → V1");
  EXPECT_EQ(form->Nav().pageState, kPageTun);  // the page stays, filled anew
  EXPECT_EQ(CurrentNode(), "Конфигурация");
  Keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  EXPECT_EQ(Relation().k, 5);

  // Two undos take back both stores. The relation returns to the type the file holds.
  Keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(Relation().typ, kTFNone);  // as the file holds it
  EXPECT_EQ(ItemText("Правка", "Отменить"), opened);

  // Not while the application runs.
  StoreRelation("7");
  // While GoApp is set, undo is disabled both in the menu and on Ctrl+Z, so k stays at 7. The flag
  // is cleared again after the checks.
  ws().Apps[1].GoApp = true;
  EXPECT_FALSE(MenuItem("Правка", "Отменить")->isEnabled());
  Keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(Relation().k, 7);
  ws().Apps[1].GoApp = false;
}

// The "*" mark appears in both the window title and the application's tree node.
TEST_F(DeskMenus, TheChangedMarkAppearsAndGoesWithSave) {
  const std::string path = WritePlant();
  Open(path);
  EXPECT_EQ(form->windowTitle(), "plant.flt — Vantrel Design");
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Приложение 1 (plant.flt)");
  StoreRelation("2");
  EXPECT_EQ(form->windowTitle(), "plant.flt* — Vantrel Design");
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Приложение 1 (plant.flt*)");
  Keys(QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(form->windowTitle(), "plant.flt — Vantrel Design");
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Приложение 1 (plant.flt)");
  // Read in binary mode so the bytes are compared unchanged against AppFileBytes, the in-memory
  // serialisation the save is expected to write.
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), {}) == AppFileBytes(ws().Apps[1]));

  // A save keeps the history; taking the step back marks the application changed, and making
  // it again brings back what the file holds.
  Keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
  // An undo past the save point changes the application away from the file, so the mark returns.
  // Redo brings it back to the saved state, and the mark goes.
  EXPECT_EQ(form->windowTitle(), "plant.flt* — Vantrel Design");
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Приложение 1 (plant.flt*)");
  Keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  EXPECT_EQ(form->windowTitle(), "plant.flt — Vantrel Design");
}

TEST_F(DeskMenus, RecentFilesListASavedFileAndOpenIt) {
  const QString recent = "Последние файлы";
  // The list is disabled because the fixture cleared the stored recent files.
  EXPECT_FALSE(MenuItem("Файл", recent)->isEnabled());  // nothing yet
  MenuItem("Файл", "Новое приложение")->trigger();
  ASSERT_EQ(ws().AppN(), 1);
  const std::string saved = (fs::path(files.path().toStdString()) / "kiln.flt").string();
  prompt.savePaths.push_back(Prompter::SaveChoice{saved, true});
  // Ctrl+Shift+S takes its path from the queued SaveChoice. FileName then holds that path.
  Keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ASSERT_EQ(ws().Apps[1].FileName, saved);
  Keys(QKeySequence(Qt::CTRL | Qt::Key_W));  // "Закрыть", confirmed
  ASSERT_EQ(ws().AppN(), 0);

  // Another window, as at the next start, lists it and opens it from the list.
  form.reset();
  form = MakeForm();
  QAction* list = MenuItem("Файл", recent);
  ASSERT_TRUE(list && list->isEnabled());
  // The submenu fills its entries on its own aboutToShow. MenuItem emitted only the top menu's
  // signal, so this one is emitted here before the entries are read.
  emit list->menu()->aboutToShow();
  const QList<QAction*> files = list->menu()->actions();
  ASSERT_EQ(files.size(), 1);
  // Each entry is "&" plus its number, two spaces, then the full path.
  EXPECT_EQ(files[0]->text(), "&1  " + QString::fromStdString(saved));
  files[0]->trigger();
  ASSERT_EQ(ws().AppN(), 1);
  EXPECT_EQ(ws().Apps[1].FileName, saved);
}

TEST_F(DeskMenus, TheTreeFollowsARelationOpenedFromTheMatrix) {
  Open(WritePlant());
  Tree()->setCurrentItem(Node("Конфигурация"));
  // openRelation is a callable member of the matrix page. It is checked non-empty before the test
  // calls it directly, as a click in the matrix would.
  auto* matrix = form->findChild<RelationMatrixPage*>();
  ASSERT_TRUE(matrix && matrix->openRelation);
  // The tree is first moved away to the processor node. Opening the relation must then move it
  // back to Конфигурация.
  Tree()->setCurrentItem(Node("Процессор 1"));
  ws().CurItem = 1;
  matrix->openRelation(1, 1);
  EXPECT_EQ(form->Nav().pageState, kPageRelProp);
  EXPECT_EQ(CurrentNode(), "Конфигурация");
}

}  // namespace
}  // namespace vantrel::ui
