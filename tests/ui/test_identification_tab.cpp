// The tab "Идентификация" in the main window offscreen: the demo heater's recorded step test as
// the processor's value table, the outlet temperature's relations fitted on a worker while the
// window goes on, applied to the heater's matrix, and the matrix page showing them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <memory>
#include <string>

#include "editing/xls_bindings.h"
#include "import/xls_marking.h"
#include "import/xls_table.h"
#include "model/human_numbers.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/table_identification.h"
#include "support/scripted_prompter.h"
#include "support/widget_input.h"
#include "ui/charts/step_view.h"
#include "ui/main_form.h"
#include "ui/pages/ident_tab.h"
#include "ui/pages/sim_page.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;

// The table's columns after "Время", in order: the heater's variables of the same names.
constexpr const char* kColumns[] = {"FIC101", "FIC102", "HIC103", "FI201", "TI202",
                                    "TI301",  "AI302",  "PI303",  "TI304"};

class IdentificationTabWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TMainForm>(prompt, fs::path(recovery.path().toStdString()));
    form->resize(1366, 768);
    form->show();
    form->OpenAppFile(std::string(VANTREL_SOURCE_DIR) + "/examples/heater.flt");
    ASSERT_EQ(form->Ws().AppN(), 1);
    // The table window's marking, as the engineer leaves it: the step test chosen, its title
    // row and first data row marked, every variable's column bound to it.
    TProcessor& proc = form->Ws().Apps[1].Procs[1];
    ASSERT_TRUE(
        XlsChooseFile(proc, std::string(VANTREL_SOURCE_DIR) + "/examples/heater_step_test.txt"));
    CellTextOptions text;
    text.separator = '.';
    ASSERT_TRUE(XlsLoadTable(1, proc, form->ValueTable(), text).ok());
    proc.xls.XLStitlerow = 1;
    proc.xls.XLSDataRow = 2;
    for (int k = 0; k < 9; ++k) {
      int pos = 0;
      for (int p = 1; p <= proc.PVN(); ++p) {
        if (proc.PVs[p].name == kColumns[k]) pos = p;
      }
      ASSERT_GT(pos, 0) << kColumns[k];
      ASSERT_TRUE(XlsBindColumn(proc.xls, k + 2, pos, proc.PVs[pos].Order));
    }
    Open("Симуляция");
    sim = form->findChild<SimulationPage*>();
    ASSERT_NE(sim, nullptr);
    tab = sim->Identification();
    sim->Tabs()->setCurrentWidget(tab);
  }

  QTreeWidget* Tree() { return form->findChild<QTreeWidget*>("tree"); }
  void Open(const QString& node) {
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
      if ((*it)->text(0) != node) continue;
      Tree()->scrollToItem(*it);
      QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                        Tree()->visualItemRect(*it).center());
      return;
    }
    FAIL() << "no node " << node.toStdString();
  }
  // Ticks only the inputs named.
  void Tick(const std::vector<std::string>& names) {
    auto* inputs = Child<QTableWidget>(tab, "IdentInputs");
    for (int r = 0; r < inputs->rowCount(); ++r) {
      QTableWidgetItem* item = inputs->item(r, 0);
      const bool on =
          std::find(names.begin(), names.end(), item->text().toStdString()) != names.end();
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
  }
  bool Calculate() {
    QSignalSpy finished(tab, &IdentificationTab::Finished);
    QTest::mouseClick(Child<QPushButton>(tab, "IdentCalculate"), Qt::LeftButton);
    return finished.count() > 0 || finished.wait(60000);
  }

  QTemporaryDir recovery;
  ScriptedPrompter prompt;
  std::unique_ptr<TMainForm> form;
  SimulationPage* sim = nullptr;
  IdentificationTab* tab = nullptr;
};

