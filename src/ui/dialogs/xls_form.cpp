/*
 * The value table window with its name dialog and the progress dialog of a load. The window shows
 * the workbook of the processor it was opened for, and clicks in the chosen mode mark rows or tie
 * columns to variables through the name dialog. Its pending new variables are created when it
 * closes or is reopened for another processor. A load runs the reader on a worker thread while a
 * timer on this thread copies atomic row counters into the progress bar. Because the workspace can
 * change while the window stays open, actions find their processor again through Target, by
 * application serial and processor order.
 */
#include "ui/dialogs/xls_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "model/datetime.h"
#include "model/tables.h"
#include "model/text.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

constexpr int kColumnWidth = 60;
constexpr int kRowHeight = 20;
// The tick never sets the bar below this, so a first share that rounds under 5 does not move it
// back.
constexpr int kFirstProgress = 5;  // the bar's place before the first row is read
constexpr int kProgressTickMs = 50;

// The application with that serial and its position, or nullptr.
TApp* AppBySerial(Workspace& ws, uint64_t serial, int& pos) {
  // Application positions run from 1 to AppN inclusive; 0 is kept for "none".
  for (pos = 1; pos <= ws.AppN(); ++pos) {
    if (ws.Apps[pos].Serial == serial) return &ws.Apps[pos];
  }
  // Without this, a miss would leave pos at AppN()+1.
  pos = 0;
  return nullptr;
}

}  // namespace

TFormXLSload::TFormXLSload(QWidget* parent)
    : QDialog(parent), bar_(new QProgressBar(this)), interrupt_(new QPushButton("Прервать", this)) {
  setWindowTitle("Загрузка файла");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  bar_->setObjectName("ProgressBar1");
  bar_->setRange(0, 100);
  bar_->setMinimumWidth(300);
  interrupt_->setObjectName("Button1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar_);
  layout->addWidget(interrupt_, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(interrupt_, &QPushButton::clicked, this, &TFormXLSload::Interrupt);
}

void TFormXLSload::SetProgress(int percent) {
  bar_->setValue(percent);
}

void TFormXLSload::SetAllRead() {
  allRead_ = true;
}

// Once SetAllRead has run, a press only changes the text, and the flag stays unset.
void TFormXLSload::Interrupt() {
  if (allRead_) {
    interrupt_->setText("Нельзя уже!");
    return;
  }
  // The reader sees this flag through LoadControl::cancel; disabling the button makes the request
  // a single one.
  cancel_.store(true, std::memory_order_relaxed);
  interrupt_->setEnabled(false);
}

bool LoadValueTableWithProgress(PageHost& host, QWidget* parent) {
  Workspace& ws = host.Ws();
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  // Without a current application, processor or file name, nothing is read and no dialog appears.
  if (!app || !proc || proc->xls.XLSfileName.empty()) return false;
  // The serial and owner are taken now because app and proc are pointers into the workspace, which
  // may change while the reader works; they are used afterwards to match the result.
  const uint64_t serial = app->Serial;
  const XlsTableOwner owner = XlsOwnerOf(ws.CurApp, *proc);
  CellTextOptions options;
  options.separator = DecimalSeparator();
  options.dates = DateTimeFormatFromLocale();

  // The worker only reads the file; the model is touched here, on this thread, once it is done.
  TFormXLSload progress(parent);
  // Input to the rest of the workbench waits for the load, as it did when the workbook was read
  // on the window's thread; painting, the timers and "Прервать" go on.
  progress.setWindowModality(Qt::ApplicationModal);
  progress.SetProgress(kFirstProgress);
  // The worker writes both counters through control.progress, and the tick reads them on this
  // thread.
  std::atomic<int> rowsDone{0};
  std::atomic<int> rowsTotal{0};
  LoadControl control;
  control.cancel = &progress.CancelFlag();
  // The reference captures stay valid because worker->wait() returns before this function leaves
  // its scope.
  control.progress = [&](int done, int total) {
    rowsTotal.store(total, std::memory_order_relaxed);
    rowsDone.store(done, std::memory_order_relaxed);
  };
  std::optional<Result<XlsTable>> read;
  std::unique_ptr<QThread> worker(
      QThread::create([&] { read.emplace(XlsReadTable(owner, options, control)); }));
  QEventLoop loop;
  // finished comes from the worker thread and is queued to the loop, so a worker that ends at once
  // still ends exec().
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  QTimer tick;
  tick.setInterval(kProgressTickMs);
  QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
    const int total = rowsTotal.load(std::memory_order_relaxed);
    const int done = rowsDone.load(std::memory_order_relaxed);
    // Until the reader has reported a total, the bar stays at kFirstProgress.
    if (total <= 0) return;
    progress.SetProgress(
        std::max(kFirstProgress, static_cast<int>(std::lround(100.0 * done / total))));
    // Once every row is read, "Прервать" refuses to stop the load.
    if (done >= total && done > 0) progress.SetAllRead();
  });
  progress.show();
  tick.start();
  worker->start();
  loop.exec();
  // The thread must have fully ended before read and the captured locals are used.
  worker->wait();
  tick.stop();
  progress.hide();

  // The processor may have gone, or been given another file, while the worker read.
  int appPos = 0;
  TApp* nowApp = AppBySerial(ws, serial, appPos);
  // The processor is found again by serial and order, because positions may have shifted during
  // the load.
  TProcessor* now = nowApp ? nowApp->Procs.Find(ProcPosByOrder(*nowApp, owner.ProcOrder)) : nullptr;
  // A different owner, meaning another position or another file, discards the table that was read.
  if (!now || !read || !(XlsOwnerOf(appPos, *now) == owner)) return false;
  // A stopped load also ends as a failed result: the loaded mark is cleared, but only a load the
  // user did not stop warns.
  if (!*read) {
    now->xls.loaded = false;
    if (!progress.CancelFlag().load(std::memory_order_relaxed)) host.Prompt().Warn(read->message());
    return false;
  }
  // The table that was read is moved into the host's shared value table.
  XlsApplyTable(*now, std::move(**read), host.ValueTable());
  return true;
}

