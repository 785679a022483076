// Identification of one output against five inputs (first order, second order and integrating
// relations with dead times, moved at once, with noise) from a step test of 10,000 rows: the
// whole automatic fit (every structure chosen, every dead time searched), the fit with the
// structures fixed (dead times still searched), and the fit with structures and dead times
// fixed, against the reference an engineer would otherwise write: scipy.optimize.least_squares
// fitting the same fixed structures and dead times to the same data (bench_ident_scipy.py,
// timed by the Python process itself). Goals: the automatic fit within 1 s; the fit of fixed
// structures and dead times at least 10 times faster than the reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ident/ident.h"
#include "ident/relation_form.h"
#include "python_reference.h"
#include "ratio_reporter.h"
#include "support/step_test.h"

namespace vantrel {
namespace {

using testing::TrueRelation;

constexpr size_t kRows = 10000;

const std::vector<TrueRelation>& Truth() {
  static const std::vector<TrueRelation> truth = {
      {IdentKind::First, 2, 8, 0, 3.5},          {IdentKind::Second, -1.5, 12, 5, 0},
      {IdentKind::Integrating, 0.05, 0, 0, 2.5}, {IdentKind::First, 0.7, 25, 0, 6.5},
      {IdentKind::Second, 1.2, 30, 10, 10.5},
  };
  return truth;
}

const IdentProblem& Data() {
  static const IdentProblem p = [] {
    testing::StepTestPlan plan;
    plan.relations = Truth();
    plan.rows = kRows;
    plan.noise = 0.02;
    plan.seed = 11;
    return testing::MakeStepTest(plan);
  }();
  return p;
}

enum class Fixed { Nothing, Structures, StructuresAndDeadTimes };

IdentProblem Problem(Fixed fixed) {
  IdentProblem p = Data();
  for (size_t i = 0; i < p.inputs.size(); ++i) {
    const TrueRelation& t = Truth()[i];
    IdentInput& in = p.inputs[i];
    in.structure = fixed == Fixed::Nothing       ? IdentStructure::Auto
                   : t.kind == IdentKind::First  ? IdentStructure::First
                   : t.kind == IdentKind::Second ? IdentStructure::Second
                                                 : IdentStructure::Integrating;
    if (fixed == Fixed::StructuresAndDeadTimes) in.deadMin = in.deadMax = t.dead;
  }
  return p;
}

// A fit that lost a gain by more than 3 % is no result to time.
bool GainsHold(const std::vector<double>& gains) {
  if (gains.size() != Truth().size()) return false;
  for (size_t i = 0; i < gains.size(); ++i) {
    if (!(std::fabs(gains[i] - Truth()[i].gain) <= 0.03 * std::fabs(Truth()[i].gain))) {
      return false;
    }
  }
  return true;
}

void RunIdentify(benchmark::State& st, Fixed fixed) {
  const IdentProblem p = Problem(fixed);
  for (auto _ : st) {
    const Result<IdentResult> r = Identify(p);
    if (!r) {
      st.SkipWithError(r.message().c_str());
      break;
    }
    std::vector<double> gains;
    for (const IdentRelation& rel : r->relations) gains.push_back(rel.gain);
    if (!GainsHold(gains)) {
      st.SkipWithError("a gain is off by more than 3 %");
      break;
    }
  }
}

void BM_IdentifyAutomatic(benchmark::State& st) {
  RunIdentify(st, Fixed::Nothing);
}

void BM_IdentifyFixedStructures(benchmark::State& st) {
  RunIdentify(st, Fixed::Structures);
}

void BM_IdentifyFixed(benchmark::State& st) {
  RunIdentify(st, Fixed::StructuresAndDeadTimes);
}

// The step test with the structures and the true dead times in steps, as the script reads it.
std::filesystem::path DataFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vantrel-bench-ident-" + std::to_string(::getpid()));
    std::ofstream out(file);
    const IdentProblem& p = Data();
    out << "# step " << p.step << '\n';
    for (const TrueRelation& t : Truth()) {
      out << "# " << IdentKindWord(t.kind) << ' ' << IdentDelaySteps(t.dead, p.step) << '\n';
    }
    out.precision(17);
    for (size_t r = 0; r < kRows; ++r) {
      out << p.output[r];
      for (const IdentInput& in : p.inputs) out << ' ' << in.values[r];
      out << '\n';
    }
    return file;
  }();
  return path;
}

// Runs the script; nothing when Python or SciPy is missing or the fit failed.
std::optional<double> ScipySeconds() {
  const std::optional<std::string> text =
      RunPython({VANTREL_SOURCE_DIR "/bench/bench_ident_scipy.py", DataFile().string()});
  if (!text) return std::nullopt;
  std::istringstream words(*text);
  double seconds = 0;
  std::vector<double> gains;
  if (!(words >> seconds)) return std::nullopt;
  for (double g; words >> g;) gains.push_back(g);
  if (!GainsHold(gains)) return std::nullopt;
  return seconds;
}

void BM_ScipyLeastSquares(benchmark::State& st) {
  for (auto _ : st) {
    const auto seconds = ScipySeconds();
    if (!seconds) {
      st.SkipWithError("python3 with SciPy (Debian's python3-scipy) fitting the data is needed");
      break;
    }
    st.SetIterationTime(*seconds);
  }
}

BENCHMARK(BM_IdentifyAutomatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifyFixedStructures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifyFixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScipyLeastSquares)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vantrel::RatioReporter rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  std::error_code ec;
  std::filesystem::remove(vantrel::DataFile(), ec);
  const auto& t = rec.times;
  const auto automatic = t.find("BM_IdentifyAutomatic");
  const auto fixed = t.find("BM_IdentifyFixed");
  const auto scipy = t.find("BM_ScipyLeastSquares/manual_time");
  if (automatic != t.end()) {
    std::printf("automatic fit: %.3f s (goal <= 1 s)\n", automatic->second * 1e-3);
  }
  const auto structures = t.find("BM_IdentifyFixedStructures");
  if (fixed != t.end() && scipy != t.end()) {
    std::printf(
        "fit of fixed structures and dead times / scipy least_squares: %.3fx "
        "(goal <= 0.1x)\n",
        fixed->second / scipy->second);
  }
  if (structures != t.end() && scipy != t.end()) {
    std::printf(
        "fit of fixed structures, dead times searched / scipy least_squares: %.2fx "
        "(for scale)\n",
        structures->second / scipy->second);
  }
  if (automatic != t.end() && scipy != t.end()) {
    std::printf("automatic fit / scipy least_squares: %.2fx (for scale)\n",
                automatic->second / scipy->second);
  }
  return 0;
}
