/*
 * Builds the estimator editing page and connects each control to a workspace command whose reply
 * goes to host_.ApplyReply. The widgets keep no model state of their own: Fill reads an EFPageView
 * from EFPageFill and writes it into the widgets with their signals blocked, so filling never
 * issues commands. The term grid and the formula panel share the middle of the page, and
 * ShowLayout keeps only the one for the current kind visible. The term grid reads its cells
 * through a callback that looks up the current estimator on every call.
 */
#include "ui/pages/ef_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "archive/lookup.h"
#include "editing/terms.h"
#include "model/datetime.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

// Fixed height, in pixels, of each row of the term grid.
constexpr int kTermRowHeight = 20;

}  // namespace

EstimatorPage::EstimatorPage(PageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("EF");
  // The parts are made in the order of the page, which is also the order of the focus.
  QHBoxLayout* top = BuildTopBar();
  BuildTermGrid();
  BuildFormulaPanel();
  QHBoxLayout* lower = BuildLowerBar();
  QHBoxLayout* bottom = BuildBottomBar();

  // Both the term grid and the formula panel stretch equally, but ShowLayout keeps at most one of
  // them visible.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(termView_, 1);
  layout->addWidget(formulaPanel_, 1);
  layout->addLayout(lower);
  layout->addLayout(bottom);
}

QHBoxLayout* EstimatorPage::BuildTopBar() {
  Workspace& ws = host_.Ws();
  output_ = new QComboBox(this);
  output_->setObjectName("ComboBox1");
  name_ = new QLineEdit(this);
  name_->setObjectName("Edit35");
  comment_ = new QLineEdit(this);
  comment_->setObjectName("Edit36");
  auto* ok = Button("EFOk", "OK", this);
  connect(ok, &QPushButton::clicked, this, &EstimatorPage::Ok);
  table_ = new QRadioButton(QStringLiteral("таблица"), this);
  table_->setObjectName("RadioButton8");
  formula_ = new QRadioButton(QStringLiteral("формула"), this);
  formula_->setObjectName("RadioButton9");
  // ws refers to the host's workspace itself, so the lambda goes on using it after this function
  // returns. The visible part switches right after the reply is applied, whatever that reply
  // contained.
  connect(table_, &QRadioButton::clicked, this, [this, &ws] {
    host_.ApplyReply(EditEFKind(ws, kEFTable));
    ShowLayout(EFLayout::Table);
  });
  connect(formula_, &QRadioButton::clicked, this, [this, &ws] {
    host_.ApplyReply(EditEFKind(ws, kEFFormula));
    ShowLayout(EFLayout::Formula);
  });
  auto* top = new QHBoxLayout();
  top->addWidget(new QLabel(QStringLiteral("Результат записывать в"), this));
  top->addWidget(output_, 1);
  top->addWidget(new QLabel(QStringLiteral("Имя"), this));
  top->addWidget(name_, 1);
  top->addWidget(new QLabel(QStringLiteral("Комментарий"), this));
  top->addWidget(comment_, 2);
  top->addWidget(ok);
  top->addWidget(new QLabel(QStringLiteral("Вид"), this));
  top->addWidget(table_);
  top->addWidget(formula_);
  return top;
}

void EstimatorPage::BuildTermGrid() {
  Workspace& ws = host_.Ws();
  termView_ = new QTableView(this);
  termView_->setObjectName("StringGrid10");
  termModel_ = SetUpGrid(termView_);
  termView_->verticalHeader()->setDefaultSectionSize(kTermRowHeight);
  termView_->horizontalHeader()->setStretchLastSection(true);
  // A double click sends the clicked row to EditTermOpenAsk.
  connect(termView_, &QTableView::doubleClicked, this, [this, &ws](const QModelIndex& index) {
    host_.ApplyReply(EditTermOpenAsk(ws, index.row()));
  });
  // The right-click menu shows exactly the actions added to the grid, and they run the same slots
  // as the bottom buttons.
  termView_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* addAction = new QAction(QStringLiteral("Добавить слагаемое"), termView_);
  addAction->setObjectName("EFAddTermAction");
  auto* removeAction = new QAction(QStringLiteral("Удалить слагаемое"), termView_);
  removeAction->setObjectName("EFRemoveTermAction");
  termView_->addAction(addAction);
  termView_->addAction(removeAction);
  connect(addAction, &QAction::triggered, this, &EstimatorPage::AddTerm);
  connect(removeAction, &QAction::triggered, this, &EstimatorPage::RemoveTerm);
}

