// The graph report window "Графики": one chart of the page shown, with its scale and mode buttons,
// the time range dialog, the page selector, the cursor readout and the series grid. It is created
// once and only hidden when closed; the pages live in a GraphReport (reports/graph_report.h), and
// this window draws the page shown and turns the buttons into calls on it. Its widgets carry object
// names ("graphChoose", "graphPage", "graphGrid", "rangeStartDate", ...) by which tests find them.
#pragma once

#include <QChartView>
#include <QDateTime>
#include <QDialog>
#include <QWidget>
#include <utility>
#include <vector>

#include "reports/graph_report.h"
#include "ui/dialogs/var_load_form.h"

class QDateTimeAxis;
class QHBoxLayout;
class QValueAxis;
class QCategoryAxis;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTableView;
class QDateEdit;
class QTimeEdit;

namespace vantrel::ui {

class GridModel;
class PageHost;

// The chart's view: a double click asks for the readout, a rubber band zooms, and the readout is
// painted over the chart after every drawing.
class GraphChartView : public QChartView {
  Q_OBJECT
 public:
  explicit GraphChartView(QChart* chart, QWidget* parent = nullptr);

  struct Readout {
    bool shown = false;
    QPointF at;  // the cursor, in chart pixels
    qreal plotTop = 0, plotBottom = 0;
    std::vector<std::string> lines;
  };
  Readout readout;

 signals:
  void doubleClickedAt(QPointF chartPos);
  void zoomedByMouse();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  QPointF pressedAt_;
};

// "Задать диапазон по оси времени": two dates and two times, kept from one opening to the next.
class GraphTimeRangeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit GraphTimeRangeDialog(QWidget* parent = nullptr);
  // The range the fields give.
  QDateTime Start() const;
  QDateTime End() const;

 private:
  QDateEdit* startDate_;
  QTimeEdit* startTime_;
  QDateEdit* endDate_;
  QTimeEdit* endTime_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
};

class TFormGraphReport : public QWidget {
  Q_OBJECT
 public:
  explicit TFormGraphReport(PageHost& host, QWidget* parent = nullptr);

  // "Тренды" of the Sim page: shows the window in its normal state with page 0 drawn.
  void ShowReport();
  // After every archive row of a timed step.
  void Online(const ArchiveDateTime& t);

  GraphReport& Report() { return report_; }
  QChart* Chart() const { return chart_; }
  GraphChartView* View() const { return view_; }
  QDateTimeAxis* TimeAxis() const { return axisX_; }
  QValueAxis* ValueAxis() const { return axisY_; }
  const std::vector<QLineSeries*>& Series() const { return series_; }
  TFormVarLoad* Chooser() const { return chooser_; }
  GraphTimeRangeDialog* TimeRange() const { return timeRange_; }

  // The handlers of the buttons, public so that tests and the window can drive them.
  void ChooseVariables();
  void RelativeClicked();
  void AbsoluteClicked();
  void PageChanged(int page);  // GraphUpdate
  void SeriesClicked(int k);
  void CursorAt(QPointF chartPos);
  void TimeRangeClicked();
  // Both ranges computed from the points of the active series (Qt Charts never rescales itself).
  void AutoScaleTime();
  void AutoScaleValue();
  // What asks for a series' colour (the real dialog unless a test put another in).
  void SetColourChooser(ColourChooser chooser) { colourChooser_ = std::move(chooser); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The window's parts: the bar of buttons (returned as a layout), the chart and its axes.
  QHBoxLayout* BuildToolBar();
  void BuildChart();
  void ConnectScaleButtons();
  void ConnectControls();
  // "t+" and "t-": the time axis's end moved so that its span is 0.8 times, or 1 / 0.8 times,
  // what it was; "y+" and "y-": the value axis's end scaled by `factor`.
  void ZoomTime(bool in);
  void ZoomValue(double factor);
  void SeriesLoad();  // the page shown onto the chart
  void UpdateGrid();
  void HideReadout();
  void Emphasise();
  void RefreshRelativeLabels();
  void GridClicked(const QModelIndex& index);
  std::vector<int> ActiveSeries() const;
  // Seconds of the report's calendar to the chart's milliseconds and back.
  static double FromMs(qreal ms);

  ColourChooser colourChooser_;
  PageHost& host_;
  QPushButton* chooseButton_;
  QPushButton* timeZoomInButton_;
  QPushButton* timeZoomOutButton_;
  QPushButton* valueZoomInButton_;
  QPushButton* valueZoomOutButton_;
  QPushButton* timeAutoButton_;
  QPushButton* valueAutoButton_;
  QPushButton* bothAutoButton_;
  QPushButton* relativeButton_;
  QPushButton* absoluteButton_;
  QPushButton* timeRangeButton_;
  QSpinBox* pageSpin_;
  QTableView* grid_;
  GraphReport report_;
  bool autoTime_ = true;   // the time axis follows the points
  bool autoValue_ = true;  // the value axis follows the points
  QChart* chart_;
  GraphChartView* view_;
  QDateTimeAxis* axisX_;
  QValueAxis* axisY_;
  QCategoryAxis* relAxis_;  // the real values of the emphasised series while relative
  std::vector<QLineSeries*> series_;
  GridModel* gridModel_;
  TFormVarLoad* chooser_;
  GraphTimeRangeDialog* timeRange_;
};

}  // namespace vantrel::ui
