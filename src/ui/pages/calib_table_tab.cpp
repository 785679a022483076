/*
 * Lets the user pick a variable of the current processor, try calibration settings against the
 * processor's value table and see the replay on three stacked charts. Fill rebuilds the variable
 * list and keeps the last choice only while it is still valid. A pick from the list (Chosen)
 * records the choice, builds the charts the first time and loads the variable's stored settings
 * into the fields. Calibrate passes those fields to TableCalibration, which is given TableGrid so
 * the table is fetched only when needed; it then plots the returned x and y, fills the memo and
 * emits Replayed. The charts and series are created once (created_), and each series is drawn on
 * the chart that its kCalibSeriesStyles entry names.
 */
#include "ui/pages/calib_table_tab.h"

#include <QChart>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "import/xls_table.h"
#include "model/datetime.h"
#include "model/enums.h"
#include "model/text.h"
#include "sim/trends.h"
#include "ui/charts/trend_chart_view.h"
#include "ui/page_host.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

// Inner spacing of the left panel, also used as the left, top and bottom offset of every chart
// inside the canvas.
constexpr int kMargin = 5;
// The left panel has a fixed width; the scroll area takes all the remaining width.
constexpr int kPanelWidth = 220;

}  // namespace

// By default load_ calls LoadCurrentValueTable on the host; SetTableLoader can replace it before
// the first Calibrate.
CalibrationTableTab::CalibrationTableTab(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), load_([this] { return LoadCurrentValueTable(host_); }) {
  auto* panel = new QWidget(this);
  panel->setFixedWidth(kPanelWidth);
  auto* left = new QVBoxLayout(panel);
  left->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  // Adds one QLabel per caption, so the two-caption averaging field gets two stacked labels, then
  // a line edit with its initial text and object name, and returns that edit.
  const auto field = [&](std::initializer_list<const char*> captions, const char* initial,
                         const char* name) {
    for (const char* caption : captions) left->addWidget(new QLabel(caption, panel));
    auto* edit = new QLineEdit(initial, panel);
    edit->setObjectName(name);
    left->addWidget(edit);
    return edit;
  };
  left->addWidget(new QLabel("Переменная для калибровки", panel));
  varList_ = new QComboBox(panel);
  varList_->setObjectName("CalibVarList");
  left->addWidget(varList_);
  left->addWidget(new QLabel("Вид калибровки", panel));
  kindBox_ = new QComboBox(panel);
  kindBox_->setObjectName("CalibKindBox");
  // The kind box lists kCalibrationKindTexts in order, so its index is the kind value that is read
  // from and written to CalibPanel::kind.
  for (std::string_view kind : kCalibrationKindTexts) kindBox_->addItem(Q(kind));
  left->addWidget(kindBox_);
  hiEdit_ = field({"Верхний предел"}, "0.01", "CalibHiLimit");
  loEdit_ = field({"Нижний предел"}, "0.01", "CalibLoLimit");
  shiftEdit_ = field({"Макс. смещение"}, "1", "CalibMaxShift");
  averageEdit_ = field({"Время скользящего", "среднего"}, "1", "CalibAverageTime");
  calibButton_ = new QPushButton("Калибровка", panel);
  calibButton_->setObjectName("CalibButton");
  left->addWidget(calibButton_);
  memo_ = new QPlainTextEdit(panel);
  memo_->setObjectName("CalibMemo");
  // Stretch 1 gives the memo all the height left over in the panel.
  left->addWidget(memo_, 1);

  area_ = new QScrollArea(this);
  // The canvas has no layout: LayoutCharts places the labels and chart views at absolute positions
  // on it.
  canvas_ = new QWidget();
  canvas_->setStyleSheet("background: white");
  area_->setWidget(canvas_);
  // With widget resizing off, the canvas keeps the size LayoutCharts gives it, and the area
  // scrolls when the canvas is larger than the viewport.
  area_->setWidgetResizable(false);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  layout->addWidget(area_, 1);

  // activated fires only on a user pick, so the index set by Fill and ShowSettings does not
  // re-enter Chosen.
  connect(varList_, &QComboBox::activated, this, &CalibrationTableTab::Chosen);
  connect(calibButton_, &QPushButton::clicked, this, &CalibrationTableTab::Calibrate);
}

CalibrationTableTab::~CalibrationTableTab() = default;

