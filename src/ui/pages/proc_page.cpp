/*
 * Builds and drives the processor page: six tabs in the fixed order of the Tab enum, with a
 * "Назад" button under them. Fill copies the current application's and processor's fields into the
 * parameter edits and the variables grid, then has the integration and watchdog tabs fill
 * themselves. Every edit goes back through the host: an action builds or requests an EditReply and
 * hands it to host_.ApplyReply, sometimes with a callback that applies the change. The
 * all-attributes tab keeps its computed table in attrTable_, which its grid model reads cell by
 * cell, and eventFilter takes over that grid's wheel.
 */
#include "ui/pages/proc_page.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "archive/archive.h"
#include "editing/var_page.h"
#include "editing/var_page_form.h"
#include "editing/window_texts.h"
#include "ui/dialogs/xls_form.h"
#include "ui/pages/integration_tab.h"
#include "ui/pages/watchdog_tabs.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

// Description and pattern pairs separated by "|", given to the host's save prompt when the archive
// file is chosen.
constexpr const char* kArchiveFilter = "Файлы архива|*.csv|Все файлы|*.*";
// The all-attributes grid scrolls sideways only while this many columns stay beyond the first
// visible one.
constexpr int kWheelColumnsLeft = 8;

}  // namespace

// The tabs are made in a loop, so tabs[i] sits at index i of tabs_. The Tab enum values index
// both, which is why the names must follow the enum's order. The integration tab is set in its
// page with a layout. The watchdog tabs only take their page as parent.
ProcessorPage::ProcessorPage(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), tabs_(new QTabWidget(this)) {
  setObjectName("Processor");
  const char* names[] = {"Параметры", "Переменные",        "Интеграция",
                         "Сторож MV", "Сторож процессора", "Все атрибуты переменных"};
  QWidget* tabs[6];
  for (int i = 0; i < 6; ++i) {
    tabs[i] = new QWidget(tabs_);
    tabs_->addTab(tabs[i], names[i]);
  }
  BuildParams(tabs[kParams]);
  BuildVariables(tabs[kVariables]);
  // The extra layout makes the integration widget fill its tab page.
  integration_ = new IntegrationTab(host_, tabs[kIntegration]);
  (new QVBoxLayout(tabs[kIntegration]))->addWidget(integration_);
  BuildAllAttributes(tabs[kAllAttributes]);
  mvWatchdog_ = new MVWatchdogTab(host_, tabs[kMVWatchdog]);
  procWatchdog_ = new ProcessorWatchdogTab(host_, tabs[kProcWatchdog]);
  // The set choice is rebuilt each time the all-attributes tab is selected, so it lists the sets
  // of whichever processor is current then. The grid itself refills only on "Обновить".
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == kAllAttributes) FillVarSetChoice();
  });

  auto* back = new QPushButton("Назад", this);
  back->setObjectName("back");
  // Leaves for the application page without applying the parameter edits.
  connect(back, &QPushButton::clicked, this, [this] { host_.ShowPage(kPageApp); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(back);
  bottom->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(bottom);
}

void ProcessorPage::BuildParams(QWidget* tab) {
  nameEdit_ = new QLineEdit(tab);
  nameEdit_->setObjectName("Edit1");
  commentEdit_ = new QLineEdit(tab);
  commentEdit_->setObjectName("Edit2");
  periodEdit_ = new QLineEdit(tab);
  periodEdit_->setObjectName("Edit17");
  // "мин" is only the starting text. Fill replaces it with the application's time unit.
  periodUnitLabel_ = new QLabel("мин", tab);
  periodUnitLabel_->setObjectName("Label31");
  archive_ = new QLineEdit(tab);
  archive_->setObjectName("archive");
  auto* browse = new QPushButton("...", tab);
  browse->setObjectName("browse");
  auto* ok = new QPushButton("OK", tab);
  ok->setObjectName("ok");

  auto* period = new QHBoxLayout;
  period->addWidget(periodEdit_);
  period->addWidget(periodUnitLabel_);
  auto* file = new QHBoxLayout;
  file->addWidget(archive_);
  file->addWidget(browse);
  auto* form = new QFormLayout;
  form->addRow("Имя", nameEdit_);
  form->addRow("Комментарий", commentEdit_);
  form->addRow("Период работы процессора", period);
  form->addRow("Файл архива", file);
  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(form);
  layout->addWidget(ok, 0, Qt::AlignLeft);
  layout->addStretch();

  connect(ok, &QPushButton::clicked, this, &ProcessorPage::ApplyParams);
  connect(browse, &QPushButton::clicked, this, &ProcessorPage::ChooseArchive);
  // Each keystroke is stored at once in the host's run state, and Fill reads archiveField back. A
  // typed path therefore survives refills without "OK".
  connect(archive_, &QLineEdit::textEdited, this,
          [this](const QString& text) { host_.Run().archiveField = text.toStdString(); });
}

void ProcessorPage::BuildVariables(QWidget* tab) {
  varGrid_ = new QTableView(tab);
  varGrid_->setObjectName("StringGrid4");
  // The returned model is the one Fill feeds through SetGrid.
  varModel_ = SetUpGrid(varGrid_);
  varGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  varGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(varGrid_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenVariable(index.row()); });
  connect(varGrid_, &QTableView::customContextMenuRequested, this, &ProcessorPage::PopupMenu);

  // The context menu repeats the buttons' actions. PopupMenu hides its edit and delete entries
  // when the processor has no variables.
  popup_ = new QMenu(this);
  editAction_ =
      popup_->addAction("Изменить параметры", this, [this] { OpenVariable(SelectedRow()); });
  deleteAction_ = popup_->addAction("Удалить переменную", this, &ProcessorPage::DeleteVariable);
  popup_->addAction("Добавить переменную", this, &ProcessorPage::AddVariable);
  popup_->addAction("Указать в файле", this, &ProcessorPage::OpenValueTable);

  auto* add = new QPushButton("Добавить", tab);
  add->setObjectName("add");
  auto* edit = new QPushButton("Редактировать", tab);
  edit->setObjectName("edit");
  auto* remove = new QPushButton("Удалить", tab);
  remove->setObjectName("delete");
  auto* file = new QPushButton("Указать в файле", tab);
  file->setObjectName("fromFile");
  connect(file, &QPushButton::clicked, this, &ProcessorPage::OpenValueTable);
  connect(add, &QPushButton::clicked, this, &ProcessorPage::AddVariable);
  connect(edit, &QPushButton::clicked, this, [this] { OpenVariable(SelectedRow()); });
  connect(remove, &QPushButton::clicked, this, &ProcessorPage::DeleteVariable);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  buttons->addWidget(file);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(varGrid_);
  layout->addLayout(buttons);
}

