#include "ui/charts/trend_charts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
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
// The check box of the limit lines, and their one legend entry.
constexpr const char* kLimitsCaption = "Границы";

QList<QPointF> ToQPoints(const std::vector<TrendPoint>& points) {
  QList<QPointF> out;
  out.reserve(static_cast<qsizetype>(points.size()));
  for (const TrendPoint& p : points) out.append(QPointF(p.x, p.y));
  return out;
}

QColor ToQColor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

struct TrendCharts::Chart {
  int memberPos = 0;  // the member's position in the variable table when the chart was built
  TrendChartView* view = nullptr;
  QChart* chart = nullptr;
  QCategoryAxis* axisX = nullptr;
  QValueAxis* axisY = nullptr;
  std::array<QLineSeries*, kTrendSeries> series{};
  // A guide line with gaps is drawn as one Qt series per run of points; spare ones stay empty.
  std::array<std::vector<QLineSeries*>, kTrendGuides> guides{};
  TrendBuffer points;
  // The series and then the guide lines shown.
  std::array<bool, kTrendLines> shown{};
  // The lines whose Qt points lag behind the buffer. A hidden line is handed its points only
  // when it is shown again.
  std::array<bool, kTrendLines> stale{};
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
    for (const auto& segments : guides) {
      for (QLineSeries* line : segments) line->clear();
    }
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

  // The guide lines and the window on a row of their own: beside the header they would widen
  // the window past a 1366-pixel screen.
  auto* guides = new QHBoxLayout;
  limitLines_ = new QCheckBox(kLimitsCaption, this);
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
  window_->setCurrentIndex(static_cast<int>(kTrendWindows.size()) - 1);
  guides->addWidget(window_);
  guides->addStretch();

  area_ = new QScrollArea(this);
  canvas_ = new QWidget;
  canvas_->setAutoFillBackground(true);
  area_->setWidget(canvas_);
  area_->setWidgetResizable(false);
  area_->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addLayout(guides);
  layout->addWidget(area_, 1);

  flushTimer_ = new QTimer(this);
  flushTimer_->setInterval(kFlushMs);
  connect(flushTimer_, &QTimer::timeout, this, &TrendCharts::Flush);
  flushTimer_->start();

  connect(columnsBox_, &QComboBox::activated, this, [this] { Layout(); });
  // The guide lines and the window are drawn at once, without waiting for a step.
  for (QCheckBox* box : {limitLines_, targetLine_}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      ApplySwitches();
      Redraw();
    });
  }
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
  if (!unitSeconds_ || i < 0 || i >= static_cast<int>(kTrendWindows.size())) return 0;
  return kTrendWindows[static_cast<size_t>(i)].seconds / *unitSeconds_;
}

void TrendCharts::Redraw() {
  for (auto& c : charts_) {
    c->stale.fill(true);
    c->dirty = true;
  }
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
  return {proc.OPCmode, bounds_->isChecked(), offsets_->isChecked(), limitLines_->isChecked(),
          targetLine_->isChecked()};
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
    c->chart->legend()->setAlignment(Qt::AlignRight);
    QFont small = c->chart->legend()->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    c->chart->legend()->setFont(small);
    c->chart->setBackgroundBrush(Qt::white);
    c->axisX = new QCategoryAxis;
    c->axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    c->axisY = new QValueAxis;
    c->chart->addAxis(c->axisX, Qt::AlignBottom);
    c->chart->addAxis(c->axisY, Qt::AlignLeft);
    for (int s = 0; s < kTrendSeries; ++s) {
      auto* series = new QLineSeries;
      const TrendSeriesStyle& style = kTrendSeriesStyles[static_cast<size_t>(s)];
      series->setName(ToQString(style.title));
      series->setColor(ToQColor(style.colour));
      c->chart->addSeries(series);
      series->attachAxis(c->axisX);
      series->attachAxis(c->axisY);
      c->series[static_cast<size_t>(s)] = series;
      c->shown[static_cast<size_t>(s)] = true;
    }
    // The guide lines are off until switched on; their series come with their first points.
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
  for (auto& cp : charts_) {
    Chart& c = *cp;
    // The member positions of the set the charts were built for; a position that names no
    // variable any more adds nothing.
    const TPV* v = proc->PVs.Find(c.memberPos);
    if (!v) continue;
    TrendRow row{x, {}};
    std::ranges::copy(TrendPointValues(*v), row.y.begin());
    std::ranges::copy(TrendGuideValues(*v), row.y.begin() + kTrendSeries);
    c.Push(row, static_cast<size_t>(capacity_));
    c.corr = v->CorrValue;
    c.ss = v->SSvalue;
  }
  ApplySwitches();
  timeText_ = TrendTime(x);
}

