/*
 * Draws the pages of a GraphReport on a Qt chart and turns the window's buttons, mouse actions and
 * grid clicks into calls on that report. The pages' points are in report seconds; MsConverter maps
 * them to the chart's local-time milliseconds, and FromMs maps them back for the cursor readout.
 * Two flags, autoTime_ and autoValue_, decide whether loading a page, toggling a series or an
 * online update rescales an axis. Any manual zoom, typed range or readout clears the flags, and
 * the auto buttons, page changes and new variable choices set them again. GraphChartView reports
 * mouse zooms and double clicks as signals and paints the readout over the chart.
 */
#include "ui/charts/graph_report_form.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "ui/page_host.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/screen_fit.h"

namespace vantrel::ui {

namespace {

// Turns a report colour text into a QColor through GraphColourFromText.
QColor ColourOf(const std::string& text) {
  const Rgb c = GraphColourFromText(text);
  return QColor(c.r, c.g, c.b);
}

// Report seconds to chart milliseconds: the calendar date and time read as local time, the
// zone's offset looked up once per day rather than once per point.
class MsConverter {
 public:
  // Converts to milliseconds by flooring the seconds to a day and keeping the seconds within that
  // day. Only the day's local midnight goes through QDateTime, and it is cached while successive
  // points stay on the same day.
  qreal operator()(double seconds) {
    const auto s = static_cast<int64_t>(seconds);
    int64_t day = s / 86400;
    // Integer division truncates toward zero, so negative times need a step back to get a floor.
    // For s = -1, day is 0 - 1 = -1, and the seconds within the day are -1 + 86400 = 86399.
    if (s % 86400 < 0) --day;
    if (day != day_) {
      day_ = day;
      const ArchiveDateTime t = GraphDateTime(day * 86400);
      baseMs_ = static_cast<qreal>(
          QDateTime(QDate(t.Year, t.Month, t.Day), QTime(0, 0)).toMSecsSinceEpoch());
    }
    // The day's local-midnight offset is applied to every second of that day.
    return baseMs_ + static_cast<qreal>(s - day * 86400) * 1000.0;
  }

 private:
  // No real day equals INT64_MIN, so the first call always computes baseMs_.
  int64_t day_ = INT64_MIN;
  qreal baseMs_ = 0;
};

// Builds the whole list first and hands it to replace() in one call, rather than appending point
// by point. One converter serves all points, so its cached day is reused along the series.
void SetPoints(QLineSeries* line, const GraphPoints& pts) {
  QList<QPointF> list;
  list.reserve(static_cast<qsizetype>(pts.size()));
  MsConverter ms;
  for (size_t i = 0; i < pts.size(); ++i) list.append(QPointF(ms(pts.X[i]), pts.Y[i]));
  line->replace(list);
}

// The scale and mode buttons carry a sign or two: as wide as their text, not the 80 pixels the
// style gives every text button, so that the bar fits a 1366 pixel screen.
QPushButton* ToolButton(const char* text, const char* hint) {
  auto* b = new QPushButton(text);
  b->setToolTip(hint);
  // The width is the text's advance plus four line heights of padding, which leaves room for the
  // style's margins.
  b->setMaximumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 4 * b->fontMetrics().height());
  return b;
}

}  // namespace

GraphChartView::GraphChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  // The rubber band lets a dragged rectangle zoom the chart; mouseReleaseEvent then tells the form
  // the ranges are manual.
  setRubberBand(QChartView::RectangleRubberBand);
  setRenderHint(QPainter::Antialiasing);
}

void GraphChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Converts the viewport position to scene coordinates and then to chart coordinates, the frame
  // CursorAt and plotArea() use.
  emit doubleClickedAt(chart()->mapFromScene(mapToScene(event->position().toPoint())));
}

void GraphChartView::mousePressEvent(QMouseEvent* event) {
  // Remembered so that the release can tell a drag from a click.
  pressedAt_ = event->position();
  QChartView::mousePressEvent(event);
}

void GraphChartView::mouseReleaseEvent(QMouseEvent* event) {
  QChartView::mouseReleaseEvent(event);
  // A drawn rectangle zooms in and the right button zooms out; a plain click (on a series) does
  // neither and leaves the ranges automatic.
  const QPointF moved = event->position() - pressedAt_;
  // The threshold is a Manhattan distance in pixels: a move of (3, 2) sums to 5 and counts as a
  // drag, while (2, 2) sums to 4 and counts as a click.
  if (event->button() == Qt::RightButton || std::fabs(moved.x()) + std::fabs(moved.y()) > 4) {
    emit zoomedByMouse();
  }
}

