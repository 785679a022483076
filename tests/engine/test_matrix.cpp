// The relation matrix in the engine: setting it up (TunSetup, TunBuild), stepping it and
// predicting its outputs.

#include "engine/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/tun_edit.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {
namespace {

constexpr TFContext kSeat{1, true, 0};
constexpr TFContext kRun{1, false, 0};

// Reads a number written with either separator the way the C library reads it.
double PointRead(std::string text) {
  for (char& ch : text) {
    if (ch == ',') ch = '.';
  }
  return std::strtod(text.c_str(), nullptr);
}

// A processor with one relation matrix; variables are added with wide ranges at a value.
struct Plant {
  TProcessor proc;
  Plant() { TunAdd(proc); }
  TTun& tun() { return proc.Tuns[1]; }
  TPV& pv(int pos) { return proc.PVs[pos]; }

  int Var(const char* name, uint8_t role, double value) {
    const int p = PVAdd(proc);
    TPV& v = proc.PVs[p];
    v.name = name;
    v.role = role;
    v.io = kIoBasic;
    v.ProcValue = v.CalcValue = v.CorrValue = v.SSvalue = v.InitValue = v.OldCalcValue = value;
    v.innovation = 0;
    v.ControlMin = v.LimitMin = -1e6;
    v.ControlMax = v.LimitMax = 1e6;
    v.MoveControl = false;
    v.ActMode = v.ReqMode = kModeSimulate;
    return p;
  }
  int Set(const std::vector<int>& members) {
    const int s = VSAdd(proc);
    TVarSet& set = proc.VSs[s];
    for (int m : members) {
      ++set.VarN;
      set.VarID[set.VarN] = m;
      set.VarOrder[set.VarN] = proc.PVs[m].Order;
    }
    VSPrepare(proc, set);
    return s;
  }
  // Puts a relation into cell (i, j) between the matrix's input i and output j.
  TTF& Relation(int i, int j, int typ, double k, const char* denum = "1", uint8_t ctrl = 1,
                double c = 0) {
    TTF& tf = tun().TF(i, j);
    tf = TTF{};
    tf.typ = typ;
    tf.k = k;
    tf.c = c;
    tf.num = "1";
    tf.denum = denum;
    tf.inputOrder = proc.PVs[tun().HVID[i]].Order;
    tf.OutputOrder = proc.PVs[tun().VVID[j]].Order;
    tun().Ctrl(i, j) = ctrl;
    return tf;
  }
};

TEST(TunSetup, ClassesInputsAndFreezesInactiveVariables) {
  Plant p;
  const int m1 = p.Var("M1", kRoleMV, 1), m2 = p.Var("M2", kRoleMV, 2);
  const int c1 = p.Var("C1", kRoleCV, 0), c2 = p.Var("C2", kRoleCV, 0);
  TunBuild(p.tun(), p.proc, p.Set({m1, m2, c1, c2}));
  p.Relation(1, 1, kTFLinear, 2);
  p.Relation(2, 1, kTFLinear, 3, "1", kCtrlPredict);
  p.Relation(2, 2, kTFTransfer, 4, "5 1", kCtrlPredict);
  p.Relation(1, 2, kTFLinear, 5);
  TunSetup(p.tun(), p.proc, kSeat);

  // An input whose relations are all for prediction is a DV with gains but no MV chain.
  EXPECT_EQ(p.tun().MVN, 1);
  EXPECT_EQ(p.tun().MVI[1], 1);
  EXPECT_EQ(p.tun().DVN, 1);
  EXPECT_EQ(p.tun().DVI[1], 2);
  EXPECT_DOUBLE_EQ(p.tun().Kmodel(2, 1), 3);
  EXPECT_DOUBLE_EQ(p.tun().Kmodel(2, 2), 4);
  for (const RegLink& l : p.tun().regLinks) EXPECT_NE(l.MVID, m2);
  p.pv(m2).CalcValue = 55;
  TunStep(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(p.pv(m2).CalcValue, 55);
  EXPECT_DOUBLE_EQ(p.pv(c1).CalcValue, 2 * 1 + 3 * 2);

  // An inactive output keeps its values; the relations of an inactive input keep their state
  // and leave the sums.
  p.pv(c2).ActMode = kModeInactive;
  p.pv(c2).CalcValue = 11;
  p.pv(c2).CorrValue = 12;
  p.pv(c2).SSvalue = 13;
  p.pv(m2).ActMode = kModeInactive;
  const TFFilter frozen = p.tun().TF(2, 2).filter;
  TunStep(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(p.pv(c2).CalcValue, 11);
  EXPECT_DOUBLE_EQ(p.pv(c2).CorrValue, 12);
  EXPECT_DOUBLE_EQ(p.pv(c2).SSvalue, 13);
  EXPECT_DOUBLE_EQ(p.tun().TF(2, 2).filter.x1, frozen.x1);
  EXPECT_DOUBLE_EQ(p.tun().TF(2, 2).filter.y1, frozen.y1);
  EXPECT_DOUBLE_EQ(p.pv(c1).CalcValue, 2 * 1);
  // Inactive variables get no gains at the next set-up.
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(p.tun().Kmodel(2, 1), 0);
  EXPECT_DOUBLE_EQ(p.tun().Kmodel(1, 2), 0);
}

TEST(TunStep, MVLimits) {
  struct Case {
    double planned, want;
  };
  const Case cases[] = {{13, 11}, {7, 8}, {10.3, 10}, {10.6, 10.6}, {NAN, -100}};
  TPV mv;
  mv.MoveControl = true;
  mv.MaxMoveUp = 1;
  mv.MaxMoveDown = 2;
  mv.MinMove = 0.5;
  mv.OldCalcValue = 10;
  mv.ControlMin = -100;
  mv.ControlMax = 100;
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MVLimited(mv, c.planned), c.want) << c.planned;
  mv.MoveControl = false;
  mv.ControlMin = 0;
  mv.ControlMax = 12;
  EXPECT_DOUBLE_EQ(MVLimited(mv, 13), 12);
  EXPECT_DOUBLE_EQ(MVLimited(mv, -1), 0);
  EXPECT_DOUBLE_EQ(MVLimited(mv, NAN), 0);

  // In the cycle the limited value becomes the MV's CalcValue, ProcValue and CorrValue.
  Plant p;
  const int m = p.Var("M", kRoleMV, 10), c = p.Var("C", kRoleCV, 0);
  TunBuild(p.tun(), p.proc, p.Set({m, c}));
  p.Relation(1, 1, kTFLinear, 1);
  TunSetup(p.tun(), p.proc, kSeat);
  TPV& v = p.pv(m);
  v.MoveControl = true;
  v.MaxMoveUp = 1;
  v.MaxMoveDown = 2;
  v.MinMove = 0.5;
  v.OldCalcValue = 10;
  v.SSvalue = 13;
  TunStep(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(v.CalcValue, 11);
  EXPECT_DOUBLE_EQ(v.ProcValue, 11);
  EXPECT_DOUBLE_EQ(v.CorrValue, 11);
  EXPECT_DOUBLE_EQ(p.pv(c).CalcValue, 11);
}

TEST(TunSetup, CorrectorBySpeedFactor) {
  // 2 s^2 + 3 s + 1: d = (sqrt(9 - 8) + 9) / 4 = 2.5.
  struct Case {
    double kk, g;
    const char* denum;
  };
  const Case cases[] = {{0, 2.5, "2.5 1"}, {-10, 0.5, "0.5 1"}, {10, 12.5, "12.5 1"}};
  for (const Case& c : cases) {
    Plant p;
    const int m = p.Var("M", kRoleMV, 4), cv = p.Var("C", kRoleCV, 0);
    TunBuild(p.tun(), p.proc, p.Set({m, cv}));
    p.Relation(1, 1, kTFTransfer, 1, "2 3 1");
    p.tun().KK[1] = c.kk;
    p.tun().CorrectorOn = true;
    TunSetup(p.tun(), p.proc, kSeat);
    const TTF& cor = p.tun().corrector[0];
    EXPECT_EQ(cor.num, "2.5 1") << c.kk;
    EXPECT_EQ(cor.denum, c.denum) << c.kk;
    EXPECT_DOUBLE_EQ(p.tun().Tr[1], 3 * c.g) << c.kk;
    // Seated at the MV's value, the MV stays there while its plan does not move.
    TunStep(p.tun(), p.proc, kRun);
    EXPECT_NEAR(p.pv(m).CalcValue, 4, 1e-12) << c.kk;
  }
  EXPECT_DOUBLE_EQ(CorrectorLead(1, 5, 4), 4.5);
  EXPECT_DOUBLE_EQ(CorrectorLead(1, 1, 1), 0.75);  // complex poles: the root term is 0
}

TEST(TunSetup, CorrectorOfSpeedFactorZeroChangesNothing) {
  Plant p;
  const int m = p.Var("M", kRoleMV, 0), cv = p.Var("C", kRoleCV, 0);
  TunBuild(p.tun(), p.proc, p.Set({m, cv}));
  p.Relation(1, 1, kTFTransfer, 1, "2 3 1");
  TunSetup(p.tun(), p.proc, kSeat);
  TTF& cor = p.tun().corrector[0];
  for (double x : {1.0, 1.0, 3.0, -2.0}) EXPECT_NEAR(TFStep(cor, p.proc, x), x, 1e-12);
}

// The texts of a corrector read back as the very numbers they show, exponents included.
TEST(TunSetup, CorrectorTextsReadBackExactly) {
  const double leads[] = {2.5, 0.3, 1234.5, 12345.678, 123456789.0, 0.000123456, 0.0000123456};
  for (char sep : {'.', ','}) {
    SetDecimalSeparator(sep);
    for (double lead : leads) {
      Plant p;
      const int m = p.Var("M", kRoleMV, 0), cv = p.Var("C", kRoleCV, 0);
      TunBuild(p.tun(), p.proc, p.Set({m, cv}));
      // With no s^2 term the lead is the s coefficient itself.
      const std::string denum = FormatRealExact(lead) + " 1";
      p.Relation(1, 1, kTFTransfer, 1, denum.c_str());
      p.tun().KK[1] = 2;
      TunSetup(p.tun(), p.proc, kSeat);
      const TTF& cor = p.tun().corrector[0];
      const double d = CorrectorLead(0, lead, 1);
      const std::string shown = FormatReal(d);
      ASSERT_EQ(cor.num, shown + " 1");
      EXPECT_EQ(ParseCoefficients(cor.num), (std::vector<double>{PointRead(shown), 1})) << cor.num;
      const double lag = PointRead(FormatReal(CorrectorLag(d, 2)));
      EXPECT_EQ(cor.a1, lag) << cor.denum;
    }
  }
  SetDecimalSeparator('.');
}

// The dynamics page redesigns the correctors alone; they come out as a set-up makes them.
TEST(TunDesignCorrectors, GivesWhatASetUpGives) {
  auto build = [](Plant& p) {
    const int m1 = p.Var("M1", kRoleMV, 1), m2 = p.Var("M2", kRoleMV, 2);
    const int c1 = p.Var("C1", kRoleCV, 0), c2 = p.Var("C2", kRoleCV, 0);
    TunBuild(p.tun(), p.proc, p.Set({m1, m2, c1, c2}));
    p.Relation(1, 1, kTFTransfer, 1, "2 3 1");
    p.Relation(1, 2, kTFTransfer, 1, "4 1");
    p.Relation(2, 1, kTFTransfer, 1, "10 1");
    p.Relation(2, 2, kTFLinear, 3);  // no transfer function: the first output decides
    p.tun().KK[1] = -4;
    p.tun().KK[2] = 6;
  };
  Plant alone, setUp;
  build(alone);
  build(setUp);
  TunDesignCorrectors(alone.tun(), alone.proc, 1);
  TunSetup(setUp.tun(), setUp.proc, kSeat);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(alone.tun().corrector[i - 1].num, setUp.tun().corrector[i - 1].num) << i;
    EXPECT_EQ(alone.tun().corrector[i - 1].denum, setUp.tun().corrector[i - 1].denum) << i;
    EXPECT_DOUBLE_EQ(alone.tun().Tr[i], setUp.tun().Tr[i]) << i;
  }
  EXPECT_EQ(alone.tun().corrector[0].num, "4 1");  // the last output's lead
  EXPECT_EQ(alone.tun().corrector[1].num, "10 1");
}

TEST(TunSetup, RegulatorLinks) {
  struct Case {
    double k0, T;
    double gain;
  };
  // An integrating relation: gain K0 / T, or 1 without K0.
  const Case cases[] = {{0, 1, 1}, {2, 0.5, 4}};
  for (const Case& c : cases) {
    Plant p;
    const int m = p.Var("M", kRoleMV, 0), cv = p.Var("C", kRoleCV, 3);
    TunBuild(p.tun(), p.proc, p.Set({m, cv}));
    p.Relation(1, 1, kTFTransfer, 1, "1 0");
    p.tun().K0[1] = c.k0;
    TunSetup(p.tun(), p.proc, TFContext{c.T, true, 0});
    ASSERT_EQ(p.tun().regLinks.size(), 1u);
    const RegLink& l = p.tun().regLinks[0];
    EXPECT_EQ(l.kind, kRegLinkIntegrating);
    EXPECT_DOUBLE_EQ(l.gain, c.gain);
    EXPECT_EQ(l.MVID, m);
    EXPECT_EQ(l.CVID, cv);
    // The MV follows the error; the steady states are the setpoint and 0.
    p.pv(cv).SV = 5;
    TunStep(p.tun(), p.proc, TFContext{c.T, false, 0});
    EXPECT_DOUBLE_EQ(p.pv(cv).EV, 5 - 3);
    EXPECT_DOUBLE_EQ(p.pv(m).CalcValue, 2 * c.gain);
    EXPECT_DOUBLE_EQ(p.pv(m).SSvalue, 0);
    EXPECT_DOUBLE_EQ(p.pv(cv).SSvalue, 5);
  }

  // An I-regulator for a CV held at its setpoint.
  Plant p;
  const int m = p.Var("M", kRoleMV, 0), cv = p.Var("C", kRoleCV, 0);
  TunBuild(p.tun(), p.proc, p.Set({m, cv}));
  p.Relation(1, 1, kTFLinear, 2);
  p.pv(m).LimitMin = 0;
  p.pv(m).LimitMax = 100;
  p.pv(cv).LimitMin = 0;
  p.pv(cv).LimitMax = 50;
  p.pv(cv).OptimizationDirect = kOptDirectSV;
  p.tun().K0[1] = 0.5;
  TunSetup(p.tun(), p.proc, kSeat);
  EXPECT_TRUE(p.tun().regLinks.empty());  // only while I-regulation is switched on
  p.tun().IRegulatorOn = true;
  TunSetup(p.tun(), p.proc, kSeat);
  ASSERT_EQ(p.tun().regLinks.size(), 1u);
  EXPECT_EQ(p.tun().regLinks[0].kind, kRegLinkI);
  EXPECT_DOUBLE_EQ(p.tun().regLinks[0].gain, 0.5 * 100 / 50 / 1);
}

TEST(TunStart, EachOutputGetsItsOwnInnovation) {
  for (bool zero : {false, true}) {
    Plant p;
    p.proc.InitInnoToZero = zero;
    const int m = p.Var("M", kRoleMV, 2);
    const int c1 = p.Var("C1", kRoleCV, 10), c2 = p.Var("C2", kRoleCV, 20);
    TunBuild(p.tun(), p.proc, p.Set({m, c1, c2}));
    p.Relation(1, 1, kTFTransfer, 3, "5 1");
    p.Relation(1, 2, kTFLinear, 4, "1", kCtrlControl, 1);
    p.tun().T[1] = 5;
    p.tun().MVTF[0].denum = "5 1";
    TunSetup(p.tun(), p.proc, kSeat);
    p.pv(m).SSvalue = 7;  // a run moves the MV through its lag
    for (int k = 0; k < 3; ++k) TunStep(p.tun(), p.proc, kRun);
    ASSERT_GT(p.pv(m).CalcValue, 3);

    for (int v : {m, c1, c2}) {
      TPV& pv = p.pv(v);
      pv.ProcValue = pv.CalcValue = pv.CorrValue = pv.SSvalue = pv.OldCalcValue = pv.InitValue;
      pv.innovation = 0;
    }
    TunStart(p.tun(), p.proc, 1);
    EXPECT_DOUBLE_EQ(p.pv(c1).CalcValue, 6);
    EXPECT_DOUBLE_EQ(p.pv(c2).CalcValue, 9);
    EXPECT_DOUBLE_EQ(p.pv(c1).CorrValue, 10);
    EXPECT_DOUBLE_EQ(p.pv(c1).innovation, zero ? 0 : 4);
    EXPECT_DOUBLE_EQ(p.pv(c2).innovation, zero ? 0 : 11);
    // Seated: the next cycle keeps every value where the start put it.
    TunStep(p.tun(), p.proc, kRun);
    EXPECT_NEAR(p.pv(m).CalcValue, 2, 1e-12);
    EXPECT_NEAR(p.pv(c1).CalcValue, 6, 1e-12);
    EXPECT_NEAR(p.pv(c2).CalcValue, 9, 1e-12);
  }
}

TEST(TunBuild, RelationsStayWithTheirPairs) {
  Plant p;
  const int a = p.Var("A", kRoleMV, 0), b = p.Var("B", kRoleMV, 0), d = p.Var("D", kRoleDV, 0);
  const int x = p.Var("X", kRoleCV, 0), y = p.Var("Y", kRoleCV, 0), z = p.Var("Z", kRoleCV, 0);
  p.pv(z).io = kIoCalc;  // not measured: never an output
  const int set1 = p.Set({a, b, x, y});
  const int set2 = p.Set({y, b, d, x, z});
  TTun& t = p.tun();
  TunBuild(t, p.proc, set1);
  ASSERT_EQ(t.HVN(), 2);
  ASSERT_EQ(t.VVN(), 2);
  EXPECT_EQ(t.AssociatedVSID, set1);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) {
      p.Relation(i, j, kTFLinear, 10 * i + j, "1", static_cast<uint8_t>(j));
      t.Kmodel(i, j) = 10 * i + j;
    }
    t.T[i] = i;
  }
  t.KK[1] = -1;
  t.KK[2] = -2;

