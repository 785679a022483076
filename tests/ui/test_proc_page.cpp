// The processor page in a real window: its grids, its parameters and its popup menu.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include "editing/choice.h"
#include "editing/tree_commands.h"
#include "model/catalogue.h"
#include "model/enums.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/pages/proc_page.h"
#include "ui/pages/var_set_page.h"
#include "ui/pages/variable_page.h"

namespace vantrel::ui {
namespace {

// An application whose processor page, set page and variable page are plugged into the host.
class ProcPageWindow : public ::testing::Test {
 protected:
  // Adds one application, maps each page id to its page's Fill so host.ShowPage refills that page,
  // shows the three pages at a fixed size, and leaves every test on the processor page's variables
  // tab.
  void SetUp() override {
    EditAddApp(host.ws);
    host.pages[kPageProc] = [this] { page.Fill(); };
    host.pages[kPageSet] = [this] { setPage.Fill(); };
    host.pages[kPageVar] = [this] { varPage.Fill(); };
    for (QWidget* w : {static_cast<QWidget*>(&page), static_cast<QWidget*>(&setPage),
                       static_cast<QWidget*>(&varPage)}) {
      // Real geometry is needed: Tab clicks the tab rectangle's centre, and the column-width check
      // below relies on this 900-pixel width.
      w->resize(900, 600);
      w->show();
    }
    host.ShowPage(kPageProc);
    Tab(ProcessorPage::kVariables);
  }

  // Applications and processors are indexed from 1, so this is the first processor of the
  // application SetUp added.
  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  // Names the new variables V1…Vn as CVs, then refills the page so the grid's rows match; without
  // Fill the grid keeps its old row count.
  void AddVariables(int n) {
    for (int i = 1; i <= n; ++i) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = "V" + std::to_string(i);
      pv.role = kRoleCV;
    }
    page.Fill();
  }
  // Clicks the tab as a user would; the ASSERT inside this void helper ends only the helper, not
  // the calling test.
  void Tab(int index) {
    auto* tabs = page.findChild<QTabWidget*>();
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
  }
  // Row 0 is the header and variables start at row 1, so grid row N is variable N.
  QTableView* Grid() { return Child<QTableView>(&page, "StringGrid4"); }
  QPushButton* Button(QWidget* w, const char* name) { return Child<QPushButton>(w, name); }
  QLineEdit* Edit(QWidget* w, const char* name) { return Child<QLineEdit>(w, name); }

