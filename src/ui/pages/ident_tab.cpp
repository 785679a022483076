/*
 * Runs the "Идентификация" tab: it picks the CV and inputs among the processor's bound table
 * columns, fits them on a worker thread and shows and applies the result. Fill rebuilds the output
 * combo and the input table from the current processor, keeping earlier picks by column order.
 * Calculate reads the widgets through Choice, gets the grid through TableGrid (loading the table
 * through load_ if needed), checks the problem and starts a QThread that shares only done_, stop_
 * and answer_ with the tab. FitDone runs when that thread finishes and, on success, moves pending_
 * into shown_ and calls ShowFit, which fills the relation grid, the chart and the step view. Apply
 * writes the ticked relations for the app and processor the fit was made for.
 */
#include "ui/pages/ident_tab.h"

#include <QAbstractTableModel>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "editing/ident_apply.h"
#include "editing/tree_commands.h"
#include "import/xls_table.h"
#include "model/datetime.h"
#include "model/tables.h"
#include "model/text.h"
#include "ui/charts/step_view.h"
#include "ui/page_host.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

// Fixed width of the left settings panel and the margin around its contents.
constexpr int kPanelWidth = 240;
constexpr int kMargin = 5;

}  // namespace

// The fitted relations_, one row each: ticked to apply, then the texts of IdentGridRow.
class IdentRelationsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Replaces all rows and headings in one reset and ticks every row, so ticks from an earlier fit
  // are never carried over.
  void Set(std::vector<std::vector<std::string>> rows, std::vector<std::string> headings) {
    beginResetModel();
    rows_ = std::move(rows);
    headings_ = std::move(headings);
    ticked_.assign(rows_.size(), true);
    endResetModel();
  }
  // Indices of the ticked rows in row order. Apply hands them to IdentApplyOf as positions in
  // shown_->result.relations, which holds because ShowFit builds one row per relation in the same
  // order.
  std::vector<size_t> Ticked() const {
    std::vector<size_t> out;
    for (size_t k = 0; k < ticked_.size(); ++k) {
      if (ticked_[k]) out.push_back(k);
    }
    return out;
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
  }
  // Cells past a row's length give an empty value. Column 0 shows both its text and the tick box,
  // and columns from 2 on are right-aligned.
  QVariant data(const QModelIndex& index, int role) const override {
    const size_t r = static_cast<size_t>(index.row());
    const size_t c = static_cast<size_t>(index.column());
    if (r >= rows_.size() || c >= rows_[r].size()) return {};
    if (role == Qt::DisplayRole) return Q(rows_[r][c]);
    if (role == Qt::CheckStateRole && c == 0) return ticked_[r] ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && c >= 2) {
      return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
  }
  // Only the tick in column 0 can change; any other edit is refused with false. dataChanged names
  // just that cell and role, so the view repaints only the box.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    const size_t r = static_cast<size_t>(index.row());
    if (role != Qt::CheckStateRole || index.column() != 0 || r >= ticked_.size()) return false;
    ticked_[r] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
  }
  // No cell is editable; column 0 is the only one that can be ticked.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  // Only horizontal display headings are given; a section past the headings gets an empty value.
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const size_t s = static_cast<size_t>(section);
    return s < headings_.size() ? Q(headings_[s]) : QVariant();
  }

 private:
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::string> headings_;
  // One tick per row of rows_; Set keeps the two the same length.
  std::vector<bool> ticked_;
};

