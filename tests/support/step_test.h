// Step tests made for the identification tests: inputs that jump at random moments (several at
// once), an output made by known relations run through the engine's own filter and dead-time
// line, plus a level, a drift, noise and a few missing cells. Fixed seeds: the same table on
// every machine.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/transfer.h"
#include "ident/ident.h"

namespace vantrel::testing {

struct TrueRelation {
  IdentKind kind = IdentKind::First;
  double gain = 1, t1 = 0, t2 = 0, dead = 0;
};

struct StepTestPlan {
  std::vector<TrueRelation> relations;
  size_t rows = 3000;
  double step = 1;
  double noise = 0.01;   // standard deviation of the output's noise
  double level = 50;     // the relations' free terms together
  double drift = 0;      // the output's drift per row
  int missing = 0;       // missing output cells, and as many short gaps in the inputs
  double holdRows = 80;  // mean rows an input holds its value
  // Where the input of an integrating relation moves about. The engine's integrator adds its
  // input as it stands, so away from 0 the output ramps even while the input holds.
  double integratingRest = 0;
  uint32_t seed = 1;
};

// Uniform in [0, 1) from the generator's raw output, the same on every library.
inline double Uniform(std::mt19937& rng) {
  return static_cast<double>(rng() >> 5) / 134217728.0;
}

inline double Gauss(std::mt19937& rng) {
  const double a = Uniform(rng), b = Uniform(rng);
  return std::sqrt(-2 * std::log(1 - a)) * std::cos(6.283185307179586 * b);
}

// The relation as the engine holds it: K, numerator 1, the denominator of its kind, dead time.
inline TTF EngineRelation(const TrueRelation& r) {
  TTF tf;
  tf.typ = kTFTransfer;
  tf.k = r.gain;
  tf.num = "1";
  switch (r.kind) {
    case IdentKind::First:
      tf.a2 = 0, tf.a1 = r.t1, tf.a0 = 1;
      break;
    case IdentKind::Second:
      tf.a2 = r.t1 * r.t2, tf.a1 = r.t1 + r.t2, tf.a0 = 1;
      break;
    case IdentKind::Integrating:
      tf.a2 = 0, tf.a1 = 1, tf.a0 = 0;
      break;
  }
  tf.timeDelay = r.dead;
  return tf;
}

inline IdentProblem MakeStepTest(const StepTestPlan& plan) {
  std::mt19937 rng(plan.seed);
  IdentProblem p;
  p.step = plan.step;
  p.outputName = "CV";
  p.output.assign(plan.rows, plan.level);
  for (size_t i = 0; i < plan.relations.size(); ++i) {
    const TrueRelation& rel = plan.relations[i];
    IdentInput in;
    in.name = "U" + std::to_string(i + 1);
    const double base = rel.kind == IdentKind::Integrating ? plan.integratingRest
                                                           : 10.0 * static_cast<double>(i + 1);
    double u = base;
    for (size_t r = 0; r < plan.rows; ++r) {
      if (r > 20 && Uniform(rng) < 1 / plan.holdRows) u = base + 2 * Uniform(rng) - 1;
      in.values.push_back(u);
    }
    const TTF tf = EngineRelation(rel);
    TFFilter f;
    TFDesignFilter(f, tf.k, 1, 0, 0, tf.a0, tf.a1, tf.a2, plan.step);
    // Seated as the engine seats a relation prepared at the current values.
    const double seat = rel.gain * base;
    f.x1 = f.x2 = base;
    f.y1 = f.y2 = seat;
    TFDelay line;
    TFDelayInit(line, rel.dead, plan.step, seat);
    for (size_t r = 0; r < plan.rows; ++r) {
      p.output[r] += TFDelayStep(line, TFFilterStep(f, in.values[r]));
    }
    p.inputs.push_back(std::move(in));
  }
  for (size_t r = 0; r < plan.rows; ++r) {
    p.output[r] += plan.drift * static_cast<double>(r) + plan.noise * Gauss(rng);
  }
  for (int k = 0; k < plan.missing; ++k) {
    p.output[static_cast<size_t>(Uniform(rng) * static_cast<double>(plan.rows))] = NAN;
    if (p.inputs.empty()) continue;
    IdentInput& in =
        p.inputs[static_cast<size_t>(Uniform(rng) * static_cast<double>(p.inputs.size()))];
    const size_t at = 30 + static_cast<size_t>(Uniform(rng) * static_cast<double>(plan.rows - 40));
    for (size_t r = at; r < at + 3; ++r) in.values[r] = NAN;
  }
  return p;
}

}  // namespace vantrel::testing
