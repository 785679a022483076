// The sample applications of the application-file tests and the field-by-field comparison.

#include "support/app_samples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "model/catalogue.h"
#include "model/enums.h"
#include "model/tables.h"

namespace vantrel::testing {

namespace {

// Every real field of a variable, and every other saved one.
// clang-format off
#define VANTREL_PV_REALS(X)                                                                    \
  X(ProcValue) X(CalcValue) X(CorrValue) X(InitValue) X(OldValue) X(OldCorrValue) X(SSvalue)   \
  X(SV) X(EV) X(LimitMin) X(LimitMax) X(TrendMin) X(TrendMax) X(ControlMin) X(ControlMax)      \
  X(move) X(MaxMoveUp) X(MaxMoveDown) X(MinMove) X(timeLimit) X(timeLimitLeft) X(Penalty)      \
  X(ProcAverage) X(CalcAverage) X(CorrAverage) X(OldProcAverage) X(OldCalcAverage)             \
  X(OldCorrAverage) X(averageTime) X(xfactor) X(tr) X(deviationHi) X(deviationLow)             \
  X(validateTime) X(ValidHL) X(ValidLL) X(LabPeriod) X(LabLeft) X(LabLastValue)                \
  X(predictionValue) X(predictionError) X(predictionRaw) X(calibrationHiLimit)                 \
  X(calibrationLoLimit) X(innovation) X(CalibrationMaxLimit) X(Kalman) X(maxInnovationSize)    \
  X(MVOutput) X(OutputError) X(LabHiLimit) X(LabLoLimit) X(LabValue)

// Each saved field of a variable that is not a real, compared with EXPECT_EQ in ExpectLoadedAs.
// role is left out of this list because its expected value is not a plain copy, and neither list
// has OldCalcValue, so that field is never compared.
#define VANTREL_PV_OTHERS(X)                                                                   \
  X(name) X(unitstr) X(comment) X(Order) X(io) X(EventType) X(ValueStatus) X(limited)          \
  X(MoveControl) X(OptimizationDirect) X(AlarmH) X(AlarmL) X(ActMode) X(ReqMode) X(priority)   \
  X(priorityCV) X(LabMode) X(LabTime) X(CalibrationStatus) X(SSdetected)                       \
  X(calibrationHiLimitAction) X(calibrationLoLimitAction) X(predictionControl)                 \
  X(AverageControl) X(HLcontrol) X(LLcontrol) X(LimitStatus) X(WDStatus) X(HealthStatus)       \
  X(OutputErrorAction) X(varStatus) X(TimeFilter) X(LabUpdateTime) X(LabUpdateStatus)          \
  X(CalibrationControl) X(ServiceMode) X(LabValidationStatus) X(LabUpdateRequest)              \
  X(FlagLimitDev) X(WDAction)
// clang-format on

// Reals must come back bit for bit (NAN and the infinities included).
bool Same(double a, double b) {
  // Any NaN matches any other NaN here, whatever its sign or payload bits. Only the NaN test keeps
  // two differently encoded NaNs from failing the bit comparison below.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Unlike ==, comparing the bit patterns tells 0.0 from -0.0 and still matches the infinities
  // exactly.
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
// EXPECT_PRED2 prints both values when it fails, and a trailing << can add the field name, as the
// comparison macros below do.
#define EXPECT_SAME_REAL(a, b) EXPECT_PRED2(Same, a, b)

// A real that needs all seventeen digits, different for every k.
double Awkward(int k) {
  // For positive k the exponent runs from -6 to +6. For example, k = 0 gives 1/7 * 1e-6, about
  // 1.4285714285714286e-7, and k = 100 gives 101/7 * 1e3, about 14428.571428571429. Every caller
  // passes a positive k.
  return (k + 1) / 7.0 * std::pow(10.0, (k % 13) - 6);
}

// Fills every compared field of one variable with a value that depends on i, so that variables
// cannot be mistaken for one another after a load.
void FillVariable(TPV& pv, int i) {
  // Variable i draws Awkward(i*100), Awkward(i*100+1) and so on. The real list has fewer than 100
  // fields, so two variables never share a value: variable 1 uses 100 upward and variable 2 uses
  // 200 upward.
  int k = i * 100;
// The X-macro expands to one assignment per field, in list order, each taking the next k.
#define X(f) pv.f = Awkward(k++);
  VANTREL_PV_REALS(X)
#undef X
  pv.name = "Перем " + std::to_string(i);
  pv.unitstr = "т/ч";
  pv.comment = "Комментарий = с равенством " + std::to_string(i);
  pv.io = static_cast<uint8_t>(i % 4);
  pv.role = static_cast<uint8_t>(i % 5);  // POV, CV, MV, DV and None
  pv.EventType = static_cast<uint8_t>(i % 9);
  pv.ValueStatus = static_cast<uint8_t>(i % 4);
  pv.limited = i % 2;
  pv.MoveControl = true;
  pv.OptimizationDirect = static_cast<uint8_t>(i % 5);
  pv.ActMode = pv.ReqMode = static_cast<uint8_t>(i % 3);
  pv.priority = -i;
  pv.priorityCV = i * 1000;
  pv.LabTime = "02.03.2024 10:11:12";
  pv.CalibrationStatus = static_cast<uint8_t>(i % 3);
  pv.SSdetected = false;
  pv.LimitStatus = static_cast<uint8_t>(i % 5);
  pv.WDStatus = kWDOk;
  pv.OutputErrorAction = static_cast<uint8_t>(i % 4);
  // Odd i gives 5 and even i gives 10.
  pv.varStatus = i % 2 ? 5 : 10;
  pv.TimeFilter = 30;
  pv.LabUpdateTime = "сегодня";
  pv.LabUpdateStatus = static_cast<uint8_t>(i % 5);
  pv.LabValidationStatus = static_cast<uint8_t>(i % 4);
  pv.LabUpdateRequest = static_cast<uint8_t>(i % 4);
  pv.FlagLimitDev = true;
  pv.WDAction = static_cast<uint8_t>(i % 4);
  // This is a non-zero entry, so the check in ExpectLoadedAs that every trajectory entry loads as
  // 0.0 has something to catch.
  pv.Trajectory[3] = 1.5;  // not saved
}

// A relation with only its numeric parts set; c is always -k/3. For example, k = 12345.678 gives c
// = -4115.226.
TTF Relation(int typ, double k) {
  TTF tf;
  tf.typ = typ;
  tf.k = k;
  tf.c = -k / 3;
  tf.dispersion = 0.1;
  tf.freq = 1e-5;
  return tf;
}

// Builds a matrix with three inputs and two outputs. The inputs are tied to variables 1 to 3 and
// the outputs to variables 4 and 5 by their Order, so the processor needs at least five variables
// and a first set.
void FillMatrix(TProcessor& proc, TTun& tun) {
  tun.name = "Матрица";
  tun.comment = "Модель: 3 входа, 2 выхода";
  tun.Resize(3, 2);
  tun.MVN = 2;
  tun.CVN = 2;
  tun.DVN = 1;
  tun.AssociatedVSID = 1;
  tun.AssociatedVSOrder = proc.VSs[1].order;
  tun.IRegulatorOn = true;
  // HVID, HVOrder, MVI, T and DVI are indexed from 1, while MVTF is indexed from 0, hence i - 1.
  for (int i = 1; i <= 3; ++i) {
    tun.HVID[i] = i;
    tun.HVOrder[i] = proc.PVs[i].Order;
    tun.MVI[i] = i;
    tun.T[i] = Awkward(i);
    // The reversed mapping gives 3, 2, 1, so a load that swaps or reorders entries is noticed.
    tun.DVI[i] = 4 - i;
    tun.MVTF[i - 1] = Relation(2, 1.0 / i);
    tun.MVTF[i - 1].num = "1";
    tun.MVTF[i - 1].denum = std::to_string(i) + " 1";
    for (int j = 1; j <= 2; ++j) {
      // Here (1,1) gives 2, (1,2) gives 0, (2,1) gives 0 and (3,2) gives 2.
      tun.Ctrl(i, j) = static_cast<uint8_t>((i + j) % 3);
      tun.Kmodel(i, j) = Awkward(10 * i + j);
    }
  }
  // Output j is variable 3 + j, so the two columns are variables 4 and 5.
  for (int j = 1; j <= 2; ++j) {
    tun.VVID[j] = 3 + j;
    tun.VVOrder[j] = proc.PVs[3 + j].Order;
    tun.CVI[j] = 3 + j;
    tun.K0[j] = Awkward(50 + j);
    tun.KK[j] = -Awkward(60 + j);
  }
  // Only four of the six cells get a kind of their own; (2,2) and (3,1) keep a default relation.
  tun.TF(1, 1) = Relation(1, 12345.678);            // linear
  TTF& lag = tun.TF(1, 2) = Relation(2, 0.012345);  // transfer function with dead time
  lag.num = "2 1";
  lag.denum = "6 5 1";
  lag.initial = "0 0";
  lag.timeDelay = 2.5;
  TTF& formula = tun.TF(2, 1) = Relation(2, 1);  // gain given by a formula
  formula.KFunction = true;
  formula.expression.Source = "X1*0.5+X2>=3";
  formula.num = "1";
  formula.denum = "4 1";
  TTF& algebraic = tun.TF(3, 2) = Relation(5, 0);
  algebraic.expression.Source = "sqrt(X3)";
  // This runs after the cells are assigned, because each assignment from Relation replaces the
  // whole relation and would clear ids set earlier. It covers the two default cells too.
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 2; ++j) {
      TTF& tf = tun.TF(i, j);
      tf.inputID = i;
      tf.outputID = 3 + j;
      tf.inputOrder = tun.HVOrder[i];
      tf.OutputOrder = tun.VVOrder[j];
    }
  }
}

// The i-th PVAdd is followed by filling PVs[i], which lines up only if the processor starts with
// no variables.
void FillProcessor(TApp& app, TProcessor& proc, int variables) {
  proc.comment = "Установка №" + std::to_string(proc.Order);
  proc.status = 7;
  proc.ActMode = 1;
  proc.ReqMode = 2;
  proc.ProcPeriod = 0.25;
  proc.ProcPeriodSteps = 15;
  proc.VesCV = 12345.678;
  proc.KPIPr = 0.012345;
  proc.ReCalcOn = true;
  proc.OPCmode = true;
  proc.OPCrefresh = false;
  proc.ControlMode = 1;
  proc.isAlive = 17;
  proc.heIsAlive = 18;
  proc.VSID = 1;
  proc.VSOrder = 1;
  // Penalty and AliveTime sit near the two ends of the double range, and both are compared bit for
  // bit on load.
  proc.Penalty = 1e-300;
  proc.MVindex = 1, proc.CVindex = 2, proc.DVindex = 3, proc.POVindex = 4;
  proc.CurVSID = 1, proc.CurMVN = 5, proc.CurCVN = 6, proc.CurDVN = 7, proc.CurPOVN = 8;
  proc.IsAliveTag = "ns=2;s=Alive";
  proc.ItIsAliveTag = "ns=2;s=Partner";
  proc.WDServerID = 1;
  proc.AliveTime = 1e300;
  for (int i = 1; i <= variables; ++i) {
    PVAdd(proc);
    FillVariable(proc.PVs[i], i);
  }
  (void)app;
}

}  // namespace

