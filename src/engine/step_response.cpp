#include "engine/step_response.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/transfer.h"
#include "expr/formula.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

// The response has settled once it stays this close to its gain (relative to the gain, or to
// the peak when the gain is 0) for a quarter of the time it took to get there.
constexpr double kSettleBand = 1e-3;
constexpr double kBand95 = 0.05;
constexpr int kMinSettledSteps = 10;
// An integrating relation is shown this long after its dead time, or five lags when longer.
constexpr int kRampSteps = 100;
// A relation without dynamics is shown over this many steps.
constexpr int kStaticSteps = 10;

StepResponse Fail(std::string why) {
  StepResponse r;
  r.error = std::move(why);
  return r;
}

// A relation without dynamics follows its input at once, or `dead` later: one jump.
StepResponse Static(double gain, double step, double dead = 0) {
  StepResponse r;
  r.gain = gain;
  r.t95 = dead;
  r.points = {{0, 0}};
  if (dead > 0) r.points.push_back({dead, 0});
  r.points.push_back({dead, gain});
  r.points.push_back({dead + kStaticSteps * step, gain});
  return r;
}

// The denominator of the designed filter, z^2 - a1c z - a2c, has both roots inside the unit
// circle (the conditions of Jury's test for a second-order polynomial).
bool Stable(const TFFilter& f) {
  return std::fabs(f.a2c) < 1 && 1 - f.a1c - f.a2c > 0 && 1 + f.a1c - f.a2c > 0;
}

// A processor holding copies of the variables of `proc` at the same positions, so that a
// formula can be checked and evaluated, and an input moved, without touching the model.
std::unique_ptr<TProcessor> ScratchCopy(const TProcessor& proc) {
  auto scratch = std::make_unique<TProcessor>();
  for (const TPV& pv : proc.PVs) scratch->PVs.Append(std::make_unique<TPV>(pv));
  return scratch;
}

int InputPos(const TProcessor& proc, const TTF& tf) {
  if (tf.inputOrder >= 1) return PVPosByOrder(proc, tf.inputOrder);
  return proc.PVs.Valid(tf.inputID) ? tf.inputID : 0;
}

// How much the relation's formula moves when its input variable rises by 1 from its current
// value; sets `why` when it cannot be told.
double FormulaRise(TTF& tf, TProcessor& scratch, std::string& why) {
  if (tf.expression.Source.empty()) {
    why = "Нет выражения";
    return 0;
  }
  std::string message = FormulaCheck(tf.expression, scratch);
  if (!tf.expression.Checked) {
    why = std::move(message);
    return 0;
  }
  const int in = InputPos(scratch, tf);
  if (in == 0) {
    why = "Входная переменная связи не найдена";
    return 0;
  }
  // The engine takes a failed evaluation as 0; shown as a response, that would be a made-up
  // jump or a gain of 0, so a failure is said as such.
  double& x = scratch.PVs[in].CorrValue;
  const double x0 = x;
  const std::optional<double> f0 = FormulaTryEvalCurrent(tf.expression, scratch);
  x = x0 + 1;
  const std::optional<double> f1 = FormulaTryEvalCurrent(tf.expression, scratch);
  x = x0;
  const double rise = f0 && f1 ? *f1 - *f0 : NAN;
  if (!std::isfinite(rise)) why = "Функция не вычисляется при текущих значениях переменных";
  return rise;
}

// Keeps every stride-th cycle of `ys` (and the last), starting the curve at (0, 0). ys[k] is
// the output of the (k+1)-th cycle after the step, at (k+1) steps.
std::vector<StepPoint> Thinned(const std::vector<double>& ys, double step) {
  const size_t n = ys.size();
  const size_t stride =
      std::max<size_t>(1, (n + kStepResponseMaxPoints - 1) / kStepResponseMaxPoints);
  std::vector<StepPoint> points;
  points.reserve(n / stride + 2);
  points.push_back({0, 0});
  for (size_t k = 0; k < n; ++k) {
    if (k % stride == 0 || k + 1 == n) {
      points.push_back({static_cast<double>(k + 1) * step, ys[k]});
    }
  }
  return points;
}

// The filter holds no past values: its output is its input times b0c at once.
bool Memoryless(const TFFilter& f) {
  return f.b1c == 0 && f.b2c == 0 && f.a1c == 0 && f.a2c == 0;
}

