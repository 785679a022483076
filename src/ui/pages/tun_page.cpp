/*
 * Builds and drives the page for the current relation matrix: five tabs created once in the
 * constructor and refilled by Fill from TunPageFill and from grid-cell functions that look up the
 * workspace's current processor and matrix on every read. Buttons, checkboxes and the relation
 * grid's pop-up menu turn their commands into edit replies and hand them to the host's ApplyReply,
 * some together with an apply step. The step-response matrix on the curves tab is computed lazily:
 * Fill marks it stale, and RefreshCurves runs only while that tab is current or when it becomes
 * current. The relation grid's current cell drives both single-response views and the cell
 * highlighted in the curves matrix.
 */
#include "ui/pages/tun_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>

#include "editing/app_file_names.h"
#include "editing/choice.h"
#include "editing/rel_page.h"
#include "editing/step_matrix.h"
#include "gains/gain_checks.h"
#include "ui/charts/step_matrix_view.h"
#include "ui/charts/step_view.h"
#include "ui/pages/gain_checks_box.h"
#include "ui/widgets/edit_grid_model.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

// kFirstColumnWidth is applied to column 0 of the relation grid after each fill, and kColumnWidth
// is the default width of its other columns. kDynRowHeight is the row height of both dynamics
// grids.
constexpr int kFirstColumnWidth = 151;
constexpr int kColumnWidth = 100;
constexpr int kDynRowHeight = 20;

// Returns null when there is no current processor or its Tuns has no entry for CurItem, so every
// caller checks the result before dereferencing it.
const TTun* CurrentTun(Workspace& ws) {
  TProcessor* proc = ws.CurrentProc();
  return proc ? proc->Tuns.Find(ws.CurItem) : nullptr;
}

// The cells of a grid of the current matrix, looked up afresh for every cell, so that a grid
// never reads a matrix that was deleted or replaced since it was filled.
using TunCellFn = GridCell (*)(const TProcessor&, const TTun&, int, int);
// The lambda holds ws by reference, so the workspace must outlive the model that keeps it. A
// missing processor or matrix yields an empty GridCell instead of a read through a stale pointer.
GridModel::CellFn TunCells(Workspace& ws, TunCellFn cell) {
  return [&ws, cell](int row, int column) {
    TProcessor* proc = ws.CurrentProc();
    const TTun* tun = proc ? proc->Tuns.Find(ws.CurItem) : nullptr;
    return tun ? cell(*proc, *tun, row, column) : GridCell{};
  };
}

// Returns an empty string when there is no current app; the result is the time unit handed to the
// step views.
std::string TimeUnit(Workspace& ws) {
  const TApp* app = ws.CurrentApp();
  return app ? app->timeUnit : std::string();
}

// Plain-text format, so a legend's characters are never taken as rich-text markup.
QLabel* Legend(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The action is parented to owner and added to its actions, which under Qt::ActionsContextMenu
// makes it an item of owner's pop-up menu. The object name lets the action be found by name.
QAction* MenuAction(QWidget* owner, const char* name, const char* text) {
  auto* action = new QAction(QString::fromUtf8(text), owner);
  action->setObjectName(name);
  owner->addAction(action);
  return action;
}

}  // namespace

RelationMatrixPage::RelationMatrixPage(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host) {
  setObjectName("Tune");
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("TunTabs");
  auto* parameters = new QWidget(tabs_);
  auto* object = new QWidget(tabs_);
  curvesTab_ = new QWidget(tabs_);
  auto* mv = new QWidget(tabs_);
  auto* cv = new QWidget(tabs_);
  BuildParameters(parameters);
  BuildObject(object);
  BuildCurves(curvesTab_);
  BuildMV(mv);
  BuildCV(cv);
  tabs_->addTab(parameters, QStringLiteral("Параметры"));
  tabs_->addTab(object, QStringLiteral("Объект"));
  tabs_->addTab(curvesTab_, QStringLiteral("Переходные характеристики"));
  // Switching to the curves tab recomputes them only when a fill has marked them stale, so going
  // back to the tab without a change in between costs nothing.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    if (tabs_->currentWidget() == curvesTab_ && curvesStale_) RefreshCurves();
  });
  tabs_->addTab(mv, QStringLiteral("Динамика управления (MV)"));
  tabs_->addTab(cv, QStringLiteral("Динамика управления (CV)"));

  auto* back = new QPushButton(QStringLiteral("Назад"), this);
  back->setObjectName("TunBack");
  connect(back, &QPushButton::clicked, this, [this] { host_.ShowPage(kPageProc); });
  // Keeps the zero count until Fill writes the view's countLabel.
  count_ = new QLabel(QStringLiteral("Количество переменных: 0"), this);
  count_->setObjectName("Label86");
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(back);
  bottom->addWidget(count_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(bottom);
}

