/*
 * Turns each relation of a matrix into a small step-response plot and lays the plots out in
 * pixels. StepMatrixOf computes one response per relation into row-major entries. StepPictureOf
 * picks a time axis per column, or one for the whole matrix, then cuts, scales and thins each
 * curve into 0..1 coordinates. StepMatrixLayout maps rows and columns to pixel boxes and back, and
 * PictureFileOf decides the saved picture's name and format.
 */
#include "editing/step_matrix.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "editing/current.h"
#include "editing/rel_page.h"
#include "editing/tree_commands.h"
#include "editing/tun_page.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/human_numbers.h"
#include "model/tables.h"

namespace vantrel {

namespace {

constexpr int kTimeTicks = 5;       // the time axis ends at a round value of about this many steps
constexpr double kLead = 0.05;      // the time shown before the step, of the axis's length
constexpr double kPad = 0.08;       // room above and below the values, of their span
constexpr int kCurveBuckets = 200;  // a curve keeps at most four points per 1/200 of its width
constexpr int kCornerLine = 16;     // the height of the corner text above the plot
// The margin left and right of and below a plot inside its cell.
constexpr int kInset = 4;

// Where `r` stops, if it has a curve.
std::optional<double> EndOf(const StepMatrixEntry& e) {
  // An empty cell, one with an error or one with no points has no end and does not widen its
  // column's axis.
  if (e.empty || !e.response.error.empty() || e.response.points.empty()) return std::nullopt;
  return e.response.points.back().t;
}

// The axis over responses whose longest settling one ends at `settled` and longest ramp at
// `ramp` (0: none).
double AxisEnd(double settled, double ramp) {
  // A settling response sets the axis; ramps count only when nothing settles, and with neither the
  // axis runs over 0..1 before rounding.
  const double end = settled > 0 ? settled : ramp;
  return NiceRangeOf(0, end > 0 ? end : 1, kTimeTicks).hi;
}

// The points of `r` drawn over -kLead * tEnd .. tEnd: at rest before the step, cut at the end of
// the axis, a settled response held at its last value to the end.
std::vector<std::pair<double, double>> Visible(const StepResponse& r, double tEnd) {
  std::vector<std::pair<double, double>> points;
  points.reserve(r.points.size() + 2);
  // The curve starts at rest, a little before the step at time 0.
  points.emplace_back(-kLead * tEnd, 0.0);
  for (const StepPoint& p : r.points) {
    if (p.t > tEnd) {
      const auto [t0, y0] = points.back();
      // The first point past the end is cut by linear interpolation: from (8, 2) to (12, 4) with
      // tEnd 10 this gives (10, 3). Equal times take the point's own value, which avoids dividing
      // by zero.
      const double y = p.t > t0 ? y0 + (p.y - y0) * (tEnd - t0) / (p.t - t0) : p.y;
      points.emplace_back(tEnd, y);
      return points;
    }
    points.emplace_back(p.t, p.y);
  }
  // A settled response is held flat to the axis end; a ramp stops where it was computed.
  if (!r.integrating && points.back().first < tEnd) points.emplace_back(tEnd, points.back().second);
  return points;
}

// The points scaled into 0..1 and thinned: of each bucket of the width, its first, lowest,
// highest and last point in their order, so that no peak is lost.
std::vector<std::pair<double, double>> Scaled(const std::vector<std::pair<double, double>>& pts,
                                              double tMin, double tMax, double yMin, double yMax) {
  const auto scale = [&](size_t k) {
    return std::pair<double, double>{(pts[k].first - tMin) / (tMax - tMin),
                                     (pts[k].second - yMin) / (yMax - yMin)};
  };
  const auto bucket = [&](size_t k) {
    // The bucket is the scaled time times 200, floored, so points within 1/200 of the width share
    // a bucket.
    return static_cast<int>(std::floor(scale(k).first * kCurveBuckets));
  };
  std::vector<std::pair<double, double>> curve;
  size_t first = 0, low = 0, high = 0;
  // The loop runs one past the last point so that the final bucket is flushed too.
  for (size_t k = 1; k <= pts.size(); ++k) {
    if (k < pts.size() && bucket(k) == bucket(first)) {
      if (pts[k].second < pts[low].second) low = k;
      if (pts[k].second > pts[high].second) high = k;
      continue;
    }
    size_t picks[] = {first, low, high, k - 1};
    std::sort(std::begin(picks), std::end(picks));
    for (size_t n = 0; n < 4; ++n) {
      // Sorting keeps the picks in time order, and repeats are dropped: a bucket with first = low
      // = 3, high 5 and last 7 gives points 3, 5 and 7.
      if (n == 0 || picks[n] != picks[n - 1]) curve.push_back(scale(picks[n]));
    }
    first = low = high = k;
  }
  return curve;
}

StepPlot PlotOf(const StepMatrixEntry& e, double tEnd, const std::string& timeUnit) {
  StepPlot plot;
  plot.background = e.background;
  // An empty cell carries only its background.
  if (e.empty) return plot;
  plot.empty = false;
  plot.summary = StepSummary(e.response, timeUnit);
  if (!e.response.error.empty() || e.response.points.empty()) {
    plot.corner = "не вычисляется";
    return plot;
  }
  plot.corner =
      (e.response.integrating ? std::string("интегр.") : "K=" + FormatReadable(e.response.gain)) +
      "  τ=" + FormatReadable(e.deadTime);
  const auto points = Visible(e.response, tEnd);
  // Starting from 0 keeps the zero line inside the value range.
  double lo = 0, hi = 0;
  for (const auto& [t, y] : points) {
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  // A flat curve is widened by 1 each way so scaling never divides by zero: all zeros give -1..1,
  // then padding gives -1.16..1.16.
  if (hi - lo <= 0) {
    lo -= 1;
    hi += 1;
  }
  const double pad = kPad * (hi - lo);
  plot.yMin = lo - pad;
  plot.yMax = hi + pad;
  plot.curve = Scaled(points, -kLead * tEnd, tEnd, plot.yMin, plot.yMax);
  return plot;
}

}  // namespace

StepMatrixData StepMatrixOf(const TProcessor& proc, const TTun& tun, double step,
                            const std::string& timeUnit) {
  StepMatrixData d;
  d.rows = tun.HVN();
  d.columns = tun.VVN();
  d.timeUnit = timeUnit;
  for (int i = 1; i <= d.rows; ++i) d.inputs.push_back(RelGridCell(proc, tun, i, 0).text);
  for (int j = 1; j <= d.columns; ++j) d.outputs.push_back(RelGridCell(proc, tun, 0, j).text);
  // Entries are row-major: with 3 columns, input 2 and output 1 is at index 3.
  d.entries.resize(static_cast<size_t>(d.rows * d.columns));
  for (int i = 1; i <= d.rows; ++i) {
    for (int j = 1; j <= d.columns; ++j) {
      StepMatrixEntry& e = d.entries[static_cast<size_t>((i - 1) * d.columns + (j - 1))];
      e.background = RelGridCell(proc, tun, i, j).background.value_or(kColourWhite);
      // A cell without a relation keeps only its grid colour and stays empty.
      if (tun.Ctrl(i, j) == kCtrlNone) continue;
      const TTF& tf = tun.TF(i, j);
      e.empty = false;
      e.response = StepResponseOf(tf, proc, step);
      // Only a transfer function has a dead time to show; the other kinds show 0.
      e.deadTime = tf.typ == kTFTransfer ? tf.timeDelay : 0;
    }
  }
  return d;
}

StepMatrixData StepMatrixOf(Workspace& ws) {
  const CurrentTunItem c = CurrentTun(ws);
  const TApp* app = ws.CurrentApp();
  // Without a current matrix or application, the data is empty.
  if (!c.tun || !app) return {};
  return StepMatrixOf(*c.proc, *c.tun, RunStepLength(*app), app->timeUnit);
}

StepPicture StepPictureOf(const StepMatrixData& data, StepTimeAxis axis) {
  StepPicture p;
  p.rows = data.rows;
  p.columns = data.columns;
  p.inputs = data.inputs;
  p.outputs = data.outputs;
  // The longest settling response and the longest ramp of each column.
  std::vector<double> settled(static_cast<size_t>(data.columns), 0.0);
  std::vector<double> ramp(settled);
  for (int i = 1; i <= data.rows; ++i) {
    for (int j = 1; j <= data.columns; ++j) {
      const StepMatrixEntry& e = data.At(i, j);
      const std::optional<double> end = EndOf(e);
      if (!end) continue;
      double& longest = (e.response.integrating ? ramp : settled)[static_cast<size_t>(j - 1)];
      longest = std::max(longest, *end);
    }
  }
  // The column guard keeps max_element from being dereferenced on empty vectors.
  if (axis == StepTimeAxis::WholeMatrix && data.columns > 0) {
    const double s = *std::max_element(settled.begin(), settled.end());
    const double r = *std::max_element(ramp.begin(), ramp.end());
    std::fill(settled.begin(), settled.end(), s);
    std::fill(ramp.begin(), ramp.end(), r);
  }
  const std::string unit = data.timeUnit.empty() ? "" : " " + data.timeUnit;
  for (size_t j = 0; j < settled.size(); ++j) {
    p.timeEnd.push_back(AxisEnd(settled[j], ramp[j]));
    p.timeLabels.push_back("0 … " + FormatReadable(p.timeEnd.back()) + unit);
  }
  p.cells.reserve(data.entries.size());
  for (int i = 1; i <= data.rows; ++i) {
    for (int j = 1; j <= data.columns; ++j) {
      p.cells.push_back(
          PlotOf(data.At(i, j), p.timeEnd[static_cast<size_t>(j - 1)], data.timeUnit));
    }
  }
  return p;
}

PixelBox StepMatrixLayout::Cell(int input, int output) const {
  // Input is the 1-based row and output the 1-based column, placed after the header strip.
  return {headerWidth + (output - 1) * cellWidth, headerHeight + (input - 1) * cellHeight,
          cellWidth, cellHeight};
}

PixelBox StepMatrixLayout::Plot(int input, int output) const {
  const PixelBox c = Cell(input, output);
  // The plot leaves the corner text's line at the top and the inset on the other three sides.
  return {c.x + kInset, c.y + kCornerLine, c.width - 2 * kInset, c.height - kCornerLine - kInset};
}

std::optional<std::pair<int, int>> StepMatrixLayout::CellAt(int x, int y) const {
  // Headers and anything beyond the grid hit no cell; otherwise the division inverts Cell, e.g. x
  // = headerWidth + 2 * cellWidth falls in column 3.
  if (x < headerWidth || y < headerHeight || x >= Width() || y >= Height()) return std::nullopt;
  return std::pair<int, int>{(y - headerHeight) / cellHeight + 1,
                             (x - headerWidth) / cellWidth + 1};
}

StepMatrixLayout LayOutStepMatrix(int rows, int columns, int width, int height) {
  StepMatrixLayout l;
  l.rows = rows;
  l.columns = columns;
  // max(…, 1) avoids dividing by zero for an empty matrix, and the clamp keeps cells within their
  // minimum and maximum size.
  l.cellWidth = std::clamp((width - l.headerWidth) / std::max(columns, 1), kStepCellMinWidth,
                           kStepCellMaxWidth);
  l.cellHeight = std::clamp((height - l.headerHeight) / std::max(rows, 1), kStepCellMinHeight,
                            kStepCellMaxHeight);
  return l;
}

PictureFile PictureFileOf(std::string_view chosen) {
  const auto endsIn = [chosen](std::string_view ext) {
    // A name that is only the extension, or shorter, does not count as having it.
    if (chosen.size() <= ext.size()) return false;
    const std::string_view tail = chosen.substr(chosen.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
      // Only the chosen name is lowercased, so "Plot.SVG" is saved as SVG.
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  if (endsIn(".svg")) return {std::string(chosen), true};
  if (endsIn(".png")) return {std::string(chosen), false};
  // Any other name gets ".png" appended: "plot.jpg" becomes "plot.jpg.png".
  return {std::string(chosen) + ".png", false};
}

}  // namespace vantrel
