// Reading the history of ten graph series from an archive of 100 000 rows, against reading the
// same file's lines and doing nothing with them. The archive is generated here: the header of a
// processor with two variables (241 columns), rows of short varied cells, the series spread over
// both variables so that most of each row must be walked.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/columns.h"
#include "archive/lines.h"
#include "model/tables.h"
#include "model/text.h"
#include "reports/graph_history.h"

namespace vantrel {
namespace {

// Both benchmarks call MakeArchive first, which builds a one-processor workspace with two
// variables and writes its header plus kRows generated rows to a file in the temp directory. This
// happens once per process, and the call returns the file size used for the bytes-processed
// counters. BM_GraphHistory asks ReadGraphHistory for the ten series listed by Names; BM_LinesOnly
// only walks the same file with LineReader. Recorder keeps each run's CPU time per iteration in
// nanoseconds, which main turns into megabytes per second and a ratio after deleting the
// directory.
constexpr int kRows = 100000;

std::filesystem::path Dir() {
  return std::filesystem::temp_directory_path() / "vantrel_bench_graph_history";
}
std::filesystem::path ArchivePath() {
  return Dir() / "arc.csv";
}

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const int pv : {1, 2}) {
      for (const char* key : {"ProcValue", "CalcValue", "SV", "LimitMax", "OldCorrAverage"}) {
        n.push_back("Processor1.PV" + std::to_string(pv) + "." + key);
      }
    }
    return n;
  }();
  return names;
}

// Writes the archive once; returns its size in bytes.
size_t MakeArchive() {
  static const size_t bytes = [] {
    Workspace ws;
    AppAdd(ws);
    TProcessor& p = ws.Apps[1].Procs[ProcAdd(ws.Apps[1])];
    PVAdd(p);
    PVAdd(p);
    // Gives the two variables the distinct orders 1 and 2 by comparing each element's address with
    // that of PVs[1].
    for (TPV& v : p.PVs) v.Order = &v == &p.PVs[1] ? 1 : 2;
    std::filesystem::create_directories(Dir());
    std::FILE* f = std::fopen(ArchivePath().c_str(), "wb");
    const std::string header = ArchiveHeaderLine(ws);
    std::fputs(header.c_str(), f);
    std::fputs("\r\n", f);
    // Each separator in the header marks one cell a row must fill, so the loop below writes cells
    // 2 through columns after the stamp cell.
    const size_t columns = static_cast<size_t>(std::count(header.begin(), header.end(), ';'));
    std::string line;
    char cell[32];
    for (int r = 0; r < kRows; ++r) {
      // Row r is stamped r seconds after midnight, and the day advances every 86400 rows: r =
      // 90061 gives day 2, 1:01:01.
      ArchiveDateTime t{2024, 1, 1 + r / 86400, r / 3600 % 24, r / 60 % 60, r % 60};
      line = FormatArchiveStamp(t, DateTimeFormat{}) + ";";
      for (size_t c = 2; c <= columns; ++c) {
        // Keeps cells short and varied: r = 5, c = 13 gives "18.3;", and the integer part stays
        // below 997.
        const int n = std::snprintf(cell, sizeof cell, "%d.%d;", (r + static_cast<int>(c)) % 997,
                                    static_cast<int>(c) % 10);
        line.append(cell, static_cast<size_t>(n));
      }
      line += "\r\n";
      std::fputs(line.c_str(), f);
    }
    std::fclose(f);
    return static_cast<size_t>(std::filesystem::file_size(ArchivePath()));
  }();
  return bytes;
}

void BM_GraphHistory(benchmark::State& st) {
  const size_t bytes = MakeArchive();
  for (auto _ : st) {
    std::vector<GraphPoints> series;
    const Status s = ReadGraphHistory(ArchivePath(), Names(), DateTimeFormat{}, series);
    // Index 9 is the tenth name (PV2.OldCorrAverage), checked only after the status, so a failed
    // read never indexes a possibly short vector.
    if (!s || series[9].size() != static_cast<size_t>(kRows)) st.SkipWithError("bad read");
    benchmark::DoNotOptimize(series);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(bytes));
}

void BM_LinesOnly(benchmark::State& st) {
  const size_t bytes = MakeArchive();
  for (auto _ : st) {
    LineReader reader;
    if (!reader.Open(ArchivePath())) st.SkipWithError("open");
    std::string_view line;
    size_t total = 0;
    while (reader.Next(line)) total += line.size();
    benchmark::DoNotOptimize(total);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_GraphHistory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        ns[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] =
            r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  vantrel::SetDecimalSeparator('.');
  benchmark::Initialize(&argc, argv);
  vantrel::Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  // Returns the cached size when a benchmark already wrote the file; otherwise it writes it now,
  // before the directory is removed.
  const double mb = static_cast<double>(vantrel::MakeArchive()) / 1e6;
  std::error_code ec;
  std::filesystem::remove_all(vantrel::Dir(), ec);
  const auto history = rec.ns.find("BM_GraphHistory");
  const auto lines = rec.ns.find("BM_LinesOnly");
  if (history != rec.ns.end() && lines != rec.ns.end()) {
    std::printf("archive: %d rows, %.1f MB\n", vantrel::kRows, mb);
    // Megabytes over seconds per iteration: 50 MB read in 0.1 s (1e8 ns) gives 500 MB/s.
    std::printf("history of 10 series: %.0f MB/s; lines alone: %.0f MB/s; ratio %.2fx\n",
                mb / (history->second / 1e9), mb / (lines->second / 1e9),
                history->second / lines->second);
  }
  benchmark::Shutdown();
  return 0;
}
