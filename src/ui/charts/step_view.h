// The step response of a relation as a chart under its title, with a line under it giving its
// gain and its time to 95 %, or the reason why the relation has no response to show. Used by the
// relation page, the matrix page's "Объект" sheet and the identification sheet.
#pragma once

#include <QWidget>
#include <string>

#include "engine/step_response.h"

class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;

namespace vantrel::ui {

class StepView : public QWidget {
  Q_OBJECT
 public:
  explicit StepView(QWidget* parent = nullptr);

  // Draws `r` over a time axis in `timeUnit`, from a little before the step (where the output
  // is 0); without points the chart is emptied and the line under it says why.
  void Show(const StepResponse& r, const std::string& timeUnit);

  QString Summary() const;
  const QLineSeries* Series() const { return series_; }
  // Their labels stand at round values (StepViewRanges), in FormatReadable's texts.
  QCategoryAxis* TimeAxis() const { return axisX_; }
  QCategoryAxis* ValueAxis() const { return axisY_; }

 private:
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QLineSeries* series_ = nullptr;
  QCategoryAxis* axisX_ = nullptr;
  QCategoryAxis* axisY_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* summary_ = nullptr;
};

// What the chart shows for `r`: the time from a little before the step to the end of the
// response and its values with 0, both widened to round steps (1, 2 or 5 times a power of ten);
// the labels stand at the multiples of tStep and yStep inside the ranges.
struct StepRanges {
  double tMin = 0, tMax = 1, tStep = 1;
  double yMin = -1, yMax = 1, yStep = 1;
};
StepRanges StepViewRanges(const StepResponse& r);

}  // namespace vantrel::ui
