// The trend charts' point buffer without a window: the ring of the newest steps, the series'
// ranges kept as points arrive and leave, and the reduction to a chart's pixel columns.
#include "sim/trend_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vantrel {
namespace {

// A row whose every series holds y.
TrendRow Row(double x, double y) {
  TrendRow r;
  r.x = x;
  r.y.fill(y);
  return r;
}

std::vector<double> Xs(const TrendBuffer& b) {
  std::vector<double> xs;
  for (size_t i = 0; i < b.Count(); ++i) xs.push_back(b.At(i).x);
  return xs;
}

TEST(TrendBuffer, TheRingKeepsTheNewestStepsOldestFirst) {
  TrendBuffer b;
  for (int k = 1; k <= 7; ++k) b.Push(Row(k, k), 3);
  EXPECT_EQ(Xs(b), (std::vector<double>{5, 6, 7}));
  b.Keep(2);
  EXPECT_EQ(Xs(b), (std::vector<double>{6, 7}));
  b.Push(Row(8, 8), 2);
  EXPECT_EQ(Xs(b), (std::vector<double>{7, 8}));
  b.Keep(5);  // a larger capacity keeps what there is, and the ring grows again
  b.Push(Row(9, 9), 5);
  EXPECT_EQ(Xs(b), (std::vector<double>{7, 8, 9}));
  b.Push(Row(10, 10), 0);
  EXPECT_EQ(b.Count(), 3u);
  b.Clear();
  EXPECT_EQ(b.Count(), 0u);
  EXPECT_EQ(b.Low(0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(b.High(0), -std::numeric_limits<double>::infinity());
}

TEST(TrendBuffer, RangesFollowThePointsThatAreHeld) {
  TrendBuffer b;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double y : {5.0, nan, -2.0, inf, 9.0}) b.Push(Row(0, y), 3);
  // Held: -2, inf, 9; the 5 and the gap left the ring, the infinite point widens nothing.
  EXPECT_EQ(b.Low(3), -2);
  EXPECT_EQ(b.High(3), 9);
  b.Push(Row(0, 1), 3);  // the lowest point leaves
  EXPECT_EQ(b.Low(3), 1);
  EXPECT_EQ(b.High(3), 9);
  b.Keep(1);  // only the newest point stays
  EXPECT_EQ(b.Low(3), 1);
  EXPECT_EQ(b.High(3), 1);
  // A series that repeats its point keeps its range while another one changes.
  TrendRow r = Row(0, 4);
  r.y[6] = 100;
  for (int k = 0; k < 5; ++k) {
    r.y[3] = k;
    b.Push(r, 2);
  }
  EXPECT_EQ(b.Low(6), 100);
  EXPECT_EQ(b.High(6), 100);
  EXPECT_EQ(b.Low(3), 3);
  EXPECT_EQ(b.High(3), 4);
}

// Reduced to the lowest and the highest point of each pixel column.
TEST(TrendBuffer, KeepsEachPixelColumnsLowestAndHighest) {
  TrendBuffer few;
  for (int k = 0; k < 8; ++k) few.Push(Row(k, k % 3), 100);
  // No more than two points per column: every point.
  EXPECT_EQ(TrendDecimated(few, 2, 4).size(), 8u);

  TrendBuffer b;
  const int n = 1000;
  const int columns = 10;
  for (int k = 0; k < n; ++k) {
    TrendRow r = Row(k, std::sin(k * 0.05));
    if (k == 537) r.y[4] = 50;  // a spike inside a column
    b.Push(r, n);
  }
  const std::vector<TrendPoint> line = TrendDecimated(b, 4, columns);
  ASSERT_LE(line.size(), 2u * columns);
  for (size_t i = 1; i < line.size(); ++i) EXPECT_LT(line[i - 1].x, line[i].x) << i;
  // Each column shows its own lowest and highest point.
  for (int c = 0; c < columns; ++c) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int k = 0; k < n; ++k) {
      const int column = std::min(columns - 1, static_cast<int>(k * columns / (n - 1.0)));
      if (column != c) continue;
      lo = std::min(lo, b.At(static_cast<size_t>(k)).y[4]);
      hi = std::max(hi, b.At(static_cast<size_t>(k)).y[4]);
    }
    bool sawLo = false, sawHi = false;
    for (const TrendPoint& p : line) {
      const int column = std::min(columns - 1, static_cast<int>(p.x * columns / (n - 1.0)));
      if (column != c) continue;
      sawLo |= p.y == lo;
      sawHi |= p.y == hi;
    }
    EXPECT_TRUE(sawLo && sawHi) << "column " << c;
  }

  // A ring that wrapped reduces its points oldest first; a span of one instant is one column.
  TrendBuffer still;
  for (int k = 0; k < 50; ++k) still.Push(Row(7, k), 20);
  const std::vector<TrendPoint> instant = TrendDecimated(still, 0, 5);
  ASSERT_EQ(instant.size(), 2u);
  EXPECT_EQ(instant[0].y, 30);
  EXPECT_EQ(instant[1].y, 49);
}

// A window's first row is found by its time; a guide line with gaps is reduced run by run.
TEST(TrendBuffer, WindowsAndLinesWithGaps) {
  TrendBuffer b;
  for (double x : {1.0, 2.0, 2.0, 3.0, 5.0}) b.Push(Row(x, x), 10);
  const std::pair<double, size_t> firsts[] = {{0, 0}, {1, 0}, {2, 1}, {2.5, 3}, {5, 4}, {6, 5}};
  for (const auto& [x, i] : firsts) EXPECT_EQ(b.FirstFrom(x), i) << x;
  EXPECT_EQ(TrendDecimated(b, 0, 100, 3).size(), 2u);  // from the fourth row on

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto ys = [](const std::vector<TrendPoint>& run) {
    std::vector<double> out;
    for (const TrendPoint& p : run) out.push_back(p.y);
    return out;
  };
  struct Case {
    const char* name;
    std::vector<double> y;
    size_t from;
    int columns;
    std::vector<std::vector<double>> runs;
  };
  const Case cases[] = {
      {"whole", {1, 2, 3}, 0, 100, {{1, 2, 3}}},
      {"switched off a while", {1, 2, nan, nan, 3, 4}, 0, 100, {{1, 2}, {3, 4}}},
      {"off at the ends", {nan, 1, nan}, 0, 100, {{1}}},
      {"never on", {nan, nan}, 0, 100, {}},
      {"in the window", {1, nan, 2, 3}, 2, 100, {{2, 3}}},
      // Each run keeps its own lowest and highest point of each pixel column.
      {"reduced", {5, 1, 9, 2, nan, 4, 0, 7}, 0, 1, {{1, 9}, {0, 7}}},
      {"reduced by columns", {5, 1, 9, 2, 6, 4, 0, 7, 3, 8}, 0, 2, {{1, 9, 0, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrendBuffer line;
    for (size_t k = 0; k < c.y.size(); ++k) {
      TrendRow r = Row(static_cast<double>(k), 0);
      r.y[kTrendSeries + kGuideHigh] = c.y[k];
      line.Push(r, 100);
    }
    const auto runs = TrendDecimatedRuns(line, kTrendSeries + kGuideHigh, c.columns, c.from);
    std::vector<std::vector<double>> got;
    for (const auto& run : runs) got.push_back(ys(run));
    EXPECT_EQ(got, c.runs);
  }
}

}  // namespace
}  // namespace vantrel