void GraphChartView::wheelEvent(QWheelEvent* event) {
  // The wheel scrolls the chart 10 pixels along the value axis instead of zooming, and still ends
  // automatic scaling.
  chart()->scroll(0, event->angleDelta().y() > 0 ? 10 : -10);
  emit zoomedByMouse();
}

void GraphChartView::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  if (!readout.shown) return;
  // The readout is stored in chart coordinates; mapping it through the scene to the view keeps it
  // on the same spot when the view is redrawn.
  const QPointF at = mapFromScene(chart()->mapToScene(readout.at));
  // The box is 30 pixels high for one line and 20 more for each further line, so three lines give
  // 70 pixels.
  const qreal n = static_cast<qreal>(readout.lines.size()) - 1;
  const QPointF top = mapFromScene(chart()->mapToScene(QPointF(readout.at.x(), readout.plotTop)));
  const QPointF bottom =
      mapFromScene(chart()->mapToScene(QPointF(readout.at.x(), readout.plotBottom)));
  painter->save();
  // The points are already in viewport pixels, so any transform the view set up is removed before
  // drawing.
  painter->resetTransform();
  painter->setPen(QPen(QColor(0, 0, 128), 1));
  // A vertical cursor line is drawn across the whole plot at the clicked time, and the
  // 200-pixel-wide box sits 10 pixels to its right.
  painter->drawLine(QPointF(at.x(), bottom.y()), QPointF(at.x(), top.y()));
  painter->setBrush(Qt::white);
  painter->drawRect(
      QRectF(QPointF(at.x() + 10, at.y()), QPointF(at.x() + 210, at.y() + 30 + 20 * n)));
  painter->setPen(Qt::black);
  for (size_t i = 0; i < readout.lines.size(); ++i) {
    // Each line has a 20-pixel row, starting 8 pixels below the box's top edge.
    painter->drawText(QRectF(at.x() + 20, at.y() + 8 + 20 * static_cast<qreal>(i), 190, 20),
                      Qt::AlignLeft | Qt::AlignTop, Q(readout.lines[i]));
  }
  painter->restore();
}

// The dialog is built once by the form and reused, so the fields keep their last values. It starts
// with today from 00:00:00 to 23:59:59.
GraphTimeRangeDialog::GraphTimeRangeDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Задать диапазон по оси времени");
  startDate_ = new QDateEdit(QDate::currentDate());
  startDate_->setObjectName("rangeStartDate");
  startTime_ = new QTimeEdit(QTime(0, 0));
  startTime_->setObjectName("rangeStartTime");
  endDate_ = new QDateEdit(QDate::currentDate());
  endDate_->setObjectName("rangeEndDate");
  endTime_ = new QTimeEdit(QTime(23, 59, 59));
  endTime_->setObjectName("rangeEndTime");
  for (QTimeEdit* t : {startTime_, endTime_}) t->setDisplayFormat("HH:mm:ss");
  okButton_ = new QPushButton("Ок");
  okButton_->setObjectName("rangeOk");
  cancelButton_ = new QPushButton("Отмена");
  cancelButton_->setObjectName("rangeCancel");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("Начало диапазона:"));
  auto* start = new QHBoxLayout;
  start->addWidget(startDate_);
  start->addWidget(startTime_);
  lay->addLayout(start);
  lay->addWidget(new QLabel("Конец диапазона:"));
  auto* end = new QHBoxLayout;
  end->addWidget(endDate_);
  end->addWidget(endTime_);
  lay->addLayout(end);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  lay->addLayout(buttons);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QDateTime GraphTimeRangeDialog::Start() const {
  // The date and time fields combine into a local QDateTime.
  return {startDate_->date(), startTime_->time()};
}

QDateTime GraphTimeRangeDialog::End() const {
  return {endDate_->date(), endTime_->time()};
}

