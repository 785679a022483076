#include "editing/var_page.h"

#include <algorithm>
#include <utility>

#include "editing/cascade.h"
#include "model/catalogue.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

// OptimizationDirect by the position chosen in "Держать значение переменной".
constexpr uint8_t kConditionCodes[] = {3, 4, 0};

// Reads the page into a variable (a copy: the caller stores it only when everything was read).
// Returns whether the limits had to be repaired. Throws ConversionError.
bool ReadPage(TPV& pv, const VarPageFields& page) {
  for (const auto& [caption, value] : page.attributes) {
    const std::string key = AttrNameByCaption(caption);
    if (!key.empty() && key != "-") SetAttrText(pv, key, value);
  }

  pv.name = ModelText(page.name, kShortText);
  pv.unitstr = ModelText(page.unit, kShortText);
  pv.comment = ModelText(page.comment, kLongText);
  pv.InitValue = ParseReal(page.initValue);
  pv.ProcValue = pv.CalcValue = pv.OldValue = pv.OldCalcValue = pv.SSvalue = pv.InitValue;

  // Nothing selected in the role list (a POV variable) gives code 0, as position + 1 does; a
  // list without selection elsewhere keeps the stored code.
  if (page.role >= -1 && page.role <= 3) pv.role = static_cast<uint8_t>(page.role + 1);
  if (page.type >= 0 && page.type <= 3) pv.io = static_cast<uint8_t>(page.type);

  pv.limited = page.limited;
  pv.LimitMin = ParseReal(page.limitMin);
  pv.LimitMax = ParseReal(page.limitMax);
  pv.ValidLL = ParseReal(page.validLL);
  pv.ValidHL = ParseReal(page.validHL);
  pv.ControlMin = ParseReal(page.controlMin);
  pv.ControlMax = ParseReal(page.controlMax);

  pv.predictionError = 0;
  pv.innovation = 0;
  pv.ProcAverage = pv.CalcAverage = pv.ProcValue;

  pv.averageTime = ParseReal(pv.role == kRoleDV ? page.dvAverageTime : page.averageTime);

  pv.calibrationHiLimit = ParseReal(page.calibrationHiLimit);
  pv.calibrationLoLimit = ParseReal(page.calibrationLoLimit);
  pv.maxInnovationSize = ParseReal(page.maxInnovationSize);
  pv.move = 0;
  pv.MaxMoveUp = ParseReal(page.maxMoveUp);
  pv.MaxMoveDown = ParseReal(page.maxMoveDown);
  pv.MinMove = ParseReal(page.minMove);
  pv.MoveControl = page.moveControl;
  if (page.calibration >= 0 && page.calibration <= 2) {
    pv.CalibrationStatus = static_cast<uint8_t>(page.calibration);
  }
  if (page.condition >= 0 && page.condition <= 2) {
    pv.OptimizationDirect = kConditionCodes[page.condition];
  }
  return RepairLimits(pv);
}

}  // namespace

bool RepairLimits(TPV& pv) {
  bool changed = false;
  auto inOrder = [&changed](double& lo, double& hi) {
    if (hi < lo) {
      std::swap(lo, hi);
      changed = true;
    }
  };
  inOrder(pv.ControlMin, pv.ControlMax);
  inOrder(pv.LimitMin, pv.LimitMax);
  if (pv.ControlMax > pv.LimitMax) {
    pv.ControlMax = pv.LimitMax;
    changed = true;
  }
  if (pv.ControlMin < pv.LimitMin) {
    pv.ControlMin = pv.LimitMin;
    changed = true;
  }
  inOrder(pv.ControlMin, pv.ControlMax);
  inOrder(pv.LimitMin, pv.LimitMax);
  // A control range lying wholly above or below the engineering range comes out of the swap
  // above still outside it; pull it in, so that "corrected" is true.
  if (pv.ControlMax > pv.LimitMax) pv.ControlMax = pv.LimitMax;
  if (pv.ControlMin < pv.LimitMin) pv.ControlMin = pv.LimitMin;
  return changed;
}

