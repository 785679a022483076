// The step response of a relation as a chart with a line under it giving its gain and its time
// to 95 %, or the reason why the relation has no response to show. Used by the relation page and
// by the matrix page's "Объект" sheet.
#pragma once

#include <QWidget>
#include <string>

#include "engine/step_response.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace vantrel::ui {

class StepView : public QWidget {
  Q_OBJECT
 public:
  explicit StepView(QWidget* parent = nullptr);

  // Draws `r` over a time axis in `timeUnit`; without points the chart is emptied and the line
  // under it says why.
  void Show(const TStepResponse& r, const std::string& timeUnit);

  QString Summary() const;
  const QLineSeries* Series() const { return series_; }
  const QValueAxis* TimeAxis() const { return axisX_; }
  const QValueAxis* ValueAxis() const { return axisY_; }

 private:
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QLineSeries* series_ = nullptr;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  QLabel* summary_ = nullptr;
};

// The ranges the chart shows for `r`: the whole time of the response, and its values with 0
// and a margin of 5 % (a flat response gets a range of its own).
struct StepRanges {
  double tMin = 0, tMax = 1, yMin = -1, yMax = 1;
};
StepRanges StepViewRanges(const TStepResponse& r);

}  // namespace vantrel::ui