TFormXLSname::TFormXLSname(QWidget* parent) : QDialog(parent), combo_(new QComboBox(this)) {
  setWindowTitle("Имя переменной");
  setModal(false);
  combo_->setObjectName("ComboBox1");
  combo_->setEditable(true);
  // A typed name is not added to the list; Text() returns it from the edit text.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMinimumContentsLength(24);
  auto* add = new QPushButton("Добавить", this);
  add->setObjectName("BitBtn1");
  auto* cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("BitBtn2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Выберите имя переменной или введите  новое", this));
  layout->addWidget(combo_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(add, &QPushButton::clicked, this, &TFormXLSname::added);
  // Cancel only hides the dialog; TFormXLS drops its choice on the next NameAdd, Open or close.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void TFormXLSname::Open(const XlsNameChoice& choice) {
  combo_->clear();
  for (const std::string& text : choice.texts) combo_->addItem(Q(text));
  // No item is preselected, so the box shows empty until the user picks or types a name.
  combo_->setCurrentIndex(-1);
  combo_->clearEditText();
  show();
  raise();
  activateWindow();
}

QString TFormXLSname::Text() const {
  return combo_->currentText();
}

TFormXLS::TFormXLS(PageHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      host_(host),
      fileLabel_(new QLabel("Файл не выбран", this)),
      modeLabel_(new QLabel(this)),
      choose_(new QPushButton("Выбрать файл", this)),
      grid_(new QTableView(this)),
      name_(new TFormXLSname(this)) {
  setObjectName("FormXLS");
  setWindowTitle("Таблица значений переменных");
  resize(720, 480);
  fileLabel_->setObjectName("Label1");
  modeLabel_->setObjectName("Label3");
  // eventFilter turns a release on this label into a reset of the mode.
  modeLabel_->installEventFilter(this);
  choose_->setObjectName("BitBtn1");
  connect(choose_, &QPushButton::clicked, this, &TFormXLS::ChooseFile);

  auto* bar = new QHBoxLayout;
  bar->addWidget(choose_);
  bar->addWidget(fileLabel_, 1);
  auto* modes = new QHBoxLayout;
  modes->addWidget(new QLabel("Указать", this));
  const struct {
    const char* name;
    const char* text;
    const char* hint;
    XlsMode mode;
  } buttons[] = {
      {"Button1", "строку с заголовком", "", XlsMode::kTitle},
      {"Button2", "первую строку с данными", "", XlsMode::kData},
      {"BitBtn2", "MV", "Управляющее воздействие на объект", XlsMode::kMV},
      {"BitBtn3", "DV", "Неконтролируемое воздействие (возмущение)", XlsMode::kDV},
      {"BitBtn4", "CV", "Контролируемый параметр", XlsMode::kCV},
  };
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.text, this);
    button->setObjectName(b.name);
    // An empty hint leaves the button without a tooltip.
    if (*b.hint) button->setToolTip(b.hint);
    connect(button, &QPushButton::clicked, this, [this, mode = b.mode] { PressMode(mode); });
    modes->addWidget(button);
  }
  modes->addWidget(modeLabel_, 1);

  grid_->setObjectName("StringGrid1");
  model_ = SetUpGrid(grid_);
  grid_->horizontalHeader()->setMinimumSectionSize(1);
  grid_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->verticalHeader()->setMinimumSectionSize(1);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // A table of many thousand rows: every row the same height, none measured.
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  connect(grid_, &QTableView::clicked, this,
          [this](const QModelIndex& index) { GridClicked(index.row(), index.column()); });

  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  status->addWidget(new QLabel("Параметры задаются щелчками по таблице", status));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addLayout(modes);
  layout->addWidget(grid_, 1);
  layout->addWidget(status);

  connect(name_, &TFormXLSname::added, this, &TFormXLS::NameAdd);
}

