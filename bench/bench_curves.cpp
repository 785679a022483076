// The matrix page's sheet of step responses for a 30 x 30 relation matrix: the page filled with
// that sheet in front (every relation's step response computed, the picture scaled) and the
// whole picture painted into an offscreen image, against the page filled with the relation grid
// in front and the whole grid painted into an image of its own. Goal: 30 x 30 well under a
// second. Prints the ratio and the time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>
#include <string>

#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/tables.h"
#include "model/text.h"
#include "ratio_reporter.h"
#include "square_matrix_app.h"
#include "support/recording_page_host.h"
#include "support/silent_prompter.h"
#include "ui/charts/step_matrix_view.h"
#include "ui/pages/tun_page.h"

namespace vantrel {
namespace {

constexpr int kSide = 30;

// 30 variables, each an input and an output. Most relations are first- or second-order transfer
// functions with dead times, as identified plants are; some ramp, some are linear or formulas,
// some cells are empty.
void BuildMatrix(Workspace& ws) {
  TTun& tun = SquareMatrixApp(ws, kSide, [](int v) { return v % 3 ? kRoleCV : kRoleMV; });
  TProcessor& proc = ws.Apps[1].Procs[1];
  for (int i = 1; i <= kSide; ++i) {
    for (int j = 1; j <= kSide; ++j) {
      TTF& tf = tun.TF(i, j);
      tf.inputOrder = tun.HVOrder[i];
      tf.OutputOrder = tun.VVOrder[j];
      tf.k = 0.5 + 0.1 * ((i * 7 + j) % 20) - 1;
      tf.num = "1";
      tf.timeDelay = (i + 2 * j) % 7;
      switch ((i + 3 * j) % 10) {
        case 0:
          tf.typ = kTFLinear;
          break;
        case 1:
          tf.typ = kTFAlgebraic;
          tf.expression.Source = "Var1*2";
          break;
        case 2:
          tf.typ = kTFNone;
          break;
        case 3:
          tf.typ = kTFTransfer;
          tf.denum = FormatReal(2 + i % 5) + " 0";
          break;
        case 4:
        case 5:
          tf.typ = kTFTransfer;
          tf.denum = FormatReal(20 + (i * j) % 40) + " " + FormatReal(6 + j % 5) + " 1";
          break;
        default:
          tf.typ = kTFTransfer;
          tf.denum = FormatReal(3 + (i + j) % 25) + " 1";
          break;
      }
      TFPrepare(tf, proc, TFContext{1, true, 0});
      tun.Ctrl(i, j) = tf.typ == kTFNone ? kCtrlNone : (i % 3 ? kCtrlPredict : kCtrlControl);
    }
  }
  ws.CurItem = 1;
}

struct PageFixture {
  ui::RecordingPageHost host;
  ui::SilentPrompter prompter;
  ui::RelationMatrixPage page{host};
  QTabWidget* tabs = nullptr;
  explicit PageFixture(int width, int height) {
    host.prompter = &prompter;
    BuildMatrix(host.ws);
    page.resize(width, height);
    tabs = page.findChild<QTabWidget*>("TunTabs");
    page.show();
    // The offscreen window is exposed once its events have run; until then nothing paints.
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
  }
};

// Fills the page with the curves in front and paints the whole picture into an image.
void BM_CurvesRefreshedAndPainted(benchmark::State& state) {
  PageFixture f(1366, 768);
  auto* view = f.page.findChild<ui::StepMatrixView*>("CurvesMatrix");
  for (int k = 0; k < f.tabs->count(); ++k) {
    if (f.tabs->tabText(k) == "Переходные характеристики") f.tabs->setCurrentIndex(k);
  }
  f.page.Fill();
  QImage image(view->Layout().Width(), view->Layout().Height(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.page.Fill();
    QPainter painter(&image);
    view->Render(painter);
  }
  state.counters["relations"] = kSide * kSide;
}
BENCHMARK(BM_CurvesRefreshedAndPainted)->Unit(benchmark::kMillisecond);

// Fills the page with the relation grid in front, the page large enough for the whole grid, and
// paints the grid into an image.
void BM_GridFilledAndPainted(benchmark::State& state) {
  PageFixture f(3400, 1800);
  f.tabs->setCurrentIndex(1);
  auto* grid = f.page.findChild<QTableView*>("StringGrid6");
  f.page.Fill();
  QImage image(grid->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.page.Fill();
    grid->render(&image);
  }
  state.counters["relations"] = kSide * kSide;
}
BENCHMARK(BM_GridFilledAndPainted)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  const std::string curves = "BM_CurvesRefreshedAndPainted";
  const std::string grid = "BM_GridFilledAndPainted";
  if (t.count(curves) && t.count(grid) && t[grid] > 0) {
    std::printf(
        "curves matrix 30 x 30 refreshed and painted / relation grid filled and painted: "
        "%.2f; the curves in %.0f ms (goal: well under a second)\n",
        t[curves] / t[grid], t[curves]);
  }
  benchmark::Shutdown();
  return 0;
}
