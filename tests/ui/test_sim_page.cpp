// The simulation page on the demo application, offscreen: the run buttons and timers, the
// parameters, the scenario tab with its dialogs, the value dialog and the trend charts.
#include <gtest/gtest.h>

#include <QAbstractAxis>
#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/cycle.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/scenario_editor.h"
#include "sim/sim_page_grids.h"
#include "sim/trends.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/charts/trend_chart_view.h"
#include "ui/charts/trend_charts.h"
#include "ui/dialogs/sim_dialogs.h"
#include "ui/page_host.h"
#include "ui/pages/sim_page.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;

class SimPageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    ASSERT_TRUE(AppOpen(host_.ws, fs::path(VANTREL_SOURCE_DIR) / "examples/heater.flt").ok());
    host_.run.archiveField.clear();  // no archive file from these runs
    dir_ = fs::temp_directory_path() /
           ("vantrel_simpage_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    page_ = std::make_unique<SimulationPage>(host_);
    host_.nav.pageState = kPageSim;
    host_.pages[kPageSim] = [this] { page_->Fill(); };
    // The tests drive the ticks themselves.
    page_->RunTimer()->stop();
    page_->CountdownTimer()->stop();
    page_->resize(1000, 700);
    page_->Fill();
    page_->show();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The page's widget of this object name.
  template <class W>
  W* Widget(const char* name) {
    return Child<W>(page_.get(), name);
  }
  TApp& App() { return *host_.ws.CurrentApp(); }
  TProcessor& Proc() { return *host_.ws.CurrentProc(); }
  int Var(const char* name) { return PVPosByName(Proc(), name); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // The control grid row that shows the variable at `pos`.
  int ControlRow(int pos) {
    const auto& rows = page_->ControlRows();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r] == pos) return static_cast<int>(r);
    }
    return -1;
  }
  QString ControlText(int row, int col) {
    return Widget<QTableView>("simControlGrid")->model()->index(row, col).data().toString();
  }
  static void Choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
  }

  RecordingPageHost host_;
  fs::path dir_;
  std::unique_ptr<SimulationPage> page_;
};

TEST_F(SimPageWindow, FillShowsTheProcessorAndItsSet) {
  EXPECT_EQ(host_.header, "Регулятор печи    " + Proc().comment);
  EXPECT_EQ(page_->Tabs()->count(), 8);
  EXPECT_EQ(page_->Tabs()->tabText(3), "Калибровка по таблице");
  EXPECT_EQ(page_->Tabs()->tabText(4), "Идентификация");
  EXPECT_EQ(Widget<QComboBox>("simSet")->currentText(), "Основной набор");
  const int fic = Var("FIC101");
  const int row = ControlRow(fic);
  ASSERT_GT(row, 1);
  EXPECT_EQ(ControlText(row, 0), "FIC101");
  EXPECT_EQ(ControlText(0, 0), "MV");
  EXPECT_TRUE(host_.run.TrendsCreated);
  EXPECT_EQ(page_->Trends()->ChartCount(), Proc().VSs[1].VarN);
  EXPECT_EQ(page_->Trends()->Columns(), 3);

  // The scenario tab waits for a scenario to be created or opened.
  EXPECT_FALSE(Widget<QToolButton>("scenarioAdd")->isEnabled());
  EXPECT_FALSE(Widget<QTableView>("scenarioTable")->isEnabled());
  EXPECT_TRUE(Widget<QToolButton>("scenarioNew")->isEnabled());

  QTest::mouseClick(Widget<QPushButton>("simBack"), Qt::LeftButton);
  EXPECT_EQ(host_.shown, std::vector<int>{kPageProc});
}

TEST_F(SimPageWindow, ControlGridColumnsHoldTheirTexts) {
  // Every column, the group captions' included, is as wide as its longest text.
  const QTableView* grid = Widget<QTableView>("simControlGrid");
  const QAbstractItemModel* model = grid->model();
  ASSERT_TRUE(ControlText(0, 1).startsWith("Управляющие воздействия"));
  for (int c = 0; c + 1 < model->columnCount(); ++c) {
    for (int r = 0; r < model->rowCount(); ++r) {
      const QModelIndex i = model->index(r, c);
      const QVariant font = i.data(Qt::FontRole);
      const QFontMetrics fm(font.isValid() ? font.value<QFont>() : grid->font());
      EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(i.data().toString()))
          << "row " << r << ", column " << c << ": " << i.data().toString().toStdString();
    }
  }
}

