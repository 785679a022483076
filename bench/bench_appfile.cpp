// Speed of the application file at its largest: processors with 100 variables and ten relation
// matrices of 100 x 100 transfer functions. Writing (AppFileBytes: the text in Windows-1251)
// and reading (AppFileParse) are measured against the reference of reading the same bytes and
// splitting them into key and value, at one and at four processors, so that both the cost per
// byte and its linearity show.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/app_file.h"
#include "model/tables.h"
#include "model/text.h"
#include "ratio_reporter.h"

namespace vantrel {
namespace {

constexpr int kSizes[] = {1, 4};

void FillMatrix(TTun& tun, int seed) {
  tun.Resize(kMaxTunSide, kMaxTunSide);
  tun.MVN = 50;
  tun.CVN = 100;
  for (int i = 1; i <= kMaxTunSide; ++i) {
    tun.HVID[i] = tun.HVOrder[i] = tun.MVI[i] = i;
    tun.VVID[i] = tun.VVOrder[i] = tun.CVI[i] = i;
    tun.T[i] = i / 7.0;
    tun.K0[i] = tun.KK[i] = 1;
    for (int j = 1; j <= kMaxTunSide; ++j) {
      TTF& tf = tun.TF(i, j);
      tf.inputID = tf.inputOrder = i;
      tf.outputID = tf.OutputOrder = j;
      tf.typ = 2;
      tf.k = (i * kMaxTunSide + j + seed) / 7.0;  // all seventeen digits
      tf.c = 0;
      tf.timeDelay = (i + j) % 5;
      tf.num = "1";
      tf.denum = std::to_string(1 + (i + j) % 9) + " 1";
      tun.Ctrl(i, j) = 1;
      tun.Kmodel(i, j) = tf.k;
    }
  }
}

std::unique_ptr<TApp> LargestApp(int processors) {
  auto app = std::make_unique<TApp>();
  for (int p = 1; p <= processors; ++p) {
    TProcessor& proc = app->Procs[ProcAdd(*app)];
    for (int v = 1; v <= kMaxVars; ++v) {
      PVAdd(proc);
      proc.PVs[v].ProcValue = v / 3.0;
    }
    for (int m = 1; m <= kMaxTuns; ++m) FillMatrix(proc.Tuns[TunAdd(proc)], m);
  }
  return app;
}

struct Sample {
  std::unique_ptr<TApp> app;
  std::string bytes;  // the file as written, Windows-1251
};

const Sample& SampleOf(int processors) {
  static std::map<int, Sample> samples;
  Sample& s = samples[processors];
  if (!s.app) {
    s.app = LargestApp(processors);
    s.bytes = AppFileBytes(*s.app);
  }
  return s;
}

void BM_Write(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(AppFileBytes(*s.app));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

void BM_Read(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto app = AppFileParse(s.bytes);
    if (!app.ok()) state.SkipWithError(app.message().c_str());
    benchmark::DoNotOptimize(app);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

// The reference: every line found and split at its first "=", nothing converted.
void BM_SplitLines(benchmark::State& state) {
  const Sample& s = SampleOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    size_t keys = 0;
    std::string_view rest = s.bytes;
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      keys += line.find('=');
    }
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SplitLines)->Apply(Sizes);
BENCHMARK(BM_Write)->Apply(Sizes);
BENCHMARK(BM_Read)->Apply(Sizes);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  vantrel::SetDecimalSeparator('.');
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& t = reporter.times;
  for (const int n : vantrel::kSizes) {
    const std::string arg = "/" + std::to_string(n);
    const double split = t["BM_SplitLines" + arg];
    if (split <= 0 || !t.count("BM_Write" + arg) || !t.count("BM_Read" + arg)) continue;
    std::printf("%d processor(s), %.1f MB: write / split lines %.1fx, read / split lines %.1fx\n",
                n, vantrel::SampleOf(n).bytes.size() / 1e6, t["BM_Write" + arg] / split,
                t["BM_Read" + arg] / split);
  }
  return 0;
}