  TunBuild(t, p.proc, set2);
  // Inputs: the MV B, then the DV D; outputs: Y, X in member order.
  ASSERT_EQ(t.HVN(), 2);
  ASSERT_EQ(t.VVN(), 2);
  EXPECT_EQ(t.HVID[1], b);
  EXPECT_EQ(t.HVID[2], d);
  EXPECT_EQ(t.VVID[1], y);
  EXPECT_EQ(t.VVID[2], x);
  EXPECT_EQ(t.MVN, 1);
  EXPECT_EQ(t.DVN, 1);
  struct Cell {
    int i, j;
    double k;
    uint8_t ctrl;
  };
  const Cell cells[] = {{1, 1, 22, 2}, {1, 2, 21, 1}, {2, 1, 0, 0}, {2, 2, 0, 0}};
  for (const Cell& c : cells) {
    EXPECT_DOUBLE_EQ(t.TF(c.i, c.j).k, c.k) << c.i << "," << c.j;
    EXPECT_DOUBLE_EQ(t.Kmodel(c.i, c.j), c.k) << c.i << "," << c.j;
    EXPECT_EQ(t.Ctrl(c.i, c.j), c.ctrl) << c.i << "," << c.j;
    EXPECT_EQ(t.TF(c.i, c.j).typ, c.k == 0 ? kTFNone : kTFLinear);
  }
  EXPECT_DOUBLE_EQ(t.T[1], 2);
  EXPECT_DOUBLE_EQ(t.T[2], 0);
  EXPECT_DOUBLE_EQ(t.KK[1], -2);
  EXPECT_DOUBLE_EQ(t.KK[2], -1);
  EXPECT_EQ(t.MVTF[1].inputOrder, p.pv(d).Order);  // a new input's lag acts on its variable

