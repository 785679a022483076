#include "ui/charts/trend_charts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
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
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/records.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/trend_buffer.h"
#include "ui/charts/trend_chart_view.h"
#include "ui/prompter.h"

namespace vantrel::ui {

namespace {

constexpr int kMargin = 5;
constexpr int kFlushMs = 250;  // buffered points reach the visible charts four times a second

QList<QPointF> ToQPoints(const std::vector<TrendPoint>& points) {
  QList<QPointF> out;
  out.reserve(static_cast<qsizetype>(points.size()));
  for (const TrendPoint& p : points) out.append(QPointF(p.x, p.y));
  return out;
}

QColor ToQColor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

}  // namespace

struct TrendCharts::Chart {
  int memberPos = 0;  // the member's position in the variable table when the chart was built
  TrendChartView* view = nullptr;
  QChart* chart = nullptr;
  QCategoryAxis* axisX = nullptr;
  QValueAxis* axisY = nullptr;
  std::array<QLineSeries*, kTrendSeries> series{};
  TrendBuffer points;
  std::array<bool, kTrendSeries> shown{};
  // The series whose Qt points lag behind the buffer. A hidden series is handed its points only
  // when it is shown again.
  std::array<bool, kTrendSeries> stale{};
  std::array<QLabel*, 4> labels{};
  // The values of the last step for the value labels, which are written with the chart.
  double corr = 0, ss = 0;
  bool dirty = true;
  // The time axis's labels: every `axisStep` from `axisFrom` up to `axisTo`, rebuilt only when
  // the range leaves them (each change of that axis lays every series out again).
  double axisStep = 0, axisFrom = 0, axisTo = -1;

  void Push(const TrendRow& r, size_t capacity) {
    points.Push(r, capacity);
    stale.fill(true);
    dirty = true;
  }
  void Keep(size_t capacity) {
    points.Keep(capacity);
    stale.fill(true);
    dirty = true;
  }
  void Clear() {
    points.Clear();
    for (QLineSeries* line : series) line->clear();
    stale.fill(false);
    dirty = true;
  }
};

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

  area_ = new QScrollArea(this);
  canvas_ = new QWidget;
  canvas_->setAutoFillBackground(true);
  area_->setWidget(canvas_);
  area_->setWidgetResizable(false);
  area_->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(area_, 1);

  flushTimer_ = new QTimer(this);
  flushTimer_->setInterval(kFlushMs);
  connect(flushTimer_, &QTimer::timeout, this, &TrendCharts::Flush);
  flushTimer_->start();

  connect(columnsBox_, &QComboBox::activated, this, [this] { Layout(); });
  connect(refresh_, &QPushButton::clicked, this, &TrendCharts::RebuildAsked);
}

TrendCharts::~TrendCharts() = default;

void TrendCharts::SetSetName(const std::string& name) {
  setName_->setText(QString::fromStdString(name));
}

void TrendCharts::SetUnit(const std::string& unit) {
  unit_->setText(QString::fromStdString(unit));
}

void TrendCharts::SetTimeText(const std::string& text) {
  timeText_ = text;
}

void TrendCharts::SetPlantWarning(const std::string& text) {
  plantWarning_->setText(QString::fromStdString(text));
  plantWarning_->setVisible(!text.empty());
}

std::string TrendCharts::PlantWarning() const {
  return plantWarning_->isVisibleTo(this) ? plantWarning_->text().toStdString() : std::string();
}

void TrendCharts::SetCapacity(int points) {
  capacity_ = std::max(points, 2);
  for (auto& c : charts_) c->Keep(static_cast<size_t>(capacity_));
}

TrendSwitches TrendCharts::Switches(const TProcessor& proc) {
  return {proc.OPCmode, bounds_->isChecked(), offsets_->isChecked()};
}

TProcessor* TrendCharts::ChartsProc() {
  TApp* app = ws_.AppBySerial(chartsApp_);
  return app ? app->Procs.Find(ProcPosByOrder(*app, chartsProc_)) : nullptr;
}

bool TrendCharts::Setup(int setPos) {
  const TProcessor* proc = ws_.CurrentProc();
  const TVarSet* set = proc ? proc->VSs.Find(setPos) : nullptr;
  const int offered = TrendColumnsOffered(set ? set->VarN : 0, created_, columns_);
  columnsBox_->setCurrentText(QString::number(offered));
  if (created_) return true;
  if (!proc) return false;
  Build(setPos);
  created_ = true;
  return true;
}

