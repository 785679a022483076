/*
 * Shows a matrix of step-response plots, with one row per input and one column per output, in a
 * scroll area whose headers stay fixed. Show() and SetTimeAxis() rebuild the picture with
 * StepPictureOf, and Relayout() asks LayOutStepMatrix for pixel positions and sets the scroll
 * ranges from them. paintEvent draws the cells scrolled both ways, the column headers scrolled
 * only sideways and the row headers only up and down, then covers the corner last. Render draws
 * the whole matrix unscrolled for the PNG and SVG export. Cells are numbered from 1, and a
 * selection of 0 means none.
 */
#include "ui/charts/step_matrix_view.h"

#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QToolTip>

#include "editing/tun_page.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

const QColor kGridLine(160, 160, 160);
const QColor kCurve(0, 0, 170);
const QColor kZeroLine(120, 120, 120);
const QColor kFailed(160, 0, 0);
const QColor kSelected(0, 0, 0);

QColor Colour(const Rgb& c) {
  return QColor(c.r, c.g, c.b);
}

QRect ToRect(const PixelBox& b) {
  return QRect(b.x, b.y, b.width, b.height);
}

// Shrinks the point size to 85%, which is used for the cell corner texts and the time labels.
QFont Smaller(QFont font) {
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

}  // namespace

StepMatrixView::StepMatrixView(QWidget* parent) : QAbstractScrollArea(parent) {
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  Relayout();
}

void StepMatrixView::Show(StepMatrixData data) {
  data_ = std::move(data);
  picture_ = StepPictureOf(data_, axis_);
  // A selection that no longer fits the new size is dropped; zero stays zero.
  if (selectedInput_ > data_.rows || selectedOutput_ > data_.columns) {
    selectedInput_ = selectedOutput_ = 0;
  }
  Relayout();
}

void StepMatrixView::SetTimeAxis(StepTimeAxis axis) {
  // Rebuilding the picture is skipped when the axis is unchanged.
  if (axis == axis_) return;
  axis_ = axis;
  picture_ = StepPictureOf(data_, axis_);
  viewport()->update();
}

void StepMatrixView::Select(int input, int output) {
  // Anything outside 1..rows by 1..columns clears the selection.
  const bool inside = input >= 1 && input <= data_.rows && output >= 1 && output <= data_.columns;
  selectedInput_ = inside ? input : 0;
  selectedOutput_ = inside ? output : 0;
  viewport()->update();
}

QRect StepMatrixView::CellInView(int input, int output) {
  const QRect cell = ToRect(layout_.Cell(input, output));
  // The cells are visible only in the part of the viewport right of and below the headers.
  const QSize room = viewport()->size() - QSize(layout_.headerWidth, layout_.headerHeight);
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  const int x = cell.x() - layout_.headerWidth, y = cell.y() - layout_.headerHeight;
  // Scrolls only when the cell sticks out of that area, placing it right after the header. Take a
  // 100-pixel header, a cell at x = 400 with width 120, a 250-pixel area and scroll 0: 300 + 120 >
  // 250, so the scroll becomes 300 and the cell is returned at x = 100.
  if (x < h->value() || x + cell.width() > h->value() + room.width()) h->setValue(x);
  if (y < v->value() || y + cell.height() > v->value() + room.height()) v->setValue(y);
  // Uses the scroll bars' values after they clamp to their ranges, so the rectangle is where the
  // cell really is in the viewport.
  return cell.translated(-h->value(), -v->value());
}

void StepMatrixView::Relayout() {
  // The layout depends on the viewport's size, so it is recomputed on every resize as well as on
  // new data.
  layout_ = LayOutStepMatrix(data_.rows, data_.columns, viewport()->width(), viewport()->height());
  const QSize room = viewport()->size();
  // The scroll range is how much the matrix exceeds the viewport, and never below 0. The arrow
  // step is a quarter cell.
  horizontalScrollBar()->setRange(0, std::max(0, layout_.Width() - room.width()));
  horizontalScrollBar()->setPageStep(room.width());
  horizontalScrollBar()->setSingleStep(layout_.cellWidth / 4);
  verticalScrollBar()->setRange(0, std::max(0, layout_.Height() - room.height()));
  verticalScrollBar()->setPageStep(room.height());
  verticalScrollBar()->setSingleStep(layout_.cellHeight / 4);
  viewport()->update();
}

void StepMatrixView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

std::optional<std::pair<int, int>> StepMatrixView::CellAtView(QPoint at) const {
  // Points on either header belong to no cell. Other points are shifted by the scroll offsets into
  // matrix coordinates.
  if (at.x() < layout_.headerWidth || at.y() < layout_.headerHeight) return std::nullopt;
  return layout_.CellAt(at.x() + horizontalScrollBar()->value(),
                        at.y() + verticalScrollBar()->value());
}

