/*
 * Builds the processor simulation page: seven tabs from its own builders plus the
 * table-calibration, identification and trend widgets, a bottom bar of run buttons, and two
 * timers. Every run button and timer tick goes to the RunController, and AfterRun then copies the
 * shared RunState (Start/Stop visibility, countdown text, timer interval) back onto the widgets.
 * Fill rebuilds every grid from the current processor. The grid models hold cell functions that
 * look the processor up again on each call, so they must not outlive a rebuild. The controller is
 * made from hooks that capture this page, and it is rebuilt whenever the window's hooks change.
 */
#include "ui/pages/sim_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/tables.h"
#include "opc/client.h"
#include "sim/scenario_editor.h"
#include "sim/scenario_file.h"
#include "sim/sim_page_commands.h"
#include "sim/sim_page_grids.h"
#include "sim/trends.h"
#include "ui/charts/trend_charts.h"
#include "ui/dialogs/sim_dialogs.h"
#include "ui/page_host.h"
#include "ui/pages/calib_table_tab.h"
#include "ui/pages/ident_tab.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

// The initial conditions grid: its variable rows are edited in place, into the page's copy of
// the texts, which "OK" applies.
class InitGridModel final : public GridModel {
 public:
  using GridModel::GridModel;
  // Receives an accepted edit as the view's (row, column) and the typed text; left empty, every
  // edit is refused.
  std::function<void(int row, int col, std::string text)> setText;

  // Rows from 1 on become editable; row 0 keeps only the flags the base model gives it.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = GridModel::flags(index);
    if (index.isValid() && index.row() > 0) f |= Qt::ItemIsEditable;
    return f;
  }
  // Only edit-role changes to rows from 1 are kept. dataChanged makes the view ask for the cell
  // again, and the page's cell function then returns the text just stored.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !index.isValid() || index.row() == 0 || !setText) return false;
    setText(index.row(), index.column(), value.toString().toStdString());
    emit dataChanged(index, index);
    return true;
  }
};

// Gives the control tab's value labels a bold font while keeping the rest of their inherited font.
QLabel* BoldLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

}  // namespace

// The tab order fixes the indices: "Параметры" is index 0, which a click on a bold label on the
// control tab selects.
SimulationPage::SimulationPage(PageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  tabs_ = new QTabWidget(this);
  tabs_->addTab(BuildParamsTab(), "Параметры");
  tabs_->addTab(BuildInitTab(), "Нач.условия");
  tabs_->addTab(BuildScenarioTab(), "Сценарий");
  calibTable_ = new CalibrationTableTab(host_, this);
  tabs_->addTab(calibTable_, "Калибровка по таблице");
  identification_ = new IdentificationTab(host_, this);
  tabs_->addTab(identification_, "Идентификация");
  tabs_->addTab(BuildCalibTab(), "Калибровка");
  tabs_->addTab(BuildControlTab(), "Управление");
  trends_ = new TrendCharts(host_.Ws(), host_.Prompt(), this);
  tabs_->addTab(trends_, "Тренды");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addWidget(BuildBottomBar());

  stepEditor_ = new StepEditorDialog(host_, this);
  newScenario_ = new NewScenarioDialog(host_, this);
  valueDialog_ = new ValueDialog(host_, this);
  connect(stepEditor_, &StepEditorDialog::ScenarioChanged, this, [this] { ScenarioShow(); });
  connect(newScenario_, &NewScenarioDialog::ScenarioChanged, this, [this] { ScenarioShow(); });
  connect(valueDialog_, &ValueDialog::AttributeListAsked, this, [this](int pos) {
    if (hooks_.attributeList && pos > 0) hooks_.attributeList(pos);
  });
  connect(trends_, &TrendCharts::RebuildAsked, this, [this] { TrendsRebuild(); });
  connect(calibTable_, &CalibrationTableTab::Replayed, this, [this] { ControlGridRefresh(); });

  // The controller is built once here with hooks taken from a still-empty hooks_, so SetHooks has
  // to build it again.
  run_ = std::make_unique<RunController>(host_.Ws(), host_.Run(), MakeRunHooks());
  runTimer_ = new QTimer(this);
  countdownTimer_ = new QTimer(this);
  // The run timer starts at the run state's interval; AfterRun changes it later when the run state
  // asks for another one.
  runTimer_->setInterval(host_.Run().runInterval);
  countdownTimer_->setInterval(1000);
  connect(runTimer_, &QTimer::timeout, this, &SimulationPage::RunTimerTick);
  connect(countdownTimer_, &QTimer::timeout, this, &SimulationPage::CountdownTimerTick);
  runTimer_->start();
  countdownTimer_->start();
}

SimulationPage::~SimulationPage() = default;

// Replacing the controller drops the old one together with whatever state it held.
void SimulationPage::SetHooks(Hooks hooks) {
  hooks_ = std::move(hooks);
  // The controller keeps the engine's hooks by value.
  run_ = std::make_unique<RunController>(host_.Ws(), host_.Run(), MakeRunHooks());
}