TEST_F(SimPageWindow, TheWindowsHooksAnswerTheirButtons) {
  std::vector<std::string> calls;
  SimulationPage::Hooks hooks;
  hooks.graphReport = [&] { calls.push_back("report"); };
  hooks.saveArchive = [&] { calls.push_back("archive"); };
  hooks.opcSwitch = [&](bool on) { calls.push_back(on ? "opc on" : "opc off"); };
  hooks.messageLogClear = [&] { calls.push_back("log"); };
  page_->SetHooks(hooks);
  QTest::mouseClick(Widget<QPushButton>("simTrends"), Qt::LeftButton);
  ASSERT_EQ(Widget<QPushButton>("simTrends")->actions().size(), 1);
  EXPECT_EQ(Widget<QPushButton>("simTrends")->actions()[0]->text(), "Сохранить архив");
  Widget<QPushButton>("simTrends")->actions()[0]->trigger();
  Widget<QCheckBox>("simOpc")->click();
  QTest::mouseClick(Widget<QPushButton>("simRewind"), Qt::LeftButton);
  EXPECT_EQ(calls, (std::vector<std::string>{"report", "archive", "opc on", "log"}));
  page_->SetOpcState("ОРС вкл.");
  EXPECT_EQ(Widget<QLabel>("simOpcState")->text(), "ОРС вкл.");
}

TEST_F(SimPageWindow, InitialConditionsEditedAndAppliedByOk) {
  QAbstractItemModel* m = Widget<QTableView>("simInitGrid")->model();
  ASSERT_EQ(m->rowCount(), 1 + Proc().VSs[1].VarN);
  const int pos = Proc().VSs[1].VarID[1];
  ASSERT_TRUE(m->setData(m->index(1, 2), "12,5"));
  ASSERT_TRUE(m->setData(m->index(1, 3), "т/ч"));
  EXPECT_FALSE(m->setData(m->index(0, 2), "x"));  // the title row stays
  EXPECT_EQ(m->index(1, 2).data().toString(), "12,5");
  EXPECT_NE(Proc().PVs[pos].InitValue, 12.5);  // nothing is stored before "OK"
  QTest::mouseClick(Widget<QPushButton>("simInitOk"), Qt::LeftButton);
  EXPECT_EQ(Proc().PVs[pos].InitValue, 12.5);
  EXPECT_EQ(Proc().PVs[pos].unitstr, "т/ч");
  EXPECT_EQ(m->index(1, 2).data().toString(), "12.5");
  EXPECT_EQ(host_.treeRebuilds, 1);

  ASSERT_TRUE(m->setData(m->index(2, 2), ","));
  QTest::mouseClick(Widget<QPushButton>("simInitOk"), Qt::LeftButton);
  EXPECT_EQ(host_.prompt.boxes.back().kind, "warn");
}

TEST_F(SimPageWindow, TicksAdvanceTimeAndRefreshTheGrid) {
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  EXPECT_TRUE(App().GoApp);
  EXPECT_TRUE(Widget<QPushButton>("simStop")->isVisibleTo(page_.get()));
  EXPECT_FALSE(Widget<QPushButton>("simStart")->isVisibleTo(page_.get()));
  EXPECT_TRUE(page_->RunTimer()->isActive());

  QSignalSpy refreshed(Widget<QTableView>("simControlGrid")->model(),
                       &QAbstractItemModel::dataChanged);
  page_->RunTimerTick();
  page_->RunTimerTick();
  EXPECT_EQ(App().CurTime, 2);
  EXPECT_GE(refreshed.count(), 2);
  EXPECT_EQ(Widget<QLabel>("simTime")->text(), "2");
  const int ti = Var("TI301");
  EXPECT_EQ(ControlText(ControlRow(ti), 3).toStdString(), FormatReal(Proc().PVs[ti].CorrValue));

  // In accelerated mode the countdown stays blank.
  page_->CountdownTimerTick();
  EXPECT_EQ(Widget<QLabel>("simCountdown")->text(), " ");
  QTest::mouseClick(Widget<QPushButton>("simStop"), Qt::LeftButton);
  EXPECT_FALSE(App().GoApp);
  EXPECT_TRUE(Widget<QPushButton>("simStart")->isVisibleTo(page_.get()));
  page_->RunTimerTick();
  EXPECT_EQ(App().CurTime, 2);
}

