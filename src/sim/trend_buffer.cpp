#include "sim/trend_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {

TrendBuffer::TrendBuffer() {
  for (size_t s = 0; s < kTrendSeries; ++s) ResetRange(s);
}

void TrendBuffer::Push(const TrendRow& row, size_t capacity) {
  if (capacity == 0) return;
  if (rows_.size() < capacity) {
    // Grow towards the capacity without overshooting it by a doubling.
    if (rows_.size() == rows_.capacity()) {
      rows_.reserve(std::min(capacity, std::max<size_t>(64, rows_.size() * 2)));
    }
    rows_.push_back(row);
  } else {
    TrendRow& oldest = rows_[head_];
    for (size_t s = 0; s < kTrendSeries; ++s) {
      // The range keeps its ends while the new point repeats the one it replaces (a limit
      // line, a steady value).
      if (row.y[s] != oldest.y[s] && (oldest.y[s] <= lo_[s] || oldest.y[s] >= hi_[s])) {
        rangeStale_[s] = true;
      }
    }
    oldest = row;
    head_ = (head_ + 1) % rows_.size();
  }
  for (size_t s = 0; s < kTrendSeries; ++s) Widen(s, row.y[s]);
}

void TrendBuffer::Keep(size_t capacity) {
  std::vector<TrendRow> kept;
  const size_t n = Count();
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
  for (size_t s = 0; s < kTrendSeries; ++s) ResetRange(s);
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
  if (!std::isfinite(y)) return;
  lo_[s] = std::min(lo_[s], y);
  hi_[s] = std::max(hi_[s], y);
}

void TrendBuffer::Rescan(size_t s) {
  ResetRange(s);
  for (size_t i = 0; i < Count(); ++i) Widen(s, At(i).y[s]);
  rangeStale_[s] = false;
}

std::vector<TrendPoint> TrendDecimated(const TrendBuffer& buffer, int s, int columns) {
  const auto si = static_cast<size_t>(s);
  const size_t n = buffer.Count();
  const auto point = [&](size_t i) {
    const TrendRow& r = buffer.At(i);
    return TrendPoint{r.x, r.y[si]};
  };
  std::vector<TrendPoint> out;
  columns = std::max(columns, 1);
  if (n <= 2 * static_cast<size_t>(columns)) {
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(point(i));
    return out;
  }
  const double x0 = buffer.At(0).x;
  const double span = buffer.At(n - 1).x - x0;
  out.reserve(2 * static_cast<size_t>(columns) + 2);
  size_t lo = 0, hi = 0;
  int bucket = 0;
  const auto flush = [&] {
    const size_t a = std::min(lo, hi), b = std::max(lo, hi);
    out.push_back(point(a));
    if (a != b) out.push_back(point(b));
  };
  for (size_t i = 0; i < n; ++i) {
    const TrendRow& r = buffer.At(i);
    const double f = span > 0 ? (r.x - x0) / span : 0;
    const int b = std::min(columns - 1, static_cast<int>(f * columns));
    if (i == 0 || b != bucket) {
      if (i > 0) flush();
      bucket = b;
      lo = hi = i;
      continue;
    }
    if (r.y[si] < buffer.At(lo).y[si]) lo = i;
    if (r.y[si] > buffer.At(hi).y[si]) hi = i;
  }
  flush();
  return out;
}

}  // namespace vantrel