// Copies the present hooks so that only the clock changes; everything else is rebuilt through
// SetHooks.
void SimulationPage::SetClock(std::function<ArchiveDateTime()> now) {
  Hooks hooks = hooks_;
  hooks.now = std::move(now);
  SetHooks(std::move(hooks));
}

// Only the exact failed-state text reaches the trends as a warning; any other state clears it with
// an empty string.
void SimulationPage::SetOpcState(const std::string& text) {
  opcLabel_->setText(Q(text));
  // The trends say it too: what they draw while the plant is lost is frozen, not measured.
  trends_->SetPlantWarning(text == kOpcStateFailed ? text : std::string());
}

// Callbacks that go through hooks_ read it at call time. opcInitLinks, opcConnect, engine and now
// are copied now, so a later change to hooks_ reaches the controller only through a rebuild.
RunHooks SimulationPage::MakeRunHooks() {
  RunHooks h;
  h.controlGridRefresh = [this] { ControlGridRefresh(); };
  h.simPageFill = [this] { Fill(); };
  h.treeRebuild = [this] { host_.RebuildTree(); };
  h.trendsUpdate = [this] { trends_->Update(); };
  h.trendsClear = [this] { trends_->Clear(); };
  h.trendsSetup = [this] { TrendsSetup(); };
  h.messageLogClear = [this] {
    if (hooks_.messageLogClear) hooks_.messageLogClear();
  };
  h.graphReportOnline = [this](const ArchiveDateTime& now) {
    if (hooks_.graphReportOnline) hooks_.graphReportOnline(now);
  };
  h.opcInitLinks = hooks_.opcInitLinks;
  h.opcConnect = hooks_.opcConnect;
  // A box raised by a tick (an archive file locked by another program) holds the run timer
  // while it is shown: the next tick would otherwise raise another box every interval.
  h.archiveFailed = [this](const Status& s) {
    // Records whether the timer was running so the warning does not start a timer that had been
    // stopped.
    const bool wasActive = runTimer_->isActive();
    runTimer_->stop();
    host_.Prompt().Warn(s.message());
    // Warn blocks until the box is closed; the timer restarts with a fresh interval after that.
    if (wasActive) runTimer_->start();
  };
  h.engine = hooks_.engine;
  h.now = hooks_.now;
  return h;
}

// ---- the bottom bar and the timers ----

QWidget* SimulationPage::BuildBottomBar() {
  // Each button forwards to one controller call and then to AfterRun, so the bar always follows
  // the run state the call left behind.
  auto* bar = new QWidget(this);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(0, 0, 0, 0);
  backButton_ = new QPushButton("Назад", bar);
  backButton_->setObjectName("simBack");
  startButton_ = new QPushButton("Старт", bar);
  startButton_->setObjectName("simStart");
  stopButton_ = new QPushButton("Стоп", bar);
  stopButton_->setObjectName("simStop");
  stepButton_ = new QPushButton(" На 1 шаг", bar);
  stepButton_->setObjectName("simStep");
  stepNButton_ = new QPushButton("  На N шагов", bar);
  stepNButton_->setObjectName("simStepN");
  accelerateButton_ = new QPushButton("Ускорить", bar);
  accelerateButton_->setObjectName("simAccelerate");
  rewindButton_ = new QPushButton("На начало", bar);
  rewindButton_->setObjectName("simRewind");
  opcCheck_ = new QCheckBox("Включить связи по ОРС", bar);
  opcCheck_->setObjectName("simOpc");
  opcLabel_ = new QLabel("ОРС выкл.", bar);
  opcLabel_->setObjectName("simOpcState");
  trendsButton_ = new QPushButton("Тренды", bar);
  trendsButton_->setObjectName("simTrends");
  countdownLabel_ = new QLabel(" ", bar);
  countdownLabel_->setObjectName("simCountdown");
  h->addWidget(backButton_);
  h->addWidget(startButton_);  // "Старт" and "Стоп" share one place
  h->addWidget(stopButton_);
  h->addWidget(stepButton_);
  h->addWidget(stepNButton_);
  h->addWidget(accelerateButton_);
  h->addWidget(rewindButton_);
  h->addWidget(opcCheck_);
  h->addWidget(opcLabel_);
  h->addWidget(trendsButton_);
  h->addWidget(countdownLabel_, 1);
  // Start and Stop are never visible together: Stop begins hidden, and AfterRun swaps them by
  // RunState::stopShown.
  stopButton_->hide();

  // "Сохранить архив" is reached through the Trends button's right-click menu, while a plain click
  // opens the graph report.
  auto* saveArchive = new QAction("Сохранить архив", trendsButton_);
  trendsButton_->setContextMenuPolicy(Qt::ActionsContextMenu);
  trendsButton_->addAction(saveArchive);
  connect(saveArchive, &QAction::triggered, this, [this] {
    if (hooks_.saveArchive) hooks_.saveArchive();
  });
  connect(trendsButton_, &QPushButton::clicked, this, [this] {
    if (hooks_.graphReport) hooks_.graphReport();
  });
  connect(opcCheck_, &QCheckBox::clicked, this, [this](bool on) {
    if (hooks_.opcSwitch) hooks_.opcSwitch(on);
  });
  // Leaving the page does not stop the run; the timers keep ticking.
  connect(backButton_, &QPushButton::clicked, this, [this] { host_.ShowPage(kPageProc); });
  connect(startButton_, &QPushButton::clicked, this, [this] {
    run_->Start();
    AfterRun();
  });
  connect(stopButton_, &QPushButton::clicked, this, [this] {
    run_->Stop();
    AfterRun();
  });
  connect(stepButton_, &QPushButton::clicked, this, [this] {
    run_->StepOnce();
    AfterRun();
  });
  connect(stepNButton_, &QPushButton::clicked, this, [this] {
    run_->StepN();
    AfterRun();
  });
  connect(accelerateButton_, &QPushButton::clicked, this, [this] {
    run_->Accelerate();
    AfterRun();
  });
  // Rewinding resets the scenario too, so the table is redrawn before the buttons and timer are.
  connect(rewindButton_, &QPushButton::clicked, this, [this] {
    run_->BackToStart();
    ScenarioShow();
    AfterRun();
  });
  return bar;
}