void EstimatorPage::BuildFormulaPanel() {
  Workspace& ws = host_.Ws();
  formulaPanel_ = new QWidget(this);
  formulaPanel_->setObjectName("Panel31");
  expression_ = new QLineEdit(formulaPanel_);
  expression_->setObjectName("Edit28");
  auto* check = Button("EFCheck", "Проверка", formulaPanel_);
  memo_ = new QPlainTextEdit(formulaPanel_);
  memo_->setObjectName("Memo4");
  memo_->setReadOnly(true);
  // Each check replaces the memo with the new message before its reply is applied; the memo is
  // read-only, so only this handler writes to it.
  connect(check, &QPushButton::clicked, this, [this, &ws] {
    const FormulaChecked checked = EditEFCheck(ws, expression_->text().toStdString());
    memo_->clear();
    memo_->appendPlainText(QString::fromStdString(checked.message));
    host_.ApplyReply(checked.reply);
  });
  auto* formulaRow = new QHBoxLayout();
  formulaRow->addWidget(new QLabel(QStringLiteral("Выражение"), formulaPanel_));
  formulaRow->addWidget(expression_, 1);
  formulaRow->addWidget(check);
  auto* formulaLayout = new QVBoxLayout(formulaPanel_);
  formulaLayout->addLayout(formulaRow);
  formulaLayout->addWidget(memo_, 1);
}

QHBoxLayout* EstimatorPage::BuildLowerBar() {
  QGroupBox* optimisation = BuildOptimisation();
  BuildLabEntry();
  // The optimisation box stays at its own width, and the laboratory box takes the rest of the row.
  optimisation->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  auto* lower = new QHBoxLayout();
  lower->addWidget(optimisation);
  lower->addWidget(lab_, 1);
  return lower;
}

QGroupBox* EstimatorPage::BuildOptimisation() {
  auto* optimisation = new QGroupBox(QStringLiteral(" Оптимизация "), this);
  direction_ = new QComboBox(optimisation);
  direction_->setObjectName("ComboBox19");
  direction_->addItems({QStringLiteral("не оптимизировать"), QStringLiteral("искать минимум"),
                        QStringLiteral("искать максимум")});
  enabled_ = new QCheckBox(QStringLiteral("Включена"), optimisation);
  enabled_->setObjectName("CheckBox10");
  // A user pick in the direction box and a click on the check box both send the current pair of
  // values to EditEFOptimisation.
  connect(direction_, &QComboBox::activated, this, [this] { Optimisation(); });
  connect(enabled_, &QCheckBox::clicked, this, [this] { Optimisation(); });
  auto* optLayout = new QVBoxLayout(optimisation);
  optLayout->addWidget(direction_);
  optLayout->addWidget(enabled_);
  return optimisation;
}