TFormGraphReport::TFormGraphReport(PageHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), colourChooser_(QtColourChooser(this)), host_(host) {
  setWindowTitle("Графики");
  // The bar and the chart are built before ConnectControls runs, and so is the grid, because
  // ConnectControls connects to their widgets and axes.
  QHBoxLayout* bar = BuildToolBar();
  BuildChart();
  grid_ = new QTableView;
  grid_->setObjectName("graphGrid");
  gridModel_ = SetUpGrid(grid_);
  // Column 0 holds the colour swatches that GridClicked edits.
  grid_->setItemDelegateForColumn(0, new SwatchDelegate(grid_));
  grid_->setMaximumHeight(200);

  auto* lay = new QVBoxLayout(this);
  lay->addLayout(bar);
  lay->addWidget(view_, 1);
  lay->addWidget(grid_);
  resize(1100, 750);

  // The variable chooser and the range dialog are created once and reused on every opening.
  chooser_ = new TFormVarLoad(host_.Ws(), host_.Prompt(), this);
  timeRange_ = new GraphTimeRangeDialog(this);
  ConnectScaleButtons();
  ConnectControls();
  // Draws whichever page the report shows at construction; showEvent later redraws page 0.
  SeriesLoad();
}

QHBoxLayout* TFormGraphReport::BuildToolBar() {
  chooseButton_ = new QPushButton("Выбрать переменные");
  chooseButton_->setObjectName("graphChoose");
  timeZoomInButton_ = ToolButton("t+", "Увеличение масштаба по оси времени");
  timeZoomInButton_->setObjectName("graphTimeZoomIn");
  timeZoomOutButton_ = ToolButton("t-", "Уменьшение масштаба по оси времени");
  timeZoomOutButton_->setObjectName("graphTimeZoomOut");
  valueZoomInButton_ = ToolButton("y+", "Увеличение масшатаба по оси значений");
  valueZoomInButton_->setObjectName("graphValueZoomIn");
  valueZoomOutButton_ = ToolButton("y-", "Уменьшение масштаба по оси значений");
  valueZoomOutButton_->setObjectName("graphValueZoomOut");
  timeAutoButton_ = ToolButton("t=", "Автоматический масштаб по оси времени");
  timeAutoButton_->setObjectName("graphTimeAuto");
  valueAutoButton_ = ToolButton("y=", "Автоматический масштаб по оси значений");
  valueAutoButton_->setObjectName("graphValueAuto");
  bothAutoButton_ = ToolButton("=", "Автоматический масштаб по обеим осям");
  bothAutoButton_->setObjectName("graphBothAuto");
  relativeButton_ =
      ToolButton("%",
                 "Отображение графиков в отсносительных единицах (приведение трендов к одинаковому "
                 "размеру)");
  relativeButton_->setObjectName("graphRelative");
  absoluteButton_ =
      ToolButton("1:1", "Отображение трендов в абсолютных единицах (исходный масштаб)");
  absoluteButton_->setObjectName("graphAbsolute");
  timeRangeButton_ = new QPushButton("Задать диапазон по оси времени");
  timeRangeButton_->setObjectName("graphTimeRange");
  pageSpin_ = new QSpinBox;
  pageSpin_->setObjectName("graphPage");
  // Pages are numbered from 0, so the highest is one less than kGraphPageCount.
  pageSpin_->setRange(0, kGraphPageCount - 1);

  auto* bar = new QHBoxLayout;
  bar->addWidget(chooseButton_);
  auto* scale = new QGroupBox("Масштабирование");
  auto* scaleLay = new QHBoxLayout(scale);
  for (QPushButton* b : {timeZoomInButton_, timeZoomOutButton_, valueZoomInButton_,
                         valueZoomOutButton_, timeAutoButton_, valueAutoButton_, bothAutoButton_}) {
    scaleLay->addWidget(b);
  }
  bar->addWidget(scale);
  auto* mode = new QGroupBox("Режим отображения");
  auto* modeLay = new QHBoxLayout(mode);
  modeLay->addWidget(relativeButton_);
  modeLay->addWidget(absoluteButton_);
  bar->addWidget(mode);
  bar->addWidget(timeRangeButton_);
  bar->addWidget(new QLabel("Номер страницы:"));
  bar->addWidget(pageSpin_);
  bar->addStretch();
  return bar;
}

void TFormGraphReport::BuildChart() {
  chart_ = new QChart;
  QFont titleFont = chart_->titleFont();
  titleFont.setBold(true);
  titleFont.setPointSize(16);
  chart_->setTitleFont(titleFont);
  axisX_ = new QDateTimeAxis;
  axisX_->setFormat("d/M/yy hh:mm:ss");
  axisY_ = new QValueAxis;
  relAxis_ = new QCategoryAxis;
  relAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  relAxis_->setVisible(false);
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  chart_->addAxis(relAxis_, Qt::AlignLeft);
  chart_->legend()->setAlignment(Qt::AlignRight);
  view_ = new GraphChartView(chart_);
}