TEST_F(SimPageWindow, RealTimeRunCountsDownToTheExchange) {
  Widget<QCheckBox>("simMode")->click();
  EXPECT_FALSE(App().SimMode);
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  EXPECT_EQ(page_->RunTimer()->interval(), 60000);
  page_->CountdownTimerTick();
  EXPECT_EQ(App().timeCounter, 59);
  EXPECT_EQ(Widget<QLabel>("simCountdown")->text(), "До обмена данными осталось 59 сек.");
}

TEST_F(SimPageWindow, ManualStepsActOnlyWhileStopped) {
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  QTest::mouseClick(Widget<QPushButton>("simStep"), Qt::LeftButton);
  EXPECT_EQ(App().CurTime, 0);  // " На 1 шаг" while running does nothing
  QTest::mouseClick(Widget<QPushButton>("simStop"), Qt::LeftButton);
  QTest::mouseClick(Widget<QPushButton>("simStep"), Qt::LeftButton);
  EXPECT_EQ(App().CurTime, 1);
  EXPECT_FALSE(App().GoApp);

  // "  На N шагов" with N = 0 makes no step but refreshes the grid.
  Widget<QLineEdit>("simRunCount")->setText("0");
  QTest::mouseClick(Widget<QPushButton>("simParamsOk"), Qt::LeftButton);
  EXPECT_EQ(App().runN, 0);
  QSignalSpy refreshed(Widget<QTableView>("simControlGrid")->model(),
                       &QAbstractItemModel::dataChanged);
  QTest::mouseClick(Widget<QPushButton>("simStepN"), Qt::LeftButton);
  EXPECT_EQ(App().CurTime, 1);
  EXPECT_GE(refreshed.count(), 1);

  Widget<QLineEdit>("simRunCount")->setText("3");
  QTest::mouseClick(Widget<QPushButton>("simParamsOk"), Qt::LeftButton);
  QTest::mouseClick(Widget<QPushButton>("simStepN"), Qt::LeftButton);
  EXPECT_EQ(App().CurTime, 4);

  // A count that is not an integer stores nothing and says why.
  Widget<QLineEdit>("simRunCount")->setText("x");
  QTest::mouseClick(Widget<QPushButton>("simParamsOk"), Qt::LeftButton);
  EXPECT_EQ(App().runN, 3);
  ASSERT_FALSE(host_.prompt.boxes.empty());
  EXPECT_EQ(host_.prompt.boxes.back().kind, "warn");
}

// Accelerate halves the interval down to seven and the window still answers.
TEST_F(SimPageWindow, AccelerateDownToSevenStillAnswers) {
  QTest::mouseClick(Widget<QPushButton>("simAccelerate"), Qt::LeftButton);
  EXPECT_EQ(page_->RunTimer()->interval(), 1000);  // stopped: nothing
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    QTest::mouseClick(Widget<QPushButton>("simAccelerate"), Qt::LeftButton);
    seen.push_back(page_->RunTimer()->interval());
  }
  EXPECT_EQ(seen, (std::vector<int>{500, 250, 125, 62, 31, 15, 7, 7}));

  // At 7 ms the timer steps the run and clicks still get through.
  QElapsedTimer waited;
  waited.start();
  while (App().CurTime <= 3 && waited.elapsed() < 5000) QTest::qWait(10);
  EXPECT_GT(App().CurTime, 3);
  QTest::mouseClick(Widget<QPushButton>("simStop"), Qt::LeftButton);
  const double stoppedAt = App().CurTime;
  QTest::qWait(50);
  EXPECT_EQ(App().CurTime, stoppedAt);
  // The next Start restores the interval.
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  EXPECT_EQ(page_->RunTimer()->interval(), 1000);
}

