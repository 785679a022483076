/*
 * Builds the tab's two header rows and a scrolling canvas, and creates one TrendChart per set
 * member in Build. Three paths stay apart: Update appends a point to each chart from the processor
 * recorded at build time, the 250 ms timer's Flush draws only dirty charts that overlap the
 * viewport, and Place lays the charts out in a grid of columns_ cells whenever the column choice
 * or the viewport size changes. Redraw and the width check in PlaceIn mark charts stale and dirty,
 * so the next Flush draws them whole. The charts' processor is looked up again on every call by
 * application serial and processor order, so once it is gone Update and ApplySwitches do nothing.
 */
#include "ui/charts/trend_charts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "model/records.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/trend_buffer.h"
#include "ui/charts/trend_chart.h"
#include "ui/charts/trend_chart_view.h"
#include "ui/prompter.h"

namespace vantrel::ui {

namespace {

constexpr int kMargin = 5;
constexpr int kFlushMs = 250;  // buffered points reach the visible charts four times a second

// The size is passed explicitly, so the view need not end in a null character.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TrendCharts::TrendCharts(Workspace& ws, Prompter& prompt, QWidget* parent)
    : QWidget(parent), ws_(ws), prompt_(prompt) {
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel("Набор переменных", this));
  setName_ = new QLabel(this);
  QFont bold = setName_->font();
  bold.setBold(true);
  setName_->setFont(bold);
  bar->addWidget(setName_);
  bar->addSpacing(12);
  bar->addWidget(new QLabel("Число столбцов", this));
  columnsBox_ = new QComboBox(this);
  columnsBox_->setObjectName("trendColumns");
  for (int n : kTrendColumnCounts) columnsBox_->addItem(QString::number(n));
  bar->addWidget(columnsBox_);
  bar->addSpacing(12);
  bar->addWidget(new QLabel("Время:", this));
  time_ = new QLabel("0", this);
  bar->addWidget(time_);
  unit_ = new QLabel("мин", this);
  unit_->setObjectName("trendTimeUnit");
  bar->addWidget(unit_);
  bar->addSpacing(12);
  plantWarning_ = new QLabel(this);
  plantWarning_->setObjectName("trendPlantWarning");
  plantWarning_->setStyleSheet("color: #c00000; font-weight: bold");
  plantWarning_->hide();
  bar->addWidget(plantWarning_);
  bounds_ = new QCheckBox("Показывать границы", this);
  bounds_->setChecked(true);
  bar->addWidget(bounds_);
  offsets_ = new QCheckBox("Показывать смещения и средн.", this);
  bar->addWidget(offsets_);
  refresh_ = new QPushButton("Обновить", this);
  refresh_->setObjectName("trendRefresh");
  bar->addWidget(refresh_);
  bar->addStretch();

  // The guide lines and the window on a row of their own: beside the header they would widen
  // the window past a 1366-pixel screen.
  auto* guides = new QHBoxLayout;
  limitLines_ = new QCheckBox(kTrendLimitsCaption, this);
  limitLines_->setObjectName("trendLimitLines");
  limitLines_->setToolTip("Границы управления (уставка) пунктиром, с легендой");
  guides->addWidget(limitLines_);
  targetLine_ = new QCheckBox("Цель", this);
  targetLine_->setObjectName("trendTargetLine");
  targetLine_->setToolTip("Установившееся значение, выбранное оптимизатором, пунктиром");
  guides->addWidget(targetLine_);
  guides->addSpacing(12);
  guides->addWidget(new QLabel("Показать", this));
  window_ = new QComboBox(this);
  window_->setObjectName("trendWindow");
  window_->setToolTip("Показываемый отрезок времени: последние 10 минут, час или всё");
  for (const TrendWindowChoice& w : kTrendWindows) window_->addItem(ToQString(w.text));
  // The last choice is also the one SetTimeUnit falls back to when the unit has no clock, where
  // the comment there calls it the whole history.
  window_->setCurrentIndex(static_cast<int>(kTrendWindows.size()) - 1);
  guides->addWidget(window_);
  guides->addStretch();

  area_ = new QScrollArea(this);
  canvas_ = new QWidget;
  canvas_->setAutoFillBackground(true);
  area_->setWidget(canvas_);
  // Not resizable: PlaceIn sets the canvas size from the cell size and the row count, and a canvas
  // taller than the viewport scrolls.
  area_->setWidgetResizable(false);
  // The filter sits on the viewport rather than on the area, so it also sees the resizes caused by
  // a scroll bar appearing or going; eventFilter answers them with Place.
  area_->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addLayout(guides);
  layout->addWidget(area_, 1);

  flushTimer_ = new QTimer(this);
  flushTimer_->setInterval(kFlushMs);
  connect(flushTimer_, &QTimer::timeout, this, &TrendCharts::Flush);
  flushTimer_->start();

