// Evaluating a formula every cycle: writing the values into the template and evaluating the text
// (the reference) against the tree compiled once from the template. Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "expr/evaluator.h"
#include "expr/expr_tree.h"
#include "ratio_reporter.h"

namespace vantrel {
namespace {

// A long estimator formula: about 250 characters, 20 variable references.
const std::string& Template() {
  static const std::string t = ExprNormalize(
      "0.35*$+0.12*$-0.05*$+($-$)/($+1)+SQRT(ABS($*$))+1.5*($>$)+0.02*$^2-LN(ABS($)+1)+"
      "EXP($/100)*0.5+(($+$)/2-$)*0.8+ABS($-$)*0.1+SIN($/57.3)*COS(0.75)+NOT($>10)*0.25+"
      "(1.5+2.5)*(0.5-1.5)/(ABS(0.4)+10)+0.001*(273.15+25.0)/(101.325+0.5)-0.0025*(14.7-3.2)");
  return t;
}

// A few value sets, cycled so that nothing is evaluated with the same values twice in a row.
const std::vector<std::vector<double>>& ValueSets() {
  static const std::vector<std::vector<double>> sets = [] {
    std::vector<std::vector<double>> s;
    for (int k = 0; k < 8; ++k) {
      std::vector<double> v;
      for (int i = 0; i < 20; ++i) v.push_back((i % 3 == 0 ? -1 : 1) * (1.234567 * (i + 1) + k));
      s.push_back(v);
    }
    return s;
  }();
  return sets;
}

void BM_TextSubstitution(benchmark::State& state) {
  const auto& sets = ValueSets();
  size_t k = 0;
  for (auto _ : state) {
    const ExprResult r = ExprEvaluate(ExprSubstitute(Template(), sets[k++ % sets.size()]));
    benchmark::DoNotOptimize(r);
  }
  state.counters["chars"] = static_cast<double>(Template().size());
}
BENCHMARK(BM_TextSubstitution);

void BM_CompiledTree(benchmark::State& state) {
  const auto tree = ExprTree::Compile(Template());
  const auto& sets = ValueSets();
  size_t k = 0;
  for (auto _ : state) {
    const ExprResult r = tree->Evaluate(sets[k++ % sets.size()]);
    benchmark::DoNotOptimize(r);
  }
  state.counters["placeholders"] = tree->Placeholders();
}
BENCHMARK(BM_CompiledTree);

void BM_Compile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ExprTree::Compile(Template()));
}
BENCHMARK(BM_Compile);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto text = reporter.times.find("BM_TextSubstitution");
  const auto tree = reporter.times.find("BM_CompiledTree");
  if (text != reporter.times.end() && tree != reporter.times.end() && tree->second > 0) {
    std::printf(
        "template: %zu characters, %d placeholders; text substitution / compiled tree: %.1fx\n",
        vantrel::Template().size(), vantrel::ExprTree::Compile(vantrel::Template())->Placeholders(),
        text->second / tree->second);
  }
  return 0;
}