// A scenario made in the editor, saved and opened again, fires during a run.
TEST_F(SimPageWindow, EditedScenarioSavedOpenedAndFired) {
  QTest::mouseClick(Widget<QToolButton>("scenarioNew"), Qt::LeftButton);
  NewScenarioDialog* nd = page_->NewScenarioEditor();
  ASSERT_TRUE(nd->isVisible());
  QTest::mouseClick(Child<QPushButton>(nd, "scenarioOk"), Qt::LeftButton);  // no name
  EXPECT_EQ(host_.prompt.Last(), "Заполните имя сценария");
  EXPECT_TRUE(nd->isVisible());
  Child<QLineEdit>(nd, "scenarioName")->setText("Скачок");
  QTest::mouseClick(Child<QPushButton>(nd, "scenarioOk"), Qt::LeftButton);
  EXPECT_FALSE(nd->isVisible());
  EXPECT_TRUE(Widget<QToolButton>("scenarioAdd")->isEnabled());
  EXPECT_EQ(Widget<QLineEdit>("scenarioName")->text(), "Скачок");

  QTest::mouseClick(Widget<QToolButton>("scenarioAdd"), Qt::LeftButton);
  StepEditorDialog* ed = page_->StepEditor();
  ASSERT_TRUE(ed->isVisible());
  EXPECT_FALSE(Child<QComboBox>(ed, "stepType")->isEnabled());
  Choose(Child<QComboBox>(ed, "stepSet"), "Основной набор");
  Choose(Child<QComboBox>(ed, "stepType"), "DV");
  Choose(Child<QComboBox>(ed, "stepVar"), "FI201");
  Choose(Child<QComboBox>(ed, "stepParam"), "Value");
  EXPECT_TRUE(Child<QLineEdit>(ed, "stepValue")->isVisibleTo(ed));
  Child<QLineEdit>(ed, "stepValue")->setText("42.5");
  Child<QLineEdit>(ed, "stepNumber")->setText("1");
  Child<QLineEdit>(ed, "stepDelay")->setText("3");
  QTest::mouseClick(Child<QPushButton>(ed, "stepApply"), Qt::LeftButton);
  Choose(Child<QComboBox>(ed, "stepType"), "CV");
  Choose(Child<QComboBox>(ed, "stepVar"), "TI301");
  Choose(Child<QComboBox>(ed, "stepParam"), "ReqMode");
  EXPECT_TRUE(Child<QComboBox>(ed, "stepActive")->isVisibleTo(ed));
  EXPECT_FALSE(Child<QLineEdit>(ed, "stepValue")->isVisibleTo(ed));
  Choose(Child<QComboBox>(ed, "stepActive"), "inActive");
  Child<QLineEdit>(ed, "stepNumber")->setText("2");
  Child<QLineEdit>(ed, "stepDelay")->setText("2");
  QTest::mouseClick(Child<QPushButton>(ed, "stepApply"), Qt::LeftButton);
  ASSERT_EQ(host_.run.scenario.Count, 2);
  EXPECT_EQ(Widget<QTableView>("scenarioTable")->model()->index(2, 7).data().toString(), "5");

  // Saved under a name without extension, then a new scenario, then the file opened again.
  host_.prompt.savePaths.push_back(Prompter::SaveChoice{Path("step"), false});
  QTest::mouseClick(Widget<QToolButton>("scenarioSave"), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(Path("step.scn")));
  host_.prompt.answers.push_back(true);
  QTest::mouseClick(Widget<QToolButton>("scenarioNew"), Qt::LeftButton);
  Child<QLineEdit>(nd, "scenarioName")->setText("Пустой");
  QTest::mouseClick(Child<QPushButton>(nd, "scenarioOk"), Qt::LeftButton);
  EXPECT_EQ(host_.run.scenario.Count, 0);
  host_.prompt.openPaths.push_back(Path("step.scn"));
  QTest::mouseClick(Widget<QToolButton>("scenarioOpen"), Qt::LeftButton);
  ASSERT_EQ(host_.run.scenario.Count, 2);
  EXPECT_EQ(Widget<QLineEdit>("scenarioName")->text(), "Скачок");

  const int fi = Var("FI201");
  const int ti = Var("TI301");
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  page_->RunTimerTick();
  page_->RunTimerTick();
  EXPECT_NE(Proc().PVs[fi].CalcValue, 42.5);
  EXPECT_EQ(Widget<QLabel>("scenarioNext")->text(), "Следующий сценарий=1");
  page_->RunTimerTick();  // time 3: the first step fires
  EXPECT_EQ(Proc().PVs[fi].CalcValue, 42.5);
  EXPECT_EQ(Widget<QLabel>("scenarioNext")->text(), "Следующий сценарий=2");
  EXPECT_EQ(Proc().PVs[ti].ReqMode, kModeActive);
  page_->RunTimerTick();
  page_->RunTimerTick();  // time 5: the second
  EXPECT_EQ(Proc().PVs[ti].ReqMode, kModeInactive);
}

