// The cached row writer against the plain one: every row, byte for byte, while values move in
// random places (numbers of every kind, texts the file must rewrite, booleans, list lengths,
// relations) and the structure changes now and then.
#include "archive/row_cache.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/columns.h"
#include "support/archive_fixture.h"

namespace vantrel {
namespace {

using testing::At;
using testing::FileLines;

std::string PlainRow(const Workspace& ws, std::string_view stamp) {
  std::string row;
  AppendArchiveRow(ws, stamp, row);
  return row + "\r\n";
}

// Two applications, three processors, every kind of table with a few records.
void VariedModel(Workspace& ws) {
  AppAddWithProcessor(ws);
  ProcAddFull(ws.Apps[1]);
  AppAddWithProcessor(ws);
  ws.CurApp = 1;
  ws.CurProc = 1;
  ws.Apps[1].GoApp = true;
  for (TApp& app : ws.Apps) {
    for (TProcessor& p : app.Procs) {
      for (int i = 0; i < 6; ++i) p.PVs[PVAdd(p)].role = static_cast<uint8_t>(i % 5);
      for (int i = 0; i < 2; ++i) p.EFs[EFAdd(p)].PVNum = 3;
      VSAdd(p);
      p.Tuns[1].Resize(3, 4);
      p.Tuns[TunAdd(p)].Resize(2, 2);
      ServerAdd(p);
      LinkAdd(p);
      LinkAdd(p);
      WDAdd(p);
    }
  }
}

// Random values and places. Values repeat often, so that unchanged cells are common, and
// include everything the formats treat specially.
class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  double Real() {
    static const double kSpecial[] = {0.0,
                                      -0.0,
                                      1.0,
                                      -2.5,
                                      0.1,
                                      1.0 / 3,
                                      0.0001,
                                      0.00001,
                                      999999999999999.0,
                                      1e15,
                                      9.9999999999999995,
                                      0.12345678901234549,
                                      1.5e20,
                                      5e-324,
                                      std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
    switch (Pick(3)) {
      case 0:
        return kSpecial[Pick(std::size(kSpecial))];
      case 1:
        return Pick(-1000, 1000);
      default:
        return (Chance(0.5) ? 1 : -1) * std::uniform_real_distribution<double>(1, 10)(rng_) *
               std::pow(10.0, Pick(-7, 17));
    }
  }
  std::string Text() {
    static const char* kTexts[] = {"",
                                   "a",
                                   "1",
                                   "10 1",
                                   "x;y",
                                   "line\r\nbreak",
                                   "Задвижка",
                                   "Ж;\n",
                                   "Ж",
                                   "\xC6",  // "Ж" in the file's code page; invalid UTF-8: "?"
                                   "\xff\xfe bad",
                                   "\xF0\x9F\x98\x80 emoji",
                                   "(1+s)/(5*s+1)"};
    if (Chance(0.1)) return std::string(static_cast<size_t>(Pick(16, 400)), 'q');
    return kTexts[Pick(std::size(kTexts))];
  }

  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

// One random change of a value somewhere in the model.
void ChangeValue(Workspace& ws, Mutator& m) {
  TApp& app = ws.Apps[m.Pick(1, ws.AppN())];
  TProcessor& p = app.Procs[m.Pick(1, app.ProcN())];
  switch (m.Pick(12)) {
    case 0: {
      TPV& v = p.PVs[m.Pick(1, p.PVN())];
      double* reals[] = {&v.ProcValue, &v.CalcValue, &v.CorrValue, &v.OldValue, &v.SV,
                         &v.LimitMin,  &v.Kalman,    &v.LabValue,  &v.MVOutput};
      *reals[m.Pick(std::size(reals))] = m.Real();
      v.Trajectory[m.Pick(1, kTrajectoryLen)] = m.Real();
      break;
    }
    case 1: {
      TPV& v = p.PVs[m.Pick(1, p.PVN())];
      std::string* texts[] = {&v.name, &v.unitstr, &v.comment, &v.LabTime, &v.LabUpdateTime};
      *texts[m.Pick(std::size(texts))] = m.Text();
      break;
    }
    case 2: {
      TPV& v = p.PVs[m.Pick(1, p.PVN())];
      v.limited = m.Chance(0.5);
      v.ServiceMode = m.Chance(0.5);
      v.ValueStatus = static_cast<uint8_t>(m.Pick(256));
      v.priority = m.Pick(-5, 5);
      break;
    }
    case 3:
    case 4: {
      TTun& t = p.Tuns[m.Pick(1, p.TunN())];
      TTF& tf = t.TF(m.Pick(1, t.HVN()), m.Pick(1, t.VVN()));
      switch (m.Pick(7)) {
        case 0:
          tf.output = m.Real();
          break;
        case 1:
          tf.k = m.Real();
          tf.c = m.Real();
          break;
        case 2:
          tf.inputID = m.Pick(-3, 300);
          tf.typ = m.Pick(0, 3);
          break;
        case 3:
          tf.num = m.Text();
          break;
        case 4:
          tf.denum = m.Text();
          tf.initial = m.Text();
          break;
        case 5:
          tf.expression.Source = m.Text();
          break;
        default:
          tf.dispersion = m.Real();
          tf.timeDelay = m.Real();
          break;
      }
      break;
    }
    case 5: {
      TTun& t = p.Tuns[m.Pick(1, p.TunN())];
      const int i = m.Pick(1, t.HVN());
      const int j = m.Pick(1, t.VVN());
      t.Ctrl(i, j) = static_cast<uint8_t>(m.Pick(3));
      t.Kmodel(i, j) = m.Real();
      t.MVN = m.Pick(0, 5);
      t.T[m.Pick(1, 5)] = m.Real();
      t.HVID[m.Pick(1, 3)] = m.Pick(0, 9);
      t.NeedsSetup = m.Chance(0.5);
      break;
    }
    case 6: {
      TEF& e = p.EFs[m.Pick(1, p.EFN())];
      e.PVNum = m.Pick(0, 6);
      e.K[m.Pick(1, 6)] = m.Real();
      e.Ctrl[m.Pick(1, 6)] = static_cast<uint8_t>(m.Pick(256));
      e.OptimizationDirect = static_cast<uint8_t>(m.Pick(6));
      if (m.Chance(0.3)) e.name = m.Text();
      break;
    }
    case 7: {
      TVarSet& s = p.VSs[m.Pick(1, p.VSN())];
      s.VarN = m.Pick(0, 4);
      s.VarID[m.Pick(1, 4)] = m.Pick(0, 9);
      s.KPIVS = m.Real();
      if (m.Chance(0.3)) s.comment = m.Text();
      break;
    }
    case 8:
      app.CurTime = m.Real();
      app.GoApp = m.Chance(0.5);
      if (m.Chance(0.3)) app.name = m.Text();
      break;
    case 9:
      p.KPIPr = m.Real();
      p.isAlive = m.Pick(-100, 100);
      if (m.Chance(0.3)) p.IsAliveTag = m.Text();
      break;
    case 10:
      p.Servers[1].alias = m.Text();
      p.Links[m.Pick(1, p.LinkN())].LinkHealth = static_cast<uint8_t>(m.Pick(3));
      p.WDLinks[1].Value = m.Pick(-9, 9);
      break;
    default: {
      TPV& v = p.PVs[m.Pick(1, p.PVN())];
      v.ProcValue = v.ProcValue;  // written but unchanged
      break;
    }
  }
}

// A step of a run: every relation's output and every variable's value moves. The relations
// move as the engine moves them, through their working state, so that their matrices' revisions
// stand and the cache takes only their outputs.
void Step(Workspace& ws, double factor) {
  for (TApp& app : ws.Apps) {
    for (TProcessor& p : app.Procs) {
      for (TTun& t : p.Tuns) {
        for (int j = 1; j <= t.VVN() && t.HVN() > 0; ++j) {
          TTF* column = t.WorkingColumn(j);
          for (int i = 0; i < t.HVN(); ++i) column[i].output = column[i].output * factor + 1;
        }
      }
      for (TPV& v : p.PVs) {
        v.OldValue = v.ProcValue;
        v.ProcValue = v.ProcValue * factor + 0.5;
      }
    }
  }
}

// A change of the model's shape: the layout the cache was built for no longer holds.
void ChangeStructure(Workspace& ws, Mutator& m) {
  TProcessor& p = ws.Apps[1].Procs[m.Pick(1, ws.Apps[1].ProcN())];
  switch (m.Pick(6)) {
    case 0:
      if (!p.PVs.Full()) PVAdd(p);
      break;
    case 5:
      // Matrices change places: a copy of one is added (it keeps the revision of its relations)
      // or the first is deleted (its successor takes its place and its column names).
      if (p.TunN() > 1 && m.Chance(0.5)) {
        TunDelete(p, 1);
      } else if (!p.Tuns.Full()) {
        const int n = TunAdd(p);
        p.Tuns[n] = p.Tuns[m.Pick(1, n - 1)];
      }
      break;
    case 1:
      p.PVs[m.Pick(1, p.PVN())].role = static_cast<uint8_t>(m.Pick(5));
      break;
    case 2: {
      TTun& t = p.Tuns[m.Pick(1, p.TunN())];
      t.Resize(m.Pick(1, 4), m.Pick(1, 4));
      break;
    }
    case 3:
      if (p.EFN() > 1) {
        EFDelete(p, 1);
      } else {
        EFAdd(p);
      }
      break;
    default:
      if (!p.Links.Full()) LinkAdd(p);
      break;
  }
}

using RowCache = testing::ArchiveTest;

TEST_F(RowCache, EveryRowEqualsThePlainWriter) {
  struct Case {
    const char* name;
    uint64_t seed;
    int changesPerRow;  // random value changes between two rows (at most)
    double structure;   // chance of a shape change before a row
  };
  const Case cases[] = {
      {"steps only", 1, 0, 0.0},
      {"few changes", 2, 3, 0.0},
      {"many changes", 3, 40, 0.0},
      {"with shape changes", 4, 10, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    VariedModel(ws);
    Mutator m(c.seed);
    ArchiveRowCache cache;
    for (int row = 0; row < 300; ++row) {
      if (m.Chance(0.7)) Step(ws, 1.0 + 1e-3 * m.Pick(1, 7));
      for (int k = m.Pick(0, c.changesPerRow); k > 0; --k) ChangeValue(ws, m);
      if (m.Chance(c.structure)) ChangeStructure(ws, m);
      if (m.Chance(0.02)) SetDecimalSeparator(DecimalSeparator() == '.' ? ',' : '.');
      if (row % 97 == 96) cache = ArchiveRowCache(cache);  // a copy starts afresh
      const std::string stamp = "12.03.2023/9:05:" + std::to_string(row % 60);
      const std::string_view got = cache.Row(ws, stamp, "\r\n");
      ASSERT_EQ(got, PlainRow(ws, stamp)) << "row " << row;
    }
    EXPECT_GT(cache.MemoryBytes(), 0u);
    SetDecimalSeparator('.');
  }
}

// The archive file through the run: rows, rotations and re-checks all leave exactly the rows the
// plain writer gives.
TEST_F(RowCache, ArchiveFileHoldsThePlainRows) {
  Workspace ws;
  VariedModel(ws);
  Mutator m(5);
  ArchiveState state;
  ArchivePrepare(state, Path("arc.csv"));
  for (int row = 0; row < 80; ++row) {
    Step(ws, 1.001);
    for (int k = m.Pick(0, 5); k > 0; --k) ChangeValue(ws, m);
    if (row % 20 == 10) ChangeStructure(ws, m);
    if (row == 50) ArchiveUseFile(state, Path("other.csv"));
    const ArchiveDateTime now = At(12, 9, row / 60, row % 60);
    ASSERT_TRUE(ArchiveWriteRow(state, ws, now).ok()) << row;
    const std::string expected = PlainRow(ws, FormatArchiveStamp(now, state.Format));
    const auto lines = FileLines(state.ArchiveFileName);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back() + "\r\n", expected) << "row " << row;
  }
}

}  // namespace
}  // namespace vantrel