void TrendCharts::ApplySwitches() {
  const TProcessor* proc = ChartsProc();
  if (!proc) return;
  const TrendSwitches sw = Switches(*proc);
  for (auto& cp : charts_) {
    Chart& c = *cp;
    const TPV* v = proc->PVs.Find(c.memberPos);
    if (!v) continue;
    const auto series = TrendSeriesShown(*v, sw);
    const auto guides = TrendGuidesShown(*v, sw);
    bool changed = false;
    for (size_t si = 0; si < kTrendSeries; ++si) {
      if (c.shown[si] != series[si]) {
        c.shown[si] = series[si];
        c.series[si]->setVisible(series[si]);
        changed = true;
      }
    }
    for (size_t g = 0; g < kTrendGuides; ++g) {
      if (c.shown[kTrendSeries + g] != guides[g]) {
        c.shown[kTrendSeries + g] = guides[g];
        for (QLineSeries* line : c.guides[g]) line->setVisible(guides[g]);
        changed = true;
      }
    }
    if (changed) ApplyLegend(c);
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
    Chart& c = *cp;
    if (!c.dirty || !Seen(c)) continue;
    Draw(c);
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

void TrendCharts::Draw(Chart& c) {
  const TrendBuffer& points = c.points;
  const size_t n = points.Count();
  const TrendSpan span =
      TrendShownSpan(n > 0 ? points.At(0).x : 0, n > 0 ? points.At(n - 1).x : 0, WindowUnits());
  // A window draws its rows and the one before, whose line enters at the left edge.
  size_t from = 0;
  if (WindowUnits() > 0) {
    from = points.FirstFrom(span.from);
    if (from > 0) --from;
  }
  const int width = std::max(c.view->width(), 100);
  double y0 = std::numeric_limits<double>::infinity();
  double y1 = -y0;
  const auto widen = [&](const std::vector<TrendPoint>& line) {
    if (from == 0) return;
    for (const TrendPoint& p : line) {
      if (!std::isfinite(p.y)) continue;
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  };
  // The points first (a window's range comes from them: each pixel column keeps its lowest and
  // highest point), then the axes: a range change lays out the series' old points, which are few
  // when the series were cleared and no more than before otherwise.
  std::array<std::vector<TrendPoint>, kTrendSeries> lines;
  std::array<std::vector<std::vector<TrendPoint>>, kTrendGuides> runs;
  for (int s = 0; s < kTrendLines; ++s) {
    const auto si = static_cast<size_t>(s);
    if (!c.shown[si]) continue;
    if (from == 0) {
      // The whole history: the ranges kept as the points arrived.
      y0 = std::min(y0, c.points.Low(s));
      y1 = std::max(y1, c.points.High(s));
      if (!c.stale[si]) continue;
    }
    if (s < kTrendSeries) {
      lines[si] = TrendDecimated(points, s, width, from);
      widen(lines[si]);
    } else {
      runs[si - kTrendSeries] = TrendDecimatedRuns(points, s, width, from);
      for (const auto& run : runs[si - kTrendSeries]) widen(run);
    }
  }
  SetAxes(c, span, y0, y1);
  for (int s = 0; s < kTrendLines; ++s) {
    const auto si = static_cast<size_t>(s);
    if (!c.shown[si] || !c.stale[si]) continue;
    if (s < kTrendSeries) {
      c.series[si]->replace(ToQPoints(lines[si]));
    } else {
      const int g = s - kTrendSeries;
      const auto& guide = runs[static_cast<size_t>(g)];
      for (size_t i = 0; i < guide.size(); ++i) GuideSegment(c, g, i)->replace(ToQPoints(guide[i]));
      for (size_t i = guide.size(); i < c.guides[static_cast<size_t>(g)].size(); ++i) {
        c.guides[static_cast<size_t>(g)][i]->clear();
      }
    }
    c.stale[si] = false;
  }
}

QLineSeries* TrendCharts::GuideSegment(Chart& c, int g, size_t i) {
  auto& segments = c.guides[static_cast<size_t>(g)];
  while (segments.size() <= i) {
    const TrendSeriesStyle& style = kTrendGuideStyles[static_cast<size_t>(g)];
    auto* line = new QLineSeries;
    line->setName(ToQString(style.title));
    QPen pen(ToQColor(style.colour));
    pen.setStyle(g == kGuideTarget ? Qt::DashDotLine : Qt::DashLine);
    pen.setWidth(g == kGuideTarget ? 2 : 1);
    line->setPen(pen);
    c.chart->addSeries(line);
    line->attachAxis(c.axisX);
    line->attachAxis(c.axisY);
    line->setVisible(c.shown[static_cast<size_t>(kTrendSeries + g)]);
    segments.push_back(line);
    ApplyLegend(c);
  }
  return segments[i];
}

void TrendCharts::ApplyLegend(Chart& c) {
  QLegend* legend = c.chart->legend();
  bool any = false;
  // A series shown again shows its legend entry again: each is set every time.
  for (QLineSeries* line : c.series) {
    for (QLegendMarker* m : legend->markers(line)) m->setVisible(false);
  }
  // The two limits share one entry, the first run of the upper one's.
  for (size_t g = 0; g < kTrendGuides; ++g) {
    const bool shown = c.shown[kTrendSeries + g];
    any |= shown && !c.guides[g].empty();
    for (size_t i = 0; i < c.guides[g].size(); ++i) {
      for (QLegendMarker* m : legend->markers(c.guides[g][i])) {
        m->setVisible(shown && i == 0 && g != kGuideLow);
        if (g == kGuideHigh) m->setLabel(kLimitsCaption);
      }
    }
  }
  legend->setVisible(any);
}

void TrendCharts::SetAxes(Chart& c, TrendSpan span, double y0, double y1) {
  if (c.view->UserView()) return;  // the user looks at a part of the line
  if (!std::isfinite(y0) || !std::isfinite(y1)) y0 = y1 = 0;
  const double pad = y1 > y0 ? (y1 - y0) * 0.05 : std::max(std::abs(y0) * 0.05, 1.0);
  c.axisY->setRange(y0 - pad, y1 + pad);

  // The time axis reads on a clock at whole model times, about four labels across, at steps
  // round on that clock: hours and minutes (with the seconds for short steps) where the time
  // unit is known, TrendTime otherwise. Only labels inside the shown range are laid: the
  // category axis squeezes (and elides) every label when some lie outside it.
  const double x0 = span.from, x1 = span.to;
  const double step = TrendAxisStep((x1 - x0) / 4);
  const double first = std::ceil(x0 / step) * step;
  const double last = std::floor(x1 / step) * step;
  if (step != c.axisStep || first != c.axisFrom || last != c.axisTo) {
    for (const QString& l : c.axisX->categoriesLabels()) c.axisX->remove(l);
    c.axisStep = step;
    c.axisFrom = first;
    c.axisTo = last;
    c.axisX->setStartValue(x0);
    const bool seconds = unitSeconds_ && TrendClockSeconds(step, *unitSeconds_);
    for (double t = first; t <= last + step / 2; t += step) {
      const std::string text = unitSeconds_ ? TrendClock(t, *unitSeconds_, seconds) : TrendTime(t);
      c.axisX->append(QString::fromStdString(text), t);
    }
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