StepResponse TransferResponse(const TTF& rel, const TProcessor& proc, double step) {
  TTF tf = rel;
  tf.initial.clear();  // the response starts from rest, not from stated outputs
  tf.prepared = TFPrepared{};
  std::unique_ptr<TProcessor> scratch =
      tf.KFunction ? ScratchCopy(proc) : std::make_unique<TProcessor>();
  double rise = 1;
  if (tf.KFunction) {
    std::string why;
    rise = FormulaRise(tf, *scratch, why);
    if (!why.empty()) return Fail(why);
  }
  // The design of a preparation (K = 1 when K is a formula: the formula feeds the filter).
  TFPrepare(tf, *scratch, TFContext{step, false, 0});
  if (tf.a0 * step * step + tf.a1 * step + tf.a2 == 0) {
    return Fail("Передаточная функция не вычисляется при шаге " + FormatReal(step));
  }
  TFFilter& f = tf.filter;
  if ((f.b0c == 0 && f.b1c == 0 && f.b2c == 0) || rise == 0) return Static(0, step);
  const bool integrating = IsZero(tf.a0);
  if (!integrating && !Stable(f)) {
    return Fail("Переходный процесс расходится: знаменатель неустойчив при этом шаге");
  }
  f.x1 = f.x2 = f.y1 = f.y2 = 0;
  TFDelayInit(tf.delay, tf.timeDelay, step, 0);
  const long long dead = tf.delay.n >= 2 ? static_cast<long long>(tf.delay.n) * tf.delay.e : 0;
  if (Memoryless(f)) return Static(f.b0c * rise, step, static_cast<double>(dead) * step);

  const double gain = integrating ? 0 : tf.k * tf.prepared.b0 / tf.a0 * rise;
  long long last = kStepResponseMaxSteps;
  if (integrating) {
    const double lag = IsZero(tf.a1) ? 0 : std::fabs(tf.a2 / tf.a1) / step;
    last = std::min<long long>(dead + std::max<double>(kRampSteps, 5 * lag), last);
  }
  std::vector<double> ys;
  double peak = 0;
  long long outside = 0;  // the last cycle outside the settling band
  bool settled = integrating;
  for (long long k = 1; k <= last; ++k) {
    const double y = TFDelayStep(tf.delay, TFFilterStep(f, rise));
    if (!std::isfinite(y)) return Fail("Переходный процесс не вычисляется: переполнение");
    ys.push_back(y);
    peak = std::max(peak, std::fabs(y));
    if (integrating) continue;
    const double scale = gain != 0 ? std::fabs(gain) : peak;
    if (k <= dead + 2 || std::fabs(y - gain) > kSettleBand * scale) outside = k;
    if (k - outside >= std::max<long long>(kMinSettledSteps, outside / 4)) {
      settled = true;
      break;
    }
  }
  if (!settled) {
    return Fail("Переходный процесс не устанавливается за " +
                std::to_string(kStepResponseMaxSteps) + " шагов");
  }

  StepResponse r;
  r.integrating = integrating;
  r.points = Thinned(ys, step);
  if (!integrating) {
    r.gain = gain;
    const double band = kBand95 * (gain != 0 ? std::fabs(gain) : peak);
    size_t away = 0;  // the cycles up to the last one outside the band
    for (size_t k = 0; k < ys.size(); ++k) {
      if (std::fabs(ys[k] - gain) > band) away = k + 1;
    }
    // The first cycle of those that stay within the band, at its own time.
    r.t95 = static_cast<double>(away + 1) * step;
  }
  return r;
}

}  // namespace

StepResponse StepResponseOf(const TTF& tf, const TProcessor& proc, double step) {
  if (!(step > 0) || !std::isfinite(step)) return Fail("Шаг расчета должен быть больше нуля");
  switch (tf.typ) {
    case kTFNone:
      return Fail("Нет связи");
    case kTFLinear:
      return Static(tf.k, step);
    case kTFEquality:
      return Static(1, step);
    case kTFAlgebraic: {
      TTF copy = tf;
      std::unique_ptr<TProcessor> scratch = ScratchCopy(proc);
      std::string why;
      const double rise = FormulaRise(copy, *scratch, why);
      if (!why.empty()) return Fail(why);
      return Static(rise, step);
    }
    case kTFTransfer:
      return TransferResponse(tf, proc, step);
    default:
      return Fail("Неизвестный вид связи");
  }
}

}  // namespace vantrel
