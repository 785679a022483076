// The matrix of step responses of the relation-matrix page without the window: every relation's
// step response computed once, the time axes it is drawn over (one per column, or one for the
// whole matrix), what each cell writes in its corner, its curve scaled into the cell, and where
// the cells stand. The widget only paints what these functions return.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/step_response.h"
#include "model/grid_cell.h"
#include "model/workspace.h"

namespace vantrel {

// One relation's cell as computed from the model.
struct StepMatrixEntry {
  bool empty = true;      // no relation: the cell stays blank
  Rgb background;         // the relation grid's colour of its kind
  StepResponse response;  // its step response, or why there is none
  double deadTime = 0;    // the relation's dead time, in the application's time unit
};

// The responses of a whole matrix: inputs as rows, outputs as columns, named as the relation
// grid's headers name them.
struct StepMatrixData {
  int rows = 0;
  int columns = 0;
  std::vector<std::string> inputs;       // rows' names
  std::vector<std::string> outputs;      // columns' names
  std::vector<StepMatrixEntry> entries;  // row by row
  std::string timeUnit;
  const StepMatrixEntry& At(int input, int output) const {
    return entries[static_cast<size_t>((input - 1) * columns + (output - 1))];
  }
};

// Every relation of `tun` stepped at `step` (StepResponseOf).
StepMatrixData StepMatrixOf(const TProcessor& proc, const TTun& tun, double step,
                            const std::string& timeUnit);
// The same for the current matrix, at the step a run of the current application uses; empty when
// there is no current matrix.
StepMatrixData StepMatrixOf(Workspace& ws);

// Whether the columns share one time axis or each has its own.
enum class StepTimeAxis { PerColumn, WholeMatrix };

// One cell as drawn.
struct StepPlot {
  bool empty = true;
  Rgb background;
  std::string corner;  // gain and dead time: "K=2.5  τ=3", "интегр.  τ=3", "не вычисляется"
  std::string summary;        // the whole line under the large step view (StepSummary)
  double yMin = 0, yMax = 1;  // the values spanned by the cell's height (0 always inside)
  // The curve in the cell's plot area: (u, v) from 0 to 1, u along time from a little before
  // the step to the axis's end, v upwards from yMin to yMax. Empty when nothing is drawn.
  std::vector<std::pair<double, double>> curve;
};

struct StepPicture {
  int rows = 0;
  int columns = 0;
  std::vector<std::string> inputs, outputs;
  std::vector<double> timeEnd;          // per column: the time axis runs from 0 to this
  std::vector<std::string> timeLabels;  // per column, under its name: "0 … 60 мин"
  std::vector<StepPlot> cells;          // row by row
  const StepPlot& At(int input, int output) const {
    return cells[static_cast<size_t>((input - 1) * columns + (output - 1))];
  }
};

// The picture of `data` over time axes of `axis`: each axis runs to a round value past the
// longest settling response it carries (a ramp, which never settles, sets it only where the
// axis carries nothing else and is cut at its end otherwise); a settled response is drawn on at
// its gain to the axis's end.
StepPicture StepPictureOf(const StepMatrixData& data, StepTimeAxis axis);

// A rectangle in pixels.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Where the headers and cells stand: the inputs' names in a column on the left, the outputs'
// names (with the time axis) in a row on top, the cells in a grid of equal cells that fill the
// room given while they stay between their least and greatest size; past that the picture is
// larger than the room and scrolls.
struct StepMatrixLayout {
  int rows = 0, columns = 0;
  int headerWidth = 151, headerHeight = 40;
  int cellWidth = 0, cellHeight = 0;
  int Width() const { return headerWidth + columns * cellWidth; }
  int Height() const { return headerHeight + rows * cellHeight; }
  PixelBox Cell(int input, int output) const;
  // The part of a cell the curve is drawn in, below the corner text.
  PixelBox Plot(int input, int output) const;
  // The relation (input, output) under point (x, y) of the picture; none over the headers or
  // outside.
  std::optional<std::pair<int, int>> CellAt(int x, int y) const;
};
inline constexpr int kStepCellMinWidth = 120, kStepCellMaxWidth = 260;
inline constexpr int kStepCellMinHeight = 56, kStepCellMaxHeight = 170;
StepMatrixLayout LayOutStepMatrix(int rows, int columns, int width, int height);

// The file "Сохранить как рисунок..." writes for the name chosen: an SVG drawing when the name
// ends in ".svg", a PNG image otherwise, ".png" appended unless the name ends in ".png" (either
// in any case).
inline constexpr std::string_view kPictureFilter = "Рисунок PNG|*.png|Рисунок SVG|*.svg";
struct PictureFile {
  std::string path;
  bool svg = false;
};
PictureFile PictureFileOf(std::string_view chosen);

}  // namespace vantrel
