// The matrix of step responses without a window: the time axes shared per column or by the whole
// matrix, blank cells, ramps cut at the axis's end, the corner texts and where the cells stand.

#include "editing/step_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editing/tun_page.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/human_numbers.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;

// V1..V5 (CV, MV, DV, CV, MV) in the first set; the matrix follows it: inputs V2, V5, V3;
// outputs V1, V4. Column V1 carries a pure gain of 2 after 30 (it settles at 40) and a linear
// relation (settled at 10); column V4 a ramp of 0.5 per step (shown to 100 when alone) and a
// transfer function that cannot be computed. Step 1.
struct StepMatrixFixture : EditFixture {
  explicit StepMatrixFixture(bool shortRelationBesideTheRamp) {
    ws.CurItem = 1;
    TVarSet& set = proc().VSs[1];
    for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = order(v);
    VSPrepare(proc(), set);
    TunBuild(tun(), proc(), 1);
    Transfer(1, 1, 2, "1", 30);
    Relation(2, 1, kTFLinear, kCtrlPredict).k = 3;
    Transfer(1, 2, 0.5, "1 0", 0);
    Transfer(3, 2, 1, "0", 0);
    if (shortRelationBesideTheRamp) Relation(2, 2, kTFLinear).k = -1;
  }
  TTun& tun() { return proc().Tuns[1]; }
  TTF& Relation(int i, int j, int typ, uint8_t ctrl = kCtrlControl) {
    TTF& tf = tun().TF(i, j);
    tf.typ = typ;
    tf.inputOrder = tun().HVOrder[i];
    tf.OutputOrder = tun().VVOrder[j];
    tun().Ctrl(i, j) = ctrl;
    return tf;
  }
  void Transfer(int i, int j, double k, const char* denum, double dead) {
    TTF& tf = Relation(i, j, kTFTransfer);
    tf.k = k;
    tf.num = "1";
    tf.denum = denum;
    tf.timeDelay = dead;
  }
  StepPicture Picture(StepTimeAxis axis) {
    return StepPictureOf(StepMatrixOf(proc(), tun(), 1, "мин"), axis);
  }
};

struct AxisCase {
  const char* name;
  StepTimeAxis axis;
  bool shortRelationBesideTheRamp;
  double endV1, endV4;  // the time axes of the two columns
};

class StepMatrixAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(StepMatrixAxes, EndPastTheLongestSettling) {
  const AxisCase& c = GetParam();
  StepMatrixFixture f(c.shortRelationBesideTheRamp);
  const StepPicture p = f.Picture(c.axis);
  ASSERT_EQ(p.timeEnd.size(), 2u);
  EXPECT_DOUBLE_EQ(p.timeEnd[0], c.endV1);
  EXPECT_DOUBLE_EQ(p.timeEnd[1], c.endV4);
  EXPECT_EQ(p.timeLabels[1], "0 … " + FormatReadable(c.endV4) + " мин");