void TrendCharts::Build(int setPos) {
  area_->verticalScrollBar()->setValue(0);
  time_->setText("0");
  for (auto& c : charts_) {
    for (QLabel* l : c->labels) delete l;
    delete c->view;
  }
  charts_.clear();
  const TApp* app = ws_.CurrentApp();
  const TProcessor* proc = ws_.CurrentProc();
  chartsApp_ = app ? app->Serial : 0;
  chartsProc_ = proc ? proc->Order : 0;
  const TVarSet* set = proc ? proc->VSs.Find(setPos) : nullptr;
  const int n = set ? std::clamp(set->VarN, 0, kTrendMaxCharts) : 0;
  for (int k = 1; k <= n; ++k) {
    const int pos = set->VarID[static_cast<size_t>(k)];
    const TPV* v = proc->PVs.Find(pos);
    auto c = std::make_unique<Chart>();
    c->memberPos = pos;
    const QString name = v ? QString::fromStdString(v->name) : QString();
    for (size_t i = 0; i < c->labels.size(); ++i) {
      c->labels[i] = new QLabel(canvas_);
      c->labels[i]->show();
    }
    c->labels[0]->setText(name);
    c->labels[1]->setText(QString::fromStdString(TrendRoleText(v ? v->role : uint8_t{kRoleNone})));
    c->labels[2]->setStyleSheet("color: rgb(0, 0, 255)");
    c->labels[3]->setStyleSheet("color: rgb(0, 128, 0)");

    c->chart = new QChart;
    c->chart->setTitle(name);
    c->chart->legend()->hide();
    c->chart->setBackgroundBrush(Qt::white);
    c->axisX = new QCategoryAxis;
    c->axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    c->axisY = new QValueAxis;
    c->chart->addAxis(c->axisX, Qt::AlignBottom);
    c->chart->addAxis(c->axisY, Qt::AlignLeft);
    for (int s = 0; s < kTrendSeries; ++s) {
      auto* series = new QLineSeries;
      const TrendSeriesStyle& style = kTrendSeriesStyles[static_cast<size_t>(s)];
      series->setName(
          QString::fromUtf8(style.title.data(), static_cast<qsizetype>(style.title.size())));
      series->setColor(ToQColor(style.colour));
      c->chart->addSeries(series);
      series->attachAxis(c->axisX);
      series->attachAxis(c->axisY);
      c->series[static_cast<size_t>(s)] = series;
      c->shown[static_cast<size_t>(s)] = true;
    }
    c->view = new TrendChartView(c->chart, prompt_, canvas_);
    c->view->show();
    charts_.push_back(std::move(c));
  }
  Layout();
  Update();
}

void TrendCharts::Layout() {
  area_->verticalScrollBar()->setValue(0);
  columns_ = columnsBox_->currentText().toInt();
  if (columns_ < 1) columns_ = 1;
  Place();
}

bool TrendCharts::eventFilter(QObject* watched, QEvent* event) {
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
    if (area_->viewport()->size() == viewport) break;
  }
  placing_ = false;
}

void TrendCharts::PlaceIn(QSize viewport) {
  const int count = ChartCount();
  const int rows = (count + columns_ - 1) / columns_;
  const TrendCellSize cell = TrendCell(viewport.width(), viewport.height(), columns_);
  canvas_->resize(std::max(cell.w * columns_, 1), std::max(cell.h * rows, 1));
  for (int k = 0; k < count; ++k) {
    Chart& c = *charts_[static_cast<size_t>(k)];
    const int left = cell.w * (k % columns_) + kMargin;
    const int top = cell.h * (k / columns_) + kMargin;
    c.labels[0]->adjustSize();
    c.labels[0]->move(left, top);
    PlaceLabels(c);
    const int labelH = c.labels[0]->height();
    const int width = std::max(cell.w - kMargin, 1);
    if (width != c.view->width()) {
      // The lines were thinned out for the old width.
      c.stale.fill(true);
      c.dirty = true;
    }
    c.view->setGeometry(left, top + labelH, width, std::max(cell.h - labelH - kMargin, 1));
  }
}