void EstimatorPage::BuildLabEntry() {
  lab_ = new QGroupBox(QStringLiteral(" Данные для калибровки "), this);
  lab_->setObjectName("GroupBox7");
  labLast_ = new QLabel(lab_);
  labLast_->setObjectName("Label123");
  // The date and time editors start at the moment the page is built; Fill never resets them.
  labDate_ = new QDateEdit(QDate::currentDate(), lab_);
  labDate_->setObjectName("LabDate");
  labTime_ = new QTimeEdit(QTime::currentTime(), lab_);
  labTime_->setObjectName("LabTime");
  labTime_->setDisplayFormat(QStringLiteral("H:mm:ss"));
  labValue_ = new QLineEdit(lab_);
  labValue_->setObjectName("LabValue");
  auto* send = Button("LabSend", "Передать показания", lab_);
  connect(send, &QPushButton::clicked, this, &EstimatorPage::LabEntry);
  auto* lastRow = new QHBoxLayout();
  lastRow->addWidget(new QLabel(QStringLiteral("Предыдущее значение функции:"), lab_));
  lastRow->addWidget(labLast_, 1);
  auto* newRow = new QHBoxLayout();
  newRow->addWidget(new QLabel(QStringLiteral("Новые данные:  дата"), lab_));
  newRow->addWidget(labDate_);
  newRow->addWidget(new QLabel(QStringLiteral("время"), lab_));
  newRow->addWidget(labTime_);
  newRow->addWidget(new QLabel(QStringLiteral("значение"), lab_));
  newRow->addWidget(labValue_);
  newRow->addWidget(send);
  auto* labLayout = new QVBoxLayout(lab_);
  labLayout->addLayout(lastRow);
  labLayout->addLayout(newRow);
  // The box stays hidden until Fill reports labVisible.
  lab_->hide();
}

QHBoxLayout* EstimatorPage::BuildBottomBar() {
  auto* back = Button("EFBack", "Назад", this);
  connect(back, &QPushButton::clicked, this, [this] { host_.ShowPage(kPageProc); });
  auto* add = Button("EFAddTerm", "Добавить слагаемое", this);
  connect(add, &QPushButton::clicked, this, &EstimatorPage::AddTerm);
  auto* remove = Button("EFRemoveTerm", "Удалить слагаемое", this);
  connect(remove, &QPushButton::clicked, this, &EstimatorPage::RemoveTerm);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(back);
  bottom->addWidget(add);
  bottom->addWidget(remove);
  bottom->addStretch(1);
  return bottom;
}

void EstimatorPage::AddTerm() {
  host_.ApplyReply(EditTermAddAsk(host_.Ws()));
}

// row is -1 when the grid has no current cell. The callback applies the removal to the same row,
// and ApplyReply decides whether and when it runs.
void EstimatorPage::RemoveTerm() {
  Workspace& ws = host_.Ws();
  const int row = termView_->currentIndex().row();
  host_.ApplyReply(EditTermRemoveAsk(ws, row), [&ws, row] { return EditTermRemoveApply(ws, row); });
}

void EstimatorPage::Fill() {
  Workspace& ws = host_.Ws();
  const std::optional<EFPageView> v = EFPageFill(ws);
  // With no estimator view, only the grid is emptied; the other fields keep what they last showed.
  if (!v) {
    termModel_->SetGrid(0, 0, {});
    return;
  }
  // The check box state is read before it is overwritten, so the comparison below can detect a
  // change.
  const bool wasEnabled = enabled_->isChecked();
  {
    // Blocking these controls keeps the programmatic changes from firing Optimisation or the kind
    // commands.
    const QSignalBlocker b1(output_), b2(direction_), b3(enabled_), b4(table_), b5(formula_);
    output_->clear();
    for (const std::string& name : v->outputs) output_->addItem(QString::fromStdString(name));
    output_->setCurrentIndex(v->outputIndex);
    direction_->setCurrentIndex(v->direction);
    enabled_->setChecked(v->enabled);
    name_->setText(QString::fromStdString(v->name));
    comment_->setText(QString::fromStdString(v->comment));
    expression_->setText(QString::fromStdString(v->formula));
    // With EFLayout::Unchanged neither radio button is touched, and ShowLayout below also leaves
    // the visible part as it is.
    if (v->layout == EFLayout::Table) table_->setChecked(true);
    if (v->layout == EFLayout::Formula) formula_->setChecked(true);
  }
  // As a click on the box would, a change of its state stores the settings shown and asks for a
  // new optimisation.
  if (wasEnabled != v->enabled) Optimisation();
  host_.SetHeader(v->header);
  memo_->clear();
  FillTerms();
  ShowLayout(v->layout);
  lab_->setVisible(v->labVisible);
  // The value field and the date/time editors are not reset here, so an entry typed earlier stays
  // in place.
  labLast_->setText(QString::fromStdString(v->labLabel));
}