void StepMatrixView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  if (const auto cell = CellAtView(event->position().toPoint())) {
    emit cellClicked(cell->first, cell->second);
  }
}

void StepMatrixView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
  if (const auto cell = CellAtView(event->position().toPoint())) {
    emit cellDoubleClicked(cell->first, cell->second);
  }
}

bool StepMatrixView::viewportEvent(QEvent* event) {
  // Every event other than a tooltip goes to the base class; tooltip events are always consumed
  // here.
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const auto cell = CellAtView(help->pos());
  const StepPlot* plot = cell ? &picture_.At(cell->first, cell->second) : nullptr;
  if (!plot || plot->empty) {
    QToolTip::hideText();
    return true;
  }
  // Matrix cells are numbered from 1, while the picture's input and output names are indexed from
  // 0.
  const size_t i = static_cast<size_t>(cell->first - 1), j = static_cast<size_t>(cell->second - 1);
  QToolTip::showText(help->globalPos(),
                     Q(picture_.inputs[i] + " → " + picture_.outputs[j] + "\n" + plot->summary),
                     viewport());
  return true;
}

void StepMatrixView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int dx = horizontalScrollBar()->value(), dy = verticalScrollBar()->value();
  const QSize room = viewport()->size();
  const int w = layout_.headerWidth, h = layout_.headerHeight;
  painter.save();
  // Each region is clipped so it cannot paint over the frozen headers, and translated by only the
  // offsets that region scrolls with.
  painter.setClipRect(QRect(w, h, room.width() - w, room.height() - h));
  painter.translate(-dx, -dy);
  // The visible part of the matrix is passed in matrix coordinates, so PaintCells skips cells that
  // cannot show.
  PaintCells(painter, QRect(dx + w, dy + h, room.width() - w, room.height() - h));
  painter.restore();
  painter.save();
  painter.setClipRect(QRect(w, 0, room.width() - w, h));
  painter.translate(-dx, 0);
  PaintColumnHeaders(painter, dx + w, dx + room.width());
  painter.restore();
  painter.save();
  painter.setClipRect(QRect(0, h, w, room.height() - h));
  painter.translate(0, -dy);
  PaintRowHeaders(painter, dy + h, dy + room.height());
  painter.restore();
  // The corner is painted last and unclipped, covering whatever the scrolled parts drew there.
  PaintCorner(painter);
}

void StepMatrixView::Render(QPainter& painter) const {
  // Exports draw the full matrix from its origin on white, whatever part the view has scrolled to.
  painter.fillRect(QRect(0, 0, layout_.Width(), layout_.Height()), Qt::white);
  PaintCells(painter, QRect(0, 0, layout_.Width(), layout_.Height()));
  PaintColumnHeaders(painter, 0, layout_.Width());
  PaintRowHeaders(painter, 0, layout_.Height());
  PaintCorner(painter);
}