// Reads RunState after the controller has changed it and copies it onto the buttons, the countdown
// label, the scenario label and the run timer.
void SimulationPage::AfterRun() {
  const RunState& st = host_.Run();
  startButton_->setVisible(!st.stopShown);
  stopButton_->setVisible(st.stopShown);
  countdownLabel_->setText(Q(st.countdownText));
  ScenarioLabelShow();
  // A disabled run timer is stopped whatever its interval.
  if (!st.runTimerEnabled) {
    runTimer_->stop();
  } else if (runTimer_->interval() != st.runInterval || !runTimer_->isActive()) {
    runTimer_->start(st.runInterval);
  }
}

// Each tick runs one controller step and moves the scenario label on. The buttons are left alone
// here; only AfterRun updates them.
void SimulationPage::RunTimerTick() {
  // A box shown inside a tick runs an event loop of its own, where the timer would tick again.
  if (inTick_) return;
  inTick_ = true;
  // Measures the tick. For example, with a 500 ms interval a tick that takes 700 ms restarts the
  // timer, so the next tick comes 500 ms after this one ended rather than at once.
  QElapsedTimer spent;
  spent.start();
  run_->RunTick();
  ScenarioLabelShow();
  inTick_ = false;
  // A tick that took its whole interval or more restarts the timer, so the next one comes a full
  // interval after this one ended: ticks that cannot keep up are dropped, not queued, and the
  // window keeps answering clicks between them.
  if (runTimer_->isActive() && spent.elapsed() >= runTimer_->interval()) runTimer_->start();
}

// Runs every second. Only the countdown label follows the controller here; the buttons wait for
// the next AfterRun.
void SimulationPage::CountdownTimerTick() {
  run_->CountdownTick();
  countdownLabel_->setText(Q(host_.Run().countdownText));
}

// ---- "Параметры" ----