void RelationMatrixPage::BuildParameters(QWidget* tab) {
  name_ = new QLineEdit(tab);
  name_->setObjectName("Edit27");
  comment_ = new QLineEdit(tab);
  comment_->setObjectName("Edit39");
  auto* rename = new QPushButton(QStringLiteral("Изменить"), tab);
  rename->setObjectName("TunRename");
  // Rename reads both line edits when it is clicked, so typing alone changes nothing in the model.
  connect(rename, &QPushButton::clicked, this, &RelationMatrixPage::Rename);
  auto* form = new QFormLayout();
  form->addRow(QStringLiteral("Имя"), name_);
  form->addRow(QStringLiteral("Комментарий"), comment_);
  form->addRow(QString(), rename);

  auto* sync = new QGroupBox(QStringLiteral("Синхронизировать с набором переменных"), tab);
  sets_ = new QComboBox(sync);
  sets_->setObjectName("ComboBox13");
  auto* syncButton = new QPushButton(QStringLiteral("Синхронизировать"), sync);
  syncButton->setObjectName("TunSync");
  // Synchronise takes the combo's index at click time; see Synchronise for the shift it applies.
  connect(syncButton, &QPushButton::clicked, this, &RelationMatrixPage::Synchronise);
  auto* syncLayout = new QHBoxLayout(sync);
  syncLayout->addWidget(sets_, 1);
  syncLayout->addWidget(syncButton);

  // What the controller cannot do with the matrix's gains, as of the last fill.
  gainChecks_ = new GainChecksBox(tab);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(form);
  layout->addWidget(sync);
  layout->addWidget(gainChecks_, 1);
}

void RelationMatrixPage::BuildObject(QWidget* tab) {
  auto* split = new QSplitter(Qt::Vertical, tab);
  relView_ = new QTableView(split);
  relView_->setObjectName("StringGrid6");
  relModel_ = SetUpGrid(relView_);
  relView_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  connect(relView_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { CellAction(index.row(), index.column()); });
  // Moving the current cell, by mouse, keyboard or the curves sheet, refreshes both
  // single-response views and the curves selection.
  connect(relView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ShowSelectedResponse(); });

  // The pop-up menu of the grid, its items acting on the cell that has the focus.
  relView_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Every menu lambda captures ws by reference, so it relies on the workspace outliving this page.
  Workspace& ws = host_.Ws();
  connect(MenuAction(relView_, "TunAddInput", "Добавить входную переменную"), &QAction::triggered,
          this, [this, &ws] { host_.ApplyReply(EditTunAddInputAsk(ws)); });
  connect(MenuAction(relView_, "TunAddOutput", "Добавить выходную переменную"), &QAction::triggered,
          this, [this, &ws] { host_.ApplyReply(EditTunAddOutputAsk(ws)); });
  connect(MenuAction(relView_, "TunRemoveRow", "Убрать строку"), &QAction::triggered, this,
          [this, &ws] {
            // The row is read when the item is triggered. An invalid current index gives -1, which
            // is passed on unchanged.
            const int row = relView_->currentIndex().row();
            // The apply lambda captures row by value, so the apply step acts on the same row the
            // question was asked about, even if the selection moves in between.
            host_.ApplyReply(EditTunRemoveInputAsk(ws, row),
                             [&ws, row] { return EditTunRemoveInputApply(ws, row); });
          });
  connect(MenuAction(relView_, "TunRemoveColumn", "Убрать столбец"), &QAction::triggered, this,
          [this, &ws] {
            // The same as row removal, but with the current column: read at trigger time and
            // captured by value for the apply step.
            const int column = relView_->currentIndex().column();
            host_.ApplyReply(EditTunRemoveOutputAsk(ws, column),
                             [&ws, column] { return EditTunRemoveOutputApply(ws, column); });
          });
  // Shares CellAction with the double click, so the menu item and the double click always open the
  // same window.
  connect(MenuAction(relView_, "TunRelation", "Связь"), &QAction::triggered, this, [this] {
    const QModelIndex index = relView_->currentIndex();
    CellAction(index.row(), index.column());
  });

  step_ = new StepView(split);
  step_->setObjectName("TunStepView");
  // The grid gets two thirds of the splitter's height and the step view one third.
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(split);
}