// Saving a scenario asks before replacing a file the dialog did not confirm.
TEST_F(SimPageWindow, ScenarioSaveAsksBeforeReplacing) {
  ASSERT_TRUE(ScenarioNew(host_.ws, host_.run.scenario, "S", "").ok());
  page_->Fill();
  { std::ofstream(Path("old.scn")) << "keep"; }
  host_.prompt.savePaths.push_back(Prompter::SaveChoice{Path("old"), true});
  host_.prompt.answers.push_back(false);
  QTest::mouseClick(Widget<QToolButton>("scenarioSave"), Qt::LeftButton);
  EXPECT_EQ(host_.prompt.Last(), "Заменить существующий файл " + Path("old.scn") + "?");
  std::ifstream in(Path("old.scn"));
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep");
}

TEST_F(SimPageWindow, StepEditorFromARowEditsAndFromTheAddButtonAdds) {
  TScenario& scn = host_.run.scenario;
  ASSERT_TRUE(ScenarioNew(host_.ws, scn, "S", "").ok());
  StepEditorFields f{"Основной набор", "CV", "TI301", "1", true,
                     kParamControlMax, "10", false,   "1"};
  ASSERT_TRUE(StepEditorApply(host_.ws, scn, f).ok());
  page_->Fill();
  emit Widget<QTableView>("scenarioTable")
      ->doubleClicked(Widget<QTableView>("scenarioTable")->model()->index(1, 0));
  StepEditorDialog* ed = page_->StepEditor();
  EXPECT_EQ(Child<QComboBox>(ed, "stepVar")->currentText(), "TI301");
  EXPECT_EQ(Child<QLineEdit>(ed, "stepValue")->text(), "10");
  EXPECT_FALSE(Child<QLineEdit>(ed, "stepNumber")->isEnabled());
  ed->close();  // left without "Изменить"
  QTest::mouseClick(Widget<QToolButton>("scenarioAdd"), Qt::LeftButton);
  Choose(Child<QComboBox>(ed, "stepSet"), "Основной набор");
  Choose(Child<QComboBox>(ed, "stepType"), "CV");
  Choose(Child<QComboBox>(ed, "stepVar"), "TI301");
  Choose(Child<QComboBox>(ed, "stepParam"), "Value");
  Child<QLineEdit>(ed, "stepValue")->setText("1");
  Child<QLineEdit>(ed, "stepNumber")->setText("1");
  Child<QLineEdit>(ed, "stepDelay")->setText("0");
  QTest::mouseClick(Child<QPushButton>(ed, "stepApply"), Qt::LeftButton);
  EXPECT_EQ(scn.Count, 2);  // added, not replaced
}