QWidget* SimulationPage::BuildParamsTab() {
  // Only "OK" sends the step count, control mode, required mode and set. The debug, zeroing and
  // start-scope controls take effect the moment they are clicked.
  auto* tab = new QWidget(this);
  // Shows 10 until Fill puts in the application's runN.
  runCountEdit_ = new QLineEdit("10", tab);
  runCountEdit_->setObjectName("simRunCount");
  runCountEdit_->setMaximumWidth(80);
  simModeCheck_ = new QCheckBox("Режим отладки (ускоренная работа)", tab);
  simModeCheck_->setObjectName("simMode");
  controlModeBox_ = new QComboBox(tab);
  controlModeBox_->setObjectName("simControlMode");
  controlModeBox_->addItems({"ручной  (MAN)", "автоматический (AUT)"});
  reqModeBox_ = new QComboBox(tab);
  reqModeBox_->setObjectName("simReqMode");
  reqModeBox_->addItems({"Active", "Inactive", "Simulate"});
  setBox_ = new QComboBox(tab);
  setBox_->setObjectName("simSet");
  innoZeroCheck_ = new QCheckBox("Обнулять смещения при сбросе на нач. условия", tab);
  innoZeroCheck_->setObjectName("simInnoZero");
  auto* startGroup = new QGroupBox(" При нажатии на \"Старт\" запускать ", tab);
  allProcsRadio_ = new QRadioButton("все процессоры приложения", startGroup);
  allProcsRadio_->setObjectName("simAllProcs");
  oneProcRadio_ = new QRadioButton("только текущий процессор", startGroup);
  oneProcRadio_->setObjectName("simOneProc");
  auto* sg = new QVBoxLayout(startGroup);
  sg->addWidget(allProcsRadio_);
  sg->addWidget(oneProcRadio_);
  paramsOkButton_ = new QPushButton("OK", tab);
  paramsOkButton_->setObjectName("simParamsOk");

  auto* steps = new QHBoxLayout;
  steps->addWidget(new QLabel("Возможность просчета на", tab));
  steps->addWidget(runCountEdit_);
  steps->addWidget(new QLabel("шагов", tab));
  steps->addStretch();
  auto* form = new QFormLayout;
  form->addRow("Режим управления:", controlModeBox_);
  form->addRow("Зад. режим", reqModeBox_);
  form->addRow("Набор переменных", setBox_);
  auto* v = new QVBoxLayout(tab);
  v->addLayout(steps);
  v->addWidget(simModeCheck_);
  v->addLayout(form);
  v->addWidget(innoZeroCheck_);
  v->addWidget(startGroup);
  v->addWidget(paramsOkButton_, 0, Qt::AlignLeft);
  v->addStretch();

  // Each immediate edit goes to the host as an EditReply, which the host applies.
  connect(paramsOkButton_, &QPushButton::clicked, this, [this] { ApplyParameters(); });
  connect(simModeCheck_, &QCheckBox::clicked, this,
          [this](bool on) { host_.ApplyReply(EditSimMode(host_.Ws(), on)); });
  connect(innoZeroCheck_, &QCheckBox::clicked, this,
          [this](bool on) { host_.ApplyReply(EditInitInnoToZero(host_.Ws(), on)); });
  connect(allProcsRadio_, &QRadioButton::clicked, this,
          [this] { host_.ApplyReply(EditPacketGo(host_.Ws(), true)); });
  connect(oneProcRadio_, &QRadioButton::clicked, this,
          [this] { host_.ApplyReply(EditPacketGo(host_.Ws(), false)); });
  // activated fires only on a user's pick, so setCurrentIndex during Fill does not change the
  // mode.
  connect(controlModeBox_, &QComboBox::activated, this,
          [this](int index) { run_->ModeChange(index); });
  return tab;
}

// The step count goes to the controller as raw text, and the controller parses it.
void SimulationPage::ApplyParameters() {
  RunParameters p;
  p.runN = runCountEdit_->text().toStdString();
  p.simMode = simModeCheck_->isChecked();
  p.controlMode = controlModeBox_->currentIndex();
  p.reqMode = reqModeBox_->currentIndex();
  // The set is passed as a 1-based position: the first entry, index 0, is position 1.
  p.setPos = setBox_->currentIndex() + 1;
  const Status s = run_->ApplyParameters(p);
  if (!s) {
    host_.Prompt().Warn(s.message());
    // Any refused field index of 0 or more marks the step count edit, since it is the only field
    // here that is typed text.
    if (s.field() >= 0) MarkRefused(runCountEdit_);
  }
}

// ---- the grids ----

QWidget* SimulationPage::BuildInitTab() {
  // The grid is edited into initTexts_; nothing reaches the model until "OK".
  auto* tab = new QWidget(this);
  initGrid_ = new QTableView(tab);
  initGrid_->setObjectName("simInitGrid");
  // SetUpGrid configures the view and returns a model. That model is thrown away, and the editable
  // InitGridModel is set on the view in its place.
  SetUpGrid(initGrid_)->deleteLater();  // the view's set-up, with a model that takes edits
  auto* model = new InitGridModel(initGrid_);
  // View rows map to initTexts_ index row − 1; for example, row 3 writes initTexts_[2]. An index
  // outside the texts or a column outside kInitGridCols is ignored.
  model->setText = [this](int row, int col, std::string text) {
    const auto r = static_cast<size_t>(row - 1);
    if (r < initTexts_.size() && col >= 0 && col < kInitGridCols)
      initTexts_[r][static_cast<size_t>(col)] = std::move(text);
  };
  initGrid_->setModel(model);
  // Any key press starts an edit, so typing over a selected cell replaces its text.
  initGrid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
  initModel_ = model;
  initOkButton_ = new QPushButton("OK", tab);
  initOkButton_->setObjectName("simInitOk");
  auto* v = new QVBoxLayout(tab);
  v->addWidget(initGrid_, 1);
  v->addWidget(initOkButton_, 0, Qt::AlignLeft);
  connect(initOkButton_, &QPushButton::clicked, this, [this] { ApplyInitialConditions(); });
  return tab;
}

// Sends every edited text at once; a refused cell is marked by its row and field from the reply.
void SimulationPage::ApplyInitialConditions() {
  const EditReply reply = EditInitialConditions(host_.Ws(), initTexts_);
  host_.ApplyReply(reply);
  if (reply.badField >= 0) MarkRefused(initGrid_, reply.badRow, reply.badField);
}

