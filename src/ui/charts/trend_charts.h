// The "Тренды" tab of the simulation page: one chart per member of a variable set, laid out in
// a chosen number of columns inside a scrolling area, each with eight series of its variable
// against model time and four labels above it. Check boxes draw the variable's limits and
// steady-state target as dashed guide lines with a legend, and a time window shows the newest
// part of the run only; the time axis then reads on a clock where the time unit allows it.
//
// A step only appends to the charts' point buffers; a flush a few times a second hands the new
// points to the charts that can be seen (appending to a Qt chart series re-lays the whole line)
// and sets their axis ranges, which Qt Charts does not follow by itself; a chart gets the lowest
// and highest point of each of its pixel columns rather than every point. Each series keeps its
// newest points only, so a long run cannot exhaust memory.
//
// The charts share the scrolling area's size among them and follow it: the tab is built while
// it is hidden, and takes its size only when first shown.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/workspace.h"
#include "sim/trends.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace vantrel::ui {

class Prompter;
struct TrendChart;
class TrendChartView;

class TrendCharts : public QWidget {
  Q_OBJECT
 public:
  TrendCharts(Workspace& ws, Prompter& prompt, QWidget* parent = nullptr);
  ~TrendCharts() override;

  // TrendsSetup: offers a column count and builds the charts for set `setPos` of the current
  // processor the first time. Returns whether the charts exist.
  bool Setup(int setPos);
  // TrendsBuild: the charts of set `setPos` of the current processor, each with one point.
  void Build(int setPos);
  // TrendsUpdate: one point for every series of every chart, labels and visibility, from the
  // processor the charts were built for (which need not be the one shown).
  void Update();
  // Empties every series ("На начало").
  void Clear();
  // The bold set name of the header bar, the unit label.
  void SetSetName(const std::string& name);
  // The application's time unit: the unit label says how the time reads, and the axis clock and
  // the time windows are known for minutes and seconds only.
  void SetTimeUnit(const std::string& timeUnit);
  // The time label of the header bar (the control grid's refresh writes the model time there).
  // Like the charts, the labels are redrawn by the flush.
  void SetTimeText(const std::string& text);
  // A warning over the charts while the plant link is lost (its values are frozen); empty hides it.
  void SetPlantWarning(const std::string& text);
  std::string PlantWarning() const;
  // Points kept per series (at least 2).
  void SetCapacity(int points);
  // Hands buffered points and the newest label texts to the visible charts that have new ones;
  // the flush timer calls it.
  void Flush();

  bool Created() const { return created_; }
  int ChartCount() const { return static_cast<int>(charts_.size()); }
  int Columns() const { return columns_; }
  // Points buffered for series `s` of chart `k`, and what its Qt series holds now.
  int BufferedPoints(int k, int s) const;
  int DrawnPoints(int k, int s) const;
  bool SeriesVisible(int k, int s) const;
  std::string LabelText(int k, int label) const;
  std::string TimeText() const;
  TrendChartView* ChartView(int k) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // "Обновить": the page answers with Build for the set chosen on "Параметры".
  void RebuildAsked();

 private:
  // A new column count or new charts: laid out from the top of the area.
  void Layout();
  // The charts' places in the area's present size; the scroll position stays.
  void Place();
  void PlaceIn(QSize viewport);
  void PlaceLabels(TrendChart& c);
  // The chart can be seen: its tab is shown and it lies in the scrolling area's view.
  bool Seen(const TrendChart& c) const;
  // The chosen window in model time units, 0 for the whole history.
  double WindowUnits() const;
  // Which series and guide lines each chart shows, from its variable and the switches.
  void ApplySwitches();
  // A switch or the window changed: every chart draws again.
  void Redraw();
  TrendSwitches Switches(const TProcessor& proc);
  // The processor the charts were built for, nullptr once it is gone.
  TProcessor* ChartsProc();

  Workspace& ws_;
  Prompter& prompt_;
  QLabel* setName_;
  QComboBox* columnsBox_;
  QLabel* time_;
  QLabel* unit_;
  QLabel* plantWarning_;
  QCheckBox* bounds_;
  QCheckBox* offsets_;
  QCheckBox* limitLines_;
  QCheckBox* targetLine_;
  QComboBox* window_;
  QPushButton* refresh_;
  QScrollArea* area_;
  QWidget* canvas_;
  QTimer* flushTimer_;
  std::vector<std::unique_ptr<TrendChart>> charts_;
  bool created_ = false;
  bool placing_ = false;
  uint64_t chartsApp_ = 0;  // TApp::Serial and TProcessor::Order of the charts' processor
  int chartsProc_ = 0;
  int columns_ = 1;
  int capacity_ = kTrendDefaultPoints;
  std::optional<double> unitSeconds_ = 60;  // the default unit "мин"
  std::string timeText_;  // the time label's text for the next flush, empty when written
};

}  // namespace vantrel::ui