// Until SetTableLoader replaces it, load_ calls LoadCurrentValueTable on the host. The panel of
// choices is on the left; on the right the chart sits above a splitter holding the relation grid
// with its Apply button and the step view.
IdentificationTab::IdentificationTab(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), load_([this] { return LoadCurrentValueTable(host_); }) {
  auto* panel = new QWidget(this);
  panel->setFixedWidth(kPanelWidth);
  auto* left = new QVBoxLayout(panel);
  left->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  left->addWidget(new QLabel("Выход (CV)", panel));
  outputBox_ = new QComboBox(panel);
  outputBox_->setObjectName("IdentOutput");
  left->addWidget(outputBox_);
  left->addWidget(new QLabel("Входы (MV, DV) и вид связи", panel));
  inputs_ = new QTableWidget(0, 2, panel);
  inputs_->setObjectName("IdentInputs");
  inputs_->horizontalHeader()->hide();
  inputs_->verticalHeader()->hide();
  inputs_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  inputs_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  left->addWidget(inputs_, 1);

  auto* form = new QGridLayout();
  // Lays out one form row as "caption [a] до [b]" and stores the new edits through the member
  // pointers passed by reference.
  const auto pair = [&](int row, const char* caption, QLineEdit*& a, const char* nameA,
                        QLineEdit*& b, const char* nameB) {
    form->addWidget(new QLabel(caption, panel), row, 0);
    a = new QLineEdit(panel);
    a->setObjectName(nameA);
    form->addWidget(a, row, 1);
    form->addWidget(new QLabel("до", panel), row, 2);
    b = new QLineEdit(panel);
    b->setObjectName(nameB);
    form->addWidget(b, row, 3);
  };
  pair(0, "Строки с", fromEdit_, "IdentFromRow", toEdit_, "IdentToRow");
  pair(1, "Запаздывание от", deadMinEdit_, "IdentDeadMin", deadMaxEdit_, "IdentDeadMax");
  // The shortest dead time starts at 0; the longest is left empty and shows "авто" as its
  // placeholder.
  deadMinEdit_->setText("0");
  deadMaxEdit_->setPlaceholderText("авто");
  left->addLayout(form);
  left->addWidget(new QLabel("Кроме входов выход смещают", panel));
  driftBox_ = new QComboBox(panel);
  driftBox_->setObjectName("IdentDrift");
  // The items follow kIdentDriftTexts, so an item's index is the IdentDrift value that Choice
  // casts it to.
  for (std::string_view t : kIdentDriftTexts) driftBox_->addItem(Q(t));
  driftBox_->setCurrentIndex(static_cast<int>(IdentDrift::Bias));
  left->addWidget(driftBox_);
  auto* buttons = new QHBoxLayout();
  calcButton_ = new QPushButton("Рассчитать", panel);
  calcButton_->setObjectName("IdentCalculate");
  stopButton_ = new QPushButton("Прервать", panel);
  stopButton_->setObjectName("IdentStop");
  stopButton_->setEnabled(false);
  buttons->addWidget(calcButton_);
  buttons->addWidget(stopButton_);
  left->addLayout(buttons);
  progress_ = new QProgressBar(panel);
  progress_->setObjectName("IdentProgress");
  // The range 0..1000 matches the worker, which stores its progress fraction times 1000.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  left->addWidget(progress_);

  chart_ = new QChart();
  chart_->setBackgroundBrush(Qt::white);
  chart_->legend()->setAlignment(Qt::AlignTop);
  measured_ = new QLineSeries();
  measured_->setName("Измерено");
  measured_->setColor(QColor(0, 0, 255));
  predicted_ = new QLineSeries();
  predicted_->setName("Модель");
  predicted_->setColor(QColor(255, 0, 0));
  auto* axisX = new QValueAxis(chart_);
  axisX->setLabelFormat("%g");
  axisX->setTitleText("Строка таблицы");
  auto* axisY = new QValueAxis(chart_);
  chart_->addAxis(axisX, Qt::AlignBottom);
  chart_->addAxis(axisY, Qt::AlignLeft);
  // Both series share the same two axes, which is how ShowFit finds them again with
  // axes(...).front().
  for (QLineSeries* s : {measured_, predicted_}) {
    chart_->addSeries(s);
    s->attachAxis(axisX);
    s->attachAxis(axisY);
  }
  auto* chartView = new QChartView(chart_, this);
  chartView->setObjectName("IdentFitChart");
  chartView->setRubberBand(QChartView::RectangleRubberBand);
  chartView->setRenderHint(QPainter::Antialiasing);

  summary_ = new QLabel(this);
  summary_->setObjectName("IdentSummary");
  summary_->setWordWrap(true);
  relations_ = new QTableView(this);
  relations_->setObjectName("IdentRelations");
  // The model is parented to the view, so it is deleted with it.
  model_ = new IdentRelationsModel(relations_);
  relations_->setModel(model_);
  relations_->setSelectionBehavior(QAbstractItemView::SelectRows);
  relations_->setSelectionMode(QAbstractItemView::SingleSelection);
  relations_->verticalHeader()->hide();
  relations_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  applyButton_ = new QPushButton("Применить", this);
  applyButton_->setObjectName("IdentApply");
  applyButton_->setEnabled(false);
  stepView_ = new StepView(this);
  stepView_->setObjectName("IdentStepView");

  auto* gridSide = new QWidget(this);
  auto* gridLayout = new QVBoxLayout(gridSide);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(summary_);
  gridLayout->addWidget(relations_, 1);
  gridLayout->addWidget(applyButton_, 0, Qt::AlignLeft);
  auto* lower = new QSplitter(Qt::Horizontal, this);
  lower->addWidget(gridSide);
  lower->addWidget(stepView_);
  lower->setSizes({680, 340});
  auto* right = new QSplitter(Qt::Vertical, this);
  right->addWidget(chartView);
  right->addWidget(lower);
  right->setStretchFactor(0, 1);
  right->setStretchFactor(1, 1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  layout->addWidget(right, 1);

  // While a fit runs, the timer copies the worker's thousandths into the bar every 100 ms. The
  // check skips the update when no fit has started yet and done_ is still empty.
  poll_ = new QTimer(this);
  poll_->setInterval(100);
  connect(poll_, &QTimer::timeout, this, [this] {
    if (done_) progress_->setValue(done_->load());
  });
  connect(calcButton_, &QPushButton::clicked, this, &IdentificationTab::Calculate);
  connect(stopButton_, &QPushButton::clicked, this, &IdentificationTab::Interrupt);
  connect(applyButton_, &QPushButton::clicked, this, &IdentificationTab::Apply);
  // selectionModel() exists only after setModel, so this connection has to come after it. Each
  // change of the current row redraws the step response.
  connect(relations_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { ShowStep(); });
}

IdentificationTab::~IdentificationTab() {
  // A fit still running is told to stop and waited for: it holds no model record, only its own
  // copy of the data, but the thread must not outlive its owner.
  if (worker_) {
    stop_->store(true);
    worker_->wait();
  }
}

// An empty function is allowed; TableGrid then refuses to load and returns nothing.
void IdentificationTab::SetTableLoader(TableLoadHook load) {
  load_ = std::move(load);
}

void IdentificationTab::Fill() {
  Workspace& ws = host_.Ws();
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  const XlsTable& table = host_.ValueTable();
  // The columns are those the processor binds inside its table; before the table is loaded, all
  // its bindings.
  int gridCols = 0;
  // If the host's value table is this processor's, its own width is used. Otherwise the width is
  // one past the highest table column bound by bindings 1..XLSvarColN, clamped to kMaxXlsBindings.
  // For example, bindings in columns 3 and 7 give 8.
  if (proc && XlsTableIsFor(table, ws.CurApp, *proc)) {
    gridCols = table.GridCols();
  } else if (proc) {
    for (int b = 1; b <= std::clamp(proc->xls.XLSvarColN, 0, kMaxXlsBindings); ++b) {
      gridCols = std::max(gridCols, proc->xls.XLStablI[static_cast<size_t>(b)] + 1);
    }
  }
  const IdentTableColumns columns = proc ? IdentColumnsOf(*proc, gridCols) : IdentTableColumns{};
  // A shown fit that belongs to another app (by Serial) or another processor (by Order), or with
  // none current, is dropped before the lists change.
  if (shown_ &&
      (!app || !proc || app->Serial != shown_->appSerial || proc->Order != shown_->procOrder)) {
    Clear();
  }
  // The order of the CV picked before, looked up in the old columns_ before they are replaced; 0
  // when nothing valid was picked.
  const int keepOutput =
      outputBox_->currentIndex() >= 0 &&
              static_cast<size_t>(outputBox_->currentIndex()) < columns_.outputs.size()
          ? columns_.outputs[static_cast<size_t>(outputBox_->currentIndex())].order
          : 0;
  // Each old input row's column order, tick and form index, so rebuilt rows keep them by column
  // and not by row position.
  std::vector<std::pair<int, std::pair<bool, int>>> kept;  // order, (ticked, structure)
  for (int r = 0; r < inputs_->rowCount() && static_cast<size_t>(r) < columns_.inputs.size(); ++r) {
    const auto* box = static_cast<QComboBox*>(inputs_->cellWidget(r, 1));
    kept.push_back({columns_.inputs[static_cast<size_t>(r)].order,
                    {inputs_->item(r, 0)->checkState() == Qt::Checked, box->currentIndex()}});
  }
  columns_ = columns;
  {
    // Keeps the combo from signalling while it is cleared and refilled.
    const QSignalBlocker b(outputBox_);
    outputBox_->clear();
    for (const IdentTableColumn& c : columns_.outputs) outputBox_->addItem(Q(c.name));
    // The first CV is picked first, then the one whose order matches the earlier pick; if several
    // match, the last one wins.
    outputBox_->setCurrentIndex(columns_.outputs.empty() ? -1 : 0);
    for (size_t k = 0; k < columns_.outputs.size(); ++k) {
      if (columns_.outputs[k].order == keepOutput) outputBox_->setCurrentIndex(static_cast<int>(k));
    }
  }
  inputs_->setRowCount(static_cast<int>(columns_.inputs.size()));
  for (size_t k = 0; k < columns_.inputs.size(); ++k) {
    const int row = static_cast<int>(k);
    auto* item = new QTableWidgetItem(Q(columns_.inputs[k].name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // An input not offered before starts ticked, with form index 0.
    bool ticked = true;
    int structure = 0;
    for (const auto& [order, state] : kept) {
      if (order == columns_.inputs[k].order) std::tie(ticked, structure) = state;
    }
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    inputs_->setItem(row, 0, item);
    // Each row owns its own combo as a cell widget; Choice and Fill read it back by casting
    // cellWidget(r, 1).
    auto* box = new QComboBox(inputs_);
    for (std::string_view t : kIdentStructureTexts) box->addItem(Q(t));
    box->setCurrentIndex(structure);
    inputs_->setCellWidget(row, 1, box);
  }
  // The placeholders show the processor's data row range, but only when it has a data row set.
  if (proc && proc->xls.XLSDataRow > 0) {
    fromEdit_->setPlaceholderText(QString::number(proc->xls.XLSDataRow));
    toEdit_->setPlaceholderText(QString::number(proc->xls.XLSrows));
  }
  // The grid is emptied but keeps the headings for the app's time unit; a fit that survived the
  // checks above is drawn again.
  model_->Set({}, IdentGridHeadings(app ? app->timeUnit : std::string()));
  if (shown_) ShowFit();
}

// Only ticked input rows go into the choice. The form index is clamped to 0..3 and the drift index
// to 0..2, and an invalid output index leaves outputOrder at its default.
IdentTableChoice IdentificationTab::Choice() const {
  IdentTableChoice c;
  const int out = outputBox_->currentIndex();
  if (out >= 0 && static_cast<size_t>(out) < columns_.outputs.size()) {
    c.outputOrder = columns_.outputs[static_cast<size_t>(out)].order;
  }
  for (int r = 0; r < inputs_->rowCount() && static_cast<size_t>(r) < columns_.inputs.size(); ++r) {
    if (inputs_->item(r, 0)->checkState() != Qt::Checked) continue;
    const auto* box = static_cast<const QComboBox*>(inputs_->cellWidget(r, 1));
    c.inputs.push_back({columns_.inputs[static_cast<size_t>(r)].order,
                        static_cast<IdentStructure>(std::clamp(box->currentIndex(), 0, 3))});
  }
  c.fromRow = Text(fromEdit_);
  c.toRow = Text(toEdit_);
  c.deadMin = Text(deadMinEdit_);
  c.deadMax = Text(deadMaxEdit_);
  c.drift = static_cast<IdentDrift>(std::clamp(driftBox_->currentIndex(), 0, 2));
  return c;
}

// Returns a grid over the host's value table, loading it first if it is not this processor's. With
// no file bound it warns; if the load fails or still gives another table, it returns nothing. The
// cell function refers to the host's table and does not copy it.
std::optional<CalibGrid> IdentificationTab::TableGrid() {
  Workspace& ws = host_.Ws();
  const XlsTable& table = host_.ValueTable();
  const auto own = [&] {
    const TProcessor* proc = ws.CurrentProc();
    return proc && XlsTableIsFor(table, ws.CurApp, *proc);
  };
  if (!own()) {
    const TProcessor* proc = ws.CurrentProc();
    if (!proc || proc->xls.XLSfileName.empty()) {
      host_.Prompt().Warn(std::string(kCalibNoTableText));
      return std::nullopt;
    }
    if (!load_ || !load_() || !own()) return std::nullopt;
    // Loading can change which columns exist, so the lists are rebuilt before the grid is used.
    Fill();  // the columns the loaded table holds
  }
  CalibGrid grid;
  grid.cols = table.GridCols();
  grid.rows = table.GridRows();
  grid.cell = [&table](int col, int row) { return table.Cell(col, row); };
  return grid;
}

void IdentificationTab::Calculate() {
  // Only one fit runs at a time.
  if (worker_) return;
  Workspace& ws = host_.Ws();
  const std::optional<CalibGrid> grid = TableGrid();
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  if (!grid || !app || !proc) return;
  const IdentTableChoice choice = Choice();
  const IdentTableProblem p = IdentProblemOf(*app, *proc, *grid, choice);
  if (!p.message.empty()) {
    host_.Prompt().Warn(p.message);
    QLineEdit* const fields[] = {fromEdit_, toEdit_, deadMinEdit_, deadMaxEdit_};
    // badField indexes fields in the order from, to, dead min, dead max; any other value marks
    // nothing.
    if (p.badField >= 0 && p.badField < 4) MarkRefused(fields[p.badField]);
    return;
  }
  // Records what this fit is for; its result is filled in only when it succeeds.
  pending_ = Fit{choice, {}, p.firstRow, app->Serial, proc->Order};
  // Each run gets fresh shared progress, stop and answer objects, so nothing is shared with an
  // earlier run.
  done_ = std::make_shared<std::atomic<int>>(0);
  stop_ = std::make_shared<std::atomic<bool>>(false);
  answer_ = std::make_shared<std::optional<Result<IdentResult>>>();
  // The worker has its own copy of the data and shares only the three flags above.
  worker_ = QThread::create([problem = p.problem, done = done_, stop = stop_, answer = answer_] {
    answer->emplace(Identify(problem, [&](double fraction) {
      done->store(static_cast<int>(fraction * 1000));
      return !stop->load();
    }));
  });
  connect(worker_, &QThread::finished, this, &IdentificationTab::FitDone);
  calcButton_->setEnabled(false);
  stopButton_->setEnabled(true);
  applyButton_->setEnabled(false);
  progress_->setValue(0);
  poll_->start();
  worker_->start();
}

// Sets the flag and nothing more; the worker ends by itself and FitDone then runs as for any other
// end.
void IdentificationTab::Interrupt() {
  if (stop_) stop_->store(true);
}

// The stop flag is read before the answer is moved out. With no answer or an error, the warning
// appears only if the user did not stop the fit, and an earlier shown fit stays, with Apply
// enabled again. On success pending_ becomes shown_ and carries the result.
void IdentificationTab::FitDone() {
  poll_->stop();
  // FitDone is reached from the thread's own finished signal, so the thread object is deleted
  // later and not here.
  worker_->deleteLater();
  worker_ = nullptr;
  calcButton_->setEnabled(true);
  stopButton_->setEnabled(false);
  progress_->setValue(0);
  const bool stopped = stop_->load();
  const std::optional<Result<IdentResult>> answer = std::move(*answer_);
  answer_.reset();
  if (!answer || !*answer) {
    // A fit the user stopped needs no box: he knows.
    if (answer && !stopped) host_.Prompt().Warn((*answer).message());
    applyButton_->setEnabled(shown_.has_value());
    emit Finished();
    return;
  }
  shown_ = std::move(pending_);
  shown_->result = std::move(**answer);
  pending_.reset();
  ShowFit();
  emit Finished();
}

// Draws shown_: one grid row per relation, the summary, and a chart of sample k at table row
// firstRow + k, where firstRow is the fit's row of sample 0 plus the result's own offset.
void IdentificationTab::ShowFit() {
  const TApp* app = host_.Ws().CurrentApp();
  const IdentResult& r = shown_->result;
  std::vector<std::vector<std::string>> rows;
  for (const IdentRelation& rel : r.relations) rows.push_back(IdentGridRow(rel));
  model_->Set(std::move(rows), IdentGridHeadings(app ? app->timeUnit : std::string()));
  summary_->setText(Q(IdentFitSummary(r)));

  // The chart: the measured output where it has a sample, the prediction where the data were not
  // cut, both over the table rows.
  const XlsTable& table = host_.ValueTable();
  // outCol stays 0 when the chosen CV is no longer among the columns; the measured series is then
  // left empty.
  int outCol = 0;
  QString outName;
  for (const IdentTableColumn& c : columns_.outputs) {
    if (c.order != shown_->choice.outputOrder) continue;
    outCol = c.col;
    outName = Q(c.name);
  }
  QList<QPointF> measured, predicted;
  double y0 = std::numeric_limits<double>::infinity(), y1 = -y0;
  const int firstRow = shown_->firstRow + static_cast<int>(r.firstRow);
  for (size_t k = 0; k < r.predicted.size(); ++k) {
    const int row = firstRow + static_cast<int>(k);
    const std::optional<double> m =
        outCol > 0 ? CalibCellNumber(table.Cell(outCol, row + 1)) : std::nullopt;
    for (const auto& [v, list] :
         {std::pair{m, &measured}, std::pair{std::optional<double>(r.predicted[k]), &predicted}}) {
      // Missing and non-finite values are left out of both series and out of the range.
      if (!v || !std::isfinite(*v)) continue;
      list->append(QPointF(row, *v));
      y0 = std::min(y0, *v);
      y1 = std::max(y1, *v);
    }
  }
  measured_->replace(measured);
  predicted_->replace(predicted);
  // The axes change only when at least one point was drawn. The pad is 5% of the span, or 1 when
  // flat. For example, values from 10 to 30 give pad 1 and a y range of 9 to 31.
  if (y0 <= y1) {
    const double pad = y1 > y0 ? (y1 - y0) * 0.05 : 1;
    auto* axisX = static_cast<QValueAxis*>(chart_->axes(Qt::Horizontal).front());
    auto* axisY = static_cast<QValueAxis*>(chart_->axes(Qt::Vertical).front());
    // The max keeps the x range at least one row wide when there is a single sample.
    axisX->setRange(firstRow, std::max<double>(firstRow + 1, firstRow + r.predicted.size() - 1));
    axisY->setRange(y0 - pad, y1 + pad);
    axisX->applyNiceNumbers();  // table rows at round ticks
    axisY->applyNiceNumbers();
  }
  chart_->setTitle(outName);
  applyButton_->setEnabled(!r.relations.empty());
  // ShowStep is called as well, because selecting a row that is already current does not signal.
  if (!r.relations.empty()) relations_->selectRow(0);
  ShowStep();
}

// With no fit, no app or processor, or no valid current row, the step view shows "Выберите связь в
// таблице".
void IdentificationTab::ShowStep() {
  Workspace& ws = host_.Ws();
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  const int row = relations_->currentIndex().row();
  if (!shown_ || !app || !proc || row < 0 ||
      static_cast<size_t>(row) >= shown_->result.relations.size()) {
    StepResponse none;
    none.error = "Выберите связь в таблице";
    stepView_->Show(none, app ? app->timeUnit : std::string());
    return;
  }
  stepView_->Show(IdentStepResponse(*proc, shown_->result.relations[static_cast<size_t>(row)],
                                    RunStepLength(*app)),
                  app->timeUnit);
}

// Looks up the app and processor by the serial and order recorded with the fit, not the current
// ones, and refuses if that processor is gone.
void IdentificationTab::Apply() {
  if (!shown_) return;
  Workspace& ws = host_.Ws();
  TApp* app = ws.AppBySerial(shown_->appSerial);
  const TProcessor* proc = app ? app->Procs.Find(ProcPosByOrder(*app, shown_->procOrder)) : nullptr;
  if (!proc) {
    host_.Prompt().Warn("Процессор, для которого рассчитаны связи, больше не существует");
    return;
  }
  const IdentApply apply =
      IdentApplyOf(*app, *proc, shown_->choice, shown_->result, model_->Ticked());
  const IdentMatrixChoice matrices = IdentApplyMatrices(ws, apply);
  // With one matching matrix it is taken as is; with none, order 0 is passed on.
  int tunOrder = matrices.orders.empty() ? 0 : matrices.orders.front();
  if (matrices.orders.size() > 1) {
    // The answers are the matrix names plus "Отмена" last, so the cancel index equals the number
    // of matrices. With two matrices, answers 0 and 1 pick one, and 2 or a negative answer
    // returns.
    std::vector<std::string> answers = matrices.names;
    answers.push_back("Отмена");
    const int cancel = static_cast<int>(matrices.orders.size());
    const int chosen = host_.Prompt().Choose(matrices.question, answers, cancel);
    if (chosen < 0 || chosen >= cancel) return;
    tunOrder = matrices.orders[static_cast<size_t>(chosen)];
  }
  // The host gets the edit reply and a follow-up that stores it; the follow-up holds its own copy
  // of apply and the matrix order.
  host_.ApplyReply(EditIdentApply(ws, apply, tunOrder),
                   [&ws, apply, tunOrder] { return EditIdentApplyStore(ws, apply, tunOrder); });
}

// Drops the shown fit and empties the grid, summary and chart; a running worker and pending_ are
// left alone.
void IdentificationTab::Clear() {
  shown_.reset();
  model_->Set({}, {});
  summary_->clear();
  measured_->clear();
  predicted_->clear();
  applyButton_->setEnabled(false);
}

// 0 selects the measured series; any other value selects the predicted one.
std::vector<std::pair<double, double>> IdentificationTab::Points(int series) const {
  std::vector<std::pair<double, double>> out;
  const QLineSeries* s = series == 0 ? measured_ : predicted_;
  for (const QPointF& p : s->points()) out.emplace_back(p.x(), p.y());
  return out;
}

}  // namespace vantrel::ui
