// The tab "Калибровка по таблице" offscreen: choosing a CV builds the charts, "Калибровка"
// replays the processor's value table into them and the memo, and what is refused is said.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "import/xls_table.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/table_calibration.h"
#include "support/plant_fixture.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/pages/calib_table_tab.h"
#include "ui/pages/sim_page.h"

namespace vantrel::ui {
namespace {

constexpr int kRows = 11;  // a title row and data rows 2..11

// One processor whose MV (position 1) drives its CV "T101" (position 2) with gain 2; its value
// table, read for it, holds the MV in column 1 and the CV, half a unit above the model, in 2.
struct Bench {
  RecordingPageHost host;
  XlsTable table{kRows, 2};

  Bench() {
    AppAddWithProcessor(host.ws);
    TProcessor& proc = Proc();
    testing::PlantFixture::Build(proc);
    proc.VSID = 1;
    proc.PVs[2].name = "T101";
    XlsDescriptor& xls = proc.xls;
    xls.XLSfileName = "plant.xlsx";
    xls.XLSrows = kRows;
    xls.XLScols = 2;
    xls.XLStitlerow = 1;
    xls.XLSDataRow = 2;
    xls.XLSvarColN = 2;
    for (int b = 1; b <= 2; ++b) {
      xls.XLSID[b] = xls.XLStablI[b] = b;
      xls.XLSOrder[b] = proc.PVs[b].Order;
    }
    for (int r = 2; r <= kRows; ++r) {
      const double mv = 5 + r / 100.0;
      table.SetCell(1, r + 1, FormatRealExact(mv));
      table.SetCell(2, r + 1, FormatRealExact(2 * mv + 0.5));
    }
    table.owner = XlsOwnerOf(1, proc);
    xls.loaded = true;
    host.ValueTable() = table;
  }
  TProcessor& Proc() { return host.ws.Apps[1].Procs[1]; }
  TPV& CV() { return Proc().PVs[2]; }
};

std::vector<double> Xs(const CalibrationTableTab& tab, int s) {
  std::vector<double> out;
  for (const auto& [x, y] : tab.Points(s)) out.push_back(x);
  return out;
}

TEST(CalibTableTab, ChoosingAndCalibratingFillTheChartsAndTheMemo) {
  Bench b;
  CalibrationTableTab tab(b.host);
  tab.resize(1000, 600);
  tab.show();
  tab.Fill();
  ASSERT_EQ(Child<QComboBox>(&tab, "CalibVarList")->count(), 1);
  EXPECT_EQ(Child<QComboBox>(&tab, "CalibVarList")->itemText(0).toStdString(), "T101");
  EXPECT_EQ(Child<QComboBox>(&tab, "CalibKindBox")->currentText().toStdString(), "Не выполнять");
  EXPECT_EQ(Child<QLineEdit>(&tab, "CalibHiLimit")->text().toStdString(), "0.01");
  EXPECT_EQ(Child<QLineEdit>(&tab, "CalibAverageTime")->text().toStdString(), "1");
  EXPECT_FALSE(tab.ChartsCreated());

  // The first choice builds the charts with one point at x = 0 and shows the settings.
  b.CV().averageTime = 4;
  Choose(Child<QComboBox>(&tab, "CalibVarList"), 0);
  EXPECT_EQ(tab.Choice().CalibVar, 2);
  ASSERT_TRUE(tab.ChartsCreated());
  EXPECT_EQ(tab.ChartLabel(0), "T101");
  EXPECT_EQ(tab.ChartTitle(0), "T101");
  EXPECT_EQ(tab.ChartLabel(1), "Смещение");
  EXPECT_EQ(tab.ChartLabel(2), "Ошибка");
  EXPECT_EQ(Child<QLineEdit>(&tab, "CalibAverageTime")->text().toStdString(), "4");
  for (int s = 0; s < kCalibSeries; ++s) EXPECT_EQ(Xs(tab, s), std::vector<double>{0}) << s;

  Choose(Child<QComboBox>(&tab, "CalibKindBox"), 2);
  Type(Child<QLineEdit>(&tab, "CalibAverageTime"), "9");
  Click(Child<QPushButton>(&tab, "CalibButton"));
  EXPECT_TRUE(b.host.prompt.boxes.empty()) << b.host.prompt.Last();
  std::vector<double> rows;
  for (int r = 2; r <= kRows; ++r) rows.push_back(r);
  for (int s = 0; s < kCalibSeries; ++s) EXPECT_EQ(Xs(tab, s), rows) << s;
  EXPECT_DOUBLE_EQ(tab.Points(0).back().second, b.CV().ProcValue);
  EXPECT_DOUBLE_EQ(tab.Points(5).back().second, b.CV().predictionError);
  const QStringList memo = Child<QPlainTextEdit>(&tab, "CalibMemo")->toPlainText().split('\n');
  ASSERT_EQ(memo.size(), 11);
  EXPECT_TRUE(memo[0].startsWith("ProcValue="));
  EXPECT_EQ(memo[10].toStdString(), "predictionError=" + FormatReal(b.CV().predictionError));
  EXPECT_EQ(b.CV().CalibrationStatus, kCalibAverage);
  EXPECT_DOUBLE_EQ(b.CV().Kalman, 0.2);
  EXPECT_FALSE(b.host.ws.TableMode);

  // Without a table: the warning, and the charts keep their points.
  b.Proc().xls.XLSfileName.clear();
  Click(Child<QPushButton>(&tab, "CalibButton"));
  EXPECT_EQ(b.host.prompt.Last(), kCalibNoTableText);
  EXPECT_EQ(Xs(tab, 0), rows);

  // A field that is no number is refused before anything happens.
  b.Proc().xls.XLSfileName = "plant.xlsx";
  Type(Child<QLineEdit>(&tab, "CalibHiLimit"), ",");
  Click(Child<QPushButton>(&tab, "CalibButton"));
  EXPECT_EQ(b.host.prompt.boxes.size(), 2u);
  EXPECT_EQ(Xs(tab, 0), rows);
}

TEST(CalibTableTab, ATableNotInMemoryComesThroughTheLoader) {
  Bench b;
  CalibrationTableTab tab(b.host);
  tab.Fill();
  Choose(Child<QComboBox>(&tab, "CalibVarList"), 0);
  b.host.ValueTable() = XlsTable();  // another processor's table, or none
  int loads = 0;
  bool succeed = false;
  tab.SetTableLoader([&] {
    ++loads;
    if (succeed) b.host.ValueTable() = b.table;
    return succeed;
  });
  // A load that fails has told the user itself: nothing more is said or drawn.
  Click(Child<QPushButton>(&tab, "CalibButton"));
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(b.host.prompt.boxes.empty());
  EXPECT_EQ(tab.Points(0).size(), 1u);
  EXPECT_FALSE(b.host.ws.TableMode);

  succeed = true;
  Click(Child<QPushButton>(&tab, "CalibButton"));
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(tab.Points(0).size(), 10u);
  Click(Child<QPushButton>(&tab, "CalibButton"));  // now in memory
  EXPECT_EQ(loads, 2);

  // A loader that claims success without the processor's table is not believed.
  b.host.ValueTable() = XlsTable();
  tab.SetTableLoader([] { return true; });
  Click(Child<QPushButton>(&tab, "CalibButton"));
  EXPECT_EQ(b.host.prompt.Last(), kCalibNoTableText);
}

TEST(CalibTableTab, TheSimPageCarriesAndFillsTheTab) {
  Bench b;
  SimulationPage page(b.host);
  page.Fill();
  CalibrationTableTab* tab = page.CalibTable();
  ASSERT_NE(tab, nullptr);
  const int index = page.Tabs()->indexOf(tab);
  EXPECT_EQ(page.Tabs()->tabText(index).toStdString(), "Калибровка по таблице");
  EXPECT_EQ(tab->Candidates(), std::vector<int>{2});

  // A choice does not survive its variable's leaving the list.
  Choose(Child<QComboBox>(tab, "CalibVarList"), 0);
  b.CV().role = kRoleDV;
  page.Fill();
  EXPECT_EQ(tab->Choice().CalibVar, 0);
  EXPECT_EQ(Child<QComboBox>(tab, "CalibVarList")->count(), 0);
  Click(Child<QPushButton>(tab, "CalibButton"));
  EXPECT_EQ(b.host.prompt.Last(), "Выберите переменную для калибровки");
}

}  // namespace
}  // namespace vantrel::ui