void RelationMatrixPage::BuildCurves(QWidget* tab) {
  curvesWholeTime_ = new QCheckBox(QStringLiteral("Общая ось времени для всей матрицы"), tab);
  curvesWholeTime_->setObjectName("CurvesWholeTime");
  curvesWholeTime_->setToolTip(
      QStringLiteral("Без отметки у каждого столбца (выхода) своя ось времени"));
  auto* split = new QSplitter(Qt::Vertical, tab);
  curves_ = new StepMatrixView(split);
  curves_->setObjectName("CurvesMatrix");
  // Without the tick each column (output) gets its own time axis, as the tooltip states.
  connect(curvesWholeTime_, &QCheckBox::toggled, curves_, [this](bool whole) {
    curves_->SetTimeAxis(whole ? StepTimeAxis::WholeMatrix : StepTimeAxis::PerColumn);
  });
  // The selection is the relation grid's: both sheets show the same relation below.
  connect(curves_, &StepMatrixView::cellClicked, this, [this](int input, int output) {
    // Changing the grid's current index fires its currentChanged, so ShowSelectedResponse updates
    // the lower view and the curves selection from there.
    relView_->setCurrentIndex(relModel_->index(input, output));
  });
  connect(curves_, &StepMatrixView::cellDoubleClicked, this,
          [this](int input, int output) { CellAction(input, output); });
  curvesStep_ = new StepView(split);
  curvesStep_->setObjectName("CurvesStepView");
  // The matrix gets three quarters of the height and the single response one quarter.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  auto* save = new QPushButton(QStringLiteral("Сохранить как рисунок..."), tab);
  save->setObjectName("CurvesSave");
  connect(save, &QPushButton::clicked, this, &RelationMatrixPage::SaveCurves);
  auto* top = new QHBoxLayout();
  top->addWidget(curvesWholeTime_);
  top->addStretch(1);
  top->addWidget(save);
  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(top);
  layout->addWidget(split, 1);
}

void RelationMatrixPage::RefreshCurves() {
  // The flag is cleared first, so a tab switch that comes in during the refresh does not start a
  // second one.
  curvesStale_ = false;
  curves_->Show(StepMatrixOf(host_.Ws()));
  const QModelIndex index = relView_->currentIndex();
  // Show replaces the matrix's contents, so the grid's current cell is selected again afterwards.
  // With no current cell, -1 and -1 are passed.
  curves_->Select(index.row(), index.column());
}

void RelationMatrixPage::SaveCurves() {
  Prompter& prompt = host_.Prompt();
  // An empty choice means the dialog was cancelled, and nothing is written.
  const auto choice = prompt.ChooseSave(std::string(kPictureFilter));
  if (!choice) return;
  // PictureFileOf gives the path actually written and whether it is SVG. That path may differ from
  // the one the user chose.
  const PictureFile file = PictureFileOf(choice->path);
  std::error_code ec;
  // The non-throwing overload of exists returns false on error, so a path that cannot be checked
  // counts as no file to replace. AskBeforeReplacing also weighs whether the dialog already
  // confirmed an overwrite and whether the path was changed from the chosen one.
  if (AskBeforeReplacing(std::filesystem::exists(file.path, ec), choice->confirmedOverwrite,
                         file.path != choice->path) &&
      !prompt.Confirm(ReplaceFileQuestion(file.path))) {
    return;
  }
  // An SVG path is written as a vector picture and any other as PNG. A failed write only warns,
  // and the page keeps its state.
  if (!(file.svg ? curves_->WriteSvg(file.path) : curves_->WritePng(file.path))) {
    prompt.Warn("Не удалось записать файл " + file.path);
  }
}