TProcessor* TFormXLS::Target(bool current, int* appPos) {
  // A proc of 0 means the window has no target yet.
  if (target_.proc == 0) return nullptr;
  Workspace& ws = host_.Ws();
  int pos = 0;
  TApp* app = AppBySerial(ws, target_.app, pos);
  TProcessor* proc = app ? app->Procs.Find(ProcPosByOrder(*app, target_.proc)) : nullptr;
  if (!proc) {
    // Only with current is the user told why nothing happens; the other callers stay silent.
    if (current) host_.Prompt().Warn(std::string(kTargetGoneMessage));
    return nullptr;
  }
  // With current, the target must also be the workspace's current application and processor.
  if (current && (ws.CurApp != pos || ws.CurrentProc() != proc)) {
    host_.Prompt().Warn(std::string(kProcessorChangedMessage));
    return nullptr;
  }
  if (appPos) *appPos = pos;
  return proc;
}

void TFormXLS::Open() {
  Workspace& ws = host_.Ws();
  TProcessor* proc = ws.CurrentProc();
  if (!proc) return;
  const DialogTarget next = CurrentTarget(ws, TargetItem::None);
  // Opened for another processor while still open: the first one gets its new variables now,
  // as it would have on closing.
  if (isVisible() && (next.app != target_.app || next.proc != target_.proc)) CreatePending();
  // The name dialog and its choice belonged to the previous target's column, so both are dropped.
  target_ = next;
  name_->hide();
  choice_.reset();
  fileLabel_->setText("Файл не выбран");
  FillGrid();
  show();
  raise();
  activateWindow();
  // Without a file, FillGrid above has already left the grid empty.
  if (proc->xls.XLSfileName.empty()) return;
  fileLabel_->setText(Q(proc->xls.XLSfileName));
  // The file is read again only when the value table holds another processor's table; reopening
  // for the same one keeps the table already read.
  if (!XlsTableIsFor(host_.ValueTable(), ws.CurApp, *proc)) Load();
}