void ProcessorPage::BuildAllAttributes(QWidget* tab) {
  setCombo_ = new QComboBox(tab);
  setCombo_->setObjectName("ComboBox16");
  setCombo_->setMinimumContentsLength(16);
  roleFilterCombo_ = new QComboBox(tab);
  roleFilterCombo_->setObjectName("ComboBox15");
  for (std::string_view text : kAttrRoleFilterTexts) roleFilterCombo_->addItem(Q(text));
  // FillAllAttributesGrid casts the combo's index straight to AttrRoleFilter, so the item order of
  // kAttrRoleFilterTexts must match the enum's order.
  roleFilterCombo_->setCurrentIndex(static_cast<int>(AttrRoleFilter::All));
  auto* refresh = new QPushButton("Обновить", tab);
  refresh->setObjectName("Button4");
  connect(refresh, &QPushButton::clicked, this, &ProcessorPage::FillAllAttributesGrid);

  attrGrid_ = new QTableView(tab);
  attrGrid_->setObjectName("StringGrid15");
  attrModel_ = SetUpGrid(attrGrid_);
  // Per-item scrolling makes the horizontal bar's value a column index. eventFilter relies on this
  // to move exactly one column per wheel step.
  attrGrid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  // The filter sits on the viewport because the viewport, not the view, receives the wheel events.
  attrGrid_->viewport()->installEventFilter(this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel("Набор переменных:", tab));
  bar->addWidget(setCombo_);
  bar->addWidget(new QLabel("Тип переменных:", tab));
  bar->addWidget(roleFilterCombo_);
  bar->addWidget(refresh);
  bar->addStretch();
  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(bar);
  layout->addWidget(attrGrid_);
}