void RelationMatrixPage::BuildMV(QWidget* tab) {
  mvView_ = new QTableView(tab);
  mvView_->setObjectName("StringGrid8");
  // Row 0 is never editable, and rows from 1 are editable only in the columns that MVGridEditable
  // accepts.
  mvModel_ = SetUpEditGrid(mvView_,
                           [](int row, int column) { return row >= 1 && MVGridEditable(column); });
  mvView_->verticalHeader()->setDefaultSectionSize(kDynRowHeight);
  auto* ok = new QPushButton(QStringLiteral("OK"), tab);
  ok->setObjectName("TunMVOk");
  // OK sends only the edits pending in the MV model, with mv set to true.
  connect(ok, &QPushButton::clicked, this, [this] { DynamicsOk(mvModel_, true); });
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(mvView_, 1);
  layout->addWidget(
      Legend("maxMoveUp      - максимальное увеличение  управляющего воздействия", tab));
  layout->addWidget(Legend("maxMoveDown - максимальное уменьшение  управляющего воздействия", tab));
  layout->addWidget(Legend("MinMove - минимальное изменение", tab));
  layout->addWidget(Legend("Т - постоянная времени при изменении (инерционное звено)", tab));
  layout->addWidget(ok, 0, Qt::AlignLeft);
}

void RelationMatrixPage::BuildCV(QWidget* tab) {
  Workspace& ws = host_.Ws();
  corrector_ = new QCheckBox(
      QStringLiteral("Добавить корректирующие звенья для ускорения регулирования"), tab);
  corrector_->setObjectName("CheckBox12");
  // clicked fires only on user action, so Fill's setChecked (also signal-blocked) never issues a
  // corrector or I-regulator command.
  connect(corrector_, &QCheckBox::clicked, this,
          [this, &ws](bool on) { host_.ApplyReply(EditTunCorrectorOn(ws, on)); });
  iRegulator_ = new QCheckBox(
      QStringLiteral("Добавить И-регулирование (не работает при ручном регулировании)"), tab);
  iRegulator_->setObjectName("CheckBox8");
  connect(iRegulator_, &QCheckBox::clicked, this,
          [this, &ws](bool on) { host_.ApplyReply(EditTunIRegulatorOn(ws, on)); });
  cvView_ = new QTableView(tab);
  cvView_->setObjectName("StringGrid9");
  cvModel_ = SetUpEditGrid(cvView_,
                           [](int row, int column) { return row >= 1 && CVGridEditable(column); });
  cvView_->verticalHeader()->setDefaultSectionSize(kDynRowHeight);
  auto* ok = new QPushButton(QStringLiteral("OK"), tab);
  ok->setObjectName("TunCVOk");
  connect(ok, &QPushButton::clicked, this, [this] { DynamicsOk(cvModel_, false); });
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(corrector_);
  layout->addWidget(iRegulator_);
  layout->addWidget(cvView_, 1);
  layout->addWidget(Legend("KI - коэффициент И-регулятора (при управлении по уставке)", tab));
  layout->addWidget(
      Legend("KK - коэффициент скорости (-10..10) при управлении по ограничениям", tab));
  layout->addWidget(Legend("Тр - примерное время регулирования", tab));
  layout->addWidget(Legend("Штраф - штрафной коэффициент по выходу за пределы", tab));
  layout->addWidget(ok, 0, Qt::AlignLeft);
}