// An empty hook makes TableGrid give up at once whenever the host's table is not for the current
// processor.
void CalibrationTableTab::SetTableLoader(TableLoadHook load) {
  load_ = std::move(load);
}

void CalibrationTableTab::Fill() {
  Workspace& ws = host_.Ws();
  const TProcessor* proc = ws.CurrentProc();
  // With no current processor the candidate list is empty, so the loop below that dereferences
  // proc never runs.
  candidates_ = proc ? CalibCandidates(*proc) : std::vector<int>{};
  // A choice made in another processor, or of a variable that is gone or no longer listed,
  // is dropped: the button must not calibrate what the list does not show.
  const TPV* chosen = CalibChosenVar(ws, choice_);
  const auto listed = std::find(candidates_.begin(), candidates_.end(), choice_.CalibVar);
  if (!chosen || listed == candidates_.end()) choice_ = {};
  // Blocking both boxes keeps clear, addItem and setCurrentIndex from sending signals while the
  // list is rebuilt.
  const QSignalBlocker b1(varList_);
  const QSignalBlocker b2(kindBox_);
  varList_->clear();
  for (int pos : candidates_) varList_->addItem(Q(proc->PVs[pos].name));
  // The list starts with nothing selected; only a surviving choice is selected again below.
  varList_->setCurrentIndex(-1);
  if (choice_.CalibVar > 0) {
    // listed was found before the reset, so for a kept choice its distance from the start is the
    // row of that variable in the rebuilt list.
    varList_->setCurrentIndex(static_cast<int>(listed - candidates_.begin()));
    kindBox_->setCurrentIndex(CalibPanelOf(*chosen).kind);
  }
}

void CalibrationTableTab::Chosen(int index) {
  // Ignores indexes outside the candidate list, such as -1 from an empty box.
  if (index < 0 || index >= static_cast<int>(candidates_.size())) return;
  const CalibChoice choice = CalibChoose(host_.Ws(), candidates_[static_cast<size_t>(index)]);
  const TPV* pv = CalibChosenVar(host_.Ws(), choice);
  // If the position does not resolve to a variable, the previous choice_ is left as it was.
  if (!pv) return;
  choice_ = choice;
  // Charts are built only on the first successful pick; later picks only retitle the first chart.
  if (!created_) {
    BuildCharts(*pv);
  } else {
    NameCharts(*pv);
  }
  // Shows the new variable's stored settings, replacing whatever was typed into the fields.
  ShowSettings(*pv);
}

void CalibrationTableTab::ShowSettings(const TPV& pv) {
  const CalibPanel p = CalibPanelOf(pv);
  const QSignalBlocker b(kindBox_);
  kindBox_->setCurrentIndex(p.kind);
  hiEdit_->setText(Q(p.hiLimit));
  loEdit_->setText(Q(p.loLimit));
  shiftEdit_->setText(Q(p.maxShift));
  averageEdit_->setText(Q(p.averageTime));
}

void CalibrationTableTab::BuildCharts(const TPV& pv) {
  // A new set of charts is always shown from the top of the scroll area.
  area_->verticalScrollBar()->setValue(0);
  // The first chart's label is empty here; NameCharts writes the variable name into it just below.
  constexpr const char* kLabels[] = {"", "Смещение", "Ошибка"};
  // Each chart gets its own x and y value axes, which the series of that chart attach to.
  for (size_t k = 0; k < charts_.size(); ++k) {
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    auto* axisX = new QValueAxis(chart);
    axisX->setLabelFormat("%g");
    auto* axisY = new QValueAxis(chart);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    charts_[k].label = new QLabel(kLabels[k], canvas_);
    charts_[k].view = new TrendChartView(chart, host_.Prompt(), canvas_);
    // Object names run CalibChart1 to CalibChart3 because k starts at 0.
    charts_[k].view->setObjectName(QString("CalibChart%1").arg(k + 1));
  }
  // Every series is added to the chart named by its style's chart index and bound to both of that
  // chart's axes; FitAxes groups series by the same index.
  for (int s = 0; s < kCalibSeries; ++s) {
    const CalibSeriesStyle& style = kCalibSeriesStyles[static_cast<size_t>(s)];
    auto* series = new QLineSeries();
    series->setName(Q(style.title));
    series->setColor(QColor(style.colour.r, style.colour.g, style.colour.b));
    QChart* chart = charts_[static_cast<size_t>(style.chart)].view->chart();
    chart->addSeries(series);
    for (QAbstractAxis* axis : chart->axes()) series->attachAxis(axis);
    series_[static_cast<size_t>(s)] = series;
  }
  NameCharts(pv);
  LayoutCharts();
  for (const Chart& c : charts_) {
    c.label->show();
    c.view->show();
  }
  created_ = true;
  // Before any calibration each series shows a single point at x = 0, taken from
  // CalibFirstPointValues.
  const std::array<double, kCalibSeries> first = CalibFirstPointValues(pv);
  std::array<std::vector<double>, kCalibSeries> y;
  for (size_t s = 0; s < y.size(); ++s) y[s] = {first[s]};
  SetPoints({0.0}, y);
}