TEST_F(SimPageWindow, ValueDialogChangesALimitThatTheNextStepUses) {
  const int ti = Var("TI301");
  TPV& v = Proc().PVs[ti];
  ASSERT_EQ(Proc().ControlMode, 1);  // the demo runs in automatic mode
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  page_->RunTimerTick();
  const double before = v.SSvalue;
  // A lower limit above the steady state: the optimizer must bring it up.
  const double newMin = (before + v.ControlMax) / 2;
  ASSERT_GT(newMin, before + 0.1) << v.ControlMax;

  emit Widget<QTableView>("simControlGrid")
      ->doubleClicked(Widget<QTableView>("simControlGrid")->model()->index(ControlRow(ti), 0));
  ValueDialog* d = page_->ValueEditor();
  ASSERT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowTitle(), "TI301");
  EXPECT_EQ(Child<QLineEdit>(d, "valueMin")->text().toStdString(), FormatRealExact(v.ControlMin));
  EXPECT_EQ(Child<QLabel>(d, "valueSecondTitle")->text(), "Уставка");
  const double oldMax = v.ControlMax;
  Child<QLineEdit>(d, "valueMin")->setText(QString::fromStdString(FormatRealExact(newMin)));
  host_.ws.OptAllRequest = false;
  QTest::mouseClick(Child<QPushButton>(d, "valueApply"), Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(v.ControlMin, newMin);
  EXPECT_EQ(v.ControlMax, oldMax);  // left as shown: not rewritten
  EXPECT_TRUE(host_.ws.OptAllRequest);

  page_->RunTimerTick();
  EXPECT_FALSE(host_.ws.OptAllRequest);  // the step recomputed the control with it
  EXPECT_GE(v.SSvalue, newMin - 1e-6) << "before " << before;
}

TEST_F(SimPageWindow, ValueDialogOfDeletedVariableDoesNothing) {
  const int ti = Var("TI301");
  emit Widget<QTableView>("simControlGrid")
      ->doubleClicked(Widget<QTableView>("simControlGrid")->model()->index(ControlRow(ti), 0));
  Proc().PVs.Remove(ti);
  Child<QLineEdit>(page_->ValueEditor(), "valueMax")->setText("1");
  QTest::mouseClick(Child<QPushButton>(page_->ValueEditor(), "valueApply"), Qt::LeftButton);
  EXPECT_EQ(host_.prompt.Last(), std::string(kTargetGoneMessage));  // as the other dialogs say
  EXPECT_FALSE(page_->ValueEditor()->isVisible());
  // The rows held by the page name no variable any more; a double click on one does nothing.
  emit Widget<QTableView>("simControlGrid")
      ->doubleClicked(Widget<QTableView>("simControlGrid")
                          ->model()
                          ->index(static_cast<int>(page_->ControlRows().size()) - 1, 0));
  // A set position that names no set shows the first set; showing changes nothing, the
  // parameters' "OK" stores it.
  Proc().VSID = 9;
  page_->Fill();
  EXPECT_EQ(Proc().VSID, 9);
  EXPECT_EQ(Widget<QComboBox>("simSet")->currentIndex(), 0);
  Widget<QPushButton>("simParamsOk")->click();
  EXPECT_EQ(Proc().VSID, 1);
  host_.ws.CurProc = 0;  // no current processor while the run goes on
  page_->RunTimerTick();
  page_->ControlGridRefresh();
  emit Widget<QTableView>("simControlGrid")
      ->doubleClicked(Widget<QTableView>("simControlGrid")->model()->index(2, 0));
}

// A double click on the empty control grid of a processor without variables says so.
TEST_F(SimPageWindow, EmptyControlGridDoubleClickSaysSo) {
  host_.ws.CurProc = ProcAddFull(App());
  page_->Fill();
  page_->ControlGridRefresh();
  ASSERT_EQ(Proc().PVN(), 0);
  const size_t before = host_.prompt.boxes.size();
  QWidget* area = Widget<QTableView>("simControlGrid")->viewport();
  QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height() - 5));
  ASSERT_EQ(host_.prompt.boxes.size(), before + 1);
  EXPECT_EQ(host_.prompt.boxes.back().kind, "warn");
  EXPECT_EQ(host_.prompt.Last(), std::string(kNoVariablesYet));
}

