// The main window offscreen with the demo application running under its real timers: the run goes
// on while the engineer looks at other pages, and the trend charts take the size of their tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_prompter.h"
#include "ui/charts/trend_chart_view.h"
#include "ui/charts/trend_charts.h"
#include "ui/main_form.h"
#include "ui/pages/sim_page.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;

int DataRows(const fs::path& archive) {
  std::ifstream in(archive, std::ios::binary);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += !line.empty();
  return lines - 1;  // the header
}

class RunInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TMainForm>(prompt, fs::path(recovery.path().toStdString()));
    form->setWindowState(Qt::WindowNoState);
    form->resize(1366, 768);
    form->show();
    form->Run().archiveField = Archive().string();
    form->OpenAppFile(std::string(VANTREL_SOURCE_DIR) + "/examples/heater.flt");
    ASSERT_EQ(form->Ws().AppN(), 1);
    sim = form->findChild<SimulationPage*>();
    ASSERT_NE(sim, nullptr);
  }

  fs::path Archive() const { return fs::path(files.path().toStdString()) / "arc.csv"; }
  QTreeWidget* Tree() { return form->findChild<QTreeWidget*>("tree"); }
  void Click(QTreeWidgetItem* item) {
    Tree()->scrollToItem(item);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                      Tree()->visualItemRect(item).center());
  }
  void ShowSimPage() {
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
      if ((*it)->text(0) == "Симуляция") return Click(*it);
    }
    FAIL() << "no simulation node";
  }

  QTemporaryDir files;
  QTemporaryDir recovery;
  ScriptedPrompter prompt;
  std::unique_ptr<TMainForm> form;
  SimulationPage* sim = nullptr;
};

TEST_F(RunInWindow, RunKeepsSteppingWhateverPageIsShown) {
  ShowSimPage();
  QTest::mouseClick(sim->startButton, Qt::LeftButton);
  while (form->Run().runInterval > 10) QTest::mouseClick(sim->accelerateButton, Qt::LeftButton);
  const TApp& app = form->Ws().Apps[1];
  const auto stepsWhile = [&](const std::function<void()>& show) {
    show();
    const double before = app.CurTime;
    QTest::qWait(300);
    return (app.CurTime - before) / app.timeStep;
  };
  EXPECT_GT(stepsWhile([&] { Click(Tree()->topLevelItem(0)); }), 0);  // the application's page
  EXPECT_GT(stepsWhile([&] { QTest::mouseDClick(form->statusBar(), Qt::LeftButton); }), 0);
  ASSERT_EQ(form->Nav().pageState, kPageStart);
  ShowSimPage();
  ASSERT_TRUE(sim->stopButton->isVisible());
  QTest::mouseClick(sim->stopButton, Qt::LeftButton);

  // One archive row for every step, none lost while the other pages were shown.
  const double steps = app.CurTime / app.timeStep;
  EXPECT_GT(steps, 0);
  EXPECT_EQ(DataRows(Archive()), static_cast<int>(std::lround(steps)));
  QTest::qWait(50);
  EXPECT_EQ(app.CurTime / app.timeStep, steps);  // stopped
}

// Trend charts take the size of their tab when first shown and follow the window.
TEST_F(RunInWindow, TrendChartsTakeTheirTabsSize) {
  ShowSimPage();
  TrendCharts* trends = sim->Trends();
  ASSERT_GT(trends->ChartCount(), 1);
  ASSERT_FALSE(trends->isVisible());  // built while hidden
  sim->Tabs()->setCurrentWidget(trends);
  QApplication::processEvents();

  const QWidget* area = trends->findChild<QScrollArea*>()->viewport();
  const auto heights = [&] {
    std::vector<int> h;
    for (int k = 0; k < trends->ChartCount(); ++k) h.push_back(trends->ChartView(k)->height());
    return h;
  };
  // Each row of charts gets its share of the area's height (less the chart's labels), and the
  // charts of one column lie one under the other.
  const std::vector<int> first = heights();
  for (int k = 0; k < trends->ChartCount(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(first[static_cast<size_t>(k)], area->height() / trends->Columns() / 2);
    if (k >= trends->Columns()) {
      const QRect above = trends->ChartView(k - trends->Columns())->geometry();
      EXPECT_GT(trends->ChartView(k)->y(), above.bottom());
    }
  }

  form->resize(1920, 1080);
  QApplication::processEvents();
  const std::vector<int> larger = heights();
  for (size_t k = 0; k < larger.size(); ++k) EXPECT_GT(larger[k], first[k]) << k;
}

}  // namespace
}  // namespace vantrel::ui
