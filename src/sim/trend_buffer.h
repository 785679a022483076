// The points a trend chart keeps, without the chart: the newest steps of its series and guide
// lines in a ring (a long run neither grows nor moves the buffer), the Y range of each line kept
// as points arrive, and the reduction of a line to the lowest and highest point of each pixel
// column that a chart of a given width draws in place of every point.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "sim/trends.h"

namespace vantrel {

// One step of a chart: the points of its lines share their X (the model time). A guide line
// that is not drawn at a step holds NaN there.
struct TrendRow {
  double x = 0;
  std::array<double, kTrendLines> y{};
};

struct TrendPoint {
  double x = 0;
  double y = 0;
};

class TrendBuffer {
 public:
  TrendBuffer();

  size_t Count() const { return rows_.size(); }
  // The i-th oldest row held.
  const TrendRow& At(size_t i) const { return rows_[(head_ + i) % rows_.size()]; }
  // The oldest row whose X is at least x (Count() when there is none); the X of the rows
  // never falls, as the model time does not.
  size_t FirstFrom(double x) const;

  // Appends a step. Once `capacity` rows are held, it takes the place of the oldest; a capacity
  // of 0 keeps nothing.
  void Push(const TrendRow& row, size_t capacity);
  // Keeps the newest `capacity` rows, oldest first.
  void Keep(size_t capacity);
  void Clear();

  // The lowest and highest finite Y of series s (+inf and -inf when it has none). After the
  // oldest point held one of the ends, the series is scanned again when next asked.
  double Low(int s);
  double High(int s);

 private:
  void ResetRange(size_t s);
  void Widen(size_t s, double y);
  void Rescan(size_t s);

  std::vector<TrendRow> rows_;
  size_t head_ = 0;  // the oldest row once the ring is full
  std::array<double, kTrendLines> lo_{}, hi_{};
  std::array<bool, kTrendLines> rangeStale_{};
};

// What line s of the rows from `from` on looks like `columns` pixels wide: in each pixel column
// of their time span, the lowest and the highest point in their order; every point while there
// are no more than two per column. Handing a chart more points than its pixels only costs time.
std::vector<TrendPoint> TrendDecimated(const TrendBuffer& buffer, int s, int columns,
                                       size_t from = 0);
// The same for a line with gaps: each run of finite points on its own, reduced by the pixel
// columns of the whole span.
std::vector<std::vector<TrendPoint>> TrendDecimatedRuns(const TrendBuffer& buffer, int s,
                                                        int columns, size_t from = 0);

}  // namespace vantrel