  // activated is emitted for the user's choice only, not for setCurrentText in Setup, so offering
  // a column count there does not relay the charts out.
  connect(columnsBox_, &QComboBox::activated, this, [this] { Layout(); });
  // The guide lines and the window are drawn at once, without waiting for a step.
  for (QCheckBox* box : {limitLines_, targetLine_}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      ApplySwitches();
      Redraw();
    });
  }
  // Every chart's zoom or pan is dropped first through ShowAll, so the new window's ranges are
  // applied rather than kept as the user's.
  connect(window_, &QComboBox::currentIndexChanged, this, [this] {
    for (auto& c : charts_) c->view->ShowAll();
    Redraw();
  });
  connect(refresh_, &QPushButton::clicked, this, &TrendCharts::RebuildAsked);
}

TrendCharts::~TrendCharts() = default;

void TrendCharts::SetSetName(const std::string& name) {
  setName_->setText(QString::fromStdString(name));
}

void TrendCharts::SetTimeUnit(const std::string& timeUnit) {
  unit_->setText(QString::fromStdString(TrendTimeUnit(timeUnit)));
  const std::optional<double> seconds = TrendUnitSeconds(timeUnit);
  // For the same unit, including two units that both lack a clock, only the label changes; the
  // window choice and the drawn axes stay.
  if (seconds == unitSeconds_) return;
  unitSeconds_ = seconds;
  // Without a clock the windows are not known: the whole history is shown.
  if (!seconds) window_->setCurrentIndex(static_cast<int>(kTrendWindows.size()) - 1);
  window_->setEnabled(seconds.has_value());
  for (auto& c : charts_) c->axisTo = -1;  // the labels are written again
  Redraw();
}

double TrendCharts::WindowUnits() const {
  const int i = window_->currentIndex();
  // 0 when there is no clock or no valid choice; otherwise the window's seconds divided by the
  // unit's seconds, e.g. a 600-second window in minutes (60) gives 10 units.
  if (!unitSeconds_ || i < 0 || i >= static_cast<int>(kTrendWindows.size())) return 0;
  return kTrendWindows[static_cast<size_t>(i)].seconds / *unitSeconds_;
}

void TrendCharts::Redraw() {
  for (auto& c : charts_) {
    // Nothing is drawn here; the next Flush redraws these charts, and only those it can see.
    c->stale.fill(true);
    c->dirty = true;
  }
}

void TrendCharts::SetTimeText(const std::string& text) {
  // The text is only kept; Flush writes it to the label and clears it, so several calls between
  // two flushes cost one label update.
  timeText_ = text;
}

void TrendCharts::SetPlantWarning(const std::string& text) {
  plantWarning_->setText(QString::fromStdString(text));
  plantWarning_->setVisible(!text.empty());
}

std::string TrendCharts::PlantWarning() const {
  // isVisibleTo(this) checks the label's own visibility, so the warning is reported even while the
  // tab itself is hidden.
  return plantWarning_->isVisibleTo(this) ? plantWarning_->text().toStdString() : std::string();
}

void TrendCharts::SetCapacity(int points) {
  // Values below 2 are raised to 2 (0 or -5 give 2), and existing charts are cut down to the new
  // limit at once through Keep.
  capacity_ = std::max(points, 2);
  for (auto& c : charts_) c->Keep(static_cast<size_t>(capacity_));
}

TrendSwitches TrendCharts::Switches(const TProcessor& proc) {
  // Aggregate initialisation: the order of the values follows the fields of TrendSwitches.
  return {proc.OPCmode, bounds_->isChecked(), offsets_->isChecked(), limitLines_->isChecked(),
          targetLine_->isChecked()};
}

TProcessor* TrendCharts::ChartsProc() {
  TApp* app = ws_.AppBySerial(chartsApp_);
  // nullptr when no application has that serial; otherwise whatever Procs.Find returns for the
  // position that ProcPosByOrder gives for that order.
  return app ? app->Procs.Find(ProcPosByOrder(*app, chartsProc_)) : nullptr;
}

bool TrendCharts::Setup(int setPos) {
  const TProcessor* proc = ws_.CurrentProc();
  const TVarSet* set = proc ? proc->VSs.Find(setPos) : nullptr;
  // The member count (0 without a set), created_ and columns_ choose the offered count; only the
  // box shows it, and columns_ changes later in Layout, so built charts are not moved here.
  const int offered = TrendColumnsOffered(set ? set->VarN : 0, created_, columns_);
  columnsBox_->setCurrentText(QString::number(offered));
  // Once the charts exist, Setup never builds again; new charts come only through Build.
  if (created_) return true;
  if (!proc) return false;
  Build(setPos);
  created_ = true;
  return true;
}

