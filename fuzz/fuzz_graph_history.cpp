// The graph report's history reader over any archive and any requested names, followed by the
// relative mode of a page holding what was read.
//
// Input: the first line holds the requested column names, separated by tabs (at most ten); the
// rest is the archive file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "reports/graph_history.h"
#include "reports/graph_report.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemFile archive("archive");
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view first = fuzz::TakeUntil(rest, '\n');
  std::vector<std::string> names;
  while (!first.empty() && names.size() < static_cast<size_t>(kGraphSeriesMax)) {
    names.emplace_back(fuzz::TakeUntil(first, '\t'));
  }
  std::vector<GraphPoints> series;
  const Status s = ReadGraphHistory(archive.Set(rest), names, DateTimeFormat{}, series);
  if (!s && s.message().empty()) fuzz::Fail("a failed read gives no message");
  if (series.size() != names.size()) fuzz::Fail("one series per name");
  for (const GraphPoints& p : series) {
    if (p.X.size() != p.Y.size() || p.size() != series.front().size()) {
      fuzz::Fail("every series gets a point for every row");
    }
    for (const double y : p.Y) {
      if (!std::isfinite(y)) fuzz::Fail("a value that is not a finite number");
    }
  }

  // Relative mode and back on a page holding these points gives the real values again.
  GraphReport report;
  TDataToGraph& page = report.Shown();
  page.SeriesN = static_cast<int>(series.size());
  for (size_t k = 0; k < series.size(); ++k) page.SeriesData[k].Points = series[k];
  GraphEnterRelative(report);
  GraphLeaveRelative(report);
  for (size_t k = 0; k < series.size(); ++k) {
    const std::vector<double>& back = page.SeriesData[k].Points.Y;
    for (size_t i = 0; i < back.size(); ++i) {
      const double want = series[k].Y[i];
      const double scale = std::fmax(1.0, std::fabs(page.SeriesRange[k]) + std::fabs(want));
      if (!(std::fabs(back[i] - want) <= 1e-9 * scale)) {
        fuzz::Fail("relative mode does not come back to the real values");
      }
    }
  }
  return 0;
}
