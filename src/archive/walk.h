// The walk over the model that both the header line and the rows come from, so that a row
// always has exactly one cell per header column, in the same order. A sink receives every
// field once, with its attribute name; it writes either the column names or the cells.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/workspace.h"

namespace vantrel::archive_walk {

// A sink has `static constexpr bool kNames` (true: it wants the column prefix, kept in its
// `prefix` member) and these members, each called with the attribute name first:
//   Text(attr, utf8), Int(attr, long long), Bool(attr, bool), Real(attr, double), Empty(attr),
//   List(attr, list, n)              elements 1..n of a 1-based std::array,
//   Matrix(attr, rows, cols, column) column(j) points at rows elements (i = 1..rows),
//   Relation(tf)                     optional: takes a whole relation instead of its 15 fields,
//   Prefetch(tf)                     optional: told of a relation that comes soon.
//
// List lengths come from counters a damaged file could have set to anything, so each is held
// to the capacity of its list.

// The estimator's optimisation direction as its text; unknown codes read as "none".
inline std::string_view EFDirection(uint8_t code) {
  // Codes 1, 2 and 3 each map to their own text. Every other value, 0 included, gets the last
  // text, so any byte read from a damaged file still yields a cell.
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

// How many relations ahead of the current one a Prefetch is issued. The look-ahead cursor in Walk
// starts this many steps in and then moves one step per relation handed over.
inline constexpr int kRelationsAhead = 8;

// Negative counters become 0 and counters above capacity become capacity. For example, Clamp(40,
// 32) gives 32 and Clamp(-3, 32) gives 0. Lists then never read past their arrays.
inline int Clamp(int n, int capacity) {
  return std::clamp(n, 0, capacity);
}

// Only sinks that want names rebuild their prefix. For a row sink the build lambda is never
// called, so writing a row does no string work per group.
template <class S, class F>
void SetPrefix(S& s, F&& build) {
  if constexpr (S::kNames) {
    s.prefix.clear();
    build(s.prefix);
  }
}

// Appends `word` and then `n` in decimal; for example, Add(p, "App", 3) appends "App3". Sixteen
// characters hold any int, sign included.
inline void Add(std::string& p, std::string_view word, int n) {
  char buf[16];
  p += word;
  p.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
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
  // These counts come from the same accessors that bound the loops in Walk. The count cells
  // therefore match the number of EF, VS, Tun, Server, Link and WD groups that follow in the row.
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
  // An Empty call keeps a column with a name in the header and an empty cell in each row.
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
  // The list lengths use the clamped count, but the raw PVNum is still written as its own cell
  // below. A counter out of range therefore still shows in the archive.
  const int n = Clamp(ef.PVNum, kMaxMembers);
  s.Text("name ", ef.name);  // the trailing blank is part of the archive's vocabulary
  s.Text("comment", ef.comment);
  s.Int("order", ef.order);
  s.List("PVID", ef.PVID, n);
  s.List("PVorder", ef.PVorder, n);
  s.List("K", ef.K, n);
  s.List("Ctrl", ef.Ctrl, n);
  // The direction is written as its text, not as its numeric code.
  s.Text("OptimizationDirect", EFDirection(ef.OptimizationDirect));
  s.Int("PVNum", ef.PVNum);
  s.Real("c", ef.c);
  s.Int("OutputID", ef.outputID);
  s.Int("outputOrder", ef.OutputOrder);
  s.Real("output", ef.output);
}

template <class S>
void WalkVS(S& s, const TVarSet& vs) {
  // VarID and VarOrder share VarN as their length, so the two lists always have the same number of
  // cells.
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
  // HVN and VVN are read once, so the two matrices, the ID and order lists and the HVN and VVN
  // cells all use the same sizes.
  const int hvn = t.HVN();
  const int vvn = t.VVN();
  s.Text("name", t.name);
  s.Text("comment", t.comment);
  s.Int("order", t.order);
  // Matrices are handed over as columns: element (i, j) is column(j)[i - 1].
  s.Matrix("Ctrl", hvn, vvn, [&t](int j) { return t.CtrlColumn(j); });
  // KmodelColumn only computes the column's address; it has no const form.
  s.Matrix("Kmodel", hvn, vvn, [&t](int j) { return t.KmodelColumn(j); });
  // T, K0 and MVI all take MVN, clamped to the matrix side rather than to kMaxMembers.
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
  // A sink with Relation takes these 15 fields in one call. It must produce the same cells in this
  // order: the head (inputID to freq), output, the four texts, then timeDelay, k, c and typ.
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
  // Trajectory has no counter; it always writes kTrajectoryLen elements.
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
  // Apps, processors and every group below are 1-based, with bounds from their count accessors.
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
        // A sink that can tell that no relation of the matrix changed takes them all at once.
        if constexpr (requires { s.KeptRelations(tun); }) {
          if (s.KeptRelations(tun)) continue;
        }
        // The relations are stored column by column; the columns' first cells are looked up
        // once, instead of a checked look-up per relation.
        const int hvn = tun.HVN();
        // The column count is held to kMaxTunSide so that `column` cannot be indexed past its end.
        const int vvn = std::min(tun.VVN(), kMaxTunSide);
        std::array<const TTF*, kMaxTunSide> column{};
        if (hvn > 0) {
          // With no rows, the columns stay null; the loops below then make no pass, so no null
          // column is read.
          for (int o = 1; o <= vvn; ++o) column[o - 1] = &tun.TF(1, o);
        }
        // Neighbouring relations of a row lie a whole column apart, too far for the hardware
        // to guess; a sink that reads them asks for the one kRelationsAhead further early.
        int ai = 1, ao = 1;
        if constexpr (requires(const TTF& r) { s.Prefetch(r); }) {
          // Advancing stops once ai passes the last row. A matrix with fewer than kRelationsAhead
          // relations simply starts with the cursor past its end.
          for (int n = 0; n < kRelationsAhead && ai <= hvn; ++n) {
            if (++ao > vvn) ao = 1, ++ai;
          }
        }
        for (int i = 1; i <= hvn; ++i) {
          for (int o = 1; o <= vvn; ++o) {
            if constexpr (requires(const TTF& r) { s.Prefetch(r); }) {
              // Once the cursor runs past the last row, no more prefetches are issued. The last
              // relations were already requested earlier.
              if (ai <= hvn) {
                s.Prefetch(column[ao - 1][ai - 1]);
                if (++ao > vvn) ao = 1, ++ai;
              }
            }
            // For example, "App1.Processor2." + "Tun3" + ".TF(i4" + "-o5" + ")." gives
            // "App1.Processor2.Tun3.TF(i4-o5).".
            SetPrefix(s, [&](std::string& p) {
              p = base;
              Add(p, "Tun", t);
              Add(p, ".TF(i", i);
              Add(p, "-o", o);
              p += ").";
            });
            // Relations are stored column by column, so relation (i, o) is entry i - 1 of column
            // o. Neighbours within a row lie a whole column apart.
            const TTF& tf = column[o - 1][i - 1];
            // A sink without Relation gets the relation as its 15 separate fields, with the same
            // columns as a sink that has it.
            if constexpr (requires { s.Relation(tf); }) {
              s.Relation(tf);
            } else {
              WalkTF(s, tf);
            }
          }
        }
      }
      // Servers, links and WD groups follow the matrices in this fixed order; the process
      // variables come last.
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
          // The PV prefix uses each variable's Order field, not its position in the role-ordered
          // walk.
          Add(p, "PV", pv.Order);
          p += '.';
        });
        WalkPV(s, pv);
      });
    }
  }
}

}  // namespace vantrel::archive_walk