void TFormGraphReport::ConnectScaleButtons() {
  connect(timeZoomInButton_, &QPushButton::clicked, this, [this] { ZoomTime(true); });
  connect(timeZoomOutButton_, &QPushButton::clicked, this, [this] { ZoomTime(false); });
  // y+ shrinks the top of the value axis to 0.8 times its value and y- raises it to 1.2 times; the
  // bottom stays put.
  connect(valueZoomInButton_, &QPushButton::clicked, this, [this] { ZoomValue(0.8); });
  connect(valueZoomOutButton_, &QPushButton::clicked, this, [this] { ZoomValue(1.2); });
  connect(timeAutoButton_, &QPushButton::clicked, this, [this] {
    HideReadout();
    AutoScaleTime();
  });
  connect(valueAutoButton_, &QPushButton::clicked, this, [this] {
    HideReadout();
    AutoScaleValue();
  });
  connect(bothAutoButton_, &QPushButton::clicked, this, [this] {
    HideReadout();
    AutoScaleTime();
    AutoScaleValue();
  });
}

void TFormGraphReport::ConnectControls() {
  connect(chooseButton_, &QPushButton::clicked, this, [this] { ChooseVariables(); });
  connect(relativeButton_, &QPushButton::clicked, this, [this] { RelativeClicked(); });
  connect(absoluteButton_, &QPushButton::clicked, this, [this] { AbsoluteClicked(); });
  connect(timeRangeButton_, &QPushButton::clicked, this, [this] { TimeRangeClicked(); });
  // Each spin-box change loads and draws the newly chosen page.
  connect(pageSpin_, &QSpinBox::valueChanged, this, [this](int page) { PageChanged(page); });
  connect(view_, &GraphChartView::doubleClickedAt, this, [this](QPointF p) { CursorAt(p); });
  connect(view_, &GraphChartView::zoomedByMouse, this, [this] {
    // Any mouse zoom or scroll makes both ranges manual, so later loads and online points no
    // longer rescale them.
    autoTime_ = autoValue_ = false;
    HideReadout();
  });
  // Follows every change of the value range, whether from zooming or rescaling, so the relative
  // labels always match the visible range.
  connect(axisY_, &QValueAxis::rangeChanged, this, [this] { RefreshRelativeLabels(); });
  connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) { GridClicked(i); });
}

void TFormGraphReport::ZoomTime(bool in) {
  HideReadout();
  // Zooming time also freezes the value range.
  autoTime_ = autoValue_ = false;
  const qint64 lo = axisX_->min().toMSecsSinceEpoch();
  const qint64 hi = axisX_->max().toMSecsSinceEpoch();
  // Only the end moves, and the start stays fixed. A span of 100 s becomes 80 s for t+ and 125 s
  // for t-.
  const double span = in ? (hi - lo) * 0.8 : (hi - lo) / 0.8;
  axisX_->setMax(QDateTime::fromMSecsSinceEpoch(lo + static_cast<qint64>(span)));
}

void TFormGraphReport::ZoomValue(double factor) {
  autoValue_ = false;
  // Scales the maximum itself, not the span: a maximum of 50 becomes 40 for y+ while the minimum
  // stays where it was.
  axisY_->setMax(axisY_->max() * factor);
}

double TFormGraphReport::FromMs(qreal ms) {
  // Milliseconds are floored and read as local calendar fields, so any fraction of a second is
  // dropped. This is the inverse of MsConverter.
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(ms)));
  const ArchiveDateTime a{t.date().year(), t.date().month(),  t.date().day(),
                          t.time().hour(), t.time().minute(), t.time().second()};
  return static_cast<double>(GraphSeconds(a));
}

void TFormGraphReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring from minimised, and they keep
  // the current page. Only a show() from code resets to page 0.
  if (event->spontaneous()) return;
  KeepOnScreen(this);
  // The report opens on page 0, and draws it: the selector, the chart and the page the buttons
  // act on never disagree.
  const QSignalBlocker block(pageSpin_);
  pageSpin_->setValue(0);
  PageChanged(0);
}

void TFormGraphReport::ShowReport() {
  show();
  // Clears only the minimised and maximised bits, so a window left in either state returns to its
  // normal size.
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  raise();
  activateWindow();
}

