/*
 * Keeps chart rows in a vector that grows up to the capacity and then works as a ring, with head_
 * marking the oldest row; At(i) reads in age order either way. Each line's Y range is widened on
 * every push and recomputed only lazily. Push marks a line stale when an overwritten point sat on
 * an end of its range, and Low/High rescan that line on demand. The free reductions walk the rows
 * through At and thin a line to per-pixel-column extremes.
 */
#include "sim/trend_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {

TrendBuffer::TrendBuffer() {
  // Ranges start empty, as +inf and -inf, so the first finite point sets both ends.
  for (size_t s = 0; s < kTrendLines; ++s) ResetRange(s);
}

void TrendBuffer::Push(const TrendRow& row, size_t capacity) {
  if (capacity == 0) return;
  if (rows_.size() < capacity) {
    // Grow towards the capacity without overshooting it by a doubling.
    if (rows_.size() == rows_.capacity()) {
      // With capacity 100, the reserves go 64 and then 100 rather than 128.
      rows_.reserve(std::min(capacity, std::max<size_t>(64, rows_.size() * 2)));
    }
    rows_.push_back(row);
  } else {
    // Once full, the row at head_ is overwritten in place and head_ advances. If the capacity has
    // shrunk below the size, the ring keeps its size; only Keep trims it.
    TrendRow& oldest = rows_[head_];
    for (size_t s = 0; s < kTrendLines; ++s) {
      // The range keeps its ends while the new point repeats the one it replaces (a limit
      // line, a steady value).
      if (row.y[s] != oldest.y[s] && (oldest.y[s] <= lo_[s] || oldest.y[s] >= hi_[s])) {
        rangeStale_[s] = true;
      }
    }
    oldest = row;
    head_ = (head_ + 1) % rows_.size();
  }
  // The ends stay widened by the dropped value until a stale line is rescanned.
  for (size_t s = 0; s < kTrendLines; ++s) Widen(s, row.y[s]);
}

void TrendBuffer::Keep(size_t capacity) {
  std::vector<TrendRow> kept;
  const size_t n = Count();
  // Copies the newest rows in age order into a fresh vector, which unrolls the ring (head_ 0). The
  // ranges go stale because the dropped rows may have held the ends. Keep(0) empties the buffer.
  const size_t from = n > capacity ? n - capacity : 0;
  kept.reserve(std::min(n, capacity));
  for (size_t i = from; i < n; ++i) kept.push_back(At(i));
  rows_.swap(kept);
  head_ = 0;
  rangeStale_.fill(true);
}

void TrendBuffer::Clear() {
  rows_.clear();
  head_ = 0;
  for (size_t s = 0; s < kTrendLines; ++s) ResetRange(s);
  // The empty ranges are already correct for no rows, so nothing needs a rescan.
  rangeStale_.fill(false);
}

double TrendBuffer::Low(int s) {
  const auto si = static_cast<size_t>(s);
  if (rangeStale_[si]) Rescan(si);
  return lo_[si];
}

double TrendBuffer::High(int s) {
  const auto si = static_cast<size_t>(s);
  if (rangeStale_[si]) Rescan(si);
  return hi_[si];
}

void TrendBuffer::ResetRange(size_t s) {
  lo_[s] = std::numeric_limits<double>::infinity();
  hi_[s] = -std::numeric_limits<double>::infinity();
}

void TrendBuffer::Widen(size_t s, double y) {
  // NaN and infinite points, such as the gaps of a guide line, never count towards the range.
  if (!std::isfinite(y)) return;
  lo_[s] = std::min(lo_[s], y);
  hi_[s] = std::max(hi_[s], y);
}

void TrendBuffer::Rescan(size_t s) {
  ResetRange(s);
  for (size_t i = 0; i < Count(); ++i) Widen(s, At(i).y[s]);
  rangeStale_[s] = false;
}

namespace {

// The pixel columns of one reduction: rows [from, to) of the buffer over `columns` columns that
// share the time span starting at x0; every point when `every`.
struct Reduction {
  const TrendBuffer& buffer;
  size_t si;
  int columns;
  double x0, span;
  bool every;

  TrendPoint Point(size_t i) const {
    const TrendRow& r = buffer.At(i);
    return TrendPoint{r.x, r.y[si]};
  }

  // Tracks the rows with the lowest and highest Y in the current pixel column. When the column
  // changes, it emits them in time order, or one point when they are the same row. A NaN Y never
  // replaces lo or hi, but it can be a column's first row.
  void Run(size_t from, size_t to, std::vector<TrendPoint>& out) const {
    if (every) {
      for (size_t i = from; i < to; ++i) out.push_back(Point(i));
      return;
    }
    size_t lo = from, hi = from;
    int bucket = 0;
    const auto flush = [&] {
      const size_t a = std::min(lo, hi), b = std::max(lo, hi);
      out.push_back(Point(a));
      if (a != b) out.push_back(Point(b));
    };
    for (size_t i = from; i < to; ++i) {
      const TrendRow& r = buffer.At(i);
      // With x0 0, span 100 and 4 columns, x = 60 gives f 0.6 and column 2. x = 100 gives 4, which
      // is clamped to 3.
      const double f = span > 0 ? (r.x - x0) / span : 0;
      const int b = std::min(columns - 1, static_cast<int>(f * columns));
      if (i == from || b != bucket) {
        if (i > from) flush();
        bucket = b;
        lo = hi = i;
        continue;
      }
      if (r.y[si] < buffer.At(lo).y[si]) lo = i;
      if (r.y[si] > buffer.At(hi).y[si]) hi = i;
    }
    if (to > from) flush();
  }
};

Reduction ReductionOf(const TrendBuffer& buffer, int s, int columns, size_t from) {
  const size_t n = buffer.Count();
  columns = std::max(columns, 1);
  // Points are kept as they are while there are at most two per column: with 800 columns, up to
  // 1600 rows.
  const bool every = n - std::min(from, n) <= 2 * static_cast<size_t>(columns);
  // With no rows from `from`, x0 and span are 0, so every row would fall in column 0.
  const double x0 = from < n ? buffer.At(from).x : 0;
  const double span = from < n ? buffer.At(n - 1).x - x0 : 0;
  return {buffer, static_cast<size_t>(s), columns, x0, span, every};
}

}  // namespace

size_t TrendBuffer::FirstFrom(double x) const {
  // A lower-bound binary search, which relies on X never falling.
  size_t lo = 0, hi = Count();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (At(mid).x < x) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::vector<TrendPoint> TrendDecimated(const TrendBuffer& buffer, int s, int columns, size_t from) {
  const Reduction r = ReductionOf(buffer, s, columns, from);
  std::vector<TrendPoint> out;
  out.reserve(r.every ? buffer.Count() - std::min(from, buffer.Count())
                      : 2 * static_cast<size_t>(r.columns));
  r.Run(from, buffer.Count(), out);
  return out;
}

std::vector<std::vector<TrendPoint>> TrendDecimatedRuns(const TrendBuffer& buffer, int s,
                                                        int columns, size_t from) {
  // One reduction over the whole span from `from`, so every run uses the same pixel columns.
  const Reduction r = ReductionOf(buffer, s, columns, from);
  std::vector<std::vector<TrendPoint>> runs;
  const size_t n = buffer.Count();
  for (size_t i = from; i < n;) {
    if (!std::isfinite(buffer.At(i).y[r.si])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && std::isfinite(buffer.At(end).y[r.si])) ++end;
    // Each finite run gets its own vector, so a chart can draw the gaps between them.
    r.Run(i, end, runs.emplace_back());
    i = end;
  }
  return runs;
}

}  // namespace vantrel