  // The associated set again: nothing changes.
  t.TF(1, 1).k = 99;
  TunBuild(t, p.proc, set2);
  EXPECT_DOUBLE_EQ(t.TF(1, 1).k, 99);
  // Back to the first set: B's relations follow it to row 2, A's were dropped with A.
  TunBuild(t, p.proc, set1);
  EXPECT_DOUBLE_EQ(t.TF(2, 1).k, 21);
  EXPECT_DOUBLE_EQ(t.TF(2, 2).k, 99);
  EXPECT_EQ(t.TF(1, 1).typ, kTFNone);
}

// An input of role MV without a controlling relation is classed DV; the MV after it still
// moves through its own actuator lag, also after a row above it is removed.
TEST(TunStep, MVChainBelongsToTheInput) {
  Plant p;
  const int idle = p.Var("M1", kRoleMV, 0), m = p.Var("M2", kRoleMV, 0);
  const int cv = p.Var("C", kRoleCV, 0);
  TunBuild(p.tun(), p.proc, p.Set({idle, m, cv}));
  p.Relation(1, 1, kTFLinear, 1, "1", kCtrlPredict);
  p.Relation(2, 1, kTFLinear, 1);
  p.tun().T[2] = 5;
  p.tun().MVTF[1].denum = "5 1";
  TunSetup(p.tun(), p.proc, kSeat);
  ASSERT_EQ(p.tun().MVN, 1);
  ASSERT_EQ(p.tun().MVI[1], 2);
  p.pv(m).SSvalue = 1;
  TunStep(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(p.pv(m).CalcValue, 1.0 / 6);

  TunRemoveInput(p.tun(), 1);
  TunSetup(p.tun(), p.proc, kRun);
  ASSERT_EQ(p.tun().MVI[1], 1);
  TunStep(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(p.pv(m).CalcValue, 1.0 / 6 + (1 - 1.0 / 6) / 6);
}

// The output prediction alone gives the outputs what a whole step gives them, step after step
// of a dynamic relation, and leaves the MVs and the steady states where they are.
TEST(TunPredictOutputs, PredictsAsTheStepDoesAndMovesNothingElse) {
  const auto build = [](Plant& p) {
    const int m = p.Var("M", kRoleMV, 1), d = p.Var("D", kRoleDV, 2);
    const int cv = p.Var("C", kRoleCV, 0);
    TunBuild(p.tun(), p.proc, p.Set({m, d, cv}));
    p.Relation(1, 1, kTFLinear, 0.5);
    p.Relation(2, 1, kTFTransfer, 3, "4 1", kCtrlPredict);
    TunSetup(p.tun(), p.proc, kSeat);
    p.pv(cv).innovation = 0.25;
    return std::pair{d, cv};
  };
  Plant whole, alone;
  const auto [d, cv] = build(whole);
  build(alone);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    for (Plant* p : {&whole, &alone}) p->pv(d).CorrValue = 2 + k;
    TunStep(whole.tun(), whole.proc, kRun);
    TunPredictOutputs(alone.tun(), alone.proc);
    EXPECT_DOUBLE_EQ(alone.pv(cv).CalcValue, whole.pv(cv).CalcValue);
    EXPECT_DOUBLE_EQ(alone.pv(cv).CorrValue, whole.pv(cv).CalcValue + 0.25);
  }
  EXPECT_DOUBLE_EQ(alone.pv(cv).SSvalue, 0);
  EXPECT_DOUBLE_EQ(alone.pv(1).SSvalue, 1);
  alone.pv(1).SSvalue = 7;  // a planned move the MV chain would start
  TunPredictOutputs(alone.tun(), alone.proc);
  EXPECT_DOUBLE_EQ(alone.pv(1).CalcValue, 1);
  EXPECT_DOUBLE_EQ(alone.pv(1).CorrValue, 1);
}

TEST(TunStep, RangeCheckResetsUpInAutomaticModeOnly) {
  for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
    Plant p;
    p.proc.ControlMode = mode;
    const int m = p.Var("M", kRoleMV, 1), cv = p.Var("C", kRoleCV, 0);
    TunBuild(p.tun(), p.proc, p.Set({m, cv}));
    TTF& tf = p.Relation(1, 1, kTFLinear, 2);
    TunSetup(p.tun(), p.proc, kSeat);
    p.pv(cv).ControlMax = 1;  // the steady state 2 is out of range
    tf.k = 3;
    TunStep(p.tun(), p.proc, kRun);
    EXPECT_EQ(p.tun().NeedsSetup, true);
    EXPECT_DOUBLE_EQ(p.tun().Kmodel(1, 1), mode ? 3 : 2);
  }
}

