// Showing the matrix page of a full 100 x 100 relation matrix: the page filled and its relation
// grid repainted at once (offscreen, the page at a maximised window's size, the grid's sheet in
// front), against computing the text and colour of every cell of the grid alone. The grid is a
// view over a model that computes only the cells it paints, so showing the page should cost
// little more than the cells (goal: at most 2x). For scale, the whole page filled and grabbed
// into a pixmap (tabs, chart and all). Prints the ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "editing/tun_page.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/tables.h"
#include "model/text.h"
#include "ratio_reporter.h"
#include "square_matrix_app.h"
#include "support/recording_page_host.h"
#include "support/silent_prompter.h"
#include "ui/pages/tun_page.h"

namespace vantrel {
namespace {

constexpr int kSide = 100;

// The processor holds 100 variables, so the inputs and the outputs are the same variables (as in
// bench_matrix). The relations take every kind the grid writes: linear functions with and
// without a free term, transfer functions (some integrating), equalities, formulas, none.
void BuildMatrix(Workspace& ws) {
  TTun& tun = SquareMatrixApp(ws, kSide, [](int v) { return v % 2 ? kRoleMV : kRoleCV; });
  TProcessor& proc = ws.Apps[1].Procs[1];
  for (int i = 1; i <= kSide; ++i) {
    for (int j = 1; j <= kSide; ++j) {
      TTF& tf = tun.TF(i, j);
      tf.inputOrder = tun.HVOrder[i];
      tf.OutputOrder = tun.VVOrder[j];
      tf.k = 0.5 + 0.01 * ((i * 7 + j) % 50);
      tf.c = ((i + j) % 3 - 1) * 0.25;
      tf.num = "1";
      tf.denum = (i + j) % 11 == 0 ? "4 0" : "4 1";
      switch ((i + 2 * j) % 6) {
        case 0:
        case 1:
          tf.typ = kTFLinear;
          break;
        case 2:
        case 3:
          tf.typ = kTFTransfer;
          break;
        case 4:
          tf.typ = kTFAlgebraic;
          tf.expression.Source = j % 2 ? "Var1*2" : "SQRT(Var1*Var1+Var2*Var2)";
          break;
        default:
          tf.typ = (i % 2) ? kTFEquality : kTFNone;
          break;
      }
      TFPrepare(tf, proc, TFContext{1, true, 0});
      tun.Ctrl(i, j) = tf.typ == kTFNone ? kCtrlNone : (i % 2 ? kCtrlControl : kCtrlPredict);
    }
  }
  ws.CurItem = 1;
}

// The page as the window shows it: maximised-sized, the relation grid's sheet in front.
struct PageFixture {
  ui::RecordingPageHost host;
  ui::SilentPrompter prompter;
  ui::RelationMatrixPage page{host};
  PageFixture() {
    host.prompter = &prompter;
    BuildMatrix(host.ws);
    page.resize(1280, 800);
    page.findChild<QTabWidget*>("TunTabs")->setCurrentIndex(1);
    page.show();
    // The offscreen window is exposed once its events have run; until then nothing paints.
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    grid = page.findChild<QTableView*>("StringGrid6");
  }
  QTableView* grid = nullptr;
};

void BM_PageFilledAndPainted(benchmark::State& state) {
  PageFixture f;
  for (auto _ : state) {
    f.page.Fill();
    f.grid->viewport()->repaint();
  }
  state.counters["cells"] = (kSide + 2) * (kSide + 2);
}
BENCHMARK(BM_PageFilledAndPainted)->Unit(benchmark::kMillisecond);

void BM_PageFilledAndGrabbed(benchmark::State& state) {
  PageFixture f;
  for (auto _ : state) {
    f.page.Fill();
    const QPixmap painted = f.page.grab();
    benchmark::DoNotOptimize(painted.cacheKey());
  }
}
BENCHMARK(BM_PageFilledAndGrabbed)->Unit(benchmark::kMillisecond);

void BM_EveryCellAlone(benchmark::State& state) {
  Workspace ws;
  BuildMatrix(ws);
  const TProcessor& proc = ws.Apps[1].Procs[1];
  const TTun& tun = proc.Tuns[1];
  for (auto _ : state) {
    for (int r = 0; r < RelGridRows(tun); ++r) {
      for (int c = 0; c < RelGridColumns(tun); ++c) {
        GridCell cell = RelGridCell(proc, tun, r, c);
        benchmark::DoNotOptimize(cell);
      }
    }
  }
  state.counters["cells"] = (kSide + 2) * (kSide + 2);
}
BENCHMARK(BM_EveryCellAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  const std::string page = "BM_PageFilledAndPainted";
  const std::string cells = "BM_EveryCellAlone";
  const std::string grabbed = "BM_PageFilledAndGrabbed";
  if (t.count(page) && t.count(cells) && t[cells] > 0) {
    std::printf("matrix page filled, grid painted / every cell computed alone: %.2f (goal <= 2)\n",
                t[page] / t[cells]);
  }
  if (t.count(grabbed) && t.count(cells) && t[cells] > 0) {
    std::printf("matrix page filled, whole page grabbed / every cell computed alone: %.2f\n",
                t[grabbed] / t[cells]);
  }
  benchmark::Shutdown();
  return 0;
}