// A Prompter that notes whether the run timer was running while its box was shown.
class WatchingPrompter final : public Prompter {
 public:
  explicit WatchingPrompter(const QTimer* timer) : timer_(timer) {}
  std::vector<bool> activeWhileShown;
  void Inform(const std::string&) override {}
  void Warn(const std::string&) override { activeWhileShown.push_back(timer_->isActive()); }
  bool Confirm(const std::string&) override { return true; }
  bool Ask(const std::string&) override { return true; }
  int Choose(const std::string&, const std::vector<std::string>&, int escape) override {
    return escape;
  }
  std::optional<std::string> ChooseOpen(const std::string&) override { return std::nullopt; }
  std::optional<SaveChoice> ChooseSave(const std::string&) override { return std::nullopt; }

 private:
  const QTimer* timer_;
};

// An archive error holds the run timer while its box is shown.
TEST_F(SimPageWindow, ArchiveErrorHoldsTimerWhileShown) {
  WatchingPrompter watching(page_->RunTimer());
  host_.prompter = &watching;
  host_.run.archiveField = Path("no/such/folder/arc.csv");
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  ASSERT_TRUE(page_->RunTimer()->isActive());
  page_->RunTimerTick();
  ASSERT_EQ(watching.activeWhileShown, std::vector<bool>{false});
  EXPECT_TRUE(page_->RunTimer()->isActive());  // running again once the box is closed
  host_.prompter = &host_.prompt;
}

TEST_F(SimPageWindow, TrendChartsCollectPointsAndDrawTheVisibleOnes) {
  TrendCharts* trends = page_->Trends();
  page_->Tabs()->setCurrentWidget(trends);
  page_->show();
  QTest::mouseClick(Widget<QPushButton>("simStart"), Qt::LeftButton);
  for (int i = 0; i < 4; ++i) page_->RunTimerTick();
  EXPECT_EQ(trends->BufferedPoints(0, 4), 5);  // the point of the build and one per step
  trends->Flush();
  EXPECT_EQ(trends->TimeText(), "00:04");
  // The model time is in minutes: the trend tab reads hours and minutes, and says so.
  EXPECT_EQ(trends->findChild<QLabel*>("trendTimeUnit")->text(), "ч:мм");
  EXPECT_EQ(trends->DrawnPoints(0, 4), 5);
  EXPECT_FALSE(trends->SeriesVisible(0, 3));  // "Process Value" only with the OPC exchange
  EXPECT_TRUE(trends->SeriesVisible(0, 5));
  EXPECT_EQ(trends->LabelText(0, 0), "FIC101");
  EXPECT_EQ(trends->LabelText(0, 1), "MV");
  EXPECT_EQ(trends->LabelText(0, 2), TrendValueText(Proc().PVs[Var("FIC101")].CorrValue));

  // A manual step adds a point too; "На начало" starts the charts again from one point.
  QTest::mouseClick(Widget<QPushButton>("simStop"), Qt::LeftButton);
  QTest::mouseClick(Widget<QPushButton>("simStep"), Qt::LeftButton);
  EXPECT_EQ(trends->BufferedPoints(0, 4), 6);
  trends->Flush();
  EXPECT_EQ(trends->TimeText(), "00:05");  // the refresh after the step writes the clock too
  QTest::mouseClick(Widget<QPushButton>("simRewind"), Qt::LeftButton);
  EXPECT_EQ(trends->BufferedPoints(0, 4), 1);
  EXPECT_EQ(Widget<QLabel>("scenarioNext")->text(), "Следующий сценарий=1");

  // "Обновить" builds the charts again, each with one point.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(Widget<QPushButton>("simStep"), Qt::LeftButton);
  auto* refresh = trends->findChild<QPushButton*>("trendRefresh");
  ASSERT_NE(refresh, nullptr);
  QTest::mouseClick(refresh, Qt::LeftButton);
  EXPECT_EQ(trends->ChartCount(), Proc().VSs[1].VarN);
  EXPECT_EQ(trends->BufferedPoints(0, 4), 1);

  // Only the newest points are kept.
  trends->SetCapacity(3);
  for (int i = 0; i < 40; ++i) QTest::mouseClick(Widget<QPushButton>("simStep"), Qt::LeftButton);
  trends->Flush();
  EXPECT_EQ(trends->BufferedPoints(0, 4), 3);
  EXPECT_EQ(trends->DrawnPoints(0, 4), 3);
  {
    // The newest three, oldest first.
    auto* calc = qobject_cast<QLineSeries*>(trends->ChartView(0)->chart()->series().at(4));
    ASSERT_NE(calc, nullptr);
    const QList<QPointF> p = calc->points();
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].x(), App().CurTime - 2);
    EXPECT_EQ(p[2].x(), App().CurTime);
  }

  // A chart the user zoomed or panned keeps its ranges until "Показать всё".
  TrendChartView* first = trends->ChartView(0);
  auto* axisX = qobject_cast<QAbstractAxis*>(first->chart()->axes(Qt::Horizontal).first());
  ASSERT_NE(axisX, nullptr);
  QTest::keyClick(first, Qt::Key_Left);
  EXPECT_TRUE(first->UserView());
  const QVariant panned = axisX->property("max");
  QTest::mouseClick(Widget<QPushButton>("simStep"), Qt::LeftButton);
  trends->Flush();
  EXPECT_EQ(axisX->property("max"), panned);
  first->ShowAll();
  QTest::mouseClick(Widget<QPushButton>("simStep"), Qt::LeftButton);
  trends->Flush();
  EXPECT_NE(axisX->property("max"), panned);

  // A chart is handed no more points than its pixels can show: the lowest and highest of each
  // pixel column.
  trends->SetCapacity(kTrendDefaultPoints);
  for (int i = 0; i < 3000; ++i) page_->Controller().StepOnce();
  trends->Flush();
  EXPECT_EQ(trends->BufferedPoints(0, 4), 3003);
  const int width = trends->ChartView(0)->width();
  EXPECT_GT(trends->DrawnPoints(0, 4), 0);
  EXPECT_LE(trends->DrawnPoints(0, 4), 2 * std::max(width, 100));

  // The pictures of a chart.
  TrendChartView* view = trends->ChartView(0);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->WriteSvg(Path("c.svg")));
  EXPECT_TRUE(view->WritePng(Path("c.png")));
  EXPECT_GT(fs::file_size(Path("c.svg")), 0u);
  EXPECT_GT(fs::file_size(Path("c.png")), 0u);
  EXPECT_FALSE(view->WriteSvg(Path("no/such/c.svg")));
  host_.prompt.savePaths.push_back(Prompter::SaveChoice{Path("pic"), false});
  view->SaveSvg();
  EXPECT_TRUE(fs::exists(Path("pic.svg")));
}