EditReply EditNewVariable(Workspace& ws, VarPageFields& page) {
  const TProcessor* proc = ws.CurrentProc();
  if (!proc) return {};
  page.name = "Variable" + std::to_string(proc->PVN() + 1);
  page.unit.clear();
  page.comment.clear();
  page.initValue = "0";
  page.role = 0;
  page.type = 0;
  page.limitMin = "0";
  page.limitMax = "100";
  page.validLL = "-1000";
  page.validHL = "1000";
  page.limited = true;
  page.maxMoveUp = "100";
  page.maxMoveDown = "100";
  page.minMove = "0";
  page.moveControl = false;
  page.averageTime = "10";
  page.calibration = 0;
  page.attributes.clear();
  EditReply r;
  r.page = kPageVar;
  r.mode = kEditNewVar;
  return r;
}

EditReply EditOpenVariable(Workspace& ws, int row) {
  const TProcessor* proc = ws.CurrentProc();
  if (!proc || !proc->PVs.Valid(row)) return {};
  ws.CurVar = row;
  EditReply r;
  r.page = kPageVar;
  r.mode = kEditVar;
  return r;
}

EditReply EditOpenMember(Workspace& ws, int row) {
  const TProcessor* proc = ws.CurrentProc();
  if (!proc || proc->PVN() == 0) return {};
  const TVarSet* set = proc->VSs.Find(ws.CurItem);
  if (!set || row < 1 || row > std::min(set->VarN, kMaxMembers)) return {};
  const int pos = PVPosByOrder(*proc, set->VarOrder[row]);
  if (!pos) return {};
  ws.CurVar = pos;
  EditReply r;
  r.page = kPageVar;
  r.mode = kEditSetVar;
  return r;
}

EditReply EditVarPageOk(Workspace& ws, int mode, const VarPageFields& page) {
  TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  if (!app || !proc) return {};
  const bool adding = mode == kEditNewVar;
  if (adding && proc->PVs.Full()) {
    return Say(Kind::Message, "Достигнуто максимальное количество переменных");
  }
  TPV pv;
  if (adding) {
    InitVariable(pv);
  } else {
    const TPV* current = proc->PVs.Find(ws.CurVar);
    if (!current) return {};
    pv = *current;
  }
  bool repaired = false;
  try {
    repaired = ReadPage(pv, page);
  } catch (const ConversionError& e) {
    return Say(Kind::Error, e.what());
  }

  if (adding) {
    const int pos = PVAdd(*proc);
    if (!pos) return {};
    ws.CurVar = pos;
  }
  TPV& stored = proc->PVs[ws.CurVar];
  const int order = stored.Order;  // the identity is the table's, never the page's
  stored = std::move(pv);
  stored.Order = order;

  if (mode == kEditSetVar) {
    if (TVarSet* set = proc->VSs.Find(ws.CurItem)) {
      for (int m = 1; m <= std::min(set->VarN, kMaxMembers); ++m) {
        if (set->VarOrder[m] == order) {
          set->Essential[m] = page.essential ? 1 : 0;
          break;
        }
      }
    }
  }

  app->InitRequired = true;
  ws.OptAllRequest = true;
  EditReply r =
      repaired ? Say(Kind::Message, "Пределы были указаны некорректно! Исправлено.") : EditReply{};
  r.page = mode == kEditSetVar ? kPageSet : kPageProc;
  return r;
}

EditReply EditDeleteVariableAsk(Workspace& ws, int row) {
  const TProcessor* proc = ws.CurrentProc();
  if (!proc || !proc->PVs.Valid(row)) return {};
  ws.CurVar = row;
  return Say(Kind::Confirm, "Удалить переменную " + proc->PVs[row].name + "?");
}

EditReply EditDeleteVariableApply(Workspace& ws) {
  TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  if (!app || !proc || !proc->PVs.Valid(ws.CurVar)) return {};
  PVDeleteCascade(*app, ws.CurProc, ws.CurVar);
  ws.CurVar = 0;
  EditReply r;
  r.page = kPageProc;
  return r;
}

}  // namespace vantrel