  // Declared before the pages, so it is built before they take it by reference in their
  // initialisers.
  RecordingPageHost host;
  ProcessorPage page{host};
  VariableSetPage setPage{host};
  VariablePage varPage{host};
};

// Every attribute's exact text, but the name.
std::vector<std::string> ExactAttributes(const TPV& pv) {
  std::vector<std::string> out;
  // Catalogue order keeps the vectors comparable item by item; the name is skipped so a rename
  // alone leaves them equal.
  for (const TAttrDef& def : AttrCatalogue()) {
    if (def.Name != "name") out.push_back(GetAttrTextExact(pv, def.Name));
  }
  return out;
}

TEST_F(ProcPageWindow, ShowsTheProcessorAndABlankRowWithoutVariables) {
  EXPECT_EQ(Edit(&page, "Edit1")->text(), "Процессор 1");
  EXPECT_EQ(Edit(&page, "Edit17")->text(), "1");
  EXPECT_EQ(Child<QLabel>(&page, "Label31")->text(), "мин");
  EXPECT_EQ(Edit(&page, "archive")->text(), "arc.csv");
  EXPECT_EQ(host.header, "Процессор 1    ");
  QTableView* grid = Grid();
  // With no variables the grid still has two rows: the header and one blank row.
  ASSERT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(CellText(grid, 0, 2), "Имя");
  EXPECT_EQ(CellText(grid, 1, 2), " ");
  EXPECT_FALSE(grid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());

  AddVariables(2);
  proc().PVs[2].role = kRoleMV;
  ASSERT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(CellText(grid, 2, 1), "MV");
  // An MV row's column 4 is tinted (255, 255, 188), while the header row has no background at all.
  EXPECT_EQ(grid->model()->index(2, 4).data(Qt::BackgroundRole).value<QColor>(),
            QColor(255, 255, 188));
  EXPECT_GE(grid->columnWidth(4), 370);  // the last column takes the free width
  const QStringList tabs = [this] {
    QStringList t;
    auto* w = page.findChild<QTabWidget*>();
    for (int i = 0; i < w->count(); ++i) t << w->tabText(i);
    return t;
  }();
  EXPECT_EQ(tabs, (QStringList{"Параметры", "Переменные", "Интеграция", "Сторож MV",
                               "Сторож процессора", "Все атрибуты переменных"}));
}

// A new variable whose control limits lie beyond the engineering ones is repaired.
TEST_F(ProcPageWindow, NewVariableLimitsAreRepaired) {
  // Adding opens the variable page in new-variable mode, with engineering limits 0 to 100 as the
  // defaults.
  Click(Button(&page, "add"));
  ASSERT_EQ(host.LastShown(), kPageVar);
  EXPECT_EQ(host.nav.editMode, kEditNewVar);
  EXPECT_EQ(Edit(&varPage, "Edit5")->text(), "Variable1");
  EXPECT_EQ(Edit(&varPage, "Edit8")->text(), "0");
  EXPECT_EQ(Edit(&varPage, "Edit9")->text(), "100");
  Type(Edit(&varPage, "Edit12"), "0");
  Type(Edit(&varPage, "Edit45"), "150");
  Click(Button(&varPage, "BitBtn8"));

  // The typed 150 lies past the engineering maximum of 100, so saving warns once and stores
  // ControlMax and LimitMax as 100 and ControlMin as 0.
  EXPECT_EQ(host.prompt.Last(), "Пределы были указаны некорректно! Исправлено.");
  ASSERT_EQ(proc().PVN(), 1);
  EXPECT_EQ(proc().PVs[1].ControlMin, 0);
  EXPECT_EQ(proc().PVs[1].ControlMax, 100);
  EXPECT_EQ(proc().PVs[1].LimitMax, 100);
  EXPECT_EQ(host.LastShown(), kPageProc);
  EXPECT_EQ(CellText(Grid(), 1, 2), "Variable1");
}

TEST_F(ProcPageWindow, DeletingThirdOfFiveKeepsGridsConsistent) {
  AddVariables(5);
  // Item 1 chosen, EditSetAddAll puts all five variables into set 1, so the set page's members
  // must follow the deletion too.
  host.ws.CurItem = 1;
  EditSetAddAll(host.ws);
  // Row 3 is V3, because row 0 is the header.
  ClickCell(Grid(), 3);
  host.prompt.answers = {false};  // cancelled first: nothing goes
  Click(Button(&page, "delete"));
  EXPECT_EQ(host.prompt.Last(), "Удалить переменную V3?");
  EXPECT_EQ(proc().PVN(), 5);

  // The scripted answers are used up by now, and this deletion goes through.
  Click(Button(&page, "delete"));
  ASSERT_EQ(proc().PVN(), 4);
  EXPECT_EQ(host.LastShown(), kPageProc);
  QTableView* grid = Grid();
  ASSERT_EQ(grid->model()->rowCount(), 5);
  const char* names[] = {"V1", "V2", "V4", "V5"};
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(CellText(grid, row, 2), names[row - 1]);

  host.ShowPage(kPageSet);
  auto* members = Child<QTableView>(&setPage, "StringGrid14");
  ASSERT_EQ(members->model()->rowCount(), 5);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(CellText(members, row, 2), names[row - 1]);

  // The variable opened from the grid is the one in the row, at its new position.
  host.ShowPage(kPageProc);
  // After V3 is gone, row 3 holds V4, and double-clicking it must open V4 rather than the variable
  // that was deleted.
  DoubleClickCell(Grid(), 3);
  EXPECT_EQ(host.LastShown(), kPageVar);
  EXPECT_EQ(Edit(&varPage, "Edit5")->text(), "V4");
}

TEST_F(ProcPageWindow, RenameOnlyKeepsEveryNumberBitExact) {
  AddVariables(2);
  TPV& pv = proc().PVs[2];
  // 0.1 + 0.2 is not exactly 0.3 as a double, so the field showing "0.3" must not be read back
  // into InitValue.
  pv.InitValue = 0.1 + 0.2;
  pv.ProcValue = 7.25;
  pv.LimitMin = -1.0 / 3;
  pv.ControlMin = 1.0 / 7;
  pv.ControlMax = 99.999999999999986;
  pv.MaxMoveUp = 2.0 / 3;
  pv.averageTime = 1234.5678;
  pv.maxInnovationSize = 0.0123456;
  pv.OptimizationDirect = kOptMax;
  const std::vector<std::string> before = ExactAttributes(pv);

  DoubleClickCell(Grid(), 2);
  ASSERT_EQ(host.LastShown(), kPageVar);
  EXPECT_EQ(host.nav.editMode, kEditVar);
  // The edits show rounded text (0.3, and 1234.5678 as 1235); an OK that changed only the name
  // must keep the full-precision values.
  EXPECT_EQ(Edit(&varPage, "Edit18")->text(), "0.3");
  EXPECT_EQ(Edit(&varPage, "Edit26")->text(), "1235");
  Type(Edit(&varPage, "Edit5"), "TI-2");
  Click(Button(&varPage, "BitBtn8"));

  EXPECT_EQ(host.LastShown(), kPageProc);
  EXPECT_EQ(pv.name, "TI-2");
  EXPECT_EQ(ExactAttributes(pv), before);
  EXPECT_TRUE(host.prompt.boxes.empty());
}

TEST_F(ProcPageWindow, AFieldThatCannotBeReadChangesNothing) {
  AddVariables(1);
  DoubleClickCell(Grid(), 1);
  Type(Edit(&varPage, "Edit5"), "renamed");
  // "." cannot be read as a number, so saving stops with one warning that names the field, and
  // nothing is stored.
  Type(Edit(&varPage, "Edit9"), ".");
  const size_t pages = host.shown.size();
  Click(Button(&varPage, "BitBtn8"));
  ASSERT_EQ(host.prompt.boxes.size(), 1u);
  EXPECT_EQ(host.prompt.boxes[0].kind, "warn");
  EXPECT_NE(host.prompt.Last().find("В поле \"Инженерные границы: Макс. значение\" введено \".\""),
            std::string::npos)
      << host.prompt.Last();
  // The name typed before the bad field is not kept either: nothing is stored unless every field
  // can be read.
  EXPECT_EQ(proc().PVs[1].name, "V1");
  EXPECT_EQ(host.shown.size(), pages);  // the page stays
}

TEST_F(ProcPageWindow, ParametersOkKeepsAnUntouchedPeriodExact) {
  proc().ProcPeriod = 0.123456;
  page.Fill();
  Tab(ProcessorPage::kParams);
  // 0.123456 is shown rounded to four digits, yet an OK with the field untouched keeps the exact
  // stored period.
  EXPECT_EQ(Edit(&page, "Edit17")->text(), "0.1235");
  Type(Edit(&page, "Edit1"), "Furnace");
  Click(Button(&page, "ok"));
  EXPECT_EQ(proc().name, "Furnace");
  EXPECT_EQ(proc().ProcPeriod, 0.123456);
  // One OK rebuilds the tree exactly once.
  EXPECT_EQ(host.treeRebuilds, 1);

  Type(Edit(&page, "Edit17"), "2");
  Click(Button(&page, "ok"));
  EXPECT_EQ(proc().ProcPeriod, 2);
  Click(Button(&page, "back"));
  EXPECT_EQ(host.LastShown(), kPageApp);
}

TEST_F(ProcPageWindow, TheArchiveFileIsTypedOrChosen) {
  Tab(ProcessorPage::kParams);
  Type(Edit(&page, "archive"), "run.csv");
  // Typing alone updates the run's archive field, with no button press.
  EXPECT_EQ(host.run.archiveField, "run.csv");
  // Browsing with a scripted save choice copies the path into the edit, the run's field and the
  // archive file name, and leaves the archive not ready.
  host.prompt.savePaths.push_back(Prompter::SaveChoice{"/data/plant.csv", true});
  Click(Button(&page, "browse"));
  EXPECT_EQ(Edit(&page, "archive")->text(), "/data/plant.csv");
  EXPECT_EQ(host.run.archiveField, "/data/plant.csv");
  EXPECT_EQ(host.run.archive.ArchiveFileName, "/data/plant.csv");
  EXPECT_FALSE(host.run.archive.ArchiveReady);
  // No save choice is scripted this time, so the dialog counts as cancelled.
  Click(Button(&page, "browse"));  // cancelled: nothing changes
  EXPECT_EQ(host.run.archiveField, "/data/plant.csv");
}

TEST_F(ProcPageWindow, PopupOffersEditDeleteOnlyWithVariables) {
  QTableView* grid = Grid();
  const auto visible = [&] {
    // Emits the signal directly instead of a right click, finds the page's menu, lists its visible
    // items and hides it again before returning.
    emit grid->customContextMenuRequested(QPoint(5, 5));
    auto* menu = page.findChild<QMenu*>();
    QStringList items;
    for (QAction* a : menu->actions()) {
      if (a->isVisible()) items << a->text();
    }
    EXPECT_TRUE(menu->actions().back()->isEnabled());  // "Указать в файле"
    menu->hide();
    return items;
  };
  EXPECT_EQ(visible(), (QStringList{"Добавить переменную", "Указать в файле"}));
  AddVariables(1);
  EXPECT_EQ(visible(), (QStringList{"Изменить параметры", "Удалить переменную",
                                    "Добавить переменную", "Указать в файле"}));
  EXPECT_TRUE(Button(&page, "fromFile")->isEnabled());
  // "Изменить параметры" with the header row selected does nothing.
  ClickCell(grid, 0);
  Click(Button(&page, "edit"));
  EXPECT_EQ(host.LastShown(), kPageProc);
  ClickCell(grid, 1);
  Click(Button(&page, "edit"));
  EXPECT_EQ(host.LastShown(), kPageVar);
}

TEST_F(ProcPageWindow, AllAttributesOfASetsMembersByRole) {
  AddVariables(4);
  proc().PVs[2].role = kRoleMV;
  proc().PVs[4].role = kRoleMV;
  // A second set is added only so the set box has two entries; the members come from set 1, which
  // is selected first.
  VSAdd(proc());
  proc().VSs[2].name = "Второй";
  host.ws.CurItem = 1;
  EditSetAddAll(host.ws);
  Tab(ProcessorPage::kAllAttributes);
  auto* sets = Child<QComboBox>(&page, "ComboBox16");
  ASSERT_EQ(sets->count(), 2);
  EXPECT_EQ(sets->currentIndex(), 0);
  EXPECT_EQ(sets->itemText(1), "Второй");
  auto* roles = Child<QComboBox>(&page, "ComboBox15");
  EXPECT_EQ(roles->currentText(), "All");
  // Filtering set 1 by role MV keeps V2 and V4, so the grid has a header row plus two rows, with
  // the role in column 5.
  Choose(roles, 1);  // "MV"
  Click(Button(&page, "Button4"));
  auto* grid = Child<QTableView>(&page, "StringGrid15");
  ASSERT_EQ(grid->model()->rowCount(), 3);
  ASSERT_EQ(grid->model()->columnCount(), 98);
  EXPECT_EQ(CellText(grid, 0, 0), "name");
  EXPECT_EQ(CellText(grid, 1, 0), "V2");
  EXPECT_EQ(CellText(grid, 2, 0), "V4");
  EXPECT_EQ(CellText(grid, 2, 5), "MV");

  // Without a chosen set: the message, and the grid stays.
  sets->setCurrentIndex(-1);
  Click(Button(&page, "Button4"));
  EXPECT_EQ(host.prompt.Last(), "Выберите набор переменных!");
  EXPECT_EQ(grid->model()->rowCount(), 3);

  // The wheel scrolls sideways, one column a notch.
  QScrollBar* bar = grid->horizontalScrollBar();
  // Sends a vertical wheel event to the viewport; 120 is one notch, and each notch down moves the
  // horizontal bar one column right.
  const auto wheel = [&](int dy) {
    const QPointF at(20, 20);
    QWheelEvent e(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &e);
  };
  ASSERT_EQ(bar->value(), 0);
  wheel(-120);
  wheel(-120);
  // Two notches down reach column 2, one notch up returns to 1, and the vertical bar stays at 0
  // throughout.
  EXPECT_EQ(bar->value(), 2);
  wheel(120);
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace vantrel::ui