// A set-up that keeps the relations' prepared state gives exactly what one that reads every
// text again gives, for the kinds of relation a matrix holds, with the outputs moving between
// set-ups (and once at 0, where a relation seats its output variable's CalcValue).
TEST(TunSetup, KeptSetupEqualsFullSetup) {
  auto build = [](Plant& p) {
    const int m1 = p.Var("M1", kRoleMV, 2), m2 = p.Var("M2", kRoleMV, 0);
    const int d = p.Var("D", kRoleDV, 1), c1 = p.Var("C1", kRoleCV, 0);
    const int c2 = p.Var("C2", kRoleCV, 3);
    TunBuild(p.tun(), p.proc, p.Set({m1, m2, d, c1, c2}));
    p.tun().KK[2] = -0.5;
    p.Relation(1, 1, kTFTransfer, 2, "5 1");
    p.Relation(1, 2, kTFTransfer, 0.5, "2 3 1", 2, 0.25).initial = "4 6";
    p.Relation(2, 1, kTFTransfer, 1.5, "1 0");  // integrating
    p.Relation(2, 2, kTFLinear, 3, "1", 2, 1);
    p.Relation(3, 1, kTFTransfer, -1, "7 1", 2).initial = "9";
    TTF& kf = p.Relation(3, 2, kTFTransfer, 1, "1", 2);
    kf.KFunction = true;
    kf.expression.Source = "2*D";
    p.tun().TF(3, 1).inputOrder = 0;  // bound by position only, as in an older file
  };
  Plant kept, full;
  build(kept);
  build(full);
  TunSetup(kept.tun(), kept.proc, kSeat);
  TunSetup(full.tun(), full.proc, kSeat);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (Plant* p : {&kept, &full}) {
      for (int v = 1; v <= p->proc.PVN(); ++v) p->pv(v).CorrValue = round == 1 ? 0 : v + round;
      TTun& t = p->tun();
      if (p == &full) {
        for (int j = 1; j <= t.VVN(); ++j) {
          for (int i = 1; i <= t.HVN(); ++i) t.TF(i, j).prepared = TFPrepared{};
        }
      }
      TunSetup(t, p->proc, kRun);
    }
    const TTun& a = kept.tun();
    const TTun& b = full.tun();
    for (int i = 1; i <= a.HVN(); ++i) {
      for (int j = 1; j <= a.VVN(); ++j) {
        EXPECT_EQ(a.TF(i, j).output, b.TF(i, j).output) << i << "," << j;
        EXPECT_EQ(a.TF(i, j).inputID, b.TF(i, j).inputID) << i << "," << j;
        EXPECT_EQ(a.Kmodel(i, j), b.Kmodel(i, j)) << i << "," << j;
      }
      EXPECT_EQ(a.corrector[i - 1].num, b.corrector[i - 1].num) << i;
      EXPECT_EQ(a.corrector[i - 1].denum, b.corrector[i - 1].denum) << i;
    }
    for (int j = 1; j <= a.VVN(); ++j) EXPECT_EQ(a.Tr[j], b.Tr[j]) << j;
    for (int v = 1; v <= kept.proc.PVN(); ++v)
      EXPECT_EQ(kept.pv(v).CalcValue, full.pv(v).CalcValue);
    ASSERT_EQ(a.regLinks.size(), b.regLinks.size());
    for (size_t k = 0; k < a.regLinks.size(); ++k)
      EXPECT_EQ(a.regLinks[k].gain, b.regLinks[k].gain);
    EXPECT_EQ(a.MVN, b.MVN);
  }
}