void EstimatorPage::FillTerms() {
  Workspace& ws = host_.Ws();
  TProcessor* proc = ws.CurrentProc();
  const TEF* ef = proc ? proc->EFs.Find(ws.CurItem) : nullptr;
  if (!ef) {
    termModel_->SetGrid(0, 0, {});
    return;
  }
  // The row count is fixed when the grid is set. The callback finds the processor and estimator
  // again on each call, so it holds no pointer that could go stale, and it returns an empty
  // GridCell once the estimator is gone.
  termModel_->SetGrid(TermGridRows(*ef), kTermGridColumns, [&ws](int row, int column) {
    TProcessor* p = ws.CurrentProc();
    const TEF* e = p ? p->EFs.Find(ws.CurItem) : nullptr;
    return e ? TermGridCell(*p, *e, row, column) : GridCell{};
  });
}

void EstimatorPage::ShowLayout(EFLayout layout) {
  // Unchanged leaves the current visibility as it is.
  if (layout == EFLayout::Unchanged) return;
  termView_->setVisible(layout == EFLayout::Table);
  formulaPanel_->setVisible(layout == EFLayout::Formula);
}

void EstimatorPage::Optimisation() {
  host_.ApplyReply(
      EditEFOptimisation(host_.Ws(), direction_->currentIndex(), enabled_->isChecked()));
}

void EstimatorPage::Ok() {
  EFPageFields f;
  f.name = name_->text().toStdString();
  f.comment = comment_->text().toStdString();
  // currentIndex is -1 when the output list is empty.
  f.outputIndex = output_->currentIndex();
  f.direction = direction_->currentIndex();
  f.enabled = enabled_->isChecked();
  f.formula = expression_->text().toStdString();
  host_.ApplyReply(EditEFPageOk(host_.Ws(), f));
}

// The date and time are formatted in the archive's own format, and the value is passed as the raw
// text of the field. The lookup lets EditEFLabEntry read what the archive recorded at a given
// date, time and column.
void EstimatorPage::LabEntry() {
  const ArchiveState& archive = host_.Run().archive;
  const QDate d = labDate_->date();
  const QTime t = labTime_->time();
  ArchiveDateTime stamp;
  stamp.Year = d.year();
  stamp.Month = d.month();
  stamp.Day = d.day();
  stamp.Hour = t.hour();
  stamp.Minute = t.minute();
  stamp.Second = t.second();
  const std::string date = FormatArchiveDate(stamp, archive.Format);
  const std::string time = FormatArchiveTime(stamp, archive.Format);
  const std::string value = labValue_->text().toStdString();
  const ArchiveLookup lookup = [&archive](std::string_view dateText, std::string_view timeText,
                                          std::string_view column) -> Result<std::string> {
    // Without an archive file there is nothing recorded to compare with.
    if (archive.ArchiveFileName.empty()) return std::string(kArchiveNoValue);
    return ArchiveValueAt(archive.ArchiveFileName, dateText, timeText, column, archive.Format);
  };
  const EditReply reply = EditEFLabEntry(host_.Ws(), {date, time, value}, lookup);
  host_.ApplyReply(reply);
  // Any reported bad field marks the value edit, since it is the only free-text field in the
  // entry.
  if (reply.badField >= 0) MarkRefused(labValue_);
}

}  // namespace vantrel::ui
