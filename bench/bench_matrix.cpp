// One cycle of a full relation matrix: 100 x 100 second-order transfer functions with dead
// times, stepped by TunStep, against a hand-written loop doing the same arithmetic (filter,
// dead-time line, free term, sums and steady states) on compact arrays. Also a repeated
// set-up (what the range check does every cycle while a steady state stays out of range)
// against recomputing the gains alone and against a set-up that kept nothing. Prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/tables.h"
#include "model/text.h"
#include "ratio_reporter.h"

namespace vantrel {
namespace {

constexpr int kSide = 100;
constexpr int kMVs = 10;  // inputs with controlling relations; the rest predict only

// The processor can hold 100 variables, so the 100 inputs and the 100 outputs are the same
// variables: each output written in a column is an input of the next columns, as a CV could be
// an input of another matrix. Gains are small enough for the loop to stay bounded.
struct Fixture {
  std::unique_ptr<TProcessor> proc = std::make_unique<TProcessor>();
  TTun* tun = nullptr;

  Fixture() {
    TunAdd(*proc);
    tun = &proc->Tuns[1];
    for (int v = 1; v <= kSide; ++v) {
      const int p = PVAdd(*proc);
      TPV& pv = proc->PVs[p];
      pv.role = v <= kMVs ? kRoleMV : kRoleCV;
      pv.ActMode = pv.ReqMode = kModeSimulate;
      pv.CorrValue = pv.CalcValue = pv.SSvalue = pv.InitValue = 1 + 0.01 * v;
      pv.innovation = 0.1;
      pv.ControlMin = -1e9;
      pv.ControlMax = 1e9;
    }
    tun->Resize(kSide, kSide);
    for (int k = 1; k <= kSide; ++k) {
      tun->HVID[k] = tun->VVID[k] = k;
      tun->HVOrder[k] = tun->VVOrder[k] = proc->PVs[k].Order;
    }
    tun->AssociatedVSID = 1;
    for (int i = 1; i <= kSide; ++i) {
      for (int j = 1; j <= kSide; ++j) {
        TTF& tf = tun->TF(i, j);
        tf.typ = kTFTransfer;
        tf.k = 0.001 * (1 + (i * 7 + j) % 9);
        tf.c = 0.0001 * ((i + j) % 5);
        tf.num = FormatReal(0.5 * (j % 4)) + " 1";
        tf.denum = FormatReal(1 + (i % 5)) + " " + FormatReal(3 + (j % 7)) + " 1";
        tf.timeDelay = 1 + (i + 3 * j) % 9;  // 2 to 10 cells
        tf.inputOrder = tun->HVOrder[i];
        tf.OutputOrder = tun->VVOrder[j];
        tun->Ctrl(i, j) = i <= kMVs ? kCtrlControl : kCtrlPredict;
      }
    }
    TunSetup(*tun, *proc, TFContext{1, true, 0});
  }
};

void BM_TunStep(benchmark::State& state) {
  Fixture f;
  const TFContext ctx{1, false, 0};
  for (auto _ : state) {
    TunStep(*f.tun, *f.proc, ctx);
    benchmark::DoNotOptimize(f.proc->PVs[kSide].CorrValue);
  }
  state.counters["relations"] = kSide * kSide;
}
BENCHMARK(BM_TunStep);

// The same arithmetic on plain arrays: per relation the filter, the dead-time line, the free
// term and the steady state, summed per output, the output written before the next column.
// The matrix's MV chain (20 first-order steps against 10000 relations) is left out.
struct RefRelation {
  double b0c, b1c, b2c, a1c, a2c, x1, x2, y1, y2, G, c;
  int n, pos, e, sub;
  std::vector<double> cells;
};

void BM_Reference(benchmark::State& state) {
  Fixture f;
  std::vector<RefRelation> rel;
  rel.reserve(kSide * kSide);
  for (int i = 1; i <= kSide; ++i) {
    for (int j = 1; j <= kSide; ++j) {
      const TTF& tf = f.tun->TF(i, j);
      const TFFilter& fl = tf.filter;
      rel.push_back(RefRelation{fl.b0c, fl.b1c, fl.b2c, fl.a1c, fl.a2c, fl.x1, fl.x2, fl.y1, fl.y2,
                                fl.G, tf.c, tf.delay.n, tf.delay.pos, tf.delay.e, tf.delay.sub,
                                tf.delay.cells});
    }
  }
  std::vector<double> corr(kSide + 1), ss(kSide + 1), inno(kSide + 1);
  for (int v = 1; v <= kSide; ++v) {
    corr[v] = f.proc->PVs[v].CorrValue;
    ss[v] = f.proc->PVs[v].SSvalue;
    inno[v] = f.proc->PVs[v].innovation;
  }
  for (auto _ : state) {
    for (int j = 1; j <= kSide; ++j) {
      double sum = 0;
      double steady = 0;
      for (int i = 1; i <= kSide; ++i) {
        RefRelation& r = rel[(i - 1) * kSide + (j - 1)];
        const double x = corr[i];
        const double yf = r.b0c * x + r.b1c * r.x1 + r.b2c * r.x2 + r.a1c * r.y1 + r.a2c * r.y2;
        r.x2 = r.x1;
        r.y2 = r.y1;
        r.x1 = x;
        r.y1 = yf;
        double yd = yf;
        if (r.n >= 2) {
          yd = r.cells[r.pos - 1];
          if (r.sub >= r.e) {
            r.cells[r.pos - 1] = yf;
            r.pos = r.pos >= r.n ? 1 : r.pos + 1;
            r.sub = 1;
          } else {
            ++r.sub;
          }
        }
        sum += yd + r.c;
        steady += r.G * ss[i] + r.c;
      }
      corr[j] = sum + inno[j];
      ss[j] = steady + inno[j];
    }
    benchmark::DoNotOptimize(corr.data());
    benchmark::DoNotOptimize(ss.data());
  }
  state.counters["relations"] = kSide * kSide;
}
BENCHMARK(BM_Reference);

// The range check's set-up, repeated with nothing changed in the model.
void BM_RepeatedSetup(benchmark::State& state) {
  Fixture f;
  const TFContext ctx{1, false, 0};
  for (auto _ : state) {
    TunSetup(*f.tun, *f.proc, ctx);
    benchmark::DoNotOptimize(f.tun->Kmodel(kSide, kSide));
  }
}
BENCHMARK(BM_RepeatedSetup);

// The same set-up when nothing was kept: every text read and every filter designed again.
void BM_SetupFromScratch(benchmark::State& state) {
  Fixture f;
  const TFContext ctx{1, false, 0};
  for (auto _ : state) {
    state.PauseTiming();
    for (int j = 1; j <= kSide; ++j) {
      TTF* column = f.tun->TFColumn(j);
      for (int i = 0; i < kSide; ++i) column[i].prepared = TFPrepared{};
    }
    for (TTF& cor : f.tun->corrector) cor.prepared = TFPrepared{};
    state.ResumeTiming();
    TunSetup(*f.tun, *f.proc, ctx);
    benchmark::DoNotOptimize(f.tun->Kmodel(kSide, kSide));
  }
}
BENCHMARK(BM_SetupFromScratch);

// What the set-up cannot avoid: the gains of every relation, walked in storage order.
void BM_GainsOnly(benchmark::State& state) {
  Fixture f;
  TTun& t = *f.tun;
  for (auto _ : state) {
    for (int j = 1; j <= kSide; ++j) {
      TTF* column = t.TFColumn(j);
      const uint8_t* ctrl = t.CtrlColumn(j);
      double* kmodel = t.KmodelColumn(j);
      for (int i = 0; i < kSide; ++i) {
        kmodel[i] = ctrl[i] != kCtrlNone ? TFGain(column[i], *f.proc) : 0.0;
      }
    }
    benchmark::DoNotOptimize(t.Kmodel(kSide, kSide));
  }
}
BENCHMARK(BM_GainsOnly);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vantrel::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_TunStep") && t.count("BM_Reference") && t["BM_Reference"] > 0) {
    std::printf("TunStep / reference loop: %.2f (goal <= 2)\n",
                t["BM_TunStep"] / t["BM_Reference"]);
  }
  if (t.count("BM_RepeatedSetup") && t.count("BM_GainsOnly") && t["BM_GainsOnly"] > 0) {
    std::printf("repeated TunSetup / gains alone: %.2f\n",
                t["BM_RepeatedSetup"] / t["BM_GainsOnly"]);
  }
  if (t.count("BM_RepeatedSetup") && t.count("BM_SetupFromScratch") &&
      t["BM_SetupFromScratch"] > 0) {
    std::printf("repeated TunSetup / TunSetup from scratch: %.2f\n",
                t["BM_RepeatedSetup"] / t["BM_SetupFromScratch"]);
  }
  benchmark::Shutdown();
  return 0;
}