void RelationMatrixPage::Fill() {
  Workspace& ws = host_.Ws();
  // The association is the user's command, asked for as the page is shown; the rest only reads.
  host_.ApplyReply(TunAssociationAsk(ws), [&ws] { return TunAssociationApply(ws); });
  // The view is read after the association reply, so it reflects anything that the apply step
  // changed.
  const std::optional<TunPageView> v = TunPageFill(ws);
  const TTun* tun = CurrentTun(ws);
  // With no view or no matrix, every grid, the gain checks and the curves are emptied. Marking the
  // curves stale makes the next visit to their tab compute them again.
  if (!v || !tun) {
    relModel_->SetGrid(0, 0, {});
    mvModel_->SetGrid(0, 0, {});
    cvModel_->SetGrid(0, 0, {});
    gainChecks_->Clear();
    curves_->Show({});
    curvesStale_ = true;
    return;
  }
  {
    // The blockers keep the programmatic updates of texts, combo and checkboxes from emitting
    // change signals while the page is refilled.
    const QSignalBlocker b1(name_), b2(comment_), b3(sets_), b4(corrector_), b5(iRegulator_);
    name_->setText(QString::fromStdString(v->name));
    comment_->setText(QString::fromStdString(v->comment));
    sets_->clear();
    for (const std::string& set : v->sets) sets_->addItem(QString::fromStdString(set));
    sets_->setCurrentIndex(v->setIndex);
    corrector_->setChecked(v->correctorOn);
    iRegulator_->setChecked(v->iRegulatorOn);
  }
  host_.SetHeader(v->header);
  count_->setText(QString::fromStdString(v->countLabel));

  relModel_->SetGrid(RelGridRows(*tun), RelGridColumns(*tun), TunCells(ws, RelGridCell));
  // Column 0 is resized after SetGrid, once the grid has its new columns.
  relView_->horizontalHeader()->resizeSection(0, kFirstColumnWidth);
  // Pending edits of the previously shown matrix are dropped before the grid is refilled, so they
  // are never applied against new rows. CurrentProc is non-null here because CurrentTun found the
  // matrix through it.
  mvModel_->ClearEdits();
  mvModel_->SetGrid(MVGridRows(*ws.CurrentProc(), *tun), kDynGridColumns, TunCells(ws, MVGridCell));
  cvModel_->ClearEdits();
  cvModel_->SetGrid(CVGridRows(*ws.CurrentProc(), *tun), kDynGridColumns, TunCells(ws, CVGridCell));
  // The curves are computed only while their sheet is shown: a refresh of the other sheets
  // does not pay for a step response of every relation.
  curvesStale_ = true;
  // When the curves tab is not current, the next switch to it computes them instead.
  if (tabs_->currentWidget() == curvesTab_) RefreshCurves();
  ShowSelectedResponse();
  gainChecks_->Show(GainMatrixOf(*tun, *ws.CurrentProc()));
  // This runs last, after the matrix page is fully filled.
  if (refillProcessorAttributes) refillProcessorAttributes();
}

void RelationMatrixPage::CellAction(int row, int column) {
  // TunCellAction chooses the kind from the cell. Each kind runs its window callback only if that
  // callback is set, and None does nothing.
  const RelGridAction a = TunCellAction(host_.Ws(), row, column);
  switch (a.kind) {
    case RelGridAction::Kind::Relation:
      if (openRelation) openRelation(a.input, a.output);
      break;
    case RelGridAction::Kind::InputPriority:
    case RelGridAction::Kind::OutputPriority:
      if (openPriority) openPriority(a);
      break;
    case RelGridAction::Kind::None:
      break;
  }
}

void RelationMatrixPage::ShowSelectedResponse() {
  Workspace& ws = host_.Ws();
  const QModelIndex index = relView_->currentIndex();
  // With no current cell, both step views show relation (0, 0), while the curves matrix below is
  // given -1 and -1.
  const StepResponse r = index.isValid() ? StoredStepResponse(ws, index.row(), index.column())
                                         : StoredStepResponse(ws, 0, 0);
  step_->Show(r, TimeUnit(ws));
  curvesStep_->Show(r, TimeUnit(ws));
  curves_->Select(index.row(), index.column());
}

void RelationMatrixPage::Rename() {
  Workspace& ws = host_.Ws();
  host_.ApplyReply(EditTunNameOk(ws, name_->text().toStdString(), comment_->text().toStdString()));
  // The header is rebuilt from the stored name and comment, joined by four spaces, so it shows
  // what the command accepted rather than what was typed.
  if (const TTun* tun = CurrentTun(ws)) host_.SetHeader(tun->name + "    " + tun->comment);
}

void RelationMatrixPage::Synchronise() {
  // The combo's index is shifted by one: the first item (index 0) is sent as 1, and an empty combo
  // (index -1) is sent as 0.
  host_.ApplyReply(EditTunSync(host_.Ws(), sets_->currentIndex() + 1));
}

void RelationMatrixPage::DynamicsOk(EditGridModel* model, bool mv) {
  Workspace& ws = host_.Ws();
  // The edits are copied before the reply is applied, because applying it can refill the grids.
  const std::vector<GridEdit> edits = model->Edits();
  const EditReply reply = mv ? EditTunMVGridOk(ws, edits) : EditTunCVGridOk(ws, edits);
  // A refused batch keeps its edits so the user can correct them. Any other reply clears them
  // before the host applies it.
  if (reply.kind != EditReply::Kind::Error) model->ClearEdits();
  host_.ApplyReply(reply);
  // badField of -1 or less means no refused field; otherwise the cell at badRow and badField is
  // marked in the grid that was just committed.
  if (reply.badField >= 0) MarkRefused(mv ? mvView_ : cvView_, reply.badRow, reply.badField);
}

}  // namespace vantrel::ui