// The charts follow the choice: the replay plots the variable chosen last.
void CalibrationTableTab::NameCharts(const TPV& pv) {
  // Only chart 0 carries the variable's name; the other two keep their fixed labels.
  charts_[0].label->setText(Q(pv.name));
  charts_[0].label->adjustSize();
  charts_[0].view->chart()->setTitle(Q(pv.name));
}

void CalibrationTableTab::LayoutCharts() {
  const QSize viewport = area_->viewport()->size();
  // The canvas gets one cell sized from the viewport, split into three equal bands. For example, a
  // cell height of 901 gives a band of 300, charts starting at 5, 305 and 605, and a canvas 900
  // high.
  const TrendCellSize cell = TrendCell(viewport.width(), viewport.height(), 1);
  const int band = cell.h / 3;
  // std::max keeps every size at least 1 when the viewport is very small.
  canvas_->resize(std::max(cell.w, 1), std::max(band * 3, 1));
  for (size_t k = 0; k < charts_.size(); ++k) {
    const int top = band * static_cast<int>(k) + kMargin;
    QLabel* label = charts_[k].label;
    label->adjustSize();
    label->move(kMargin, top);
    // Each view sits below its label and fills the rest of its band minus the margin.
    charts_[k].view->setGeometry(kMargin, top + label->height(), std::max(cell.w - kMargin, 1),
                                 std::max(band - label->height() - kMargin, 1));
  }
}

// Each series is replaced as a whole with pairs taken up to the shorter of x and y[s]: with 10 x
// values and 8 y values, 8 points are plotted.
void CalibrationTableTab::SetPoints(const std::vector<double>& x,
                                    const std::array<std::vector<double>, kCalibSeries>& y) {
  for (size_t s = 0; s < series_.size(); ++s) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(x.size()));
    for (size_t i = 0; i < x.size() && i < y[s].size(); ++i) points.append(QPointF(x[i], y[s][i]));
    series_[s]->replace(points);
  }
  FitAxes();
}

// Qt Charts does not follow its points: each chart's axes are set to span them.
void CalibrationTableTab::FitAxes() {
  for (size_t k = 0; k < charts_.size(); ++k) {
    // The bounds start inverted (from +inf down to -inf), so the first finite point sets them;
    // points with a non-finite coordinate are skipped.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (size_t s = 0; s < series_.size(); ++s) {
      if (kCalibSeriesStyles[s].chart != static_cast<int>(k)) continue;
      for (const QPointF& p : series_[s]->points()) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
      }
    }
    // When a chart has no finite point, x0 <= x1 fails and every bound falls back to 0.
    if (!(x0 <= x1)) x0 = x1 = y0 = y1 = 0;
    // The x range spans at least 1: a single point at x = 0 gives 0..1.
    if (x1 - x0 < 1) x1 = x0 + 1;
    // The y padding is 5% of the span. A flat y of 40 gets max(2, 1) = 2, so 38..42; a flat 0 gets
    // 1, so -1..1.
    const double pad = y1 - y0 > 0 ? (y1 - y0) * 0.05 : std::max(std::abs(y0) * 0.05, 1.0);
    charts_[k].view->ShowAll();  // a view the user zoomed shows the new points whole
    QChart* chart = charts_[k].view->chart();
    for (auto [orientation, lo, hi] :
         {std::tuple{Qt::Horizontal, x0, x1}, std::tuple{Qt::Vertical, y0 - pad, y1 + pad}}) {
      // front() relies on BuildCharts having given each chart exactly one axis per orientation.
      auto* axis = static_cast<QValueAxis*>(chart->axes(orientation).front());
      axis->setRange(lo, hi);
      axis->applyNiceNumbers();  // row numbers and values at round ticks
    }
  }
}

