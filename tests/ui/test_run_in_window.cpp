// The main window offscreen with the demo application running under its real timers: the run goes
// on while the engineer looks at other pages, and the trend charts take the size of their tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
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

#include "model/tables.h"
#include "support/scripted_prompter.h"
#include "support/widget_input.h"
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
  QTest::mouseClick(Child<QPushButton>(sim, "simStart"), Qt::LeftButton);
  while (form->Run().runInterval > 10)
    QTest::mouseClick(Child<QPushButton>(sim, "simAccelerate"), Qt::LeftButton);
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
  ASSERT_TRUE(Child<QPushButton>(sim, "simStop")->isVisible());
  QTest::mouseClick(Child<QPushButton>(sim, "simStop"), Qt::LeftButton);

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

// A CV's chart draws the limits the optimizer holds it in and its steady-state target as dashed
// lines with a legend, leaves a limit out while it is switched off, and a time window narrows the
// axis to the newest part of the run, whose labels read hours and minutes.
TEST_F(RunInWindow, TrendGuideLinesAndTimeWindow) {
  ShowSimPage();
  TrendCharts* trends = sim->Trends();
  sim->Tabs()->setCurrentWidget(trends);
  QApplication::processEvents();
  auto* limits = trends->findChild<QCheckBox*>("trendLimitLines");
  auto* target = trends->findChild<QCheckBox*>("trendTargetLine");
  auto* window = trends->findChild<QComboBox*>("trendWindow");
  ASSERT_TRUE(limits && target && window);
  EXPECT_EQ(form->width(), 1366);  // the tab's controls leave the window on the screen
  EXPECT_EQ(window->currentText(), "всё");
  int k = 0;
  while (k < trends->ChartCount() && trends->LabelText(k, 0) != "TI301") ++k;
  ASSERT_LT(k, trends->ChartCount());
  trends->findChild<QScrollArea*>()->ensureWidgetVisible(trends->ChartView(k));
  QApplication::processEvents();
  QChart* chart = trends->ChartView(k)->chart();
  TPV& ti301 = form->Ws().CurrentProc()->PVs[PVPosByName(*form->Ws().CurrentProc(), "TI301")];

  // The visible lines of a title, each run of points on its own.
  const auto lines = [&](const QString& title) {
    std::vector<QList<QPointF>> out;
    for (QAbstractSeries* s : chart->series()) {
      auto* line = qobject_cast<QLineSeries*>(s);
      if (line && line->name() == title && line->isVisible() && line->count() > 0) {
        out.push_back(line->points());
      }
    }
    return out;
  };
  const auto steps = [&](int n) {
    for (int i = 0; i < n; ++i)
      QTest::mouseClick(Child<QPushButton>(sim, "simStep"), Qt::LeftButton);
    trends->Flush();
  };
  steps(5);
  EXPECT_TRUE(lines("Верхняя граница").empty());  // off until asked for
  EXPECT_FALSE(chart->legend()->isVisible());

  QTest::mouseClick(limits, Qt::LeftButton);
  QTest::mouseClick(target, Qt::LeftButton);
  steps(25);
  const auto high = lines("Верхняя граница");
  const auto low = lines("Нижняя граница");
  const auto goal = lines("Цель");
  ASSERT_EQ(high.size(), 1u);
  ASSERT_EQ(low.size(), 1u);
  ASSERT_EQ(goal.size(), 1u);
  EXPECT_EQ(high[0].size(), 31);  // the whole history, from the point of the build
  for (const QPointF& p : high[0]) EXPECT_EQ(p.y(), 382);
  for (const QPointF& p : low[0]) EXPECT_EQ(p.y(), 378);
  EXPECT_EQ(goal[0].back().y(), ti301.SSvalue);
  EXPECT_TRUE(lines("HLValue").empty());  // the dashed lines stand in for the solid ones
  EXPECT_TRUE(lines("SSValue").empty());
  EXPECT_TRUE(chart->legend()->isVisible());
  QApplication::processEvents();  // the legend lays out its entries when it is next drawn
  QStringList entries;
  for (QLegendMarker* m : chart->legend()->markers()) {
    if (m->isVisible()) entries << m->label();
  }
  EXPECT_EQ(entries, (QStringList{"Границы", "Цель"}));

  // A limit switched off is not drawn while it is off.
  ti301.limited = false;
  steps(4);
  ti301.limited = true;
  steps(3);
  const auto broken = lines("Верхняя граница");
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_EQ(broken[0].size(), 31);
  EXPECT_EQ(broken[1].size(), 3);
  EXPECT_EQ(broken[1].front().x() - broken[0].back().x(), 5);

  // The time axis: the whole run, then its newest ten minutes, in hours and minutes.
  auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first());
  ASSERT_NE(axis, nullptr);
  const double now = form->Ws().Apps[1].CurTime;
  ASSERT_EQ(now, 37);  // minutes
  EXPECT_EQ(axis->min(), 0);
  EXPECT_EQ(axis->max(), now);
  EXPECT_EQ(axis->categoriesLabels(), (QStringList{"0:00", "0:10", "0:20", "0:30"}));
  window->setCurrentIndex(window->findText("10 мин"));
  trends->Flush();
  EXPECT_EQ(axis->min(), now - 10);
  EXPECT_EQ(axis->max(), now);
  EXPECT_EQ(axis->categoriesLabels(), (QStringList{"0:30", "0:35"}));
  {
    // The window's points and the one before it, whose line enters at the left edge.
    const auto shown = lines("Верхняя граница");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].front().x(), now - 11);
    EXPECT_EQ(shown[0].size() + shown[1].size(), 8);
  }
  steps(30);
  EXPECT_EQ(axis->min(), now + 20);  // the window follows the run
  const QRegularExpression clock("^\\d+:\\d\\d$");
  for (const QString& label : axis->categoriesLabels()) {
    EXPECT_TRUE(clock.match(label).hasMatch()) << label.toStdString();
  }
}

}  // namespace
}  // namespace vantrel::ui
