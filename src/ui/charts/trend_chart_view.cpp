/*
 * The chart view of one trend: dragging a rectangle with the left button zooms and the arrow keys
 * scroll by 20 pixels, and either sets userView_, which ShowAll clears along with the zoom. The
 * right button only opens the menu; its items restore the whole view or save the view as a PNG or
 * SVG file, warning through the prompter when the file cannot be written.
 */
#include "ui/charts/trend_chart_view.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>

#include "ui/prompter.h"

namespace vantrel::ui {

namespace {

constexpr const char* kCannotWrite = "Не удалось записать файл ";

// The chosen name with the extension added when it has none of its own.
std::string WithExtension(const std::string& path, const std::string& ext) {
  // A dot counts only after the last slash: "runs.v2/plot" becomes "runs.v2/plot.png", while
  // "plot.svg" stays as it is.
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
  return path + ext;
}

}  // namespace

TrendChartView::TrendChartView(QChart* chart, Prompter& prompt, QWidget* parent)
    : QChartView(chart, parent), prompt_(prompt) {
  setRenderHint(QPainter::Antialiasing, false);
  setRubberBand(QChartView::RectangleRubberBand);
  setBackgroundBrush(Qt::white);
  setFocusPolicy(Qt::ClickFocus);
}

void TrendChartView::ShowAll() {
  userView_ = false;
  if (chart()) chart()->zoomReset();
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event) {
  // The right button opens the pop-up menu only; QChartView would zoom out with it.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) userView_ = true;  // a zoom rectangle was drawn
  QChartView::mouseReleaseEvent(event);
}

void TrendChartView::keyPressEvent(QKeyEvent* event) {
  constexpr qreal kStep = 20;  // pixels per key press
  qreal dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -kStep;
      break;
    case Qt::Key_Right:
      dx = kStep;
      break;
    case Qt::Key_Up:
      dy = kStep;
      break;
    case Qt::Key_Down:
      dy = -kStep;
      break;
    default:
      QChartView::keyPressEvent(event);
      return;
  }
  userView_ = true;
  if (chart()) chart()->scroll(dx, dy);
}

void TrendChartView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction("Показать всё", this, &TrendChartView::ShowAll);
  menu.addAction("Сохранить в PNG...", this, &TrendChartView::SavePng);
  menu.addAction("Сохранить в SVG...", this, &TrendChartView::SaveSvg);
  menu.exec(event->globalPos());
}

void TrendChartView::SavePng() {
  const auto choice = prompt_.ChooseSave("Рисунок PNG|*.png|Все файлы|*.*");
  if (!choice) return;
  // A name with another extension, such as "plot.jpg", is kept, yet WritePng still writes PNG
  // because it names the format.
  const std::string path = WithExtension(choice->path, ".png");
  if (!WritePng(path)) prompt_.Warn(kCannotWrite + path);
}

void TrendChartView::SaveSvg() {
  const auto choice = prompt_.ChooseSave("Рисунок SVG|*.svg|Все файлы|*.*");
  if (!choice) return;
  const std::string path = WithExtension(choice->path, ".svg");
  if (!WriteSvg(path)) prompt_.Warn(kCannotWrite + path);
}

bool TrendChartView::WritePng(const std::string& path) {
  // grab() paints the widget as it stands, so the file holds the present zoom and size.
  return grab().save(QString::fromStdString(path), "PNG");
}

bool TrendChartView::WriteSvg(const std::string& path) {
  const QString file = QString::fromStdString(path);
  {
    // QSvgGenerator says nothing when it cannot open its file: try the file first.
    QFile probe(file);
    // Opening for writing creates or empties the file; the probe closes at the end of the block,
    // before the generator opens the same file.
    if (!probe.open(QIODevice::WriteOnly)) return false;
  }
  QSvgGenerator svg;
  svg.setFileName(file);
  // The size and view box both match the widget, so the drawing keeps the widget's pixel
  // coordinates.
  svg.setSize(size());
  svg.setViewBox(rect());
  svg.setTitle(chart() ? chart()->title() : QString());
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  render(&painter);
  return painter.end();
}

}  // namespace vantrel::ui