void TrendCharts::Build(int setPos) {
  area_->verticalScrollBar()->setValue(0);
  time_->setText("0");
  charts_.clear();
  const TApp* app = ws_.CurrentApp();
  const TProcessor* proc = ws_.CurrentProc();
  // Where the charts came from is recorded so that Update keeps feeding them from this processor
  // after the current one changes; 0 when there is none.
  chartsApp_ = app ? app->Serial : 0;
  chartsProc_ = proc ? proc->Order : 0;
  const TVarSet* set = proc ? proc->VSs.Find(setPos) : nullptr;
  // At most kTrendMaxCharts charts; VarID is read from index 1 to n, so its entry 0 is not used.
  const int n = set ? std::clamp(set->VarN, 0, kTrendMaxCharts) : 0;
  for (int k = 1; k <= n; ++k) {
    const int pos = set->VarID[static_cast<size_t>(k)];
    const TPV* v = proc->PVs.Find(pos);
    // A position that names no variable still gets a chart, with an empty name and kRoleNone.
    charts_.push_back(
        std::make_unique<TrendChart>(pos, v ? QString::fromStdString(v->name) : QString(),
                                     v ? v->role : uint8_t{kRoleNone}, prompt_, canvas_));
  }
  // Placed first, then given their first point, which the next Flush draws.
  Layout();
  Update();
}

void TrendCharts::Layout() {
  area_->verticalScrollBar()->setValue(0);
  // toInt gives 0 for text it cannot read; raising it to 1 keeps PlaceIn from dividing by zero.
  columns_ = columnsBox_->currentText().toInt();
  if (columns_ < 1) columns_ = 1;
  Place();
}

bool TrendCharts::eventFilter(QObject* watched, QEvent* event) {
  // The base answer is returned after placing, so the resize still reaches the viewport.
  if (watched == area_->viewport() && event->type() == QEvent::Resize) Place();
  return QWidget::eventFilter(watched, event);
}

void TrendCharts::Place() {
  if (placing_) return;  // the canvas's own resize showing or hiding a scroll bar
  placing_ = true;
  // A scroll bar that the new canvas shows or hides changes the area once more; the second
  // pass fits that (the cells' height hardly depends on the width, so the bar stays as it is).
  for (int pass = 0; pass < 2; ++pass) {
    const QSize viewport = area_->viewport()->size();
    PlaceIn(viewport);
    // One pass suffices when the viewport kept its size; otherwise the second pass fits the new
    // size, and a third is never made.
    if (area_->viewport()->size() == viewport) break;
  }
  placing_ = false;
}

void TrendCharts::PlaceIn(QSize viewport) {
  const int count = ChartCount();
  // Rows round up: 5 charts in 2 columns give (5 + 2 - 1) / 2 = 3 rows.
  const int rows = (count + columns_ - 1) / columns_;
  const TrendCellSize cell = TrendCell(viewport.width(), viewport.height(), columns_);
  // At least 1 by 1, even with no charts.
  canvas_->resize(std::max(cell.w * columns_, 1), std::max(cell.h * rows, 1));
  for (int k = 0; k < count; ++k) {
    TrendChart& c = *charts_[static_cast<size_t>(k)];
    // Chart k takes column k % columns_ and row k / columns_, inset by kMargin: with 3 columns,
    // chart 4 is in column 1, row 1, at left = cell.w + 5.
    const int left = cell.w * (k % columns_) + kMargin;
    const int top = cell.h * (k / columns_) + kMargin;
    c.labels[0]->adjustSize();
    c.labels[0]->move(left, top);
    PlaceLabels(c);
    // The view starts below the name label, and its height gives up that label's height and the
    // margin; width and height stay at least 1.
    const int labelH = c.labels[0]->height();
    const int width = std::max(cell.w - kMargin, 1);
    // Compared with the view's width before setGeometry below changes it.
    if (width != c.view->width()) {
      // The lines were thinned out for the old width.
      c.stale.fill(true);
      c.dirty = true;
    }
    c.view->setGeometry(left, top + labelH, width, std::max(cell.h - labelH - kMargin, 1));
  }
}

void TrendCharts::PlaceLabels(TrendChart& c) {
  // Each label from index 1 on is resized to its text and placed on label 0's row, kMargin right
  // of the label before it, so a longer text pushes the rest along.
  for (size_t i = 1; i < c.labels.size(); ++i) {
    c.labels[i]->adjustSize();
    const QLabel* prev = c.labels[i - 1];
    c.labels[i]->move(prev->x() + prev->width() + kMargin, prev->y());
  }
}

