#include "ui/charts/step_view.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/rel_page.h"
#include "model/human_numbers.h"

namespace vantrel::ui {

namespace {

constexpr int kTicks = 5;       // about this many steps between labels on each axis
constexpr double kLead = 0.05;  // the time shown before the step, of the time after it
constexpr double kPad = 0.03;   // room above and below the labelled values

// Labels at the multiples of `step` between lo and hi, the axis over lo..hi. The labels are
// rebuilt each time: a category axis keeps the ones it has.
void SetAxis(QCategoryAxis* axis, double lo, double hi, double step) {
  for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  axis->setStartValue(lo);
  const double slack = step * 1e-9;
  for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + slack; ++k) {
    const double v = k * step;
    axis->append(QString::fromStdString(FormatReadable(v == 0 ? 0.0 : v)), v);
  }
  axis->setRange(lo, hi);
}

QCategoryAxis* NewAxis(QChart* chart) {
  auto* axis = new QCategoryAxis(chart);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  return axis;
}

}  // namespace

StepRanges StepViewRanges(const StepResponse& r) {
  StepRanges s;
  double lo = 0, hi = 0, end = 0;
  for (const StepPoint& p : r.points) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
    end = std::max(end, p.t);
  }
  if (hi - lo <= 0) {
    lo -= 1;
    hi += 1;
  }
  const NiceRange y = NiceRangeOf(lo, hi, kTicks);
  const double pad = kPad * (y.hi - y.lo);
  s.yMin = y.lo - pad;
  s.yMax = y.hi + pad;
  s.yStep = y.step;
  const NiceRange t = NiceRangeOf(0, end > 0 ? end : 1, kTicks);
  s.tMax = t.hi;
  s.tMin = -kLead * t.hi;
  s.tStep = t.step;
  return s;
}

StepView::StepView(QWidget* parent) : QWidget(parent) {
  chart_ = new QChart();
  chart_->legend()->hide();
  series_ = new QLineSeries(chart_);
  chart_->addSeries(series_);
  axisX_ = NewAxis(chart_);
  axisY_ = NewAxis(chart_);
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  series_->attachAxis(axisX_);
  series_->attachAxis(axisY_);
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumHeight(220);
  // The title over the chart rather than in it: a chart cuts its title to one line, and the
  // view stands in narrow panes (the identification sheet's is a quarter of the window).
  title_ = new QLabel(QStringLiteral("Переходная характеристика (вход +1)"), this);
  title_->setObjectName("StepTitle");
  title_->setAlignment(Qt::AlignHCenter);
  title_->setWordWrap(true);
  summary_ = new QLabel(this);
  summary_->setObjectName("StepSummary");
  summary_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title_);
  layout->addWidget(view_, 1);
  layout->addWidget(summary_);
}

void StepView::Show(const StepResponse& r, const std::string& timeUnit) {
  const StepRanges s = StepViewRanges(r);
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(r.points.size()) + 1);
  // The output rests at 0 until the step.
  if (!r.points.empty()) points.append(QPointF(s.tMin, 0));
  for (const StepPoint& p : r.points) points.append(QPointF(p.t, p.y));
  series_->replace(points);
  SetAxis(axisX_, s.tMin, s.tMax, s.tStep);
  SetAxis(axisY_, s.yMin, s.yMax, s.yStep);
  axisX_->setTitleText(QString::fromStdString(timeUnit));
  summary_->setText(QString::fromStdString(StepSummary(r, timeUnit)));
}

QString StepView::Summary() const {
  return summary_->text();
}

}  // namespace vantrel::ui
