// Cost of one archive row for a processor with every table at capacity, its values moving as in
// a run, against writing the same bytes to the same kind of file with one write call (open,
// write, close, as a row does). The header check before each row is measured both ways: by the
// layout key, and by rebuilding and hashing the whole header, which the key makes unnecessary.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "archive/archive.h"
#include "archive/columns.h"
#include "archive/row_cache.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {
namespace {

// One application with one processor whose every table is full: 100 variables of all roles,
// 20 sets of 100 members, 100 estimators of 100 terms, 10 relation matrices of 100 x 100,
// 10 sources, 100 tag links and 30 watchdogs; values are varied reals, as in a live run.
Workspace& MaxModel() {
  static Workspace ws = [] {
    Workspace w;
    AppAddWithProcessor(w);
    w.CurApp = 1;
    w.CurProc = 1;
    w.Apps[1].GoApp = true;
    TProcessor& p = w.Apps[1].Procs[1];
    while (p.VSN() < kMaxSets) VSAdd(p);
    while (p.TunN() < kMaxTuns) TunAdd(p);
    while (p.EFN() < kMaxEFs) EFAdd(p);
    while (p.PVN() < kMaxVars) PVAdd(p);
    while (p.ServerN() < kMaxServers) ServerAdd(p);
    while (p.LinkN() < kMaxLinks) LinkAdd(p);
    while (p.WDNum() < kMaxWDLinks) WDAdd(p);
    for (int i = 1; i <= p.PVN(); ++i) {
      TPV& v = p.PVs[i];
      v.role = static_cast<uint8_t>(i % 4);
      v.ProcValue = 100.0 / (i + 2);
      v.CalcValue = v.ProcValue * 1.01;
      v.CorrValue = v.ProcValue * 0.99;
      for (int k = 1; k <= kTrajectoryLen; ++k) v.Trajectory[k] = v.ProcValue + k / 7.0;
    }
    for (TVarSet& s : p.VSs) {
      s.VarN = kMaxMembers;
      for (int k = 1; k <= kMaxMembers; ++k) s.VarID[k] = s.VarOrder[k] = k;
    }
    for (TEF& e : p.EFs) {
      e.PVNum = kMaxMembers;
      for (int k = 1; k <= kMaxMembers; ++k) e.PVID[k] = k, e.K[k] = 1.0 / k;
      e.output = 3.14159;
    }
    for (TTun& t : p.Tuns) {
      t.Resize(kMaxTunSide, kMaxTunSide);
      for (int i = 1; i <= kMaxTunSide; ++i) {
        t.HVID[i] = t.VVID[i] = t.HVOrder[i] = t.VVOrder[i] = i;
        for (int j = 1; j <= kMaxTunSide; ++j) {
          TTF& tf = t.TF(i, j);
          tf.inputID = i;
          tf.outputID = j;
          tf.num = "1";
          tf.denum = "10 1";
          tf.k = 0.5 + i / 1000.0;
          tf.timeDelay = 2;
          tf.output = tf.k * (j + 0.25) / 3.0;
          tf.typ = 2;
          t.Kmodel(i, j) = tf.k;
        }
      }
    }
    return w;
  }();
  return ws;
}

const std::string& Dir() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() /
                   ("vantrel_bench_archive_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

std::string RowBytes() {
  std::string row;
  AppendArchiveRow(MaxModel(), "12.03.2023/9:05:07", row);
  row += "\r\n";
  return row;
}

// A cycle between two rows: every relation's output and every variable's values move, as the
// engine moves them.
void MoveValues(TProcessor& proc, int n) {
  const double step = 1.0 + 1e-3 * (n % 7);
  for (TTun& t : proc.Tuns) {
    for (int j = 1; j <= t.VVN(); ++j) {
      TTF* column = t.WorkingColumn(j);
      for (int i = 0; i < t.HVN(); ++i) column[i].output *= step;
    }
  }
  for (TPV& v : proc.PVs) {
    v.OldValue = v.ProcValue;
    v.ProcValue *= step;
    v.CalcValue *= step;
    v.CorrValue *= step;
  }
}

// The stamp of the n-th row after the first (12.03.2023 9:05:07), one second apart: a run's rows
// go forward in time (an earlier one would start the archive afresh).
ArchiveDateTime RowTime(int n) {
  const int second = 9 * 3600 + 5 * 60 + 7 + n;
  return {2023, 3, 12 + second / 86400, second / 3600 % 24, second / 60 % 60, second % 60};
}

void BM_ArchiveRow(benchmark::State& st) {
  Workspace& ws = MaxModel();
  ArchiveState state;
  const std::string path = Dir() + "/arc.csv";
  std::filesystem::remove(path);
  ArchivePrepare(state, path);
  if (!ArchiveRunStep(state, ws, *ws.CurrentApp(), RowTime(0)).ok()) st.SkipWithError("first row");
  const auto headerSize = std::filesystem::file_size(path);
  TProcessor& proc = ws.Apps[1].Procs[1];
  int n = 0;
  for (auto _ : st) {
    st.PauseTiming();
    MoveValues(proc, n);
    if (n % 8 == 0) std::filesystem::resize_file(path, headerSize);
    st.ResumeTiming();
    const Status s = ArchiveWriteRow(state, ws, RowTime(++n));
    if (!s.ok()) st.SkipWithError(s.message().c_str());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * RowBytes().size());
}

// The row's text alone, from the cache, without the file.
void BM_RowFromCache(benchmark::State& st) {
  Workspace& ws = MaxModel();
  ArchiveRowCache cache;
  (void)cache.Row(ws, "12.03.2023/9:05:07", "\r\n");
  int n = 0;
  for (auto _ : st) {
    st.PauseTiming();
    MoveValues(ws.Apps[1].Procs[1], n++);
    st.ResumeTiming();
    benchmark::DoNotOptimize(cache.Row(ws, "12.03.2023/9:05:07", "\r\n").data());
  }
}

void BM_WriteSameBytes(benchmark::State& st) {
  const std::string bytes = RowBytes();
  const std::string path = Dir() + "/ref.csv";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fclose(f);
  }
  int n = 0;
  for (auto _ : st) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      st.SkipWithError("write");
    }
    ::close(fd);
    if (++n % 8 == 0) {
      st.PauseTiming();
      std::filesystem::resize_file(path, 0);
      st.ResumeTiming();
    }
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * bytes.size());
}