QWidget* SimulationPage::BuildCalibTab() {
  auto* tab = new QWidget(this);
  calibGrid_ = new QTableView(tab);
  calibGrid_->setObjectName("simCalibGrid");
  // This grid is read-only; its model is kept only to be refreshed and refilled.
  calibModel_ = SetUpGrid(calibGrid_);
  auto* v = new QVBoxLayout(tab);
  v->addWidget(calibGrid_);
  return tab;
}

QWidget* SimulationPage::BuildControlTab() {
  auto* tab = new QWidget(this);
  appNameLabel_ = BoldLabel(tab);
  setNameLabel_ = BoldLabel(tab);
  procModeLabel_ = BoldLabel(tab);
  setModeLabel_ = BoldLabel(tab);
  setReqLabel_ = BoldLabel(tab);
  // Starts at 0 until ControlGridRefresh gives it the processor's time.
  timeLabel_ = new QLabel("0", tab);
  timeLabel_->setObjectName("simTime");
  auto* unit = new QLabel("мин", tab);
  unitLabels_.push_back(unit);
  auto* head = new QGridLayout;
  head->addWidget(new QLabel("Приложение", tab), 0, 0);
  head->addWidget(appNameLabel_, 0, 1);
  head->addWidget(new QLabel("Акт. режим", tab), 0, 2);
  head->addWidget(procModeLabel_, 0, 3);
  head->addWidget(new QLabel("Время:", tab), 0, 4);
  head->addWidget(timeLabel_, 0, 5);
  head->addWidget(unit, 0, 6);
  head->addWidget(new QLabel("Набор переменных", tab), 1, 0);
  head->addWidget(setNameLabel_, 1, 1);
  head->addWidget(new QLabel("Акт. режим", tab), 1, 2);
  head->addWidget(setModeLabel_, 1, 3);
  head->addWidget(new QLabel("Зад. режим", tab), 1, 4);
  head->addWidget(setReqLabel_, 1, 5);
  // Column 7 takes the stretch so the heading columns stay packed on the left.
  head->setColumnStretch(7, 1);
  // A click on a bold label goes to "Параметры", where these are set.
  for (QLabel* l : {appNameLabel_, setNameLabel_, procModeLabel_, setModeLabel_, setReqLabel_}) {
    // The event filter is what turns a click on these labels into a switch of tab.
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
  }
  controlGrid_ = new QTableView(tab);
  controlGrid_->setObjectName("simControlGrid");
  controlModel_ = SetUpGrid(controlGrid_);
  // Double clicks on cells give their row; the viewport filter below covers empty space.
  connect(controlGrid_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { ControlGridDoubleClicked(index.row()); });
  // The view reports double clicks on cells only; a grid without variables has none to click.
  controlGrid_->viewport()->installEventFilter(this);
  auto* v = new QVBoxLayout(tab);
  v->addLayout(head);
  v->addWidget(controlGrid_, 1);
  return tab;
}

bool SimulationPage::eventFilter(QObject* watched, QEvent* event) {
  // A double click on the viewport that hits no cell is passed on as row −1, so it still reaches
  // the value dialog logic.
  if (event->type() == QEvent::MouseButtonDblClick && watched == controlGrid_->viewport()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!controlGrid_->indexAt(mouse->position().toPoint()).isValid()) ControlGridDoubleClicked(-1);
  }
  // A release on any bold label opens "Параметры", index 0.
  if (event->type() == QEvent::MouseButtonRelease) {
    for (QLabel* l : {appNameLabel_, setNameLabel_, procModeLabel_, setModeLabel_, setReqLabel_}) {
      if (watched == l) tabs_->setCurrentIndex(0);
    }
  }
  // Events are never consumed here, so the labels and the view still handle them normally.
  return QWidget::eventFilter(watched, event);
}

// A missing processor does nothing, and a processor with no variables gives a warning instead of a
// dialog.
void SimulationPage::ControlGridDoubleClicked(int row) {
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (!proc) return;
  if (proc->PVN() == 0) {
    host_.Prompt().Warn(std::string(kNoVariablesYet));
    return;
  }
  // controlRows_ was built for controlProcOrder_; with another current processor, its rows would
  // point at the wrong variables.
  if (proc->Order != controlProcOrder_) return;  // the grid shows another processor
  // A result of 0 means the row names no variable, and no dialog is opened.
  if (const int pos = ControlGridVar(*proc, controlRows_, row)) valueDialog_->Open(pos);
}

// Both the control and calibration models are refreshed even without a current application or
// processor; only the labels need both.
void SimulationPage::ControlGridRefresh() {
  controlModel_->Refresh();
  calibModel_->Refresh();
  const TApp* app = host_.Ws().CurrentApp();
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (!app || !proc) return;
  const ControlLabels l = ControlGridLabels(*app, *proc);
  timeLabel_->setText(Q(l.time));
  // The trend tab reads its time on a clock, as its charts' time axes do.
  trends_->SetTimeText(TrendTime(app->CurTime));
  procModeLabel_->setText(Q(l.procMode));
  setModeLabel_->setText(Q(l.setMode));
  setReqLabel_->setText(Q(l.setReq));
}

