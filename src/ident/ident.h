// Model identification: the relations from a set of inputs (MVs, DVs) to one output (a CV)
// fitted to recorded plant data. Every input gets a transfer function with dead time, and all
// inputs of the output are fitted together. What is fitted is the relation as the engine runs
// it (its filter designed at the application's step, its dead-time line), so that the relations
// found, typed into the matrix, reproduce in the simulator the prediction the fit showed.
//
// The fit runs for a while on long tables; a progress callback reports how far it got and can
// stop it, so a window can run it on a worker thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/status.h"

namespace vantrel {

// The form asked for one input: a fixed one, or the best of the three by fit (the simpler one
// unless a richer one is clearly better).
enum class IdentStructure { Auto, First, Second, Integrating };
// The form found: K/(T1 s + 1), K/((T1 s + 1)(T2 s + 1)) with T1 >= T2, or K/s; each followed
// by a dead time.
enum class IdentKind { First, Second, Integrating };
// What else moves the output besides the inputs: nothing, a constant level (the relation's free
// term), or a level and a slow linear drift. An integrating relation integrates its input as it
// stands, as the engine does; a plant that holds still at another input shows a drift.
enum class IdentDrift { None, Bias, Drift };

// The largest number of inputs of one output.
inline constexpr int kIdentMaxInputs = 10;

struct IdentInput {
  std::string name;  // for messages and results
  // One sample per table row; a missing sample (an empty cell, a text) is NaN, never 0.
  std::vector<double> values;
  IdentStructure structure = IdentStructure::Auto;
  // This input's own range of dead times, in the time unit (the same value twice fixes it);
  // negative: the problem's range.
  double deadMin = -1;
  double deadMax = -1;
};

struct IdentProblem {
  std::string outputName;
  std::vector<double> output;  // one sample per table row, NaN where missing
  std::vector<IdentInput> inputs;
  double step = 1;  // the sample time: the application's step, in its time unit
  // Rows fitted, 0-based and inclusive; a range past the data is cut to it.
  size_t firstRow = 0;
  size_t lastRow = static_cast<size_t>(-1);
  IdentDrift drift = IdentDrift::Bias;
  // Dead times searched, in the time unit; a negative deadMax asks for the default range (up to
  // a twentieth of the rows, at most 100 steps).
  double deadMin = 0;
  double deadMax = -1;
  // Gaps in an input of at most this many rows are bridged by a straight line; a longer gap
  // cuts the data there, and each piece starts again from rest.
  int maxGap = 10;
  // Iterations of the non-linear refinement before the fit is declared not converging.
  int maxIterations = 200;
};

struct IdentRelation {
  std::string name;  // the input
  IdentKind kind = IdentKind::First;
  double gain = 0;    // steady-state gain; for an integrating one, the output's rate per unit input
  double gainSE = 0;  // its standard error from the fit
  double t1 = 0, t2 = 0;  // time constants (0 where the kind has none)
  int delaySteps = 0;     // the dead time in steps the engine's line gives
  double dead = 0;        // the dead time that gives that line in the engine
  // The relation page's texts of this relation: K, numerator, denominator, dead time.
  std::string k, num, denum, timeDelay;
};

struct IdentResult {
  std::vector<IdentRelation> relations;  // in the order of the inputs
  double fit = 0;                        // per cent of the output's variation explained
  double residualSD = 0;                 // standard deviation of measured minus predicted
  // The prediction per row of the range (NaN where the data were cut); starts at firstRow.
  std::vector<double> predicted;
  size_t firstRow = 0;
  size_t samples = 0;  // output samples the fit used
};

// Called now and then with the fraction done (0..1); returning false stops the fit.
using IdentProgress = std::function<bool(double fraction)>;

// Fits the relations. A problem that cannot give a sound answer is refused with a message that
// says why (too few samples, an input that never moves, two inputs that move together, a column
// without numbers, no convergence, stopped by the caller).
Result<IdentResult> Identify(const IdentProblem& problem, const IdentProgress& progress = {});

// The words of the command line and the fit's grid for a kind and a structure.
const char* IdentKindWord(IdentKind kind);
bool ParseIdentStructure(std::string_view word, IdentStructure& out);
bool ParseIdentDrift(std::string_view word, IdentDrift& out);

}  // namespace vantrel
