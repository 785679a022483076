/*
 * Plots a step response as one line series on value axes, with a text summary below, and derives
 * the axis ranges from the points.
 */
#include "ui/step_view.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "editing/rel_page.h"

namespace vantrel::ui {

namespace {

constexpr double kMargin = 0.05;

}  // namespace

StepRanges StepViewRanges(const TStepResponse& r) {
  StepRanges s;
  // With no points, the defaults of StepRanges are returned.
  if (r.points.empty()) return s;
  // lo and hi start at 0, so the y range always includes zero. For example, y from 0.2 to 1.0
  // gives 0 to 1, padded by 5% to -0.05 to 1.05.
  double lo = 0, hi = 0;
  for (const TStepPoint& p : r.points) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  // A flat response at zero, such as all zeros, gives an empty range, so it is widened by 1 on
  // each side.
  if (hi - lo <= 0) {
    lo -= 1;
    hi += 1;
  } else {
    const double pad = kMargin * (hi - lo);
    lo -= pad;
    hi += pad;
  }
  s.yMin = lo;
  s.yMax = hi;
  const double end = r.points.back().t;
  // A last time of zero or less falls back to 1, so the x axis keeps a positive span.
  s.tMax = end > 0 ? end : 1;
  return s;
}

StepView::StepView(QWidget* parent) : QWidget(parent) {
  chart_ = new QChart();
  chart_->legend()->hide();
  chart_->setTitle(QStringLiteral("Переходная характеристика (вход +1)"));
  series_ = new QLineSeries(chart_);
  chart_->addSeries(series_);
  axisX_ = new QValueAxis(chart_);
  axisY_ = new QValueAxis(chart_);
  axisX_->setLabelFormat(QStringLiteral("%g"));
  axisY_->setLabelFormat(QStringLiteral("%g"));
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  series_->attachAxis(axisX_);
  series_->attachAxis(axisY_);
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumHeight(220);
  summary_ = new QLabel(this);
  summary_->setObjectName("StepSummary");
  summary_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  layout->addWidget(summary_);
}

void StepView::Show(const TStepResponse& r, const std::string& timeUnit) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(r.points.size()));
  for (const TStepPoint& p : r.points) points.append(QPointF(p.t, p.y));
  // replace swaps in all the points at once, dropping the previous response.
  series_->replace(points);
  const StepRanges s = StepViewRanges(r);
  axisX_->setRange(s.tMin, s.tMax);
  axisY_->setRange(s.yMin, s.yMax);
  axisX_->setTitleText(QString::fromStdString(timeUnit));
  summary_->setText(QString::fromStdString(StepSummary(r, timeUnit)));
}

QString StepView::Summary() const {
  return summary_->text();
}

}  // namespace vantrel::ui
