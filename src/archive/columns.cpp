#include "archive/columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "model/codepage.h"
#include "model/text.h"

namespace vantrel {

namespace {

// ---- cell texts -------------------------------------------------------------------------------

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendValue(std::string& out, int v, char) {
  AppendInt(out, v);
}
void AppendValue(std::string& out, uint8_t v, char) {
  AppendInt(out, v);
}
void AppendValue(std::string& out, double v, char sep) {
  AppendArchiveReal(out, v, sep);
}

// The estimator's optimisation direction as its text; unknown codes read as "none".
std::string_view EFDirection(uint8_t code) {
  switch (code) {
    case 1:
      return "минимум";
    case 2:
      return "максимум";
    case 3:
      return "Lim";
    default:
      return "не оптимизировать";
  }
}

// ---- the walk ---------------------------------------------------------------------------------
//
// The walk names each field once; a sink either writes its column name (kNames) or its cell.
// List lengths come from counters a damaged file could have set to anything, so each is held
// to the capacity of its list.

int Clamp(int n, int capacity) {
  return std::clamp(n, 0, capacity);
}

// Writes column names: the current prefix ("App1.Processor2.") and the attribute.
struct HeaderSink {
  static constexpr bool kNames = true;
  std::string& out;
  std::string prefix;

  void Col(std::string_view attr) {
    out += prefix;
    out += attr;
    out += ';';
  }
  void Text(std::string_view a, std::string_view) { Col(a); }
  void Int(std::string_view a, long long) { Col(a); }
  void Bool(std::string_view a, bool) { Col(a); }
  void Real(std::string_view a, double) { Col(a); }
  void Empty(std::string_view a) { Col(a); }
  template <class L>
  void List(std::string_view a, const L&, int) {
    Col(a);
  }
  template <class F>
  void Matrix(std::string_view a, int, int, F&&) {
    Col(a);
  }
};

// Writes cells.
struct RowSink {
  static constexpr bool kNames = false;
  std::string& out;
  char sep;
  std::string prefix;  // unused; keeps the walk uniform