// A repeated set-up reads changed texts, formulas and steps again, and only those. Every edit
// takes the relation afresh from its matrix, as the editing commands do: that is what tells the
// set-up that a relation changed.
TEST(TunSetup, RepeatedSetupFollowsEdits) {
  Plant p;
  const int m = p.Var("M", kRoleMV, 2), cv = p.Var("C", kRoleCV, 0);
  TunBuild(p.tun(), p.proc, p.Set({m, cv}));
  p.Relation(1, 1, kTFTransfer, 1, "4 1");
  const TTF& tf = std::as_const(p.tun()).TF(1, 1);
  TunSetup(p.tun(), p.proc, kSeat);
  EXPECT_DOUBLE_EQ(tf.filter.a1c, 4.0 / 5);
  TunSetup(p.tun(), p.proc, kRun);  // nothing changed
  EXPECT_DOUBLE_EQ(tf.filter.a1c, 4.0 / 5);
  p.tun().TF(1, 1).denum = "9 1";
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(tf.filter.a1c, 9.0 / 10);
  EXPECT_EQ(p.tun().corrector[0].num, "9 1");
  p.tun().TF(1, 1).initial = "7";
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_EQ(tf.output, 7);
  TunSetup(p.tun(), p.proc, TFContext{2, false, 0});  // a new step designs the filter again
  EXPECT_DOUBLE_EQ(tf.filter.a1c, 9.0 * 2 / (2 * 2 + 9 * 2));

  p.Relation(1, 1, kTFTransfer, 1, "1");
  p.tun().TF(1, 1).KFunction = true;
  p.tun().TF(1, 1).expression.Source = "3*M";
  TunSetup(p.tun(), p.proc, kSeat);
  EXPECT_NEAR(p.tun().Kmodel(1, 1), 3, 1e-6);
  p.tun().TF(1, 1).expression.Source = "5*M";
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_NEAR(p.tun().Kmodel(1, 1), 5, 1e-6);
  p.pv(m).name = "N";
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_DOUBLE_EQ(p.tun().Kmodel(1, 1), 0);
}