// Order matters here. A set's members are listed before VSPrepare, and FillMatrix runs only after
// the first processor has its variables.
std::unique_ptr<TApp> FullApp() {
  auto app = std::make_unique<TApp>();
  app->name = "Приложение 1";
  app->comment = "Всё, что умеет файл";
  app->timeStep = 0.2;
  app->timeCounter = 12345.678;
  app->timeSave = 0.012345;
  app->CurTime = 1.0 / 3;
  app->timeUnit = "сек";
  app->SimMode = false;
  app->GoApp = true;
  app->PacketGo = false;
  app->runN = 25;
  app->status = 3;
  app->ActMode = 0;
  app->ReqMode = 1;

  ProcAddFull(*app);
  TProcessor& proc = app->Procs[1];
  FillProcessor(*app, proc, 100);
  // ExpectLoadedAs expects InitInnoToZero || !SimMode. With SimMode false, the loaded value is
  // true.
  proc.InitInnoToZero = false;  // comes back set: the application is not a simulation
  // These overwrite the finite values FillProcessor gave, so that a NaN and a negative infinity
  // are saved and loaded as well.
  proc.KPIPr = std::numeric_limits<double>::quiet_NaN();
  proc.VesCV = -std::numeric_limits<double>::infinity();

  TVarSet& set = proc.VSs[1];
  set.name = "Все";
  set.comment = "Набор из ста переменных";
  set.status = 1;
  set.ActMode = 2;
  set.ReqMode = 1;
  set.KPIVS = 0.012345;
  set.VSEssential = 1;
  // VarN is rewritten on each pass and ends at 100. Essential alternates 1, 0 from i = 1.
  for (int i = 1; i <= 100; ++i) {
    set.VarN = i;
    set.VarOrder[i] = proc.PVs[i].Order;
    set.Essential[i] = static_cast<uint8_t>(i % 2);
  }
  VSPrepare(proc, set);
  // The empty set and the empty matrix make VSN() and TunN() equal 2, and this also tests records
  // with no members.
  VSAdd(proc);  // a second, empty set

  FillMatrix(proc, proc.Tuns[1]);
  TunAdd(proc);  // an empty matrix

  EFAdd(proc);
  TEF& table = proc.EFs[1];
  table.name = "Сумма";
  table.outputID = 7;
  table.OutputOrder = proc.PVs[7].Order;
  table.output = 12345.678;
  table.c = -0.012345;
  table.OptimizationDirect = 2;
  // PVNum agrees with the three members filled below.
  table.PVNum = 3;
  for (int t = 1; t <= 3; ++t) {
    table.PVID[t] = t;
    table.PVorder[t] = proc.PVs[t].Order;
    table.K[t] = Awkward(200 + t);
    table.Ctrl[t] = static_cast<uint8_t>(t % 2);
  }
  EFAdd(proc);
  TEF& formula = proc.EFs[2];
  formula.typ = 2;
  formula.formula.Source = "X1>=0.5";
  formula.outputID = 8;
  formula.OutputOrder = proc.PVs[8].Order;

  for (int s = 1; s <= 2; ++s) {
    ServerAdd(proc);
    // Both sources share one URL and differ only in alias, so loading is checked to keep them
    // apart.
    proc.Servers[s].name = "opc.tcp://127.0.0.1:4840";
    proc.Servers[s].alias = "Источник " + std::to_string(s);
  }
  // LinkAdd returns the new index. One link is added for each direction 0, 1 and 2, and only
  // direction 2 gets the input fields.
  for (int dir = 0; dir <= 2; ++dir) {
    TLink& link = proc.Links[LinkAdd(proc)];
    link.Tag = "ns=2;s=FIC10" + std::to_string(dir) + ".PV";
    link.VarID = dir + 1;
    link.VarOrder = proc.PVs[dir + 1].Order;
    link.ServerID = dir == 2 ? 2 : 1;  // for direction 2, the other processor's Order
    link.LinkDir = static_cast<uint8_t>(dir);
    link.LinkHealth = 1;
    link.Attr = dir == 0 ? "CorrValue" : "ProcValue";
    if (dir == 2) {
      link.InputVarID = 1;
      link.InputVarOrder = 1;
      link.InputAttr = "CalcValue";
    }
  }
  for (int w = 1; w <= 2; ++w) {
    // WDAdd returns the new index. Action is 1 and 2, and Value is -1 and -2.
    TWDLink& wd = proc.WDLinks[WDAdd(proc)];
    wd.Tag = "ns=2;s=WD" + std::to_string(w);
    wd.TagReqMode = "ns=2;s=Req" + std::to_string(w);
    wd.VarID = w;
    wd.VarOrder = proc.PVs[w].Order;
    wd.ServerID = 1;
    wd.Action = static_cast<uint8_t>(w);
    wd.Value = -w;
  }
  XlsDescriptor& xls = proc.xls;
  xls.XLSfileName = "/данные/таблица.xlsx";
  // This is saved as true, but ExpectLoadedAs expects the loaded descriptor to read false.
  xls.loaded = true;
  xls.XLSrows = 500;
  xls.XLScols = 12;
  xls.XLStitlerow = 1;
  xls.XLSDataRow = 2;
  xls.XLSvarColN = 3;
  for (int b = 1; b <= 3; ++b) {
    xls.XLSID[b] = b;
    xls.XLSOrder[b] = proc.PVs[b].Order;
    xls.XLStablI[b] = b + 1;
  }

  // The second processor gets only two variables and no matrix fill, because FillMatrix needs five
  // variables.
  ProcAddFull(*app);
  FillProcessor(*app, app->Procs[2], 2);
  app->Procs[2].InitInnoToZero = true;
  return app;
}

