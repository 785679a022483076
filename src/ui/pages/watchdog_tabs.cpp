/*
 * Builds the two watchdog tabs of the processor page, each a grid filling its tab with buttons
 * below, and routes their commands to the editing functions. Fill pulls rows from the current
 * processor into the grid model. Add, edit and delete go through the editing layer: the host
 * applies its replies, and a form it returns opens the tab's dialog. Each dialog's applied signal
 * calls Fill again, so the grid shows an edit as soon as the dialog applies it.
 */
#include "ui/pages/watchdog_tabs.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "editing/watchdogs.h"
#include "ui/dialogs/watchdog_dialogs.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

// Column widths passed to FitColumns after each fill: the first array for the MV grid, the second
// for the processor grid.
constexpr int kMVWatchdogWidths[] = {120, 120, 200, 180, 180, 120};
constexpr int kProcWatchdogWidths[] = {140, 200, 200, 140};

// The tab's only child, over all of it.
void Occupy(QWidget* tab, QWidget* content) {
  // The layout is installed on the tab, not on the content, and has zero margins so the content
  // covers the whole tab.
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
}

}  // namespace

MVWatchdogTab::MVWatchdogTab(PageHost& host, QWidget* tab)
    : QWidget(tab),
      host_(host),
      grid_(new QTableView(this)),
      model_(SetUpGrid(grid_)),
      popup_(new QMenu(this)),
      dialog_(std::make_unique<TForm12>(host)) {
  Occupy(tab, this);
  grid_->setObjectName("StringGrid16");
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QTableView::doubleClicked, this, [this] { Open(true); });
  // The grid reports context-menu positions in viewport coordinates, hence the mapping from the
  // viewport to global ones.
  connect(grid_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(grid_->viewport()->mapToGlobal(pos)); });
  popup_->setObjectName("PopupMenuWatchdog");
  popup_->addAction("Добавить сторож", this, [this] { Open(false); })->setObjectName("N37");
  popup_->addAction("Редактировать сторож", this, [this] { Open(true); })->setObjectName("N38");
  popup_->addAction("Удалить сторож", this, &MVWatchdogTab::Delete)->setObjectName("N39");

  QPushButton* add = Button("BitBtn24", "Добавить сторож", this);
  QPushButton* edit = Button("BitBtn25", "Редактировать", this);
  QPushButton* remove = Button("BitBtn26", "Удалить", this);
  connect(add, &QPushButton::clicked, this, [this] { Open(false); });
  connect(edit, &QPushButton::clicked, this, [this] { Open(true); });
  connect(remove, &QPushButton::clicked, this, &MVWatchdogTab::Delete);
  // Refilling after the dialog applies puts its changes into the grid.
  connect(dialog_.get(), &TForm12::applied, this, &MVWatchdogTab::Fill);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
}

MVWatchdogTab::~MVWatchdogTab() = default;

void MVWatchdogTab::Fill() {
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (!proc) return;
  // The cell callback looks up the current processor on every call instead of keeping proc, so a
  // cell asked for after the processor is gone comes out as an empty GridCell. It holds a
  // reference to the host's workspace.
  model_->SetGrid(MVWatchdogRows(*proc), static_cast<int>(kMVWatchdogHeaders.size()),
                  [&ws = host_.Ws()](int row, int column) {
                    const TProcessor* p = ws.CurrentProc();
                    return p ? MVWatchdogCell(*p, row, column) : GridCell{};
                  });
  FitColumns(grid_, kMVWatchdogWidths);
}

int MVWatchdogTab::SelectedRow() const {
  const QModelIndex index = grid_->currentIndex();
  // With no current index, edit and delete act on row 0.
  return index.isValid() ? index.row() : 0;
}

void MVWatchdogTab::Open(bool edit) {
  const WatchdogOpen open = OpenWatchdogDialog(host_.Ws(), edit, SelectedRow());
  // A reply from the editing layer is applied before the dialog opens, and one call can do both.
  if (open.reply.kind != EditReply::Kind::None) host_.ApplyReply(open.reply, {});
  if (open.form) dialog_->Open(*open.form);
}

void MVWatchdogTab::Delete() {
  Workspace& ws = host_.Ws();
  const int row = SelectedRow();
  const EditReply ask = DeleteWatchdogAsk(ws, row);
  if (ask.kind == EditReply::Kind::None) return;
  bool deleted = false;
  // deleted turns true only when ApplyReply runs the callback, that is, when the deletion is
  // carried out, so Fill runs only then.
  host_.ApplyReply(ask, [&ws, row, &deleted] {
    deleted = true;
    return DeleteWatchdogApply(ws, row);
  });
  if (deleted) Fill();  // a refusal keeps the grid and its selection
}

ProcessorWatchdogTab::ProcessorWatchdogTab(PageHost& host, QWidget* tab)
    : QWidget(tab),
      host_(host),
      grid_(new QTableView(this)),
      model_(SetUpGrid(grid_)),
      dialog_(std::make_unique<TForm14>(host)) {
  Occupy(tab, this);
  grid_->setObjectName("StringGrid17");
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  connect(grid_, &QTableView::doubleClicked, this, &ProcessorWatchdogTab::Open);
  QPushButton* edit = Button("BitBtn28", "Редактировать", this);
  connect(edit, &QPushButton::clicked, this, &ProcessorWatchdogTab::Open);
  connect(dialog_.get(), &TForm14::applied, this, &ProcessorWatchdogTab::Fill);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(edit);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
}

ProcessorWatchdogTab::~ProcessorWatchdogTab() = default;

void ProcessorWatchdogTab::Fill() {
  if (!host_.Ws().CurrentProc()) return;
  // The processor grid has a fixed row count, not one taken from the processor. The processor
  // check only keeps the grid as it was when there is no current processor.
  model_->SetGrid(kProcWatchdogRows, static_cast<int>(kProcWatchdogHeaders.size()),
                  [&ws = host_.Ws()](int row, int column) {
                    const TProcessor* p = ws.CurrentProc();
                    return p ? ProcWatchdogCell(*p, row, column) : GridCell{};
                  });
  FitColumns(grid_, kProcWatchdogWidths);
}

void ProcessorWatchdogTab::Open() {
  // The dialog opens only when the editing layer returns a form.
  if (const auto form = OpenProcWatchdogDialog(host_.Ws())) dialog_->Open(*form);
}

}  // namespace vantrel::ui
