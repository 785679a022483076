// Opening the largest processor's file (100 variables, ten 100 x 100 matrices: about 21 MB) into
// the workbench window, as "Загрузить приложение" does once the file is chosen — the file read
// and the application prepared, the tree rebuilt and the application page shown — against
// opening the same file without a window (AppOpen, what vantrel-cli does). The window should add
// little to the open (goal: at most 1.3x). Prints the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "editing/tree_commands.h"
#include "engine/cycle.h"
#include "files/app_file.h"
#include "large_app.h"
#include "ratio_reporter.h"
#include "support/silent_prompter.h"
#include "ui/main_form.h"

namespace vantrel {
namespace {

const std::filesystem::path& LargestFile() {
  static QTemporaryDir dir;
  static const std::filesystem::path file = [] {
    const std::filesystem::path f = std::filesystem::path(dir.path().toStdString()) / "large.flt";
    TApp app;
    FillProcessor(app.Procs[ProcAdd(app)], 1);
    if (Status s = AppFileWrite(app, f); !s) std::fprintf(stderr, "%s\n", s.message().c_str());
    return f;
  }();
  return file;
}

void BM_AppOpenAlone(benchmark::State& state) {
  const std::filesystem::path& file = LargestFile();
  for (auto _ : state) {
    Workspace ws;
    if (Status s = AppOpen(ws, file); !s) state.SkipWithError(s.message().c_str());
    benchmark::DoNotOptimize(ws.AppN());
    state.PauseTiming();  // freeing the application is not part of opening it
    ws.Apps.Remove(1);
    state.ResumeTiming();
  }
}

void BM_OpenIntoWindow(benchmark::State& state) {
  const std::filesystem::path& file = LargestFile();
  ui::SilentPrompter prompter;
  QTemporaryDir recovery;
  ui::TMainForm form(prompter, recovery.path().toStdString());
  form.resize(1400, 900);
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    form.OpenAppFile(file.string());
    QApplication::processEvents();  // the tree and the page painted
    if (form.Ws().AppN() != 1) state.SkipWithError("the file did not open");
    state.PauseTiming();
    EditCloseAppApply(form.Ws());
    form.RebuildTree();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_AppOpenAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenIntoWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vantrel::SetDecimalSeparator('.');
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& t = reporter.times;
  if (t["BM_AppOpenAlone"] > 0 && t.count("BM_OpenIntoWindow")) {
    std::printf("open into the window / open alone: %.2fx (goal <= 1.3)\n",
                t["BM_OpenIntoWindow"] / t["BM_AppOpenAlone"]);
  }
  return 0;
}