// The set choice is rebuilt first because FillAllAttributesGrid reads its index. Rebuilding resets
// the choice to the first set.
void ProcessorPage::RefillAllAttributes() {
  FillVarSetChoice();
  FillAllAttributesGrid();
}

// Does nothing when no application or processor is current, and the previous contents stay. shown_
// keeps the fields as filled, so ApplyParams can tell whether the period text was changed.
void ProcessorPage::Fill() {
  TApp* app = host_.Ws().CurrentApp();
  TProcessor* proc = host_.Ws().CurrentProc();
  if (!app || !proc) return;
  const ProcPageFields fields = ProcPageFieldsOf(*app, *proc);
  shown_ = fields;
  nameEdit_->setText(Q(fields.name));
  commentEdit_->setText(Q(fields.comment));
  periodEdit_->setText(Q(fields.period));
  periodUnitLabel_->setText(Q(app->timeUnit));
  archive_->setText(Q(host_.Run().archiveField));
  host_.SetHeader(HeaderText(fields.name, fields.comment));

  // The cell callback looks up the current processor on every call instead of capturing proc. A
  // cell drawn after the processor is gone is therefore an empty GridCell.
  varModel_->SetGrid(VariablesGridRows(*proc), static_cast<int>(kVariablesHeaders.size()),
                     [&ws = host_.Ws()](int row, int column) {
                       const TProcessor* p = ws.CurrentProc();
                       return p ? VariablesGridCell(*p, row, column) : GridCell{};
                     });
  FitColumns(varGrid_, kVariablesWidths);
  mvWatchdog_->Fill();
  procWatchdog_->Fill();
  integration_->Fill();
  // Only the set choice is refreshed here. The attribute grid keeps its table until "Обновить".
  if (tabs_->currentIndex() == kAllAttributes) FillVarSetChoice();
}

void ProcessorPage::ApplyParams() {
  TApp* app = host_.Ws().CurrentApp();
  TProcessor* proc = host_.Ws().CurrentProc();
  if (!app || !proc) return;
  ProcPageFields fields;
  fields.name = nameEdit_->text().toStdString();
  fields.comment = commentEdit_->text().toStdString();
  fields.period = periodEdit_->text().toStdString();
  // True only after a fill and when the text is unchanged. For example, shown "5" and typed "5"
  // gives true, while typed "5.0" gives false.
  fields.periodUntouched = shown_ && fields.period == shown_->period;
  // The run mode boxes live on the simulation page, which stores them at every click.
  fields.simMode = app->SimMode;
  // Passed through from the processor because this page has no control for it.
  fields.initInnoToZero = proc->InitInnoToZero;
  const EditReply reply = EditProcPageOk(host_.Ws(), fields);
  host_.ApplyReply(reply, {});
  // A refused reply marks only the period edit, whatever field index it names.
  if (reply.badField >= 0) MarkRefused(periodEdit_);
}

// Cancelling the prompt changes nothing. Otherwise the archive is pointed at the chosen file, and
// both the stored text and the field take its path.
void ProcessorPage::ChooseArchive() {
  const auto chosen = host_.Prompt().ChooseSave(kArchiveFilter);
  if (!chosen) return;
  ArchiveChooseFile(host_.Run().archive, chosen->path);
  host_.Run().archiveField = chosen->path;
  archive_->setText(Q(chosen->path));
}