void StepMatrixView::PaintCells(QPainter& painter, const QRect& area) const {
  if (data_.rows == 0 || data_.columns == 0) return;
  const auto first = [](int from, int header, int size) {
    // Finds the first cell reaching into the area. With a top of 350, a 50-pixel header and
    // 100-pixel cells, (350 - 50) / 100 + 1 = 4. Values above the header clamp to 1.
    return std::max(1, (from - header) / size + 1);
  };
  const int i0 = first(area.top(), layout_.headerHeight, layout_.cellHeight);
  const int j0 = first(area.left(), layout_.headerWidth, layout_.cellWidth);
  const QFont small = Smaller(font());
  painter.setFont(small);
  const int lineHeight = QFontMetrics(small).height();
  for (int i = i0; i <= data_.rows; ++i) {
    // Rows and columns run in order, so the first cell past the area's edge ends that loop.
    if (layout_.Cell(i, 1).y > area.bottom()) break;
    for (int j = j0; j <= data_.columns; ++j) {
      const QRect cell = ToRect(layout_.Cell(i, j));
      if (cell.left() > area.right()) break;
      const StepPlot& plot = picture_.At(i, j);
      painter.fillRect(cell, Colour(plot.background));
      painter.setPen(kGridLine);
      painter.drawRect(cell.adjusted(0, 0, -1, -1));
      if (plot.empty) continue;
      const QRect box = ToRect(layout_.Plot(i, j));
      // The corner text is drawn dark red when the plot has no curve, and black otherwise.
      painter.setPen(plot.curve.empty() ? kFailed : Qt::black);
      painter.drawText(QRect(box.left(), cell.top() + 1, box.width(), lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, Q(plot.corner));
      if (plot.curve.empty()) continue;
      const auto at = [&box](double u, double v) {
        // Maps the curve's unit coordinates into the plot box, with v flipped so that 1 is at the
        // top.
        return QPointF(box.left() + u * box.width(), box.top() + (1 - v) * box.height());
      };
      // The height of value zero as a fraction of the range: yMin -2 and yMax 6 give 0.25, a
      // quarter of the way up from the bottom.
      const double zero = -plot.yMin / (plot.yMax - plot.yMin);
      painter.setPen(QPen(kZeroLine, 0, Qt::DotLine));
      painter.drawLine(at(0, zero), at(1, zero));
      QPolygonF line;
      line.reserve(static_cast<qsizetype>(plot.curve.size()));
      for (const auto& [u, v] : plot.curve) line.append(at(u, v));
      // Antialiasing is turned on only for the curve, so the grid lines and frames stay crisp.
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(QPen(kCurve, 1.3));
      painter.drawPolyline(line);
      painter.setRenderHint(QPainter::Antialiasing, false);
    }
  }
  // The selection frame is drawn after all cells so that no neighbour covers it. It is inset 1
  // pixel and 2 pixels wide.
  if (selectedInput_ > 0) {
    painter.setPen(QPen(kSelected, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(ToRect(layout_.Cell(selectedInput_, selectedOutput_)).adjusted(1, 1, -1, -1));
  }
}

void StepMatrixView::PaintColumnHeaders(QPainter& painter, int left, int right) const {
  const QColor grey = Colour(kColourHeaderGrey);
  const QFont bold = [f = font()]() mutable {
    f.setBold(true);
    return f;
  }();
  const QFont small = Smaller(font());
  const int half = layout_.headerHeight / 2;
  for (int j = 1; j <= data_.columns; ++j) {
    const PixelBox c = layout_.Cell(1, j);
    // Columns entirely outside the range left..right are skipped.
    if (c.x + c.width < left || c.x > right) continue;
    const QRect header(c.x, 0, c.width, layout_.headerHeight);
    painter.fillRect(header, grey);
    painter.setPen(kGridLine);
    painter.drawRect(header.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.setFont(bold);
    // The output name goes in the upper half of the header in bold, and the time label in the
    // lower half in the smaller font.
    painter.drawText(header.adjusted(2, 0, -2, -half), Qt::AlignCenter,
                     Q(picture_.outputs[static_cast<size_t>(j - 1)]));
    painter.setFont(small);
    painter.drawText(header.adjusted(2, half, -2, 0), Qt::AlignCenter,
                     Q(picture_.timeLabels[static_cast<size_t>(j - 1)]));
  }
}

void StepMatrixView::PaintRowHeaders(QPainter& painter, int top, int bottom) const {
  const QColor grey = Colour(kColourHeaderGrey);
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  for (int i = 1; i <= data_.rows; ++i) {
    const PixelBox c = layout_.Cell(i, 1);
    if (c.y + c.height < top || c.y > bottom) continue;
    const QRect header(0, c.y, layout_.headerWidth, c.height);
    painter.fillRect(header, grey);
    painter.setPen(kGridLine);
    painter.drawRect(header.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(header.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                     Q(picture_.inputs[static_cast<size_t>(i - 1)]));
  }
}

void StepMatrixView::PaintCorner(QPainter& painter) const {
  const QRect corner(0, 0, layout_.headerWidth, layout_.headerHeight);
  painter.fillRect(corner, Qt::white);
  painter.setPen(kGridLine);
  painter.drawRect(corner.adjusted(0, 0, -1, -1));
}

bool StepMatrixView::WritePng(const std::string& path) const {
  QImage image(layout_.Width(), layout_.Height(), QImage::Format_RGB32);
  {
    // The painter must end before save(), which the inner scope ensures.
    QPainter painter(&image);
    Render(painter);
  }
  return image.save(Q(path), "PNG");
}

bool StepMatrixView::WriteSvg(const std::string& path) const {
  const QString file = Q(path);
  {
    // QSvgGenerator says nothing when it cannot open its file: try the file first.
    QFile probe(file);
    // The probe closes at the end of this scope, before the generator reopens the file.
    if (!probe.open(QIODevice::WriteOnly)) return false;
  }
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(QSize(layout_.Width(), layout_.Height()));
  svg.setViewBox(QRect(0, 0, layout_.Width(), layout_.Height()));
  svg.setTitle(QStringLiteral("Переходные характеристики"));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  Render(painter);
  // Returns whether the painter could finish writing the file.
  return painter.end();
}

}  // namespace vantrel::ui
