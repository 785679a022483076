#include "sim/scenario.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr std::string_view kNextLabelPrefix = "Следующий сценарий=";

constexpr std::array<std::string_view, kScenarioGridCols> kGridTitles = {
    "№",        "Переменная",      "Набор",         "Тип", "Параметр", "Значение параметра",
    "Задержка", "Время активации", "ID переменной",
};

const TApp* CurrentAppOf(const Workspace& ws) {
  return ws.Apps.Find(ws.CurApp);
}

const TProcessor* CurrentProcOf(const Workspace& ws) {
  const TApp* app = CurrentAppOf(ws);
  return app ? app->Procs.Find(ws.CurProc) : nullptr;
}

void ShowNext(TScenario& scn, int n) {
  scn.NextLabel = std::string(kNextLabelPrefix) + std::to_string(n);
  scn.NextLabelVisible = true;
}

// Activation times add up delays; a hostile file may hold delays whose sum leaves the int range,
// so the sum saturates instead of overflowing.
int AddSaturated(int a, int b) {
  const int64_t s = static_cast<int64_t>(a) + b;
  if (s > INT_MAX) return INT_MAX;
  if (s < INT_MIN) return INT_MIN;
  return static_cast<int>(s);
}

// The step numbered n lives at RunOrder[n] once ScenarioTableChange has run; the editing
// operations work on Actions, so they look the step up by number.
int PosOfNum(const TScenario& scn, int n) {
  for (int k = 1; k <= scn.Count; ++k) {
    if (scn.Actions[k].Num == n) return k;
  }
  return 0;
}

// The variable a step acts on now: by its identity once bound, by its position before.
int ActionVarPos(const TProcessor& proc, const TAction& a) {
  if (a.VarOrder == kNoVariable) return 0;
  if (a.VarOrder > 0) return PVPosByOrder(proc, a.VarOrder);
  return proc.PVs.Valid(a.VarID) ? a.VarID : 0;
}

void BindAction(const TProcessor& proc, TAction& a) {
  if (a.VarOrder == 0) {
    const int order = proc.PVs.Valid(a.VarID) ? PVOrderAt(proc, a.VarID) : 0;
    a.VarOrder = order > 0 ? order : kNoVariable;
  } else if (a.VarOrder > 0) {
    a.VarID = PVPosByOrder(proc, a.VarOrder);
  }
}

void ApplyAction(TProcessor* proc, const TAction& a) {
  // A step made on another processor, or whose variable has since been deleted, names no
  // variable here: it is skipped rather than writing into a stranger.
  TPV* v = proc ? proc->PVs.Find(ActionVarPos(*proc, a)) : nullptr;
  if (!v) return;
  switch (ScenarioParamIndex(a.Param)) {
    case kParamControlMin:
      v->ControlMin = a.ParamValue;
      break;
    case kParamControlMax:
      v->ControlMax = a.ParamValue;
      break;
    case kParamReqMode:
      v->ReqMode = a.Active ? kModeActive : kModeInactive;
      break;
    case kParamValue:
      if (v->role == kRoleDV) v->CalcValue = a.ParamValue;
      break;
    default:
      break;
  }
}

}  // namespace

int ScenarioParamIndex(std::string_view param) {
  for (size_t i = 0; i < kScenarioParams.size(); ++i) {
    if (kScenarioParams[i] == param) return static_cast<int>(i);
  }
  return -1;
}

void Init(TScenario& scn) {
  scn.Name.clear();
  scn.Comment.clear();
  scn.Count = 0;
}

Status ActionAdd(const Workspace& ws, TScenario& scn, const TAction& a) {
  if (scn.EditMode) {
    for (int k = 1; k <= scn.Count; ++k) {
      if (scn.Actions[k].Num == a.Num) scn.Actions[k] = a;
    }
  } else {
    if (scn.Count >= kMaxActions) {
      return Status::Error("В сценарии уже " + std::to_string(kMaxActions) +
                           " шагов, больше добавить нельзя");
    }
    if (a.Num < 1) return Status::Error("Номер шага должен быть не меньше 1");
    const int n = ++scn.Count;
    scn.Actions[n] = a;
    if (a.Num > n) {
      scn.Actions[n].Num = n;
    } else if (a.Num < n) {
      ActionNumMove(scn, a);
    }
  }
  ScenarioTableChange(ws, scn);
  scn.EditMode = false;
  return Status::Ok();
}

void ActionNumMove(TScenario& scn, const TAction& a) {
  for (int k = 1; k <= scn.Count - 1; ++k) {
    if (scn.Actions[k].Num >= a.Num) ++scn.Actions[k].Num;
  }
}

void ActionDel(const Workspace& ws, TScenario& scn, int n) {
  const int p = PosOfNum(scn, n);
  if (p == 0) return;  // also when the scenario is empty
  for (int k = 1; k <= scn.Count; ++k) {
    if (scn.Actions[k].Num > n) --scn.Actions[k].Num;
  }
  for (int k = p; k < scn.Count; ++k) scn.Actions[k] = std::move(scn.Actions[k + 1]);
  scn.Actions[scn.Count] = TAction{};
  --scn.Count;
  ScenarioTableChange(ws, scn);
}