// Returns 0 both when there is no current cell and for the header row, and callers treat 0 as
// nothing chosen.
int ProcessorPage::SelectedRow() const {
  const QModelIndex index = varGrid_->currentIndex();
  return index.isValid() ? index.row() : 0;
}

void ProcessorPage::OpenVariable(int row) {
  if (row < 1) return;  // the header row opens nothing
  host_.ApplyReply(EditOpenVariable(host_.Ws(), row), {});
}

// No workspace call happens here. The reply only switches to the variable page in kEditNewVar
// mode.
void ProcessorPage::AddVariable() {
  // The variable page fills itself with a new variable's defaults (mode 1); the variable is
  // created by its "OK".
  EditReply r;
  r.page = kPageVar;
  r.mode = kEditNewVar;
  host_.ApplyReply(r, {});
}

// The deletion comes in two steps. The ask step builds the reply for the selected row. The apply
// step is handed to ApplyReply as a callback instead of running here.
void ProcessorPage::DeleteVariable() {
  Workspace& ws = host_.Ws();
  host_.ApplyReply(EditDeleteVariableAsk(ws, SelectedRow()),
                   [&ws] { return EditDeleteVariableApply(ws); });
}

// pos is in viewport coordinates, as a scroll area reports them, so it is mapped from the viewport
// to global.
void ProcessorPage::PopupMenu(const QPoint& pos) {
  const TProcessor* proc = host_.Ws().CurrentProc();
  const bool any = proc && proc->PVN() > 0;
  editAction_->setVisible(any);
  deleteAction_->setVisible(any);
  popup_->popup(varGrid_->viewport()->mapToGlobal(pos));
}

// Signals are blocked so that clearing and refilling fire no index change. The index becomes 0 for
// the first set, or -1 when there are none.
void ProcessorPage::FillVarSetChoice() {
  const QSignalBlocker block(setCombo_);
  setCombo_->clear();
  if (const TProcessor* proc = host_.Ws().CurrentProc()) {
    for (const TVarSet& set : proc->VSs) setCombo_->addItem(Q(set.name));
  }
  setCombo_->setCurrentIndex(setCombo_->count() > 0 ? 0 : -1);
}

void ProcessorPage::FillAllAttributesGrid() {
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (!proc) return;
  // std::max turns the -1 of an empty filter combo into the first filter.
  const auto filter = static_cast<AttrRoleFilter>(std::max(roleFilterCombo_->currentIndex(), 0));
  // Set numbers start at 1: combo index 0 gives set 1, and no selection (-1) gives 0. A reply
  // other than None is shown instead, and the grid keeps its old table.
  const EditReply r = FillAllAttributes(*proc, setCombo_->currentIndex() + 1, filter, attrTable_);
  if (r.kind != EditReply::Kind::None) {
    host_.ApplyReply(r, {});
    return;
  }
  attrModel_->SetGrid(
      AllAttributesRows(attrTable_), AllAttributesColumns(),
      [this](int row, int column) { return AllAttributesCell(attrTable_, row, column); });
  // Returns to the first column because the column count may have changed.
  attrGrid_->horizontalScrollBar()->setValue(0);
}

// With 20 columns the first visible column can rise to 12, and a downward wheel at 12 does
// nothing, so at least 8 columns stay beyond it. The event is consumed even when nothing moves, so
// the wheel never scrolls rows. Events of other objects go to the base class.
bool ProcessorPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == attrGrid_->viewport() && event->type() == QEvent::Wheel) {
    // The wheel moves the first visible column, never the rows.
    const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
    QScrollBar* bar = attrGrid_->horizontalScrollBar();
    const int first = bar->value();
    if (dy < 0 && first < attrModel_->columnCount() - kWheelColumnsLeft) bar->setValue(first + 1);
    if (dy > 0 && first > 0) bar->setValue(first - 1);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The value table window is made at its first use with this page as parent, then reused.
void ProcessorPage::OpenValueTable() {
  if (!valueTable_) valueTable_ = new TFormXLS(host_, this);
  valueTable_->Open();
}

}  // namespace vantrel::ui