// Does nothing when the box already matches, so the switch hook is not called again for an
// unchanged state.
void SimulationPage::SyncOpcSwitch() {
  const TProcessor* proc = host_.Ws().CurrentProc();
  const bool on = proc && proc->OPCmode;
  if (opcCheck_->isChecked() == on) return;
  {
    // The blocker stops the box's own signals from firing while it is set.
    const QSignalBlocker block(opcCheck_);
    opcCheck_->setChecked(on);
  }
  // A change made this way switches the exchange as a click would.
  if (hooks_.opcSwitch) hooks_.opcSwitch(on);
}

// Rebuilds the page from the current application and processor. Without either one, the grids are
// emptied and the two sub-tabs refill themselves.
void SimulationPage::Fill() {
  Workspace& ws = host_.Ws();
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  // The OPC box is synced first, even when there is no processor; with none, it is turned off.
  SyncOpcSwitch();
  // The rows are cleared before any early return, so a later double click cannot use rows from a
  // processor that is no longer current.
  controlRows_.clear();
  controlProcOrder_ = 0;
  if (!app || !proc) {
    calibTable_->Fill();
    identification_->Fill();
    controlModel_->SetGrid(0, 0, {});
    calibModel_->SetGrid(0, 0, {});
    initModel_->SetGrid(0, 0, {});
    return;
  }
  // The page heading is the processor's name, then its comment.
  host_.SetHeader(proc->name + "    " + proc->comment);
  runCountEdit_->setText(QString::number(app->runN));
  {
    // Widgets are set with their signals blocked, so filling does not send edits back to the
    // model.
    const QSignalBlocker b1(simModeCheck_);
    simModeCheck_->setChecked(app->SimMode);
    const QSignalBlocker b2(innoZeroCheck_);
    innoZeroCheck_->setChecked(proc->InitInnoToZero);
    (app->PacketGo ? allProcsRadio_ : oneProcRadio_)->setChecked(true);
  }
  for (QLabel* u : unitLabels_) u->setText(Q(app->timeUnit));
  trends_->SetTimeUnit(app->timeUnit);

  // A set position that names no set (none chosen yet, or the set deleted by a path that did
  // not rebind it) shows the first set, as the run's preparation takes it; the model keeps what
  // it holds until the parameters' "OK" or a run stores the set.
  const int shownSet = ShownSetPos(*proc);
  {
    const QSignalBlocker b(setBox_);
    setBox_->clear();
    for (const TVarSet& set : proc->VSs) setBox_->addItem(Q(set.name));
    // The 1-based shown set becomes a combo index; set 1 is entry 0.
    setBox_->setCurrentIndex(shownSet - 1);
    const QSignalBlocker b3(controlModeBox_);
    controlModeBox_->setCurrentIndex(proc->ControlMode == 1 ? 1 : 0);
    const QSignalBlocker b4(reqModeBox_);
    // Required modes above kModeSimulate are clamped to the last combo entry.
    reqModeBox_->setCurrentIndex(std::min<int>(proc->ReqMode, kModeSimulate));
  }
  // The button swap that follows this comes from the AfterRun call at the end of Fill.
  host_.Run().stopShown = proc->running;
  const TVarSet* set = proc->VSs.Find(shownSet);
  const std::string setName = set ? set->name : std::string();
  appNameLabel_->setText(Q(app->name));
  setNameLabel_->setText(Q(setName));

  controlRows_ = ControlGridBuild(*proc);
  controlProcOrder_ = proc->Order;
  // The cell function checks the processor order again at each call, because the current processor
  // can change between Fill calls.
  controlModel_->SetGrid(static_cast<int>(controlRows_.size()), kControlGridCols,
                         [this](int r, int c) {
                           const TProcessor* p = host_.Ws().CurrentProc();
                           // Rows built for one processor mean nothing in another.
                           if (!p || p->Order != controlProcOrder_) return GridCell{};
                           return ControlGridCell(*p, controlRows_, r, c);
                         });

  TrendsSetup();
  trends_->SetSetName(setName);
  calibTable_->Fill();
  identification_->Fill();

  // One text row for each grid row after row 0. For example, a grid of 5 rows keeps 4 texts, for
  // view rows 1 to 4.
  initTexts_.assign(static_cast<size_t>(InitGridRows(*proc) - 1), {});
  for (size_t i = 0; i < initTexts_.size(); ++i) {
    for (int c = 0; c < kInitGridCols; ++c)
      initTexts_[i][static_cast<size_t>(c)] = InitGridCell(*proc, static_cast<int>(i) + 1, c).text;
  }
  // Row 0 and the cell styling come from the processor; the text of rows from 1 comes from the
  // edited copy, so unapplied edits stay visible.
  initModel_->SetGrid(InitGridRows(*proc), kInitGridCols, [this](int r, int c) {
    const TProcessor* p = host_.Ws().CurrentProc();
    if (!p) return GridCell{};
    GridCell cell = InitGridCell(*p, r, c);
    const auto i = static_cast<size_t>(r - 1);
    if (r > 0 && i < initTexts_.size()) cell.text = initTexts_[i][static_cast<size_t>(c)];
    return cell;
  });
  // The calibration grid reads the processor directly and has no edited copy.
  calibModel_->SetGrid(CalibGridRows(*proc), kCalibGridCols, [this](int r, int c) {
    const TProcessor* p = host_.Ws().CurrentProc();
    return p ? CalibGridCell(*p, r, c) : GridCell{};
  });

  // The scenario follows its variables' identities through whatever changed the model.
  ScenarioTableChange(ws, host_.Run().scenario);
  ScenarioShow();
  ControlGridRefresh();
  // AfterRun is last so the buttons follow the stopShown value set above.
  AfterRun();
}