// A time unit the clock does not know: the axis reads TrendTime as before and the run is shown
// whole, whatever window was chosen.
TEST_F(SimPageWindow, TrendAxisWithoutAClockKeepsTrendTime) {
  TrendCharts* trends = page_->Trends();
  page_->Tabs()->setCurrentWidget(trends);
  auto* window = trends->findChild<QComboBox*>("trendWindow");
  ASSERT_NE(window, nullptr);
  window->setCurrentIndex(window->findText("1 ч"));
  const auto labels = [&] {
    for (int i = 0; i < 75; ++i) page_->Controller().StepOnce();
    trends->Flush();
    auto* axis =
        qobject_cast<QCategoryAxis*>(trends->ChartView(0)->chart()->axes(Qt::Horizontal)[0]);
    return axis ? axis->categoriesLabels() : QStringList{};
  };
  EXPECT_EQ(labels(), (QStringList{"0:15", "0:30", "0:45", "1:00", "1:15"}));  // hours, minutes

  App().timeUnit = "ч";
  page_->Fill();
  EXPECT_EQ(trends->findChild<QLabel*>("trendTimeUnit")->text(), "ч");
  EXPECT_EQ(window->currentText(), "всё");
  EXPECT_FALSE(window->isEnabled());
  EXPECT_EQ(labels(), (QStringList{"00:00", "01:00", "02:00"}));
}

}  // namespace
}  // namespace vantrel::ui