std::vector<int> TFormGraphReport::ActiveSeries() const {
  std::vector<int> active;
  for (size_t k = 0; k < series_.size(); ++k) {
    // Visibility is toggled through the legend, so a hidden series takes no part in scaling or in
    // the cursor readout.
    if (series_[k]->isVisible()) active.push_back(static_cast<int>(k));
  }
  return active;
}

void TFormGraphReport::SeriesLoad() {
  // QChart deletes the series it removes, so the old pointers in series_ must go too.
  chart_->removeAllSeries();
  series_.clear();
  const TDataToGraph& page = report_.Shown();
  for (int k = 0; k < page.SeriesN; ++k) {
    const GraphSeries& data = page.SeriesData[static_cast<size_t>(k)];
    auto* line = new QLineSeries;
    line->setName(Q(data.Title));
    QPen pen(ColourOf(data.Colour));
    pen.setWidth(1);
    line->setPen(pen);
    SetPoints(line, data.Points);
    chart_->addSeries(line);
    line->attachAxis(axisX_);
    line->attachAxis(axisY_);
    series_.push_back(line);
    // The index k is captured by value and matches the series' position in series_ and in the
    // page's SeriesData.
    connect(line, &QLineSeries::clicked, this, [this, k] { SeriesClicked(k); });
    for (QLegendMarker* marker : chart_->legend()->markers(line)) {
      connect(marker, &QLegendMarker::clicked, this, [this, line, marker] {
        // The legend's check box: the series hides, its entry stays, dimmed.
        line->setVisible(!line->isVisible());
        // Hiding a series also hides its legend marker, so the marker is shown again. Its label is
        // dimmed to 40% opacity instead, which keeps the entry clickable.
        marker->setVisible(true);
        QColor c = marker->labelBrush().color();
        c.setAlphaF(line->isVisible() ? 1.0 : 0.4);
        marker->setLabelBrush(c);
        // While a range is automatic, it is recomputed without the hidden series, or with the
        // restored one.
        if (autoTime_) AutoScaleTime();
        if (autoValue_) AutoScaleValue();
      });
    }
  }
  if (autoTime_) AutoScaleTime();
  if (autoValue_) AutoScaleValue();
  UpdateGrid();
}

void TFormGraphReport::UpdateGrid() {
  // The grid has one row more than there are series; row r from 1 upward belongs to series r - 1,
  // as GridClicked assumes.
  gridModel_->SetGrid(report_.Shown().SeriesN + 1, kGraphGridColumns,
                      [this](int r, int c) { return GraphGridCell(report_, r, c); });
  // Fixed pixel widths for the grid's columns, in column order.
  static constexpr int kWidths[kGraphGridColumns] = {20, 300, 100, 100, 100, 300};
  FitColumns(grid_, kWidths);
}

void TFormGraphReport::AutoScaleTime() {
  autoTime_ = true;
  const auto b = GraphDataBounds(report_, ActiveSeries());
  MsConverter ms;
  // With no active points, the range starts at the present moment.
  const qreal lo = b ? ms(b->minX) : static_cast<qreal>(QDateTime::currentMSecsSinceEpoch());
  qreal hi = b ? ms(b->maxX) : lo;
  // Also covers points that all share one time: a single point at 12:00 gives a range from 12:00
  // to 12:01.
  if (hi <= lo) hi = lo + 60000;  // one point still gets a minute of room
  axisX_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(lo)),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(hi)));
}

void TFormGraphReport::AutoScaleValue() {
  autoValue_ = true;
  const auto b = GraphDataBounds(report_, ActiveSeries());
  double lo = b ? b->minY : 0;
  double hi = b ? b->maxY : 1;
  // Adds 5% of the span on each side. Values from 0 to 200 give a range from -10 to 210. A flat
  // value of 50 gets max(1, 2.5) = 2.5 of margin, from 47.5 to 52.5. With no data, the range from
  // 0 to 1 becomes -0.05 to 1.05.
  const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::fabs(hi) * 0.05);
  axisY_->setRange(lo - margin, hi + margin);
}

void TFormGraphReport::HideReadout() {
  // Repaints only when a readout was actually on screen.
  if (!view_->readout.shown) return;
  view_->readout.shown = false;
  view_->viewport()->update();
}