// The step test is fitted, its relations applied, and the matrix page shows them.
TEST_F(IdentificationTabWindow, FitAppliedAndShownOnTheMatrixPage) {
  // The CVs are offered as outputs, the MVs and DVs as inputs, each ticked and automatic.
  auto* outputs = Child<QComboBox>(tab, "IdentOutput");
  auto* inputs = Child<QTableWidget>(tab, "IdentInputs");
  ASSERT_EQ(outputs->count(), 4);
  EXPECT_EQ(outputs->itemText(0).toStdString(), "TI301");
  ASSERT_EQ(inputs->rowCount(), 5);
  EXPECT_EQ(inputs->item(0, 0)->text().toStdString(), "FIC101");
  EXPECT_EQ(inputs->item(4, 0)->text().toStdString(), "TI202");
  Tick({"FIC101", "FIC102", "FI201", "TI202"});

  // The fit runs on a worker: the window answers while it does.
  ASSERT_TRUE(Calculate());
  ASSERT_TRUE(prompt.boxes.empty()) << prompt.Last();
  ASSERT_NE(tab->Shown(), nullptr);
  EXPECT_FALSE(tab->Running());
  EXPECT_TRUE(Child<QPushButton>(tab, "IdentCalculate")->isEnabled());
  const QAbstractItemModel* grid = Child<QTableView>(tab, "IdentRelations")->model();
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(grid->headerData(6, Qt::Horizontal).toString().toStdString(), "Запаздывание, мин");
  EXPECT_EQ(grid->index(0, 0).data().toString().toStdString(), "FIC101");
  const double gain = tab->Shown()->relations[0].gain;
  EXPECT_NEAR(gain, 13.2, 1.3);  // the plant's
  EXPECT_EQ(grid->index(0, 2).data().toString().toStdString(),
            FormatReadable(gain, kIdentFigureDigits));  // four significant digits
  EXPECT_TRUE(Child<QLabel>(tab, "IdentSummary")->text().startsWith("Совпадение с измерением: "));
  // The chart: the measured and the predicted outlet temperature over the table's data rows.
  ASSERT_EQ(tab->Points(0).size(), 480u);
  EXPECT_EQ(tab->Points(0).front().first, 2);
  EXPECT_EQ(tab->Points(1).size(), 480u);
  EXPECT_NEAR(tab->Points(1).back().second, tab->Points(0).back().second, 1.5);
  // The selected relation's step response settles at its gain.
  const StepView* step = Child<StepView>(tab, "IdentStepView");
  EXPECT_TRUE(step->Summary().startsWith("Коэффициент усиления: " +
                                         QString::fromStdString(FormatReadable(gain))))
      << step->Summary().toStdString();

  // "Применить" asks before replacing the heater model's relations, then writes them.
  prompt.answers = {true};
  QTest::mouseClick(Child<QPushButton>(tab, "IdentApply"), Qt::LeftButton);
  ASSERT_EQ(prompt.boxes.size(), 2u);
  EXPECT_EQ(prompt.boxes[0].kind, "confirm");
  EXPECT_NE(prompt.boxes[0].text.find("уже заданы связи FIC101 -> TI301"), std::string::npos);
  EXPECT_EQ(prompt.boxes[1].kind, "inform");
  EXPECT_EQ(prompt.boxes[1].text,
            "В матрицу \"Модель печи\" записаны связи FIC101 -> TI301, FIC102 -> TI301, "
            "FI201 -> TI301, TI202 -> TI301");

  Open("Модель печи");
  auto* relationsGrid = form->findChild<QTableView*>("StringGrid6");
  ASSERT_NE(relationsGrid, nullptr);
  const QAbstractItemModel* m = relationsGrid->model();
  int row = -1, col = -1;
  for (int r = 1; r < m->rowCount(); ++r) {
    if (m->index(r, 0).data().toString() == "FIC101") row = r;
  }
  for (int c = 1; c < m->columnCount(); ++c) {
    if (m->index(0, c).data().toString() == "TI301") col = c;
  }
  ASSERT_GT(row, 0);
  ASSERT_GT(col, 0);
  EXPECT_EQ(m->index(row, col).data().toString().toStdString(), "W(s), K = " + FormatReal(gain));
}

TEST_F(IdentificationTabWindow, StoppedFitShowsNothingRefusalIsSaid) {
  Tick({"FIC101", "FIC102", "FI201", "TI202"});
  QSignalSpy finished(tab, &IdentificationTab::Finished);
  QTest::mouseClick(Child<QPushButton>(tab, "IdentCalculate"), Qt::LeftButton);
  EXPECT_TRUE(tab->Running());
  EXPECT_TRUE(Child<QPushButton>(tab, "IdentStop")->isEnabled());
  QTest::mouseClick(Child<QPushButton>(tab, "IdentStop"), Qt::LeftButton);
  ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
  EXPECT_EQ(tab->Shown(), nullptr);
  EXPECT_TRUE(prompt.boxes.empty()) << prompt.Last();  // he stopped it: nothing to say
  EXPECT_FALSE(Child<QPushButton>(tab, "IdentApply")->isEnabled());

  // A choice that gives no problem is refused at once, before any worker starts.
  Tick({});
  QTest::mouseClick(Child<QPushButton>(tab, "IdentCalculate"), Qt::LeftButton);
  EXPECT_FALSE(tab->Running());
  EXPECT_EQ(prompt.Last(), "Выберите хотя бы один вход (MV или DV)");
  Tick({"FIC101"});
  QTest::keyClicks(Child<QLineEdit>(tab, "IdentFromRow"), "1x");
  QTest::mouseClick(Child<QPushButton>(tab, "IdentCalculate"), Qt::LeftButton);
  EXPECT_FALSE(tab->Running());
  EXPECT_NE(prompt.Last().find("Строки с"), std::string::npos) << prompt.Last();
}

}  // namespace
}  // namespace vantrel::ui