void TrendCharts::PlaceLabels(Chart& c) {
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
  const double x = RoundHalfEven(app->CurTime);
  const TrendSwitches sw = Switches(*proc);
  for (auto& cp : charts_) {
    Chart& c = *cp;
    // The member positions of the set the charts were built for; a position that names no
    // variable any more adds nothing.
    const TPV* v = proc->PVs.Find(c.memberPos);
    if (!v) continue;
    const auto shown = TrendSeriesShown(*v, sw);
    c.Push({x, TrendPointValues(*v)}, static_cast<size_t>(capacity_));
    for (size_t si = 0; si < kTrendSeries; ++si) {
      if (c.shown[si] != shown[si]) {
        c.shown[si] = shown[si];
        c.series[si]->setVisible(shown[si]);
      }
    }
    c.corr = v->CorrValue;
    c.ss = v->SSvalue;
  }
  timeText_ = TrendTime(x);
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
    Chart& c = *cp;
    if (!c.dirty || !Seen(c)) continue;
    // The axes first: a range change lays out the series' old points, which are few when the
    // series were cleared and no more than before otherwise.
    SetAxes(c);
    for (int s = 0; s < kTrendSeries; ++s) {
      const auto si = static_cast<size_t>(s);
      if (!c.shown[si] || !c.stale[si]) continue;
      c.series[si]->replace(ToQPoints(TrendDecimated(c.points, s, std::max(c.view->width(), 100))));
      c.stale[si] = false;
    }
    const QString corr = QString::fromStdString(TrendValueText(c.corr));
    const QString ss = "SS:" + QString::fromStdString(TrendValueText(c.ss));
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

bool TrendCharts::Seen(const Chart& c) const {
  if (!c.view->isVisible()) return false;  // also when the tab or the page is not shown
  const QWidget* viewport = area_->viewport();
  const QRect r(c.view->mapTo(viewport, QPoint(0, 0)), c.view->size());
  return r.intersects(viewport->rect());
}

void TrendCharts::SetAxes(Chart& c) {
  if (c.view->UserView()) return;  // the user looks at a part of the line
  const TrendBuffer& points = c.points;
  double x0 = 0, x1 = 0;
  if (points.Count() > 0) {
    x0 = points.At(0).x;
    x1 = points.At(points.Count() - 1).x;
  }
  double y0 = std::numeric_limits<double>::infinity();
  double y1 = -y0;
  for (int s = 0; s < kTrendSeries; ++s) {
    const auto si = static_cast<size_t>(s);
    if (!c.shown[si] || points.Count() == 0) continue;
    y0 = std::min(y0, c.points.Low(s));
    y1 = std::max(y1, c.points.High(s));
  }
  if (!std::isfinite(x0) || !std::isfinite(x1)) x0 = x1 = 0;
  if (x1 <= x0) x1 = x0 + 1;
  if (!std::isfinite(y0) || !std::isfinite(y1)) y0 = y1 = 0;
  const double pad = y1 > y0 ? (y1 - y0) * 0.05 : std::max(std::abs(y0) * 0.05, 1.0);
  c.axisY->setRange(y0 - pad, y1 + pad);

  // The time axis reads on a clock (TrendTime) at whole model times, about four labels across,
  // at steps round on that clock. Only labels inside the shown range are laid: the category
  // axis squeezes (and elides) every label when some lie outside it.
  const double step = TrendAxisStep((x1 - x0) / 4);
  const double first = std::ceil(x0 / step) * step;
  const double last = std::floor(x1 / step) * step;
  if (step != c.axisStep || first != c.axisFrom || last != c.axisTo) {
    for (const QString& l : c.axisX->categoriesLabels()) c.axisX->remove(l);
    c.axisStep = step;
    c.axisFrom = first;
    c.axisTo = last;
    c.axisX->setStartValue(x0);
    for (double t = first; t <= last + step / 2; t += step)
      c.axisX->append(QString::fromStdString(TrendTime(t)), t);
  }
  c.axisX->setRange(x0, x1);
}

int TrendCharts::BufferedPoints(int k, int s) const {
  if (k < 0 || k >= ChartCount() || s < 0 || s >= kTrendSeries) return 0;
  return static_cast<int>(charts_[static_cast<size_t>(k)]->points.Count());
}

int TrendCharts::DrawnPoints(int k, int s) const {
  if (k < 0 || k >= ChartCount() || s < 0 || s >= kTrendSeries) return 0;
  return static_cast<int>(charts_[static_cast<size_t>(k)]->series[static_cast<size_t>(s)]->count());
}

bool TrendCharts::SeriesVisible(int k, int s) const {
  if (k < 0 || k >= ChartCount() || s < 0 || s >= kTrendSeries) return false;
  return charts_[static_cast<size_t>(k)]->series[static_cast<size_t>(s)]->isVisible();
}

std::string TrendCharts::LabelText(int k, int label) const {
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