void TFormGraphReport::Emphasise() {
  const int e = GraphEmphasised(report_);
  for (size_t k = 0; k < series_.size(); ++k) {
    QPen pen = series_[k]->pen();
    // The series GraphEmphasised picks is drawn 4 pixels wide and all others 1 pixel wide. When it
    // returns a negative value, every series is thin and the title is left alone.
    pen.setWidth(static_cast<int>(k) == e ? 4 : 1);
    series_[k]->setPen(pen);
  }
  if (e >= 0) chart_->setTitle(Q(report_.Shown().SeriesData[static_cast<size_t>(e)].Title));
}

void TFormGraphReport::RefreshRelativeLabels() {
  // Every old category is removed first, because the tick positions change with each new range.
  for (const QString& label : relAxis_->categoriesLabels()) relAxis_->remove(label);
  // The real-value labels show only while not in absolute mode and only when the current page is
  // the one that was put into relative units.
  const bool relative = !report_.AbsoluteMode() && report_.RelativePage == report_.CurrentPage;
  axisY_->setLabelsVisible(!relative);
  relAxis_->setVisible(relative);
  if (!relative) return;
  relAxis_->setRange(axisY_->min(), axisY_->max());
  // Ticks are spread evenly over the range. With 5 ticks on -100..100, labels fall at -100, -50,
  // 0, 50 and 100.
  const int ticks = std::max(2, axisY_->tickCount());
  for (int i = 0; i < ticks; ++i) {
    const double v = axisY_->min() + (axisY_->max() - axisY_->min()) * i / (ticks - 1);
    // Category labels must differ; blanks keep two equal texts apart.
    relAxis_->append(Q(GraphRelativeLabel(report_, v)) + QString(i, QChar(' ')), v);
  }
}

void TFormGraphReport::ChooseVariables() {
  // If the workspace or archive is not ready, only the reason is shown and nothing changes.
  if (const auto refusal = GraphChoiceRefusal(host_.Ws(), host_.Run().archive.ArchiveReady)) {
    host_.Prompt().Inform(*refusal);
    return;
  }
  const TDataToGraph& page = report_.Shown();
  // Only the first SeriesN choice rows are in use; those are the ones the chooser edits.
  std::vector<SeriesChoiceRow> rows(page.SeriesChoice.begin(),
                                    page.SeriesChoice.begin() + page.SeriesN);
  if (chooser_->Choose(rows)) {
    HideReadout();
    const ArchiveState& archive = host_.Run().archive;
    const Status s =
        GraphChooseSeries(report_, chooser_->Rows(), archive.ArchiveFileName, archive.Format);
    // A new choice always brings back automatic scaling on both axes and clears the emphasised
    // title.
    autoTime_ = autoValue_ = true;
    chart_->setTitle(QString());
    RefreshRelativeLabels();
    SeriesLoad();
    // The chart is reloaded even when loading failed, so the warning comes after whatever points
    // were loaded.
    if (!s) host_.Prompt().Warn(s.message());
  }
  // Runs whether the dialog was accepted or cancelled.
  chooser_->ClearRows();
  UpdateGrid();
}

void TFormGraphReport::RelativeClicked() {
  if (series_.empty()) return;
  if (GraphEnterRelative(report_)) {
    const TDataToGraph& page = report_.Shown();
    // Entering relative mode rewrites the page's points, so every series gets its new points.
    // Relative values span -100..100, so the value axis is fixed there.
    for (size_t k = 0; k < series_.size(); ++k) SetPoints(series_[k], page.SeriesData[k].Points);
    autoValue_ = false;
    axisY_->setRange(-100, 100);
    UpdateGrid();
  }
  // These steps run even when the mode did not change, so the labels, readout and emphasis still
  // match the page.
  RefreshRelativeLabels();
  HideReadout();
  Emphasise();
}

void TFormGraphReport::AbsoluteClicked() {
  if (GraphLeaveRelative(report_)) {
    const TDataToGraph& page = report_.Shown();
    for (size_t k = 0; k < series_.size(); ++k) SetPoints(series_[k], page.SeriesData[k].Points);
    UpdateGrid();
  }
  RefreshRelativeLabels();
  // Leaving relative mode always rescales both axes to the absolute points and clears the
  // emphasised series' title.
  AutoScaleTime();
  AutoScaleValue();
  HideReadout();
  chart_->setTitle(QString());
}

void TFormGraphReport::PageChanged(int page) {
  HideReadout();
  GraphShowPage(report_, page);
  // A new page always starts with both axes automatic.
  autoTime_ = autoValue_ = true;
  RefreshRelativeLabels();
  SeriesLoad();
  chart_->setTitle(QString());
}

