// The simulation page of a processor ("Sim"): the tabs "Параметры", "Нач.условия", "Сценарий",
// "Калибровка по таблице", "Идентификация", "Калибровка", "Управление" and "Тренды" over the bottom
// bar of run buttons, and the run timer and the one-second countdown timer that drive the run
// controller. The run itself is the controller's; the page shows what it computes and hands it the
// clicks. Its widgets carry object names ("simStart", "simControlGrid", "scenarioAdd", ...) by
// which tests find them.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/run_control.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace vantrel::ui {

class GridModel;
class IdentificationTab;
class PageHost;
class CalibrationTableTab;
class NewScenarioDialog;
class StepEditorDialog;
class TrendCharts;
class ValueDialog;

class SimulationPage : public QWidget {
  Q_OBJECT
 public:
  explicit SimulationPage(PageHost& host, QWidget* parent = nullptr);
  ~SimulationPage() override;

  // SimPageFill: the whole page from the current processor.
  void Fill();
  // ControlGridRefresh: the value columns of the grids, the time and mode labels.
  void ControlGridRefresh();

  // What the window connects (empty functions do nothing): the OPC exchange switch, the graph
  // report window, the archive's "Сохранить архив", a graph report's live point, the variable
  // page's attribute list for the value dialog, and the start page's message log.
  struct Hooks {
    std::function<void(bool on)> opcSwitch;
    std::function<void()> graphReport;
    std::function<void()> saveArchive;
    std::function<void(const ArchiveDateTime&)> graphReportOnline;
    std::function<void(int varPos)> attributeList;
    std::function<void()> messageLogClear;
    std::function<void(TProcessor&)> opcInitLinks;
    std::function<void(TProcessor&)> opcConnect;
    std::function<ArchiveDateTime()> now;  // the clock of archive rows; empty: the real one
    EngineHooks engine;
  };
  void SetHooks(Hooks hooks);
  // Replaces the clock of archive rows (a run replayed at its own pace).
  void SetClock(std::function<ArchiveDateTime()> now);
  // The OPC state label's text ("ОРС выкл." at first).
  void SetOpcState(const std::string& text);
  // "Включить связи по ОРС" takes the current processor's OPCmode; a change of the box made this
  // way switches the exchange as a click does.
  void SyncOpcSwitch();

  RunController& Controller() { return *run_; }
  QTimer* RunTimer() const { return runTimer_; }
  QTimer* CountdownTimer() const { return countdownTimer_; }
  TrendCharts* Trends() const { return trends_; }
  // "Калибровка по таблице"; the window gives it its table loader (SetTableLoader).
  CalibrationTableTab* CalibTable() const { return calibTable_; }
  // "Идентификация"; the window gives it the same table loader.
  IdentificationTab* Identification() const { return identification_; }
  ValueDialog* ValueEditor() const { return valueDialog_; }
  StepEditorDialog* StepEditor() const { return stepEditor_; }
  NewScenarioDialog* NewScenarioEditor() const { return newScenario_; }
  QTabWidget* Tabs() const { return tabs_; }
  const std::vector<int>& ControlRows() const { return controlRows_; }

  // The timers' slots, public so that the window and tests can drive a tick.
  void RunTimerTick();
  void CountdownTimerTick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildBottomBar();
  QWidget* BuildParamsTab();
  QWidget* BuildInitTab();
  QWidget* BuildScenarioTab();
  QWidget* BuildCalibTab();
  QWidget* BuildControlTab();
  RunHooks MakeRunHooks();
  void AfterRun();  // buttons, countdown label and timer interval from the run state
  void ApplyParameters();
  void ApplyInitialConditions();
  void ControlGridDoubleClicked(int row);
  void TrendsSetup();
  void TrendsRebuild();
  void ScenarioShow();       // table, fields, label and buttons from the scenario
  void ScenarioLabelShow();  // "Следующий сценарий=" as the scenario has it
  void ScenarioNewClicked();
  void ScenarioOpenClicked();
  void ScenarioSaveClicked();
  void ScenarioMove(bool up);
  void ScenarioDelete();
  int ScenarioSelectedRow() const;

  PageHost& host_;
  Hooks hooks_;
  // Bottom bar.
  QPushButton* backButton_;
  QPushButton* startButton_;
  QPushButton* stopButton_;
  QPushButton* stepButton_;
  QPushButton* stepNButton_;
  QPushButton* accelerateButton_;
  QPushButton* rewindButton_;
  QCheckBox* opcCheck_;
  QLabel* opcLabel_;
  QPushButton* trendsButton_;
  QLabel* countdownLabel_;
  // "Параметры".
  QLineEdit* runCountEdit_;
  QCheckBox* simModeCheck_;
  QComboBox* controlModeBox_;
  QComboBox* reqModeBox_;
  QComboBox* setBox_;
  QCheckBox* innoZeroCheck_;
  QRadioButton* allProcsRadio_;
  QRadioButton* oneProcRadio_;
  QPushButton* paramsOkButton_;
  // "Нач.условия", "Калибровка", "Управление".
  QTableView* initGrid_;
  QPushButton* initOkButton_;
  QTableView* calibGrid_;
  QTableView* controlGrid_;
  QLabel* timeLabel_;
  // "Сценарий".
  QLineEdit* scenarioName_;
  QLineEdit* scenarioComment_;
  QTableView* scenarioTable_;
  QLabel* scenarioNextLabel_;
  QToolButton* scenarioNew_;
  QToolButton* scenarioOpen_;
  QToolButton* scenarioSave_;
  QToolButton* scenarioUp_;
  QToolButton* scenarioDown_;
  QToolButton* scenarioAdd_;
  QToolButton* scenarioDelete_;
  std::unique_ptr<RunController> run_;
  QTimer* runTimer_;
  QTimer* countdownTimer_;
  bool inTick_ = false;
  QTabWidget* tabs_;
  GridModel* initModel_;
  GridModel* calibModel_;
  GridModel* controlModel_;
  GridModel* scnModel_;
  std::vector<int> controlRows_;
  int controlProcOrder_ = 0;  // the processor the control grid's rows were built for
  std::vector<std::array<std::string, 4>> initTexts_;  // the initial conditions as edited
  QLabel* appNameLabel_;
  QLabel* setNameLabel_;
  QLabel* procModeLabel_;
  QLabel* setModeLabel_;
  QLabel* setReqLabel_;
  std::vector<QLabel*> unitLabels_;
  TrendCharts* trends_;
  CalibrationTableTab* calibTable_;
  IdentificationTab* identification_;
  StepEditorDialog* stepEditor_;
  NewScenarioDialog* newScenario_;
  ValueDialog* valueDialog_;
};

}  // namespace vantrel::ui