// Five variables are the fewest FillMatrix can use, since its outputs point at variables 4 and 5.
std::unique_ptr<TApp> SmallApp() {
  auto app = std::make_unique<TApp>();
  app->name = "Малое";
  ProcAddFull(*app);
  TProcessor& proc = app->Procs[1];
  FillProcessor(*app, proc, 5);
  TVarSet& set = proc.VSs[1];
  for (int i = 1; i <= 5; ++i) {
    set.VarN = i;
    set.VarOrder[i] = proc.PVs[i].Order;
  }
  VSPrepare(proc, set);
  FillMatrix(proc, proc.Tuns[1]);
  EFAdd(proc);
  // A table estimator with one member that refers to variable 2. Its PVorder is left unset.
  proc.EFs[1].PVNum = 1;
  proc.EFs[1].PVID[1] = 2;
  ServerAdd(proc);
  LinkAdd(proc);
  WDAdd(proc);
  proc.xls.XLSfileName = "книга.xls";
  proc.xls.XLSvarColN = 1;
  proc.xls.XLSID[1] = 1;
  return app;
}

// The ASSERT on the processor count ends the test before the loop below would index past the
// shorter list.
void ExpectLoadedAs(const TApp& saved, const TApp& loaded) {
  EXPECT_EQ(loaded.name, saved.name);
  EXPECT_EQ(loaded.comment, saved.comment);
  ASSERT_EQ(loaded.ProcN(), saved.ProcN());
  // For example, FullApp has two processors, so the loaded OrderN is the saved OrderN plus 2.
  EXPECT_EQ(loaded.OrderN, saved.OrderN + saved.ProcN());
  EXPECT_SAME_REAL(loaded.timeStep, saved.timeStep);
  EXPECT_SAME_REAL(loaded.timeCounter, saved.timeCounter);
  EXPECT_SAME_REAL(loaded.timeSave, saved.timeSave);
  EXPECT_SAME_REAL(loaded.CurTime, saved.CurTime);
  EXPECT_EQ(loaded.timeUnit, saved.timeUnit);
  EXPECT_EQ(loaded.SimMode, saved.SimMode);
  EXPECT_EQ(loaded.GoApp, saved.GoApp);
  EXPECT_EQ(loaded.PacketGo, saved.PacketGo);
  EXPECT_EQ(loaded.runN, saved.runN);
  EXPECT_EQ(loaded.status, saved.status);
  EXPECT_EQ(loaded.ActMode, saved.ActMode);
  EXPECT_EQ(loaded.ReqMode, saved.ReqMode);

  for (int p = 1; p <= saved.ProcN(); ++p) {
    SCOPED_TRACE("processor " + std::to_string(p));
    const TProcessor& a = saved.Procs[p];
    const TProcessor& b = loaded.Procs[p];
#define SAME(f) EXPECT_EQ(b.f, a.f) << #f;
    SAME(name) SAME(comment) SAME(status) SAME(Order) SAME(ActMode) SAME(ReqMode);
    SAME(ProcPeriodSteps) SAME(PVOrderN) SAME(ReCalcOn) SAME(OPCrefresh) SAME(ControlMode);
    SAME(VSID) SAME(VSOrder) SAME(MVindex) SAME(CVindex) SAME(DVindex) SAME(POVindex);
    SAME(CurVSID) SAME(CurMVN) SAME(CurCVN) SAME(CurDVN) SAME(CurPOVN);
    SAME(IsAliveTag) SAME(ItIsAliveTag) SAME(WDServerID);
    // The counts are compared here. The record loops below run only to the smaller count, so a
    // count mismatch is reported once and never indexes past the shorter list.
    SAME(VSN()) SAME(ServerN()) SAME(LinkN()) SAME(EFN()) SAME(TunN()) SAME(PVN());
    SAME(WDNum());
    EXPECT_SAME_REAL(b.ProcPeriod, a.ProcPeriod);
    EXPECT_SAME_REAL(b.VesCV, a.VesCV);
    EXPECT_SAME_REAL(b.KPIPr, a.KPIPr);
    EXPECT_SAME_REAL(b.Penalty, a.Penalty);
    EXPECT_SAME_REAL(b.AliveTime, a.AliveTime);
    EXPECT_EQ(b.InitInnoToZero, a.InitInnoToZero || !saved.SimMode);
    // These three fields are expected to load as reset values, whatever was saved.
    EXPECT_FALSE(b.OPCmode);
    EXPECT_EQ(b.isAlive, 0);
    EXPECT_EQ(b.heIsAlive, 0);
    SAME(xls.XLSfileName) SAME(xls.XLSrows) SAME(xls.XLScols) SAME(xls.XLStitlerow);
    SAME(xls.XLSDataRow) SAME(xls.XLSvarColN) SAME(xls.XLSID) SAME(xls.XLStablI);
    SAME(xls.XLSOrder);
    EXPECT_FALSE(b.xls.loaded);
#undef SAME

    for (int i = 1; i <= std::min(a.VSN(), b.VSN()); ++i) {
      SCOPED_TRACE("set " + std::to_string(i));
      const TVarSet& x = a.VSs[i];
      const TVarSet& y = b.VSs[i];
#define SAME(f) EXPECT_EQ(y.f, x.f) << #f;
      SAME(VarID) SAME(VarOrder) SAME(CV) SAME(MV) SAME(DV) SAME(POV) SAME(VarN);
      SAME(CVN) SAME(MVN) SAME(DVN) SAME(POVN) SAME(name) SAME(comment) SAME(order);
      SAME(status) SAME(ActMode) SAME(ReqMode) SAME(Essential) SAME(VSEssential);
#undef SAME
      EXPECT_SAME_REAL(y.KPIVS, x.KPIVS);
    }
    for (int i = 1; i <= std::min(a.ServerN(), b.ServerN()); ++i) {
      EXPECT_EQ(b.Servers[i].name, a.Servers[i].name);
      EXPECT_EQ(b.Servers[i].alias, a.Servers[i].alias);
    }
    for (int i = 1; i <= std::min(a.LinkN(), b.LinkN()); ++i) {
      SCOPED_TRACE("link " + std::to_string(i));
      const TLink& x = a.Links[i];
      const TLink& y = b.Links[i];
#define SAME(f) EXPECT_EQ(y.f, x.f) << #f;
      SAME(VarID) SAME(VarOrder) SAME(ServerID) SAME(Tag) SAME(LinkDir) SAME(LinkHealth);
      SAME(InputVarID) SAME(InputVarOrder) SAME(InputAttr) SAME(Attr);
#undef SAME
    }
    for (int i = 1; i <= std::min(a.WDNum(), b.WDNum()); ++i) {
      SCOPED_TRACE("watchdog " + std::to_string(i));
      const TWDLink& x = a.WDLinks[i];
      const TWDLink& y = b.WDLinks[i];
#define SAME(f) EXPECT_EQ(y.f, x.f) << #f;
      SAME(VarID) SAME(VarOrder) SAME(ServerID) SAME(Tag) SAME(TagReqMode) SAME(Action);
      SAME(Value);
#undef SAME
    }
    for (int i = 1; i <= std::min(a.EFN(), b.EFN()); ++i) {
      SCOPED_TRACE("estimator " + std::to_string(i));
      const TEF& x = a.EFs[i];
      const TEF& y = b.EFs[i];
#define SAME(f) EXPECT_EQ(y.f, x.f) << #f;
      SAME(name) SAME(comment) SAME(PVNum) SAME(PVID) SAME(PVorder) SAME(Ctrl);
      SAME(OptimizationDirect) SAME(outputID) SAME(OutputOrder) SAME(typ);
      SAME(formula.Source);
#undef SAME
      // K is compared over all kMaxMembers slots, not just PVNum, so unused slots must also load
      // as they were saved.
      for (int t = 1; t <= kMaxMembers; ++t) EXPECT_SAME_REAL(y.K[t], x.K[t]);
      EXPECT_SAME_REAL(y.c, x.c);
      EXPECT_SAME_REAL(y.output, x.output);
      // An estimator's order is expected to load as 0, whatever was saved.
      EXPECT_EQ(y.order, 0);
      EXPECT_FALSE(y.OptOn);
    }
    for (int m = 1; m <= std::min(a.TunN(), b.TunN()); ++m) {
      SCOPED_TRACE("matrix " + std::to_string(m));
      const TTun& x = a.Tuns[m];
      const TTun& y = b.Tuns[m];
#define SAME(f) EXPECT_EQ(y.f, x.f) << #f;
      SAME(name) SAME(comment) SAME(order) SAME(HVN()) SAME(VVN()) SAME(MVN) SAME(CVN);
      SAME(DVN) SAME(AssociatedVSID) SAME(AssociatedVSOrder) SAME(IRegulatorOn);
      SAME(CorrectorOn) SAME(HVID) SAME(VVID) SAME(HVOrder) SAME(VVOrder) SAME(MVI);
      SAME(CVI) SAME(DVI);
#undef SAME
      // T, K0 and KK are compared over their whole length, like K above.
      for (int i = 1; i <= kMaxTunSide; ++i) {
        EXPECT_SAME_REAL(y.T[i], x.T[i]);
        EXPECT_SAME_REAL(y.K0[i], x.K0[i]);
        EXPECT_SAME_REAL(y.KK[i], x.KK[i]);
      }
      // When the sizes differ, the per-cell checks are skipped, because they index by the saved
      // matrix's sizes.
      if (y.HVN() != x.HVN() || y.VVN() != x.VVN()) continue;
      // withKFunction is false for the row relations in MVTF, so their KFunction is never
      // compared.
      auto sameTF = [](const TTF& s, const TTF& t, bool withKFunction) {
#define SAME(f) EXPECT_EQ(t.f, s.f) << #f;
        SAME(inputID) SAME(outputID) SAME(inputOrder) SAME(OutputOrder) SAME(num);
        SAME(denum) SAME(initial) SAME(typ) SAME(expression.Source);
        if (withKFunction) {
          SAME(KFunction);
        }
#undef SAME
        EXPECT_SAME_REAL(t.dispersion, s.dispersion);
        EXPECT_SAME_REAL(t.freq, s.freq);
        EXPECT_SAME_REAL(t.timeDelay, s.timeDelay);
        EXPECT_SAME_REAL(t.k, s.k);
        EXPECT_SAME_REAL(t.c, s.c);
      };
      for (int i = 1; i <= x.HVN(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // The row relations are compared only when the matrix has at least one output.
        if (x.VVN() > 0) sameTF(x.MVTF[i - 1], y.MVTF[i - 1], false);
        for (int j = 1; j <= x.VVN(); ++j) {
          SCOPED_TRACE("column " + std::to_string(j));
          EXPECT_EQ(y.Ctrl(i, j), x.Ctrl(i, j));
          EXPECT_SAME_REAL(y.Kmodel(i, j), x.Kmodel(i, j));
          sameTF(x.TF(i, j), y.TF(i, j), true);
        }
      }
    }
    for (int v = 1; v <= std::min(a.PVN(), b.PVN()); ++v) {
      SCOPED_TRACE("variable " + std::to_string(v));
      const TPV& x = a.PVs[v];
      const TPV& y = b.PVs[v];
#define X(f) EXPECT_SAME_REAL(y.f, x.f) << #f;
      VANTREL_PV_REALS(X)
#undef X
#define X(f) EXPECT_EQ(y.f, x.f) << #f;
      VANTREL_PV_OTHERS(X)
#undef X
      EXPECT_EQ(y.role, x.role == kRoleNone ? uint8_t{kRolePOV} : x.role);
      // All entries must load as zero, including entry 3, which FillVariable set to 1.5.
      for (int t = 1; t <= kTrajectoryLen; ++t) EXPECT_EQ(y.Trajectory[t], 0.0);
    }
  }
}

}  // namespace vantrel::testing