  // The ramp is drawn to the end of its axis, cut there when the axis is shorter than it, and
  // the cell's height spans what is drawn (0.5 a step up to the end), with a little room.
  const StepPlot& ramp = p.At(1, 2);
  ASSERT_FALSE(ramp.curve.empty());
  EXPECT_DOUBLE_EQ(ramp.curve.back().first, 1);
  EXPECT_NEAR(ramp.yMax, 0.5 * c.endV4 * 1.08, 0.5 * 1.08 + 1e-9);
  EXPECT_NEAR(ramp.curve.back().second, 1 - 0.08 / 1.16, 0.02);
  // A settled response is drawn on at its gain to the end of its axis.
  const StepPlot& linear = p.At(2, 1);
  EXPECT_DOUBLE_EQ(linear.curve.back().first, 1);
  EXPECT_NEAR(linear.curve.back().second * (linear.yMax - linear.yMin) + linear.yMin, 3, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepMatrixAxes,
    ::testing::Values(AxisCase{"PerColumnRamp", StepTimeAxis::PerColumn, false, 40, 100},
                      AxisCase{"PerColumnRampAndShort", StepTimeAxis::PerColumn, true, 40, 10},
                      AxisCase{"WholeRampCut", StepTimeAxis::WholeMatrix, false, 40, 40},
                      AxisCase{"WholeRampAndShort", StepTimeAxis::WholeMatrix, true, 40, 40}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TEST(StepMatrix, CornersColoursAndBlankCells) {
  StepMatrixFixture f(false);
  const StepPicture p = f.Picture(StepTimeAxis::PerColumn);
  ASSERT_EQ(p.rows, 3);
  ASSERT_EQ(p.columns, 2);
  EXPECT_EQ(p.inputs, (std::vector<std::string>{"V2", "V5", "V3"}));
  EXPECT_EQ(p.outputs, (std::vector<std::string>{"V1", "V4"}));

  struct Expect {
    int i, j;
    const char* corner;  // nullptr: a blank cell
    Rgb background;
    bool curve;
  };
  const Expect cells[] = {
      {1, 1, "K=2  τ=30", kColourControlled, true},
      {2, 1, "K=3  τ=0", kColourPredicted, true},
      {3, 1, nullptr, kColourWhite, false},
      {1, 2, "интегр.  τ=0", kColourControlled, true},
      {2, 2, nullptr, kColourWhite, false},
      {3, 2, "не вычисляется", kColourControlled, false},
  };
  for (const Expect& e : cells) {
    SCOPED_TRACE(testing::Message() << e.i << "," << e.j);
    const StepPlot& plot = p.At(e.i, e.j);
    EXPECT_EQ(plot.empty, e.corner == nullptr);
    EXPECT_EQ(plot.corner, e.corner ? e.corner : "");
    EXPECT_EQ(plot.background, e.background);
    EXPECT_EQ(plot.background, RelGridCell(f.proc(), f.tun(), e.i, e.j).background);
    EXPECT_EQ(!plot.curve.empty(), e.curve);
    for (const auto& [u, v] : plot.curve) {
      EXPECT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << u << " " << v;
    }
  }
  EXPECT_EQ(p.At(3, 2).summary, "Передаточная функция не вычисляется при шаге 1");
  // The pure gain rests until its dead time, then jumps: the curve keeps both corners.
  const StepPlot& dead = p.At(1, 1);
  const double zero = -dead.yMin / (dead.yMax - dead.yMin);
  const double at30 = (30 + 2) / 42.0;  // the axis runs from -2 (a little before the step) to 40
  int corners = 0;
  for (const auto& [u, v] : dead.curve) {
    if (std::abs(u - at30) < 1e-9 && (std::abs(v - zero) < 1e-9 || v > 0.9)) ++corners;
  }
  EXPECT_EQ(corners, 2);
}

TEST(StepMatrix, LongCurvesThinnedKeepTheirPeak) {
  StepMatrixFixture f(false);
  // An underdamped response computed over thousands of steps overshoots before it settles.
  TTF& tf = f.tun().TF(1, 1);
  tf.denum = "400 4 1";
  tf.timeDelay = 0;
  const StepMatrixData data = StepMatrixOf(f.proc(), f.tun(), 0.05, "мин");
  ASSERT_GT(data.At(1, 1).response.points.size(), 1000u);
  const StepPlot plot = StepPictureOf(data, StepTimeAxis::PerColumn).At(1, 1);
  EXPECT_LE(plot.curve.size(), 4u * 201);
  double peak = 0, top = 0;
  for (const StepPoint& q : data.At(1, 1).response.points) peak = std::max(peak, q.y);
  for (const auto& [u, v] : plot.curve) top = std::max(top, v);
  EXPECT_GT(peak, 2.5);
  EXPECT_NEAR(top * (plot.yMax - plot.yMin) + plot.yMin, peak, 1e-6);
}

struct LayoutCase {
  const char* name;
  int rows, columns, width, height;
  int cellWidth, cellHeight;
};

class StepMatrixLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StepMatrixLayouts, CellsFillTheRoom) {
  const LayoutCase& c = GetParam();
  const StepMatrixLayout l = LayOutStepMatrix(c.rows, c.columns, c.width, c.height);
  EXPECT_EQ(l.cellWidth, c.cellWidth);
  EXPECT_EQ(l.cellHeight, c.cellHeight);
  EXPECT_EQ(l.Width(), l.headerWidth + c.columns * c.cellWidth);
  EXPECT_EQ(l.Height(), l.headerHeight + c.rows * c.cellHeight);
  // The last cell ends at the picture's corner; the plot lies inside its cell.
  const PixelBox last = l.Cell(c.rows, c.columns);
  EXPECT_EQ(last.x + last.width, l.Width());
  EXPECT_EQ(last.y + last.height, l.Height());
  const PixelBox plot = l.Plot(c.rows, c.columns);
  EXPECT_TRUE(plot.x > last.x && plot.y > last.y && plot.x + plot.width < l.Width() &&
              plot.y + plot.height < l.Height());
  // What a click finds: the headers and the outside nothing, each cell's corners that cell.
  EXPECT_EQ(l.CellAt(l.headerWidth - 1, l.headerHeight + 5), std::nullopt);
  EXPECT_EQ(l.CellAt(l.headerWidth + 5, l.headerHeight - 1), std::nullopt);
  EXPECT_EQ(l.CellAt(l.Width(), l.Height() - 1), std::nullopt);
  EXPECT_EQ(l.CellAt(l.headerWidth, l.headerHeight), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(l.CellAt(l.Width() - 1, l.Height() - 1), (std::pair<int, int>{c.rows, c.columns}));
  const PixelBox second = l.Cell(2, 1);
  EXPECT_EQ(l.CellAt(second.x + second.width - 1, second.y), (std::pair<int, int>{2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Cases, StepMatrixLayouts,
                         ::testing::Values(LayoutCase{"FewCells", 5, 4, 1000, 600, 212, 112},
                                           LayoutCase{"ManyCellsScroll", 30, 30, 1000, 600,
                                                      kStepCellMinWidth, kStepCellMinHeight},
                                           LayoutCase{"OneCellAtMost", 2, 1, 2000, 1000,
                                                      kStepCellMaxWidth, kStepCellMaxHeight}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StepMatrix, PictureFileByTheNameChosen) {
  struct Case {
    const char* chosen;
    const char* path;
    bool svg;
  };
  const Case cases[] = {
      {"/tmp/m.svg", "/tmp/m.svg", true},
      {"/tmp/m.SVG", "/tmp/m.SVG", true},
      {"/tmp/m.png", "/tmp/m.png", false},
      {"/tmp/m.Png", "/tmp/m.Png", false},
      {"/tmp/m", "/tmp/m.png", false},
      {"/tmp/m.jpg", "/tmp/m.jpg.png", false},
      {"/tmp/m.svg.x", "/tmp/m.svg.x.png", false},
      {".svg", ".svg.png", false},
  };
  for (const Case& c : cases) {
    const PictureFile f = PictureFileOf(c.chosen);
    EXPECT_EQ(f.path, c.path) << c.chosen;
    EXPECT_EQ(f.svg, c.svg) << c.chosen;
  }
}

}  // namespace
}  // namespace vantrel