// A set-up at another step than the last one designs and seats every relation, actuator lag and
// corrector afresh from the current values, exactly as a seating set-up at that step does: the
// dead-time lines count the new step, the state of the run so far is dropped, and nothing kept
// under the old step is read. So does the set-up after a start that seated the lines at
// another step than the last set-up's.
TEST(TunSetup, AnotherStepSeatsTheMatrixAfresh) {
  auto build = [](Plant& p) {
    const int m = p.Var("M", kRoleMV, 2), d = p.Var("D", kRoleDV, 1);
    const int c = p.Var("C", kRoleCV, 3);
    TunBuild(p.tun(), p.proc, p.Set({m, d, c}));
    p.Relation(1, 1, kTFTransfer, 2, "4 1").timeDelay = 10;
    p.Relation(2, 1, kTFTransfer, 0.5, "2 3 1", kCtrlPredict, 1).timeDelay = 3;
    p.tun().MVTF[0].denum = "5 1";
    p.tun().CorrectorOn = true;
  };
  auto expectSame = [](const TTF& a, const TTF& b) {
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.delay.n, b.delay.n);
    EXPECT_EQ(a.delay.e, b.delay.e);
    EXPECT_EQ(a.delay.pos, b.delay.pos);
    EXPECT_EQ(a.delay.cells, b.delay.cells);
    const TFFilter &f = a.filter, &g = b.filter;
    EXPECT_EQ(
        std::vector<double>({f.x1, f.y1, f.x2, f.y2, f.G, f.b0c, f.b1c, f.b2c, f.a1c, f.a2c}),
        std::vector<double>({g.x1, g.y1, g.x2, g.y2, g.G, g.b0c, g.b1c, g.b2c, g.a1c, g.a2c}));
  };
  Plant moved, fresh;
  build(moved);
  build(fresh);
  TunSetup(moved.tun(), moved.proc, TFContext{5, true, 0});
  TunSetup(moved.tun(), moved.proc, TFContext{5, false, 0});  // kept under step 5
  moved.pv(1).SSvalue = 4;
  moved.pv(2).CorrValue = 3;
  for (int k = 0; k < 3; ++k) TunStep(moved.tun(), moved.proc, TFContext{5, false, 0});
  for (int v = 1; v <= 3; ++v) fresh.pv(v) = moved.pv(v);

  TunSetup(moved.tun(), moved.proc, kRun);
  TunSetup(fresh.tun(), fresh.proc, kSeat);
  EXPECT_EQ(std::as_const(moved.tun()).TF(1, 1).delay.n, 10);
  EXPECT_EQ(std::as_const(moved.tun()).TF(2, 1).delay.n, 4);  // 3.5 to the even neighbour
  for (int round = 0; round < 2; ++round) {  // then a set-up that keeps what it can
    SCOPED_TRACE(round);
    const TTun& a = moved.tun();
    const TTun& b = fresh.tun();
    for (int i = 1; i <= 2; ++i) {
      expectSame(a.TF(i, 1), b.TF(i, 1));
      expectSame(a.MVTF[i - 1], b.MVTF[i - 1]);
      expectSame(a.corrector[i - 1], b.corrector[i - 1]);
      EXPECT_EQ(a.Kmodel(i, 1), b.Kmodel(i, 1));
    }
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(moved.pv(v).CalcValue, fresh.pv(v).CalcValue) << v;
    TunStep(moved.tun(), moved.proc, kRun);
    TunStep(fresh.tun(), fresh.proc, kRun);
    TunSetup(moved.tun(), moved.proc, kRun);
    TunSetup(fresh.tun(), fresh.proc, kRun);
  }

  // A start at step 5 re-lays the lines for it; the next set-up at step 1 lays them again.
  TunStart(moved.tun(), moved.proc, 5);
  EXPECT_EQ(std::as_const(moved.tun()).TF(1, 1).delay.n, 2);
  TunSetup(moved.tun(), moved.proc, kRun);
  EXPECT_EQ(std::as_const(moved.tun()).TF(1, 1).delay.n, 10);
  EXPECT_EQ(std::as_const(moved.tun()).TF(2, 1).delay.n, 4);
}