  void Text(std::string_view, std::string_view v) {
    AppendArchiveText(out, v);
    out += ';';
  }
  void Int(std::string_view, long long v) {
    AppendInt(out, v);
    out += ';';
  }
  void Bool(std::string_view, bool v) { out += v ? "True;" : "False;"; }
  void Real(std::string_view, double v) {
    AppendArchiveReal(out, v, sep);
    out += ';';
  }
  void Empty(std::string_view) { out += ';'; }
  // Elements 1..n of a 1-based list, each followed by ",".
  template <class L>
  void List(std::string_view, const L& list, int n) {
    for (int k = 1; k <= n; ++k) {
      AppendValue(out, list[k], sep);
      out += ',';
    }
    out += ';';
  }
  // For each row: "(" + each element followed by "," + "),".
  template <class F>
  void Matrix(std::string_view, int rows, int cols, F&& at) {
    for (int i = 1; i <= rows; ++i) {
      out += '(';
      for (int j = 1; j <= cols; ++j) {
        AppendValue(out, at(i, j), sep);
        out += ',';
      }
      out += "),";
    }
    out += ';';
  }
};

template <class S, class F>
void SetPrefix(S& s, F&& build) {
  if constexpr (S::kNames) {
    s.prefix.clear();
    build(s.prefix);
  }
}

void Add(std::string& p, std::string_view word, int n) {
  p += word;
  AppendInt(p, n);
}

template <class F>
void ForEachInRoleOrder(const TProcessor& proc, F&& f) {
  for (const uint8_t role : {kRoleCV, kRoleMV, kRoleDV}) {
    for (const TPV& pv : proc.PVs) {
      if (pv.role == role) f(pv);
    }
  }
  for (const TPV& pv : proc.PVs) {
    if (pv.role != kRoleCV && pv.role != kRoleMV && pv.role != kRoleDV) f(pv);
  }
}

template <class S>
void WalkApp(S& s, const TApp& app) {
  s.Text("name", app.name);
  s.Text("comment", app.comment);
  s.Int("ProcN", app.ProcN());
  s.Real("timeStep", app.timeStep);
  s.Real("timeCounter", app.timeCounter);
  s.Real("timeSave", app.timeSave);
  s.Real("CurTime", app.CurTime);
  s.Text("timeUnit", app.timeUnit);
  s.Bool("SimMode", app.SimMode);
  s.Bool("GoApp", app.GoApp);
  s.Int("runN", app.runN);
  s.Int("status", app.status);
  s.Int("ActMode", app.ActMode);
  s.Int("ReqMode", app.ReqMode);
  s.Bool("InitRequired", app.InitRequired);
}

template <class S>
void WalkProcessor(S& s, const TProcessor& p) {
  s.Text("name", p.name);
  s.Text("comment", p.comment);
  s.Int("status", p.status);
  s.Int("ActMode", p.ActMode);
  s.Int("ReqMode", p.ReqMode);
  s.Int("EFN", p.EFN());
  s.Int("VSN", p.VSN());
  s.Int("TunN", p.TunN());
  s.Int("PVN", p.PVN());
  s.Int("PVOrderN", p.PVOrderN);
  s.Real("VesCV", p.VesCV);
  s.Real("Penalty", p.Penalty);
  s.Real("KPIPr", p.KPIPr);
  s.Bool("ReCalcOn", p.ReCalcOn);
  s.Int("ServerN", p.ServerN());
  s.Int("LinkN", p.LinkN());
  s.Bool("OPCmode", p.OPCmode);
  s.Int("WDServerID", p.WDServerID);
  s.Text("IsAliveTag", p.IsAliveTag);
  s.Int("isAlive", p.isAlive);
  s.Text("ItIsAliveTag", p.ItIsAliveTag);
  s.Int("heIsAlive", p.heIsAlive);
  s.Real("AliveTime", p.AliveTime);
  s.Int("WDNum", p.WDNum());
  s.Empty("WDUsing");
  s.Int("ControlMode", p.ControlMode);
  s.Int("VSID", p.VSID);
  s.Int("VSOrder", p.VSOrder);
  s.Int("MVindex", p.MVindex);
  s.Int("CVindex", p.CVindex);
  s.Int("DVindex", p.DVindex);
  s.Int("POVindex", p.POVindex);
  s.Int("CurVSID", p.CurVSID);
  s.Int("CurMVN", p.CurMVN);
  s.Int("CurCVN", p.CurCVN);
  s.Int("CurDVN", p.CurDVN);
  s.Int("CurPOVN", p.CurPOVN);
}

template <class S>
void WalkEF(S& s, const TEF& ef) {
  const int n = Clamp(ef.PVNum, kMaxMembers);
  s.Text("name ", ef.name);  // the trailing blank is part of the archive's vocabulary
  s.Text("comment", ef.comment);
  s.Int("order", ef.order);
  s.List("PVID", ef.PVID, n);
  s.List("PVorder", ef.PVorder, n);
  s.List("K", ef.K, n);
  s.List("Ctrl", ef.Ctrl, n);
  s.Text("OptimizationDirect", EFDirection(ef.OptimizationDirect));
  s.Int("PVNum", ef.PVNum);
  s.Real("c", ef.c);
  s.Int("OutputID", ef.outputID);
  s.Int("outputOrder", ef.OutputOrder);
  s.Real("output", ef.output);
}

template <class S>
void WalkVS(S& s, const TVarSet& vs) {
  s.List("VarID", vs.VarID, Clamp(vs.VarN, kMaxMembers));
  s.List("VarOrder", vs.VarOrder, Clamp(vs.VarN, kMaxMembers));
  s.List("CV", vs.CV, Clamp(vs.CVN, kMaxMembers));
  s.List("MV", vs.MV, Clamp(vs.MVN, kMaxMembers));
  s.List("DV", vs.DV, Clamp(vs.DVN, kMaxMembers));
  s.List("POV", vs.POV, Clamp(vs.POVN, kMaxMembers));
  s.Int("VarN", vs.VarN);
  s.Int("CVN", vs.CVN);
  s.Int("MVN", vs.MVN);
  s.Int("DVN", vs.DVN);
  s.Int("POVN", vs.POVN);
  s.Text("name", vs.name);
  s.Text("comment", vs.comment);
  s.Int("order", vs.order);
  s.Int("status", vs.status);
  s.Int("ActMode", vs.ActMode);
  s.Int("ReqMode", vs.ReqMode);
  s.Real("KPIVS", vs.KPIVS);
}

template <class S>
void WalkTun(S& s, const TTun& t) {
  const int hvn = t.HVN();
  const int vvn = t.VVN();
  s.Text("name", t.name);
  s.Text("comment", t.comment);
  s.Int("order", t.order);
  s.Matrix("Ctrl", hvn, vvn, [&t](int i, int j) { return t.Ctrl(i, j); });
  s.Matrix("Kmodel", hvn, vvn, [&t](int i, int j) { return t.Kmodel(i, j); });
  s.List("T", t.T, Clamp(t.MVN, kMaxTunSide));
  s.List("K0", t.K0, Clamp(t.MVN, kMaxTunSide));
  s.Empty("K0real");
  s.List("HVID", t.HVID, hvn);
  s.List("VVID", t.VVID, vvn);
  s.List("HVOrder", t.HVOrder, hvn);
  s.List("VVOrder", t.VVOrder, vvn);
  s.List("MVI", t.MVI, Clamp(t.MVN, kMaxTunSide));
  s.List("CVI", t.CVI, Clamp(t.CVN, kMaxTunSide));
  s.List("DVI", t.DVI, Clamp(t.DVN, kMaxTunSide));
  s.Int("HVN", hvn);
  s.Int("VVN", vvn);
  s.Int("MVN", t.MVN);
  s.Int("CVN", t.CVN);
  s.Int("DVN", t.DVN);
  s.Int("AssociatedVSID", t.AssociatedVSID);
  s.Int("AssociatedVSOrder", t.AssociatedVSOrder);
  s.Bool("IRegulatorOn", t.IRegulatorOn);
  s.Bool("InitNeeded", t.NeedsSetup);
}

template <class S>
void WalkTF(S& s, const TTF& tf) {
  s.Int("inputID", tf.inputID);
  s.Int("outputID", tf.outputID);
  s.Int("inputOrder", tf.inputOrder);
  s.Int("OutputOrder", tf.OutputOrder);
  s.Real("dispersion", tf.dispersion);
  s.Real("freq", tf.freq);
  s.Real("output", tf.output);
  s.Text("num", tf.num);
  s.Text("denum", tf.denum);
  s.Text("initial", tf.initial);
  s.Text("str", tf.expression.Source);
  s.Real("timeDelay", tf.timeDelay);
  s.Real("k", tf.k);
  s.Real("c", tf.c);
  s.Int("typ", tf.typ);
}

template <class S>
void WalkServer(S& s, const TServer& sv) {
  s.Text("Name", sv.name);
  s.Text("Alias", sv.alias);
}

template <class S>
void WalkLink(S& s, const TLink& l) {
  s.Int("VarID", l.VarID);
  s.Int("VarOrder", l.VarOrder);
  s.Int("ServerID", l.ServerID);
  s.Text("Tag", l.Tag);
  s.Int("LinkDir", l.LinkDir);
  s.Int("LinkHealth", l.LinkHealth);
  s.Text("Attr", l.Attr);
}

template <class S>
void WalkWD(S& s, const TWDLink& w) {
  s.Int("VarID", w.VarID);
  s.Int("VarOrder", w.VarOrder);
  s.Int("ServerID", w.ServerID);
  s.Text("Tag", w.Tag);
  s.Empty("ModeTag");
  s.Int("Action", w.Action);
  s.Empty("Mode");
  s.Int("Value", w.Value);
}

template <class S>
void WalkPV(S& s, const TPV& v) {
  s.Text("Name", v.name);
  s.Text("Unitstr", v.unitstr);
  s.Text("Comment", v.comment);
  s.Int("Order", v.Order);
  s.Int("io", v.io);
  s.Int("role", v.role);
  s.Int("EventType", v.EventType);
  s.Real("ProcValue", v.ProcValue);
  s.Real("CalcValue", v.CalcValue);
  s.Real("CorrValue", v.CorrValue);
  s.Real("InitValue", v.InitValue);
  s.Real("OldProcValue", v.OldValue);
  s.Real("OldCalcValue", v.OldCalcValue);
  s.Real("OldCorrValue", v.OldCorrValue);
  s.Real("SSvalue", v.SSvalue);
  s.Int("ValueStatus", v.ValueStatus);
  s.Real("SV", v.SV);
  s.Empty("FV");
  s.Real("EV", v.EV);
  s.Bool("limited", v.limited);
  s.Real("LimitMin", v.LimitMin);
  s.Real("LimitMax", v.LimitMax);
  s.Real("TrendMin", v.TrendMin);
  s.Real("TrendMax", v.TrendMax);
  s.Real("ControlMin", v.ControlMin);
  s.Real("ControlMax", v.ControlMax);
  s.Real("move", v.move);
  s.Real("MaxMoveUp", v.MaxMoveUp);
  s.Real("MaxMoveDown", v.MaxMoveDown);
  s.Real("MinMove", v.MinMove);
  s.Bool("MoveControl", v.MoveControl);
  s.Real("timeLimit", v.timeLimit);
  s.Real("timeLimitLeft", v.timeLimitLeft);
  s.Real("ProcAverage", v.ProcAverage);
  s.Real("CalcAverage", v.CalcAverage);
  s.Real("CorrAverage", v.CorrAverage);
  s.Real("OldProcAverage", v.OldProcAverage);
  s.Real("OldCalcAverage", v.OldCalcAverage);
  s.Real("OldCorrAverage", v.OldCorrAverage);
  s.Real("averageTime", v.averageTime);
  s.Real("averageA", v.Kalman);
  s.Bool("AlarmH", v.AlarmH);
  s.Bool("AlarmL", v.AlarmL);
  s.Int("ActMode", v.ActMode);
  s.Int("ReqMode", v.ReqMode);
  s.Int("priority", v.priority);
  s.Int("priorityCV", v.priorityCV);
  s.Real("xfactor", v.xfactor);
  s.Real("tr", v.tr);
  s.Real("deviationHi", v.deviationHi);
  s.Real("deviationLow", v.deviationLow);
  s.Real("validateTime", v.validateTime);
  s.Bool("LabMode", v.LabMode);
  s.Real("LabPeriod", v.LabPeriod);
  s.Real("LabLeft", v.LabLeft);
  s.Real("LabLastValue", v.LabLastValue);
  s.Text("LabTime", v.LabTime);
  s.Int("CalibrationStatus", v.CalibrationStatus);
  s.Real("predictionValue", v.predictionValue);
  s.Real("predictionError", v.predictionError);
  s.Real("predictionRaw", v.predictionRaw);
  s.Bool("SSdetected", v.SSdetected);
  s.Bool("calibrationHiLimitAction", v.calibrationHiLimitAction);
  s.Bool("calibrationLoLimitAction", v.calibrationLoLimitAction);
  s.Real("calibrationHiLimit", v.calibrationHiLimit);
  s.Real("calibrationLoLimit", v.calibrationLoLimit);
  s.Real("innovation", v.innovation);
  s.Bool("predictionControl", v.predictionControl);
  s.Real("CalibrationMaxLimit", v.CalibrationMaxLimit);
  s.Real("KalmanSpeed", v.Kalman);
  s.Real("maxInnovationSize", v.maxInnovationSize);
  s.Bool("AverageControl", v.AverageControl);
  s.Bool("HLcontrol", v.HLcontrol);
  s.Bool("LLcontrol", v.LLcontrol);
  s.Int("LimitStatus", v.LimitStatus);
  s.List("Trajectory", v.Trajectory, kTrajectoryLen);
  s.Int("WDStatus", v.WDStatus);
  s.Bool("HealthStatus", v.HealthStatus);
  s.Real("MVOutput", v.MVOutput);
  s.Real("OutputError", v.OutputError);
  s.Int("OutputErrorAction", v.OutputErrorAction);
  s.Int("varStatus", v.varStatus);
  s.Int("TimeFilter", v.TimeFilter);
  s.Real("LabHiLimit", v.LabHiLimit);
  s.Real("LabLoLimit", v.LabLoLimit);
  s.Real("LabValue", v.LabValue);
  s.Int("LabUpdateStatus", v.LabUpdateStatus);
  s.Bool("CalibrationControl", v.CalibrationControl);
  s.Bool("RemoteLocalStatus", v.ServiceMode);
  s.Int("LabValidationStatus", v.LabValidationStatus);
  s.Int("LabUpdateRequest", v.LabUpdateRequest);
  s.Bool("FlagLimitDev", v.FlagLimitDev);
  s.Text("LabUpdateTime", v.LabUpdateTime);
  s.Int("WDAction", v.WDAction);
}

template <class S>
void Walk(S& s, const Workspace& ws) {
  for (int a = 1; a <= ws.AppN(); ++a) {
    const TApp& app = ws.Apps[a];
    SetPrefix(s, [&](std::string& p) {
      Add(p, "App", a);
      p += '.';
    });
    WalkApp(s, app);
    for (int pi = 1; pi <= app.ProcN(); ++pi) {
      const TProcessor& proc = app.Procs[pi];
      // "App1.Processor2."; every group below extends it.
      std::string base;
      if constexpr (S::kNames) {
        Add(base, "App", a);
        Add(base, ".Processor", pi);
        base += '.';
      }
      SetPrefix(s, [&](std::string& p) { p = base; });
      WalkProcessor(s, proc);
      for (int e = 1; e <= proc.EFN(); ++e) {
        SetPrefix(s, [&](std::string& p) {
          p = base;
          Add(p, "EF", e);
          p += '.';
        });
        WalkEF(s, proc.EFs[e]);
      }
      for (int v = 1; v <= proc.VSN(); ++v) {
        SetPrefix(s, [&](std::string& p) {
          p = base;
          Add(p, "VS", v);
          p += '.';
        });
        WalkVS(s, proc.VSs[v]);
      }
      for (int t = 1; t <= proc.TunN(); ++t) {
        const TTun& tun = proc.Tuns[t];
        SetPrefix(s, [&](std::string& p) {
          p = base;
          Add(p, "Tun", t);
          p += '.';
        });
        WalkTun(s, tun);
        for (int i = 1; i <= tun.HVN(); ++i) {
          for (int o = 1; o <= tun.VVN(); ++o) {
            SetPrefix(s, [&](std::string& p) {
              p = base;
              Add(p, "Tun", t);
              Add(p, ".TF(i", i);
              Add(p, "-o", o);
              p += ").";
            });
            WalkTF(s, tun.TF(i, o));
          }
        }
      }
      for (int k = 1; k <= proc.ServerN(); ++k) {
        SetPrefix(s, [&](std::string& p) {
          p = base;
          Add(p, "Server", k);
          p += '.';
        });
        WalkServer(s, proc.Servers[k]);
      }
      for (int k = 1; k <= proc.LinkN(); ++k) {
        SetPrefix(s, [&](std::string& p) {
          p = base;
          Add(p, "Link", k);
          p += '.';
        });
        WalkLink(s, proc.Links[k]);
      }
      for (int k = 1; k <= proc.WDNum(); ++k) {
        SetPrefix(s, [&](std::string& p) {
          p = base;
          Add(p, "WD", k);
          p += '.';
        });
        WalkWD(s, proc.WDLinks[k]);
      }
      ForEachInRoleOrder(proc, [&](const TPV& pv) {
        SetPrefix(s, [&](std::string& p) {
          p = base;
          Add(p, "PV", pv.Order);
          p += '.';
        });
        WalkPV(s, pv);
      });
    }
  }
}

// Splits a line of cells, each ended by ";", into their texts.
std::vector<std::string_view> Cells(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';') {
      out.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

std::string ArchiveHeaderLine(const Workspace& ws) {
  std::string out = "SystemTime;";
  HeaderSink s{out, {}};
  Walk(s, ws);
  return out;
}

void AppendArchiveRow(const Workspace& ws, std::string_view stamp, std::string& out) {
  AppendArchiveText(out, stamp);
  out += ';';
  RowSink s{out, DecimalSeparator(), {}};
  Walk(s, ws);
}

void ArchiveLayoutKey(const Workspace& ws, std::vector<int>& key) {
  key.clear();
  key.push_back(ws.AppN());
  for (const TApp& app : ws.Apps) {
    key.push_back(app.ProcN());
    for (const TProcessor& proc : app.Procs) {
      key.push_back(proc.EFN());
      key.push_back(proc.VSN());
      key.push_back(proc.TunN());
      for (const TTun& tun : proc.Tuns) {
        key.push_back(tun.HVN());
        key.push_back(tun.VVN());
      }
      key.push_back(proc.ServerN());
      key.push_back(proc.LinkN());
      key.push_back(proc.WDNum());
      key.push_back(proc.PVN());
      ForEachInRoleOrder(proc, [&key](const TPV& pv) { key.push_back(pv.Order); });
    }
  }
}

std::vector<std::pair<std::string, std::string>> ArchiveModelCells(const Workspace& ws,
                                                                   std::string_view stamp) {
  const std::string header = ArchiveHeaderLine(ws);
  std::string row;
  AppendArchiveRow(ws, stamp, row);
  const auto names = Cells(header);
  const auto cells = Cells(row);
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(names.size());
  for (size_t i = 0; i < names.size() && i < cells.size(); ++i) {
    out.emplace_back(std::string(names[i]), Cp1251ToUtf8(cells[i]));
  }
  return out;
}

std::string ArchiveRealText(double x) {
  std::string out;
  AppendArchiveReal(out, x, DecimalSeparator());
  return out;
}

namespace {

// Powers of ten, exact as long doubles up to 10^27.
constexpr long double kPow10L[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                   1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                   1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
constexpr double kPow10[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                             1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14};

// The fixed-notation range of the general format (1e-4 <= |x| < 1e15), computed through an
// extended-precision scaling instead of the exact digit generation of to_chars, which costs
// several times more. The scaled value carries an error below 1e-4 of a unit, so whenever it
// lies more than 1e-3 away from a half the rounding is the exact one; otherwise, and outside
// the range, the caller takes the exact path. Returns false then.
bool AppendFixedReal(std::string& out, double x, char separator) {
  const double ax = std::fabs(x);
  if (!(ax >= 1e-4 && ax < 1e15)) return false;
  int e = 14;  // 10^e <= ax < 10^(e+1)
  while (ax < kPow10[e + 4]) --e;
  const long double y = static_cast<long double>(ax) * kPow10L[14 - e];
  // Adding and taking away 2^63 leaves y rounded to an integer, without the slow switches of
  // the rounding mode that floorl and a direct conversion would make.
  const long double r = (y + 0x1p63L) - 0x1p63L;
  if (fabsl(y - r) > 0.499L) return false;
  uint64_t m = static_cast<uint64_t>(static_cast<double>(r));            // exact: r < 2^53
  if (m < 100000000000000ULL || m >= 1000000000000000ULL) return false;  // exponent moved
  char digits[16];
  for (int i = 14; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  int last = 14;  // trailing zeros of the fraction go
  const int intDigits = e >= 0 ? e + 1 : 0;
  while (last >= intDigits && digits[last] == '0') --last;
  if (x < 0) out += '-';
  if (e >= 0) {
    out.append(digits, static_cast<size_t>(intDigits));
    if (last >= intDigits) {
      out += separator;
      out.append(digits + intDigits, static_cast<size_t>(last - intDigits + 1));
    }
  } else {
    out += '0';
    out += separator;
    out.append(static_cast<size_t>(-e - 1), '0');
    out.append(digits, static_cast<size_t>(last + 1));
  }
  return true;
}

}  // namespace

void AppendArchiveReal(std::string& out, double x, char separator) {
  if (std::isnan(x)) {
    out += "NAN";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "INF" : "-INF";
    return;
  }
  // Whole numbers are most of an archive (counters, codes, limits); they need no rounding.
  if (x == std::trunc(x) && std::fabs(x) < 1e15) {
    AppendInt(out, static_cast<long long>(x));
    return;
  }
  if (AppendFixedReal(out, x, separator)) return;
  // %.15g chooses exactly the general format's notation: fixed for 1e-4 <= |x| < 1e15 after
  // rounding, otherwise mantissa and exponent. Only the exponent's spelling differs: "e+20"
  // and "e-05" become "E20" and "E-05", as FormatReal writes them.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  for (const char* p = buf; p != r.ptr; ++p) {
    switch (*p) {
      case '.':
        out += separator;
        break;
      case 'e':
        out += 'E';
        break;
      case '+':
        break;
      default:
        out += *p;
    }
  }
}

void AppendArchiveText(std::string& out, std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    // Copy the plain ASCII run in one piece.
    size_t j = i;
    while (j < utf8.size()) {
      const auto c = static_cast<unsigned char>(utf8[j]);
      if (c >= 0x80 || c == ';' || c == '\r' || c == '\n') break;
      ++j;
    }
    out.append(utf8.data() + i, j - i);
    i = j;
    if (i == utf8.size()) break;
    const char c = utf8[i];
    if (c == ';') {
      out += ',';
      ++i;
    } else if (c == '\r' || c == '\n') {
      out += ' ';
      ++i;
    } else {
      const char32_t cp = NextCodePoint(utf8, i);
      const auto b = cp == kInvalidCodePoint ? std::nullopt : Cp1251FromCodePoint(cp);
      out += b ? static_cast<char>(*b) : '?';
    }
  }
}

}  // namespace vantrel