// ---- "Тренды" ----

void SimulationPage::TrendsSetup() {
  // With no processor the charts are set up for set 0.
  const TProcessor* proc = host_.Ws().CurrentProc();
  // The charts are built for the set the page shows (the set list of "Параметры" shows it too).
  trends_->Setup(proc ? ShownSetPos(*proc) : 0);
  host_.Run().TrendsCreated = trends_->Created();
}

// Uses the set picked in the combo, which may not have been applied with "OK" yet, and marks the
// charts as created.
void SimulationPage::TrendsRebuild() {
  trends_->Build(setBox_->currentIndex() + 1);
  host_.Run().TrendsCreated = true;
}

// ---- "Сценарий" ----

QWidget* SimulationPage::BuildScenarioTab() {
  auto* tab = new QWidget(this);
  // Each tool button shows its name as both tooltip and accessible name, with a standard style
  // icon.
  const auto tool = [tab](const char* name, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(tab);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setIcon(tab->style()->standardIcon(icon));
    return b;
  };
  scenarioNew_ = tool("Новый сценарий", QStyle::SP_FileIcon);
  scenarioNew_->setObjectName("scenarioNew");
  scenarioOpen_ = tool("Открыть сценарий", QStyle::SP_DialogOpenButton);
  scenarioOpen_->setObjectName("scenarioOpen");
  scenarioSave_ = tool("Сохранить сценарий", QStyle::SP_DialogSaveButton);
  scenarioSave_->setObjectName("scenarioSave");
  scenarioUp_ = tool("Шаг вверх", QStyle::SP_ArrowUp);
  scenarioUp_->setObjectName("scenarioUp");
  scenarioDown_ = tool("Шаг вниз", QStyle::SP_ArrowDown);
  scenarioDown_->setObjectName("scenarioDown");
  scenarioAdd_ = tool("Добавить шаг", QStyle::SP_FileDialogNewFolder);
  scenarioAdd_->setObjectName("scenarioAdd");
  scenarioDelete_ = tool("Удалить шаг", QStyle::SP_TrashIcon);
  scenarioDelete_->setObjectName("scenarioDelete");
  scenarioName_ = new QLineEdit(tab);
  scenarioName_->setObjectName("scenarioName");
  scenarioComment_ = new QLineEdit(tab);
  scenarioComment_->setObjectName("scenarioComment");
  // The fields show the scenario's name and comment; what is typed there is never read back.
  scenarioName_->setReadOnly(true);
  scenarioComment_->setReadOnly(true);
  scenarioTable_ = new QTableView(tab);
  scenarioTable_->setObjectName("scenarioTable");
  scnModel_ = SetUpGrid(scenarioTable_);
  // Whole rows are selected, so the current index's row is the step the up, down and delete
  // buttons act on.
  scenarioTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  scenarioNextLabel_ = new QLabel(tab);
  scenarioNextLabel_->setObjectName("scenarioNext");

  auto* top = new QHBoxLayout;
  top->addWidget(scenarioUp_);
  top->addWidget(scenarioDown_);
  top->addStretch();
  top->addWidget(scenarioNew_);
  top->addWidget(scenarioOpen_);
  top->addWidget(scenarioSave_);
  auto* fields = new QFormLayout;
  fields->addRow("Имя сценария:", scenarioName_);
  fields->addRow("Комментарий:", scenarioComment_);
  auto* side = new QVBoxLayout;
  side->addWidget(scenarioAdd_);
  side->addWidget(scenarioDelete_);
  side->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(scenarioTable_, 1);
  middle->addLayout(side);
  auto* v = new QVBoxLayout(tab);
  v->addLayout(top);
  v->addLayout(fields);
  v->addLayout(middle, 1);
  v->addWidget(scenarioNextLabel_);

  connect(scenarioNew_, &QToolButton::clicked, this, [this] { ScenarioNewClicked(); });
  connect(scenarioOpen_, &QToolButton::clicked, this, [this] { ScenarioOpenClicked(); });
  connect(scenarioSave_, &QToolButton::clicked, this, [this] { ScenarioSaveClicked(); });
  connect(scenarioUp_, &QToolButton::clicked, this, [this] { ScenarioMove(true); });
  connect(scenarioDown_, &QToolButton::clicked, this, [this] { ScenarioMove(false); });
  // Open(false, 0) adds a new step; a double click opens an existing row with true and that row.
  connect(scenarioAdd_, &QToolButton::clicked, this, [this] { stepEditor_->Open(false, 0); });
  connect(scenarioDelete_, &QToolButton::clicked, this, [this] { ScenarioDelete(); });
  connect(scenarioTable_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // Row 0 cannot be opened as a step.
    if (index.row() >= 1) stepEditor_->Open(true, index.row());
  });
  // Draws the scenario the run state holds when the page is built.
  ScenarioShow();
  return tab;
}