void TFormXLS::Load() {
  fileLabel_->setText("Подождите! Идет загрузка файла!");
  choose_->setEnabled(false);
  LoadValueTableWithProgress(host_, this);
  choose_->setEnabled(true);
  // Whatever the load's result, the mode returns to none and the label shows the file the target
  // now names.
  SetMode(XlsMode::kNone);
  if (TProcessor* proc = Target(false)) fileLabel_->setText(Q(proc->xls.XLSfileName));
  FillGrid();
}

void TFormXLS::FillGrid() {
  int appPos = 0;
  TProcessor* proc = Target(false, &appPos);
  XlsTable& table = host_.ValueTable();
  // Another processor's table is never shown: without ownership the grid is 0 by 0.
  const bool own = proc && XlsTableIsFor(table, appPos, *proc);
  const bool assigned = proc && !proc->xls.XLSfileName.empty();
  model_->SetGrid(
      own ? table.GridRows() : 0, own ? table.GridCols() : 0,
      [&table, assigned](int row, int col) { return XlsGridCell(table, assigned, col, row); });
}

void TFormXLS::ChooseFile() {
  TProcessor* proc = Target(true);
  if (!proc) return;
  const std::optional<std::string> path = host_.Prompt().ChooseOpen(kTableFileFilter);
  // The open dialog runs while the workspace can change, so the target is checked again after it.
  if (!path) return;
  // The dialog may have stayed open while the processor went.
  proc = Target(true);
  if (!proc) return;
  // XlsChooseFile reports whether a load should follow.
  if (XlsChooseFile(*proc, *path)) Load();
}

void TFormXLS::SetMode(XlsMode mode) {
  mode_ = mode;
  modeLabel_->setText(Q(XlsModeText(mode)));
}

void TFormXLS::PressMode(XlsMode mode) {
  // XlsPressMode decides the new mode from the current one and the button pressed.
  SetMode(XlsPressMode(mode_, mode));
}

bool TFormXLS::eventFilter(QObject* watched, QEvent* event) {
  if (watched == modeLabel_ && event->type() == QEvent::MouseButtonRelease) {
    SetMode(XlsMode::kNone);
    // The release is consumed, so the label does nothing else with it.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFormXLS::GridClicked(int row, int col) {
  // Without a mode, grid clicks do nothing.
  if (mode_ == XlsMode::kNone) return;
  int appPos = 0;
  TProcessor* proc = Target(true, &appPos);
  if (!proc) return;
  XlsClick click = XlsGridClick(appPos, *proc, host_.ValueTable(), mode_, col, row);
  if (!click.message.empty()) host_.Prompt().Warn(click.message);
  if (click.changed) model_->Refresh();
  if (click.nameDialog) {
    // The choice is kept so that NameAdd knows which column the modeless dialog answers for.
    choice_ = std::move(click.nameDialog);
    name_->Open(*choice_);
  }
}

void TFormXLS::NameAdd() {
  int appPos = 0;
  // Without a choice, nothing is added, and the dialog is hidden as before.
  TProcessor* proc = choice_ ? Target(true, &appPos) : nullptr;
  if (proc) {
    const std::string message =
        XlsNameAdd(appPos, *proc, host_.ValueTable(), *choice_, name_->Text().toStdString());
    if (!message.empty()) host_.Prompt().Warn(message);
    // The grid is refreshed even when a warning was shown.
    model_->Refresh();
  }
  name_->hide();
  choice_.reset();
}

void TFormXLS::CreatePending() {
  int appPos = 0;
  // Pending variables go to the window's own target, even when it is no longer current.
  TProcessor* proc = Target(false, &appPos);
  if (!proc) return;
  const XlsCreated created = XlsCreatePendingVars(host_.Ws(), appPos, *proc, host_.ValueTable());
  if (!created.message.empty()) host_.Prompt().Warn(created.message);
}

void TFormXLS::closeEvent(QCloseEvent* event) {
  name_->hide();
  choice_.reset();
  // The variables are created before the page is refreshed, so the page shows them.
  CreatePending();
  host_.RefreshPage();
  QWidget::closeEvent(event);
}

}  // namespace vantrel::ui
