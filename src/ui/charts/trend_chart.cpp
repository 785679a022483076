#include "ui/charts/trend_chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/enums.h"
#include "ui/charts/trend_chart_view.h"

namespace vantrel::ui {

namespace {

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

TrendChart::TrendChart(int member, const QString& name, uint8_t role, Prompter& prompt,
                       QWidget* canvas)
    : memberPos(member) {
  for (size_t i = 0; i < labels.size(); ++i) {
    labels[i] = new QLabel(canvas);
    labels[i]->show();
  }
  labels[0]->setText(name);
  labels[1]->setText(QString::fromStdString(TrendRoleText(role)));
  labels[2]->setStyleSheet("color: rgb(0, 0, 255)");
  labels[3]->setStyleSheet("color: rgb(0, 128, 0)");

  chart = new QChart;
  chart->setTitle(name);
  chart->legend()->hide();
  chart->legend()->setAlignment(Qt::AlignRight);
  QFont small = chart->legend()->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  chart->legend()->setFont(small);
  chart->setBackgroundBrush(Qt::white);
  axisX = new QCategoryAxis;
  axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axisY = new QValueAxis;
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  for (int s = 0; s < kTrendSeries; ++s) {
    auto* line = new QLineSeries;
    const TrendSeriesStyle& style = kTrendSeriesStyles[static_cast<size_t>(s)];
    line->setName(ToQString(style.title));
    line->setColor(ToQColor(style.colour));
    chart->addSeries(line);
    line->attachAxis(axisX);
    line->attachAxis(axisY);
    series[static_cast<size_t>(s)] = line;
    shown[static_cast<size_t>(s)] = true;
  }
  // The guide lines are off until switched on; their series come with their first points.
  view = new TrendChartView(chart, prompt, canvas);
  view->show();
}

TrendChart::~TrendChart() {
  for (QLabel* l : labels) delete l;
  delete view;
}

void TrendChart::Push(const TrendRow& r, size_t capacity) {
  points.Push(r, capacity);
  stale.fill(true);
  dirty = true;
}

void TrendChart::Keep(size_t capacity) {
  points.Keep(capacity);
  stale.fill(true);
  dirty = true;
}

void TrendChart::Clear() {
  points.Clear();
  for (QLineSeries* line : series) line->clear();
  for (const auto& segments : guides) {
    for (QLineSeries* line : segments) line->clear();
  }
  stale.fill(false);
  dirty = true;
}

void TrendChart::Show(const std::array<bool, kTrendSeries>& seriesShown,
                      const std::array<bool, kTrendGuides>& guidesShown) {
  bool changed = false;
  for (size_t si = 0; si < kTrendSeries; ++si) {
    if (shown[si] != seriesShown[si]) {
      shown[si] = seriesShown[si];
      series[si]->setVisible(seriesShown[si]);
      changed = true;
    }
  }
  for (size_t g = 0; g < kTrendGuides; ++g) {
    if (shown[kTrendSeries + g] != guidesShown[g]) {
      shown[kTrendSeries + g] = guidesShown[g];
      for (QLineSeries* line : guides[g]) line->setVisible(guidesShown[g]);
      changed = true;
    }
  }
  if (changed) ApplyLegend();
}

void TrendChart::Draw(double window, std::optional<double> unitSeconds) {
  const size_t n = points.Count();
  const TrendSpan span =
      TrendShownSpan(n > 0 ? points.At(0).x : 0, n > 0 ? points.At(n - 1).x : 0, window);
  // A window draws its rows and the one before, whose line enters at the left edge.
  size_t from = 0;
  if (window > 0) {
    from = points.FirstFrom(span.from);
    if (from > 0) --from;
  }
  const int width = std::max(view->width(), 100);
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
    if (!shown[si]) continue;
    if (from == 0) {
      // The whole history: the ranges kept as the points arrived.
      y0 = std::min(y0, points.Low(s));
      y1 = std::max(y1, points.High(s));
      if (!stale[si]) continue;
    }
    if (s < kTrendSeries) {
      lines[si] = TrendDecimated(points, s, width, from);
      widen(lines[si]);
    } else {
      runs[si - kTrendSeries] = TrendDecimatedRuns(points, s, width, from);
      for (const auto& run : runs[si - kTrendSeries]) widen(run);
    }
  }
  SetAxes(span, y0, y1, unitSeconds);
  for (int s = 0; s < kTrendLines; ++s) {
    const auto si = static_cast<size_t>(s);
    if (!shown[si] || !stale[si]) continue;
    if (s < kTrendSeries) {
      series[si]->replace(ToQPoints(lines[si]));
    } else {
      const int g = s - kTrendSeries;
      const auto& run = runs[static_cast<size_t>(g)];
      for (size_t i = 0; i < run.size(); ++i) GuideSegment(g, i)->replace(ToQPoints(run[i]));
      for (size_t i = run.size(); i < guides[static_cast<size_t>(g)].size(); ++i) {
        guides[static_cast<size_t>(g)][i]->clear();
      }
    }
    stale[si] = false;
  }
}

QLineSeries* TrendChart::GuideSegment(int g, size_t i) {
  auto& segments = guides[static_cast<size_t>(g)];
  while (segments.size() <= i) {
    const TrendSeriesStyle& style = kTrendGuideStyles[static_cast<size_t>(g)];
    auto* line = new QLineSeries;
    line->setName(ToQString(style.title));
    QPen pen(ToQColor(style.colour));
    pen.setStyle(g == kGuideTarget ? Qt::DashDotLine : Qt::DashLine);
    pen.setWidth(g == kGuideTarget ? 2 : 1);
    line->setPen(pen);
    chart->addSeries(line);
    line->attachAxis(axisX);
    line->attachAxis(axisY);
    line->setVisible(shown[static_cast<size_t>(kTrendSeries + g)]);
    segments.push_back(line);
    ApplyLegend();
  }
  return segments[i];
}

void TrendChart::ApplyLegend() {
  QLegend* legend = chart->legend();
  bool any = false;
  // A series shown again shows its legend entry again: each is set every time.
  for (QLineSeries* line : series) {
    for (QLegendMarker* m : legend->markers(line)) m->setVisible(false);
  }
  // The two limits share one entry, the first run of the upper one's.
  for (size_t g = 0; g < kTrendGuides; ++g) {
    const bool on = shown[kTrendSeries + g];
    any |= on && !guides[g].empty();
    for (size_t i = 0; i < guides[g].size(); ++i) {
      for (QLegendMarker* m : legend->markers(guides[g][i])) {
        m->setVisible(on && i == 0 && g != kGuideLow);
        if (g == kGuideHigh) m->setLabel(kTrendLimitsCaption);
      }
    }
  }
  legend->setVisible(any);
}

void TrendChart::SetAxes(TrendSpan span, double y0, double y1, std::optional<double> unitSeconds) {
  if (view->UserView()) return;  // the user looks at a part of the line
  if (!std::isfinite(y0) || !std::isfinite(y1)) y0 = y1 = 0;
  const double pad = y1 > y0 ? (y1 - y0) * 0.05 : std::max(std::abs(y0) * 0.05, 1.0);
  axisY->setRange(y0 - pad, y1 + pad);

  // The time axis reads on a clock at whole model times, about four labels across, at steps
  // round on that clock: hours and minutes (with the seconds for short steps) where the time
  // unit is known, TrendTime otherwise. Only labels inside the shown range are laid: the
  // category axis squeezes (and elides) every label when some lie outside it.
  const double x0 = span.from, x1 = span.to;
  const double step = TrendAxisStep((x1 - x0) / 4);
  const double first = std::ceil(x0 / step) * step;
  const double last = std::floor(x1 / step) * step;
  if (step != axisStep || first != axisFrom || last != axisTo) {
    for (const QString& l : axisX->categoriesLabels()) axisX->remove(l);
    axisStep = step;
    axisFrom = first;
    axisTo = last;
    axisX->setStartValue(x0);
    const bool seconds = unitSeconds && TrendClockSeconds(step, *unitSeconds);
    for (double t = first; t <= last + step / 2; t += step) {
      const std::string text = unitSeconds ? TrendClock(t, *unitSeconds, seconds) : TrendTime(t);
      axisX->append(QString::fromStdString(text), t);
    }
  }
  axisX->setRange(x0, x1);
}

}  // namespace vantrel::ui