// Rebuilds the table from the scenario held in the run state, with row 0 drawn sky blue.
void SimulationPage::ScenarioShow() {
  const TScenario& scn = host_.Run().scenario;
  scnModel_->SetGrid(ScenarioGridRows(scn), kScenarioGridCols, [this](int r, int c) {
    GridCell cell;
    cell.text = ScenarioGridCell(host_.Run().scenario, r, c);
    if (r == 0) cell.background = kColourSkyBlue;
    return cell;
  });
  scenarioName_->setText(Q(scn.Name));
  scenarioComment_->setText(Q(scn.Comment));
  ScenarioLabelShow();
  // A disabled scenario greys out its table, fields and editing buttons; New and Open stay
  // enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{scenarioTable_, scenarioName_, scenarioComment_,
                                                    scenarioSave_, scenarioUp_, scenarioDown_,
                                                    scenarioAdd_, scenarioDelete_})
    w->setEnabled(scn.Enabled);
}

void SimulationPage::ScenarioLabelShow() {
  // The steps fired during a run move the label on.
  const TScenario& scn = host_.Run().scenario;
  const QString text = Q(scn.NextLabel);
  // The label is set only on a change, because this runs on every run tick.
  if (scenarioNextLabel_->text() != text) scenarioNextLabel_->setText(text);
  // isVisibleTo(this) compares the label's own visibility, so a hidden tab does not make it look
  // hidden.
  if (scenarioNextLabel_->isVisibleTo(this) != scn.NextLabelVisible)
    scenarioNextLabel_->setVisible(scn.NextLabelVisible);
}

// With no current cell this returns row 0, the same row as the sky-blue first row.
int SimulationPage::ScenarioSelectedRow() const {
  const QModelIndex i = scenarioTable_->currentIndex();
  return i.isValid() ? i.row() : 0;
}

void SimulationPage::ScenarioNewClicked() {
  const TScenario& scn = host_.Run().scenario;
  // The question is asked only when ScenarioNewAsks says so; a refusal keeps the current scenario.
  if (ScenarioNewAsks(scn) && !host_.Prompt().Confirm(std::string(kScenarioNewQuestion))) return;
  // The dialog is non-modal. It reports through ScenarioChanged, which redraws the table.
  newScenario_->show();
  newScenario_->raise();
}

void SimulationPage::ScenarioOpenClicked() {
  // ScenarioOpen gets the picked result even when nothing was picked.
  const auto picked = host_.Prompt().ChooseOpen(std::string(kScenarioFileFilter));
  const Status s = ScenarioOpen(host_.Ws(), host_.Run().scenario, picked);
  if (!s) host_.Prompt().Warn(s.message());
  // The table is redrawn even after a failed open.
  ScenarioShow();
}

void SimulationPage::ScenarioSaveClicked() {
  const auto choice = host_.Prompt().ChooseSave(std::string(kScenarioFileFilter));
  std::optional<std::string> picked;
  // A chosen path is used only if any overwrite question is answered yes; declining leaves without
  // saving.
  if (choice) {
    const std::string question =
        ScenarioOverwriteQuestion(choice->path, choice->confirmedOverwrite);
    if (!question.empty() && !host_.Prompt().Confirm(question)) return;
    picked = choice->path;
  }
  const Status s = ScenarioSave(host_.Ws(), host_.Run().scenario, picked);
  if (!s) host_.Prompt().Warn(s.message());
  ScenarioShow();
}

void SimulationPage::ScenarioMove(bool up) {
  // ActionUPDOWN returns the step's new row, and the selection is moved onto it after the redraw.
  const int row = ActionUPDOWN(host_.Ws(), host_.Run().scenario, up, ScenarioSelectedRow());
  ScenarioShow();
  if (row >= 1) scenarioTable_->setCurrentIndex(scnModel_->index(row, 0));
}

void SimulationPage::ScenarioDelete() {
  // The selected row goes to ActionDel as it is, 0 when nothing is selected.
  ActionDel(host_.Ws(), host_.Run().scenario, ScenarioSelectedRow());
  ScenarioShow();
}

}  // namespace vantrel::ui