// Gives TableCalibration the host's value table as a grid, loading it through load_ only when the
// table is not for the current application and processor. A loader that returns false is not
// followed by any message from here. The cell lambda reads the host's table by reference, so the
// grid is only good while that table stays loaded.
std::optional<CalibGrid> CalibrationTableTab::TableGrid() {
  Workspace& ws = host_.Ws();
  const XlsTable& table = host_.ValueTable();
  const auto own = [&] {
    const TProcessor* proc = ws.CurrentProc();
    return proc && XlsTableIsFor(table, ws.CurApp, *proc);
  };
  if (!own()) {
    if (!load_ || !load_()) return std::nullopt;
    if (!own()) {
      // The loader ended without a table for this processor and without saying so.
      host_.Prompt().Warn(std::string(kCalibNoTableText));
      return std::nullopt;
    }
  }
  CalibGrid grid;
  grid.cols = table.GridCols();
  grid.rows = table.GridRows();
  // The grid does not copy the table: each Cell call reads the host's table as it is at that
  // moment.
  grid.cell = [&table](int col, int row) { return table.Cell(col, row); };
  return grid;
}

void CalibrationTableTab::Calibrate() {
  // The kind is the kind box index, and the four limits are passed as raw text; TableCalibration
  // does the checking.
  CalibPanel panel;
  panel.kind = kindBox_->currentIndex();
  panel.hiLimit = Text(hiEdit_);
  panel.loLimit = Text(loEdit_);
  panel.maxShift = Text(shiftEdit_);
  panel.averageTime = Text(averageEdit_);
  // TableGrid is passed as a callback, so the table is loaded only if TableCalibration asks for
  // it.
  const CalibOutcome out =
      TableCalibration(host_.Ws(), choice_, panel, [this] { return TableGrid(); });
  if (!out.message.empty()) host_.Prompt().Warn(out.message);
  // out.badField indexes this array: 0 is the upper limit, 1 the lower, 2 the shift and 3 the
  // averaging time; any other value marks nothing.
  QLineEdit* const fields[] = {hiEdit_, loEdit_, shiftEdit_, averageEdit_};
  if (out.badField >= 0 && out.badField < 4) MarkRefused(fields[out.badField]);
  // After a failed replay the charts and the memo keep their previous contents.
  if (!out.done) return;
  // The charts can still be missing when the choice was restored by Fill rather than picked from
  // the list; they are built here for that variable.
  if (!created_) {
    if (const TPV* pv = CalibChosenVar(host_.Ws(), choice_)) BuildCharts(*pv);
  }
  // If the chosen variable could not be resolved, created_ stays false and no points are plotted.
  if (created_) SetPoints(out.x, out.y);
  QStringList lines;
  for (const std::string& line : out.memo) lines.append(Q(line));
  memo_->setPlainText(lines.join('\n'));
  // Emitted only after a replay that reports done.
  emit Replayed();
}

std::vector<std::pair<double, double>> CalibrationTableTab::Points(int s) const {
  std::vector<std::pair<double, double>> out;
  // Gives an empty result for an index out of range or before BuildCharts has created the series.
  if (s < 0 || s >= kCalibSeries || !series_[static_cast<size_t>(s)]) return out;
  for (const QPointF& p : series_[static_cast<size_t>(s)]->points()) out.emplace_back(p.x(), p.y());
  return out;
}

std::string CalibrationTableTab::ChartTitle(int k) const {
  const TrendChartView* view = ChartView(k);
  // Empty both for an index out of range and before the charts exist, since the view pointer is
  // null until then.
  return view ? view->chart()->title().toStdString() : std::string();
}

std::string CalibrationTableTab::ChartLabel(int k) const {
  if (k < 0 || k >= static_cast<int>(charts_.size()) || !charts_[static_cast<size_t>(k)].label)
    return {};
  return charts_[static_cast<size_t>(k)].label->text().toStdString();
}

// Null for an index out of range and, for a valid index, until BuildCharts has run.
TrendChartView* CalibrationTableTab::ChartView(int k) const {
  if (k < 0 || k >= static_cast<int>(charts_.size())) return nullptr;
  return charts_[static_cast<size_t>(k)].view;
}

}  // namespace vantrel::ui