void TrendCharts::Update() {
  const TApp* app = ws_.AppBySerial(chartsApp_);
  const TProcessor* proc = ChartsProc();
  if (!app || !proc || charts_.empty()) return;
  // One rounded model time serves as x for every chart in this step.
  const double x = RoundHalfEven(app->CurTime);
  for (auto& cp : charts_) {
    TrendChart& c = *cp;
    // The member positions of the set the charts were built for; a position that names no
    // variable any more adds nothing.
    const TPV* v = proc->PVs.Find(c.memberPos);
    if (!v) continue;
    TrendRow row{x, {}};
    // The point values fill y from its start, and the guide values follow from index kTrendSeries.
    std::ranges::copy(TrendPointValues(*v), row.y.begin());
    std::ranges::copy(TrendGuideValues(*v), row.y.begin() + kTrendSeries);
    // capacity_ is handed to Push as the number of points the chart keeps.
    c.Push(row, static_cast<size_t>(capacity_));
    c.corr = v->CorrValue;
    c.ss = v->SSvalue;
  }
  ApplySwitches();
  // Update draws nothing: both the time text and the new points wait for Flush.
  timeText_ = TrendTime(x);
}

void TrendCharts::ApplySwitches() {
  const TProcessor* proc = ChartsProc();
  if (!proc) return;
  const TrendSwitches sw = Switches(*proc);
  for (auto& cp : charts_) {
    TrendChart& c = *cp;
    const TPV* v = proc->PVs.Find(c.memberPos);
    if (!v) continue;
    // Run on every step, so a change to the variable's settings shows at the next point.
    c.Show(TrendSeriesShown(*v, sw), TrendGuidesShown(*v, sw));
  }
}

void TrendCharts::Clear() {
  for (auto& c : charts_) c->Clear();
}

void TrendCharts::Flush() {
  if (!timeText_.empty()) {
    time_->setText(QString::fromStdString(timeText_));
    timeText_.clear();
  }
  for (auto& cp : charts_) {
    TrendChart& c = *cp;
    // A skipped chart stays dirty, so scrolling it into view draws it at the next flush without
    // waiting for a new point.
    if (!c.dirty || !Seen(c)) continue;
    c.Draw(WindowUnits(), unitSeconds_);
    const QString corr = QString::fromStdString(TrendValueText(c.corr));
    const QString ss = "SS:" + QString::fromStdString(TrendValueText(c.ss));
    // Labels 2 and 3 hold the correction value and "SS:" with the steady-state value; they are set
    // and moved only when a text changed.
    if (c.labels[2]->text() != corr || c.labels[3]->text() != ss) {
      c.labels[2]->setText(corr);
      c.labels[3]->setText(ss);
      PlaceLabels(c);
    }
    // Hidden series still lag: the chart stays dirty for them only if one is shown later,
    // which marks the chart dirty again through the next point.
    c.dirty = false;
  }
}

bool TrendCharts::Seen(const TrendChart& c) const {
  if (!c.view->isVisible()) return false;  // also when the tab or the page is not shown
  const QWidget* viewport = area_->viewport();
  // The view's top-left corner mapped into the viewport gives its rectangle there; any overlap
  // with the viewport counts as seen.
  const QRect r(c.view->mapTo(viewport, QPoint(0, 0)), c.view->size());
  return r.intersects(viewport->rect());
}

int TrendCharts::BufferedPoints(int k, int s) const {
  if (k < 0 || k >= ChartCount() || s < 0 || s >= kTrendSeries) return 0;
  // Only the range of s is checked: the count comes from the chart's single point buffer, so every
  // series of a chart reports the same number.
  return static_cast<int>(charts_[static_cast<size_t>(k)]->points.Count());
}

int TrendCharts::DrawnPoints(int k, int s) const {
  if (k < 0 || k >= ChartCount() || s < 0 || s >= kTrendSeries) return 0;
  // The Qt series holds only what the last Flush drew, after thinning, so this can be lower than
  // BufferedPoints.
  return static_cast<int>(charts_[static_cast<size_t>(k)]->series[static_cast<size_t>(s)]->count());
}

bool TrendCharts::SeriesVisible(int k, int s) const {
  if (k < 0 || k >= ChartCount() || s < 0 || s >= kTrendSeries) return false;
  return charts_[static_cast<size_t>(k)]->series[static_cast<size_t>(s)]->isVisible();
}

std::string TrendCharts::LabelText(int k, int label) const {
  // Each chart has four labels, indices 0 to 3.
  if (k < 0 || k >= ChartCount() || label < 0 || label >= 4) return {};
  return charts_[static_cast<size_t>(k)]->labels[static_cast<size_t>(label)]->text().toStdString();
}

std::string TrendCharts::TimeText() const {
  return time_->text().toStdString();
}

TrendChartView* TrendCharts::ChartView(int k) const {
  if (k < 0 || k >= ChartCount()) return nullptr;
  return charts_[static_cast<size_t>(k)]->view;
}

}  // namespace vantrel::ui