int ActionUPDOWN(const Workspace& ws, TScenario& scn, bool up, int n) {
  // Only step numbers 1..Count are swapped, so the numbering always stays 1..Count.
  const int other = up ? n - 1 : n + 1;
  int selected = n;
  if (n >= 1 && n <= scn.Count && other >= 1 && other <= scn.Count) {
    const int pn = PosOfNum(scn, n);
    const int po = PosOfNum(scn, other);
    if (pn != 0 && po != 0) {
      scn.Actions[pn].Num = other;
      scn.Actions[po].Num = n;
      selected = other;
    }
  }
  ScenarioTableChange(ws, scn);
  return selected;
}

void ScenarioTableChange(const Workspace& ws, TScenario& scn) {
  if (const TProcessor* proc = CurrentProcOf(ws)) {
    for (int k = 1; k <= std::clamp(scn.Count, 0, kMaxActions); ++k)
      BindAction(*proc, scn.Actions[k]);
  }
  // Slots past Count keep nothing, so that no stale step can ever be read as pending.
  for (int i = 1; i <= kMaxActions; ++i) scn.RunOrder[i] = TAction{};
  for (int k = 1; k <= scn.Count; ++k) {
    const int num = scn.Actions[k].Num;
    if (num >= 1 && num <= kMaxActions) scn.RunOrder[num] = scn.Actions[k];
  }
  if (scn.Count >= 1) scn.RunOrder[1].ActivationTime = scn.RunOrder[1].Delay;
  for (int i = 2; i <= scn.Count; ++i) {
    scn.RunOrder[i].ActivationTime =
        AddSaturated(scn.RunOrder[i].Delay, scn.RunOrder[i - 1].ActivationTime);
  }
  OrdRefresh(ws, scn);
}

void OrdRefresh(const Workspace& ws, TScenario& scn) {
  const TApp* app = CurrentAppOf(ws);
  const double now = RoundHalfEven(app ? app->CurTime : 0.0);
  scn.NextAction = 1;
  if (scn.Count >= 1) {
    while (scn.RunOrder[scn.NextAction].ActivationTime < now) {
      if (scn.NextAction >= scn.Count) {
        // Every step lies in the past: nothing is pending until "На начало".
        scn.NextAction = 0;
        scn.NextLabelVisible = false;
        return;
      }
      ++scn.NextAction;
    }
  }
  ShowNext(scn, scn.NextAction);
}

void ScenarioRewind(TScenario& scn) {
  scn.NextAction = 1;
  ShowNext(scn, 1);
}

void scenarioList(TProcessor* proc, TScenario& scn, double t) {
  if (scn.NextAction < 1) return;  // nothing pending
  while (scn.NextAction <= scn.Count && scn.RunOrder[scn.NextAction].ActivationTime <= t) {
    scn.NextLabel = std::string(kNextLabelPrefix) + std::to_string(scn.NextAction + 1);
    ApplyAction(proc, scn.RunOrder[scn.NextAction]);
    ++scn.NextAction;
  }
}

int ScenarioGridRows(const TScenario& scn) {
  return scn.Count + 1;
}

std::string ScenarioGridCell(const TScenario& scn, int row, int col) {
  if (col < 0 || col >= kScenarioGridCols || row < 0 || row > scn.Count) return {};
  if (row == 0) return std::string(kGridTitles[static_cast<size_t>(col)]);
  const TAction& a = scn.RunOrder[row];
  switch (col) {
    case 0:
      return std::to_string(a.Num);
    case 1:
      return a.VarName;
    case 2:
      return a.VSName;
    case 3:
      return a.VarType;
    case 4:
      return a.Param;
    case 5:
      return FormatScenarioReal(a.ParamValue);
    case 6:
      return std::to_string(a.Delay);
    case 7:
      return std::to_string(a.ActivationTime);
    default:
      return std::to_string(a.VarID);
  }
}

std::string FormatScenarioReal(double x, bool exact) {
  if (!std::isfinite(x)) return FormatReal(x);
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  // Scientific digits: rounded to 15, or the shortest that reads back (never more than 17,
  // and exactly the 15-digit text whenever that one reads back).
  char buf[64];
  const auto res = exact
                       ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific)
                       : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  std::string digits;
  int exp = 0;
  const char* p = buf;
  if (*p == '-') ++p;
  for (; p != res.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  if (p != res.ptr) {
    ++p;
    if (*p == '+') ++p;
    std::from_chars(p, res.ptr, exp);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char sep = DecimalSeparator();
  std::string out = x < 0 ? "-" : "";
  if (exp >= -5 && exp < 15) {
    if (exp >= 0) {
      const size_t intLen = static_cast<size_t>(exp) + 1;
      if (digits.size() <= intLen) {
        out += digits;
        out.append(intLen - digits.size(), '0');
      } else {
        out.append(digits, 0, intLen);
        out += sep;
        out.append(digits, intLen, std::string::npos);
      }
    } else {
      out += '0';
      out += sep;
      out.append(static_cast<size_t>(-exp - 1), '0');
      out += digits;
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += sep;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exp);
  }
  return out;
}

}  // namespace vantrel