// A repeated set-up finds a relation's variables by their identities when the variables moved
// without the matrix being told: here a variable ahead of them leaves the table.
TEST(TunSetup, RepeatedSetupFollowsMovedVariables) {
  Plant p;
  const int x = p.Var("X", kRoleDV, 100);
  const int m = p.Var("M", kRoleMV, 2), cv = p.Var("C", kRoleCV, 5);
  TunBuild(p.tun(), p.proc, p.Set({m, cv}));
  p.Relation(1, 1, kTFTransfer, 3, "4 1");
  const TTF& tf = std::as_const(p.tun()).TF(1, 1);
  TunSetup(p.tun(), p.proc, kSeat);
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_EQ(tf.output, 6);
  p.proc.PVs.Remove(x);  // M and C move down one place
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_EQ(tf.output, 6);
  EXPECT_EQ(tf.inputID, m - 1);
  TunSetup(p.tun(), p.proc, kRun);
  EXPECT_EQ(tf.output, 6);
}

// The inputs with a controlling relation become the MVs, wherever they lie in a long column.
TEST(TunSetup, ControllingRowsOfALongColumn) {
  Plant p;
  std::vector<int> members;
  for (int k = 1; k <= 20; ++k)
    members.push_back(p.Var(("U" + std::to_string(k)).c_str(), kRoleMV, k));
  members.push_back(p.Var("C", kRoleCV, 0));
  TunBuild(p.tun(), p.proc, p.Set(members));
  ASSERT_EQ(p.tun().HVN(), 20);
  const std::vector<int> controlling = {1, 8, 9, 16, 17, 20};
  for (int i = 1; i <= 20; ++i) {
    const bool c = std::find(controlling.begin(), controlling.end(), i) != controlling.end();
    p.Relation(i, 1, kTFTransfer, 1, "1", c ? 1 : (i % 2 ? 2 : 0));
  }
  for (const TFContext& ctx : {kSeat, kRun}) {
    TunSetup(p.tun(), p.proc, ctx);
    std::vector<int> mvs;
    for (int k = 1; k <= p.tun().MVN; ++k) mvs.push_back(p.tun().MVI[k]);
    EXPECT_EQ(mvs, controlling);
  }
}

}  // namespace
}  // namespace vantrel
