// One timed tick of the simulation page on the demo application with the trend charts on (every
// chart appending its eight points, each series already holding 10,000 drawn points) against
// the same tick with the trends off. Also the flush that hands the buffered points to the
// visible charts, which runs a few times a second rather than every tick, also with the limit and
// target lines drawn and a one-hour window shown. Prints the ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/cycle.h"
#include "model/text.h"
#include "ratio_reporter.h"
#include "support/recording_page_host.h"
#include "support/silent_prompter.h"
#include "ui/charts/trend_charts.h"
#include "ui/pages/sim_page.h"

namespace vantrel::ui {
namespace {

constexpr int kDrawnPoints = 10000;

// The demo application running on a shown page whose trend tab is in front, every series of
// every chart holding kDrawnPoints points that the charts have drawn.
struct Fixture {
  RecordingPageHost host;
  SilentPrompter prompter;
  std::unique_ptr<SimulationPage> page;

  Fixture() {
    SetDecimalSeparator('.');
    host.prompter = &prompter;
    if (!AppOpen(host.ws, std::filesystem::path(VANTREL_SOURCE_DIR) / "examples/heater.flt")) {
      std::fprintf(stderr, "examples/heater.flt did not open\n");
      std::exit(1);
    }
    host.run.archiveField.clear();
    page = std::make_unique<SimulationPage>(host);
    page->RunTimer()->stop();
    page->CountdownTimer()->stop();
    page->resize(1200, 800);
    page->Fill();
    page->Tabs()->setCurrentWidget(page->Trends());
    page->show();
    QApplication::processEvents();
    page->Trends()->SetCapacity(kDrawnPoints);
    page->Controller().Start();
    for (int i = 0; i < kDrawnPoints; ++i) page->Trends()->Update();
    page->Trends()->Flush();
    QApplication::processEvents();
  }
};

// Built at the first benchmark and destroyed by main while the QApplication still exists.
std::unique_ptr<Fixture>& SharedFixture() {
  static std::unique_ptr<Fixture> f;
  return f;
}

Fixture& Shared() {
  if (!SharedFixture()) SharedFixture() = std::make_unique<Fixture>();
  return *SharedFixture();
}

void Tick(benchmark::State& state, bool trends) {
  Fixture& f = Shared();
  f.host.run.TrendRefresh = trends;
  for (auto _ : state) f.page->RunTimerTick();
  state.counters["charts"] = f.page->Trends()->ChartCount();
}

void BM_TickTrendsOff(benchmark::State& state) {
  Tick(state, false);
}
BENCHMARK(BM_TickTrendsOff)->Unit(benchmark::kMicrosecond);

void BM_TickTrendsOn(benchmark::State& state) {
  Tick(state, true);
}
BENCHMARK(BM_TickTrendsOn)->Unit(benchmark::kMicrosecond);

// A tick and the flush of its points to every visible chart, as the flush timer would do it if
// it ran after every tick (it runs four times a second).
void BM_TickAndFlush(benchmark::State& state) {
  Fixture& f = Shared();
  f.host.run.TrendRefresh = true;
  for (auto _ : state) {
    f.page->RunTimerTick();
    f.page->Trends()->Flush();
  }
}
BENCHMARK(BM_TickAndFlush)->Unit(benchmark::kMicrosecond);

// The same with the guide lines of the limits and the target on, over the whole history or the
// newest hour: a window's points are reduced and its Y range found on every flush.
void TickAndFlushGuides(benchmark::State& state, const char* shown) {
  Fixture& f = Shared();
  TrendCharts* trends = f.page->Trends();
  auto* limits = trends->findChild<QCheckBox*>("trendLimitLines");
  auto* target = trends->findChild<QCheckBox*>("trendTargetLine");
  auto* window = trends->findChild<QComboBox*>("trendWindow");
  if (!limits || !target || !window) {
    state.SkipWithError("no guide or window controls");
    return;
  }
  limits->setChecked(true);
  target->setChecked(true);
  window->setCurrentIndex(window->findText(shown));
  f.host.run.TrendRefresh = true;
  for (auto _ : state) {
    f.page->RunTimerTick();
    trends->Flush();
  }
  limits->setChecked(false);
  target->setChecked(false);
  window->setCurrentIndex(window->findText("всё"));
}

void BM_TickAndFlushGuides(benchmark::State& state) {
  TickAndFlushGuides(state, "всё");
}
BENCHMARK(BM_TickAndFlushGuides)->Unit(benchmark::kMicrosecond);

void BM_TickAndFlushGuidesWindow(benchmark::State& state) {
  TickAndFlushGuides(state, "1 ч");
}
BENCHMARK(BM_TickAndFlushGuidesWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel::ui

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  vantrel::ui::SharedFixture().reset();
  const auto& t = reporter.times;
  const auto off = t.find("BM_TickTrendsOff");
  const auto on = t.find("BM_TickTrendsOn");
  const auto flush = t.find("BM_TickAndFlush");
  const auto guides = t.find("BM_TickAndFlushGuides");
  const auto window = t.find("BM_TickAndFlushGuidesWindow");
  if (off != t.end() && on != t.end() && off->second > 0) {
    std::printf("tick with trends / without: %.2fx (%.0f us / %.0f us, goal <= 1.5x)\n",
                on->second / off->second, on->second, off->second);
  }
  if (flush != t.end() && off != t.end() && off->second > 0) {
    std::printf("tick and flush to every visible chart / tick without trends: %.2fx (%.0f us)\n",
                flush->second / off->second, flush->second);
  }
  if (flush != t.end() && flush->second > 0) {
    for (const auto& [it, what] : {std::pair{guides, "limit and target lines"},
                                   std::pair{window, "those lines and a one-hour window"}}) {
      if (it == t.end()) continue;
      std::printf("tick and flush with %s / without: %.2fx (%.0f us)\n", what,
                  it->second / flush->second, it->second);
    }
  }
  return 0;
}
