// The undo history on the largest processor (bench/large_app.h): what noting the application after
// a command costs, with nothing changed and after one relation was changed, and what taking a
// step back and making it again costs, each against saving the application to memory
// (AppFileBytes), which the changed mark of the window already does after every command. Then
// the memory the history holds: the application's state and one step of a relation's change.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "editing/edit_history.h"
#include "files/app_file.h"
#include "large_app.h"
#include "ratio_reporter.h"

namespace vantrel {
namespace {

struct Sample {
  Workspace ws;
  TApp* app = nullptr;
  EditHistory history;
};

Sample& TheSample() {
  static Sample* s = [] {
    auto* sample = new Sample;
    sample->app = sample->ws.Apps.Append();
    sample->app->Serial = ++sample->ws.AppSerialN;
    TProcessor& proc = sample->app->Procs[ProcAdd(*sample->app)];
    FillProcessor(proc, 1);
    sample->history.Note(*sample->app);
    return sample;
  }();
  return *s;
}

// One relation of the middle of the last matrix, as the relation page changes it.
void ChangeRelation(TApp& app, double k) {
  TTun& tun = app.Procs[1].Tuns[kMaxTuns];
  tun.TF(50, 50).k = k;
  tun.Kmodel(50, 50) = k;
}

void BM_SaveToMemory(benchmark::State& state) {
  Sample& s = TheSample();
  for (auto _ : state) benchmark::DoNotOptimize(AppFileBytes(*s.app));
}

void BM_NoteUnchanged(benchmark::State& state) {
  Sample& s = TheSample();
  for (auto _ : state) benchmark::DoNotOptimize(s.history.Note(*s.app).size());
}

void BM_NoteRelationChange(benchmark::State& state) {
  Sample& s = TheSample();
  double k = 1;
  for (auto _ : state) {
    ChangeRelation(*s.app, k += 1);
    benchmark::DoNotOptimize(s.history.Note(*s.app).size());
  }
}

void BM_UndoAndRedo(benchmark::State& state) {
  Sample& s = TheSample();
  ChangeRelation(*s.app, 0.5);
  s.history.Note(*s.app);
  for (auto _ : state) {
    if (!s.history.Undo(s.ws, *s.app) || !s.history.Redo(s.ws, *s.app)) {
      state.SkipWithError("undo refused");
    }
  }
}

BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteRelationChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoAndRedo)->Unit(benchmark::kMillisecond);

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
  const double save = t["BM_SaveToMemory"];
  if (save > 0) {
    std::printf("note, nothing changed / save to memory: %.2fx\n", t["BM_NoteUnchanged"] / save);
    std::printf("note, one relation changed / save to memory: %.2fx\n",
                t["BM_NoteRelationChange"] / save);
    std::printf("undo + redo / save to memory: %.2fx\n", t["BM_UndoAndRedo"] / save);
  }

  // Memory: a fresh history of the application, then one step of a relation's change.
  using namespace vantrel;
  Sample& s = TheSample();
  EditHistory history;
  history.Note(*s.app);
  const size_t state = history.Bytes(*s.app);
  ChangeRelation(*s.app, 123.25);
  history.Note(*s.app);
  const size_t step = history.Bytes(*s.app) - state;
  const size_t file = AppFileBytes(*s.app).size();
  std::printf(
      "history of the largest processor: state %.1f MB (file %.1f MB), one relation's "
      "step %zu bytes, %zu such steps %.1f kB\n",
      state / 1e6, file / 1e6, step, EditHistory::kDepth,
      static_cast<double>(step * EditHistory::kDepth) / 1e3);
  std::printf("a step as a copy of the file would take %.0fx the bytes\n",
              static_cast<double>(file) / static_cast<double>(step));
  return 0;
}
