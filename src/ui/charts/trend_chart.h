// One chart of the "Тренды" tab without the tab: the view with the eight series and the guide
// lines of a variable against model time, the points of its steps and the four labels above it.
// Drawing hands the Qt series the points of the time span shown, reduced to the chart's width,
// and sets the axes, which Qt Charts does not follow by itself.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/trend_buffer.h"
#include "sim/trends.h"

class QCategoryAxis;
class QChart;
class QLabel;
class QLineSeries;
class QValueAxis;
class QWidget;

namespace vantrel::ui {

class Prompter;
class TrendChartView;

// The check box of the limit lines, and their one legend entry.
inline constexpr const char* kTrendLimitsCaption = "Границы";

struct TrendChart {
  // The chart of the member at position `member`, named `name`, with its labels, on `canvas`.
  TrendChart(int member, const QString& name, uint8_t role, Prompter& prompt, QWidget* canvas);
  ~TrendChart();  // the labels and the view go with it
  TrendChart(const TrendChart&) = delete;
  TrendChart& operator=(const TrendChart&) = delete;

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

  void Push(const TrendRow& r, size_t capacity);
  void Keep(size_t capacity);
  void Clear();
  // Shows these series and guide lines, with a legend entry for the guide lines only.
  void Show(const std::array<bool, kTrendSeries>& seriesShown,
            const std::array<bool, kTrendGuides>& guidesShown);
  // Points and ranges for the chart's present width: the newest `window` model time units (0:
  // the whole history), the time axis on a clock of `unitSeconds` seconds a unit where known.
  void Draw(double window, std::optional<double> unitSeconds);

 private:
  // The guide line's Qt series for its i-th run, made as it is needed.
  QLineSeries* GuideSegment(int g, size_t i);
  // Only the guide lines shown have legend entries, the two limits one; no legend without them.
  void ApplyLegend();
  void SetAxes(TrendSpan span, double y0, double y1, std::optional<double> unitSeconds);
};

}  // namespace vantrel::ui