void TFormGraphReport::SeriesClicked(int k) {
  if (k < 0 || k >= static_cast<int>(series_.size())) return;
  // Clicking the selected series again only thins its pen back to 1 pixel. SelectedSeries keeps
  // its value.
  if (k == report_.SelectedSeries) {
    QPen pen = series_[static_cast<size_t>(k)]->pen();
    pen.setWidth(1);
    series_[static_cast<size_t>(k)]->setPen(pen);
    return;
  }
  const std::string& title = report_.Shown().SeriesData[static_cast<size_t>(k)].Title;
  host_.Prompt().Inform("Выбран тренд: " + title);
  report_.SelectedSeries = k;
  Emphasise();
  // In absolute mode the title that Emphasise sets is removed again, so the title only names a
  // series in relative mode.
  if (report_.AbsoluteMode()) chart_->setTitle(QString());
  RefreshRelativeLabels();
}

void TFormGraphReport::CursorAt(QPointF chartPos) {
  if (series_.empty()) return;
  HideReadout();
  const QRectF plot = chart_->plotArea();
  // Double clicks on the axes, legend or margins do nothing apart from hiding any readout.
  if (!plot.contains(chartPos)) return;
  // Every series is attached to the same two axes, so mapping through the first series gives the
  // clicked time for all of them.
  const QPointF value = chart_->mapToValue(chartPos, series_.front());
  GraphChartView::Readout& r = view_->readout;
  r.at = chartPos;
  r.plotTop = plot.top();
  r.plotBottom = plot.bottom();
  r.lines =
      GraphCursorLines(report_, FromMs(value.x()), ActiveSeries(), host_.Run().archive.Format);
  r.shown = true;
  // Both ranges freeze so that online points cannot move the axes out from under the readout.
  autoTime_ = autoValue_ = false;
  view_->viewport()->update();
}

void TFormGraphReport::TimeRangeClicked() {
  HideReadout();
  // Only OK applies the range; cancelling keeps the current axis and its auto state.
  if (timeRange_->exec() != QDialog::Accepted) return;
  autoTime_ = false;
  axisX_->setRange(timeRange_->Start(), timeRange_->End());
}

void TFormGraphReport::GridClicked(const QModelIndex& index) {
  const int row = index.row();
  TDataToGraph& page = report_.Shown();
  // Only the swatch column of a series row opens the colour dialog; row 0 and rows past SeriesN
  // are ignored.
  if (index.column() != 0 || row < 1 || row > page.SeriesN) return;
  const auto i = static_cast<size_t>(row);
  // The dialog opens 10 pixels right of the mouse and 150 pixels above it.
  const QPoint at = QCursor::pos() + QPoint(10, -150);
  const auto c = colourChooser_(GraphColourFromText(page.GridText[i][0]), at);
  if (!c) return;
  const std::string text = GraphColourText(*c);
  // The new colour text goes into the grid text, the choice row and the series data of the page,
  // which are indexed i, i - 1 and i - 1 because the grid's row 0 comes first.
  page.GridText[i][0] = text;
  page.SeriesChoice[i - 1][kChoiceColour] = text;
  page.SeriesData[i - 1].Colour = text;
  if (i - 1 < series_.size()) {
    QPen pen = series_[i - 1]->pen();
    pen.setColor(ColourOf(text));
    series_[i - 1]->setPen(pen);
  }
  gridModel_->Refresh();
}

// Lets GraphReportOnline add the new archive row to the report, then appends each series' new
// points and rescales only the axes that are automatic.
void TFormGraphReport::Online(const ArchiveDateTime& t) {
  GraphReportOnline(report_, host_.Ws(), t);
  const TDataToGraph& page = report_.Shown();
  MsConverter ms;
  for (size_t k = 0; k < series_.size(); ++k) {
    const GraphPoints& pts = page.SeriesData[k].Points;
    // Only the points past those the series already holds are appended, so each call adds just the
    // rows that arrived since the last one.
    for (auto i = static_cast<size_t>(series_[k]->count()); i < pts.size(); ++i) {
      series_[k]->append(ms(pts.X[i]), pts.Y[i]);
    }
  }
  if (autoTime_) AutoScaleTime();
  if (autoValue_) AutoScaleValue();
  gridModel_->Refresh();
}

}  // namespace vantrel::ui
