// The matrix of step responses: every relation of a matrix as a small chart in its cell, the
// inputs' names down the left and the outputs' names (with their time axes) along the top, both
// kept in view while the cells scroll. One widget paints the whole matrix with QPainter from the
// picture editing/step_matrix.h computes; the responses are computed once per Show, never per
// paint. A click selects a cell, a double click asks for its relation; the whole picture can be
// written as a PNG or an SVG file.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <string>

#include "editing/step_matrix.h"

namespace vantrel::ui {

class StepMatrixView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit StepMatrixView(QWidget* parent = nullptr);

  // Keeps the responses of a refresh and draws them over time axes of the current choice.
  void Show(StepMatrixData data);
  void SetTimeAxis(StepTimeAxis axis);
  // The cell drawn as selected; (0, 0) for none.
  void Select(int input, int output);

  const StepPicture& Picture() const { return picture_; }
  const StepMatrixLayout& Layout() const { return layout_; }
  // Cell (input, output) in the viewport's coordinates, scrolled into view first.
  QRect CellInView(int input, int output);

  // The whole picture, every cell at the present cell size, from its top left corner.
  void Render(QPainter& painter) const;
  // The whole picture as a PNG image or an SVG drawing of its size; false when the file cannot
  // be written.
  bool WritePng(const std::string& path) const;
  bool WriteSvg(const std::string& path) const;

 signals:
  void cellClicked(int input, int output);
  void cellDoubleClicked(int input, int output);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void Relayout();
  // The cell under a point of the viewport; none over the headers.
  std::optional<std::pair<int, int>> CellAtView(QPoint at) const;
  // The parts of the picture within `area` (in the picture's coordinates).
  void PaintCells(QPainter& painter, const QRect& area) const;
  void PaintColumnHeaders(QPainter& painter, int left, int right) const;
  void PaintRowHeaders(QPainter& painter, int top, int bottom) const;
  void PaintCorner(QPainter& painter) const;

  StepMatrixData data_;
  StepTimeAxis axis_ = StepTimeAxis::PerColumn;
  StepPicture picture_;
  StepMatrixLayout layout_;
  int selectedInput_ = 0, selectedOutput_ = 0;
};

}  // namespace vantrel::ui