void BM_RowTextOnly(benchmark::State& st) {
  Workspace& ws = MaxModel();
  std::string row;
  for (auto _ : st) {
    row.clear();
    AppendArchiveRow(ws, "12.03.2023/9:05:07", row);
    benchmark::DoNotOptimize(row.data());
  }
}

void BM_LayoutKeyCheck(benchmark::State& st) {
  Workspace& ws = MaxModel();
  std::vector<int> before, now;
  ArchiveLayoutKey(ws, before);
  for (auto _ : st) {
    ArchiveLayoutKey(ws, now);
    benchmark::DoNotOptimize(now == before);
  }
}

void BM_HeaderRebuildAndHash(benchmark::State& st) {
  Workspace& ws = MaxModel();
  for (auto _ : st) benchmark::DoNotOptimize(ArchiveHeaderHash(ws));
}

BENCHMARK(BM_ArchiveRow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowTextOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutKeyCheck)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HeaderRebuildAndHash)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's CPU time per iteration (steadier than wall time on a shared machine)
// so that main can print the ratios.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        std::string name = r.benchmark_name();
        name = name.substr(0, name.find('/'));
        ns[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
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
  std::error_code ec;
  std::filesystem::remove_all(vantrel::Dir(), ec);
  const auto& t = rec.ns;
  const auto row = t.find("BM_ArchiveRow");
  const auto ref = t.find("BM_WriteSameBytes");
  const auto hash = t.find("BM_HeaderRebuildAndHash");
  const std::string header = vantrel::ArchiveHeaderLine(vantrel::MaxModel());
  std::printf("row bytes: %zu, header columns: %zu\n", vantrel::RowBytes().size(),
              static_cast<size_t>(std::count(header.begin(), header.end(), ';')));
  if (row != t.end() && ref != t.end()) {
    std::printf("archive row / one write of the same bytes: %.2fx (goal <= 3x)\n",
                row->second / ref->second);
  }
  const auto check = t.find("BM_LayoutKeyCheck");
  if (row != t.end() && check != t.end()) {
    std::printf("header check by layout key: %.1f us, %.3f%% of a row\n", check->second / 1e3,
                100 * check->second / row->second);
  }
  if (row != t.end() && hash != t.end()) {
    std::printf("header rebuild and hash / archive row: %.2fx (the cost the layout key avoids)\n",
                hash->second / row->second);
  }
  benchmark::Shutdown();
  return 0;
}
