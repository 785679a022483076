#include "editing/var_page.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "editing/cascade.h"
#include "editing/var_page_form.h"
#include "model/catalogue.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

// OptimizationDirect by the position chosen in "Держать значение переменной".
constexpr uint8_t kConditionCodes[] = {3, 4, 0};

// What each number field of the page is called in a message, and what it accepts. Steps,
// averaging times and calibration bounds are sizes: a negative one would turn their rules
// around.
struct NumberField {
  VarField field;
  const char* caption;
  NumberRange range;
};
constexpr NumberField kNumberFields[] = {
    {VarField::InitValue, "Начальное значение", kAnyNumber},
    {VarField::LimitMin, "Инженерные границы: Мин. значение", kAnyNumber},
    {VarField::LimitMax, "Инженерные границы: Макс. значение", kAnyNumber},
    {VarField::ControlMin, "Пределы для управления: Мин. значение", kAnyNumber},
    {VarField::ControlMax, "Пределы для управления: Макс. значение", kAnyNumber},
    {VarField::ValidLL, "Ограничения при измерениях: Мин. значение", kAnyNumber},
    {VarField::ValidHL, "Ограничения при измерениях: Макс. значение", kAnyNumber},
    {VarField::MaxMoveUp, "Макс. шаг вверх", kNotNegative},
    {VarField::MaxMoveDown, "Макс. шаг вниз", kNotNegative},
    {VarField::MinMove, "Минимальный шаг", kNotNegative},
    {VarField::AverageTime, "Калибровка: Время усреднения", kNotNegative},
    {VarField::CalibrationHiLimit, "Калибровка: Верхний предел", kNotNegative},
    {VarField::CalibrationLoLimit, "Калибровка: Нижний предел", kNotNegative},
    {VarField::MaxInnovationSize, "Калибровка: Макс. смещение", kNotNegative},
    {VarField::DvAverageTime, "Усреднение: Время усреднения", kNotNegative},
};

const NumberField& NumberFieldOf(VarField f) {
  for (const NumberField& n : kNumberFields) {
    if (n.field == f) return n;
  }
  return kNumberFields[0];  // every caller passes a number field
}

// The typed rows of the attribute list, checked as the form's fields are: a real must be a
// number, and a text the attribute cannot take is refused naming the attribute.
std::optional<EditReply> WriteAttributeRows(TPV& pv, const VarPageFields& page) {
  for (const auto& [caption, value] : page.attributes) {
    const TAttrDef* def = FindAttr(AttrNameByCaption(caption));
    if (!def || def->Access != "a") continue;
    if (AttrIsReal(def->Name)) {
      const Result<double> v = ReadTypedReal(value, caption, kAnyNumber);
      if (!v) return Refused(v.message(), -1);
    }
    try {
      SetAttrText(pv, def->Name, value);
    } catch (const ConversionError& e) {
      return Refused("Поле \"" + caption + "\": " + e.what(), -1);
    }
  }
  return std::nullopt;
}

// Reads the page into a variable (a copy: the caller stores it only when everything was read).
// With `keepUntouched`, the fields the user left as they were filled leave their attributes
// alone. Sets `repaired` when the limits had to be repaired. A field that does not hold a
// number its attribute accepts comes back as the refusal, naming and marking the field.
std::optional<EditReply> ReadPage(TPV& pv, const VarPageFields& page, bool keepUntouched,
                                  bool& repaired) {
  if (auto refusal = WriteAttributeRows(pv, page)) return refusal;
  const auto typed = [&](VarField f) { return !keepUntouched || !page.Untouched(f); };
  std::optional<EditReply> refusal;
  const auto real = [&](VarField f, double& field, const std::string& text) {
    if (refusal || !typed(f)) return;
    const NumberField& n = NumberFieldOf(f);
    const Result<double> v = ReadTypedReal(text, n.caption, n.range);
    if (v) {
      field = *v;
    } else {
      refusal = Refused(v.message(), static_cast<int>(f));
    }
  };

  if (typed(VarField::Name)) pv.name = ModelText(page.name, kShortText);
  if (typed(VarField::Unit)) pv.unitstr = ModelText(page.unit, kShortText);
  if (typed(VarField::Comment)) pv.comment = ModelText(page.comment, kLongText);
  // A new initial value (and every new variable) seats the variable on it with a fresh run
  // state; otherwise the run state stays as it is.
  real(VarField::InitValue, pv.InitValue, page.initValue);
  if (typed(VarField::InitValue)) {
    pv.ProcValue = pv.CalcValue = pv.OldValue = pv.OldCalcValue = pv.SSvalue = pv.InitValue;
    pv.predictionError = 0;
    pv.innovation = 0;
    pv.ProcAverage = pv.CalcAverage = pv.ProcValue;
    pv.move = 0;
  }

  // Nothing selected in the role list (a POV variable) gives code 0, as position + 1 does; a
  // list without selection elsewhere keeps the stored code.
  if (typed(VarField::Role) && page.role >= -1 && page.role <= 3) {
    pv.role = static_cast<uint8_t>(page.role + 1);
  }
  if (typed(VarField::Type) && page.type >= 0 && page.type <= 3) {
    pv.io = static_cast<uint8_t>(page.type);
  }

  if (typed(VarField::Limited)) pv.limited = page.limited;
  real(VarField::LimitMin, pv.LimitMin, page.limitMin);
  real(VarField::LimitMax, pv.LimitMax, page.limitMax);
  real(VarField::ValidLL, pv.ValidLL, page.validLL);
  real(VarField::ValidHL, pv.ValidHL, page.validHL);
  real(VarField::ControlMin, pv.ControlMin, page.controlMin);
  real(VarField::ControlMax, pv.ControlMax, page.controlMax);

  if (pv.role == kRoleDV) {
    real(VarField::DvAverageTime, pv.averageTime, page.dvAverageTime);
  } else {
    real(VarField::AverageTime, pv.averageTime, page.averageTime);
  }

  real(VarField::CalibrationHiLimit, pv.calibrationHiLimit, page.calibrationHiLimit);
  real(VarField::CalibrationLoLimit, pv.calibrationLoLimit, page.calibrationLoLimit);
  real(VarField::MaxInnovationSize, pv.maxInnovationSize, page.maxInnovationSize);
  real(VarField::MaxMoveUp, pv.MaxMoveUp, page.maxMoveUp);
  real(VarField::MaxMoveDown, pv.MaxMoveDown, page.maxMoveDown);
  real(VarField::MinMove, pv.MinMove, page.minMove);
  if (refusal) return refusal;
  if (typed(VarField::MoveControl)) pv.MoveControl = page.moveControl;
  if (typed(VarField::Calibration) && page.calibration >= 0 && page.calibration <= 2) {
    pv.CalibrationStatus = static_cast<uint8_t>(page.calibration);
  }
  if (typed(VarField::Condition) && page.condition >= 0 && page.condition <= 2) {
    pv.OptimizationDirect = kConditionCodes[page.condition];
  }
  repaired = RepairLimits(pv);
  return std::nullopt;
}

}  // namespace

void MarkUntouchedFields(VarPageFields& typed, const VarPageFields& shown) {
  const auto mark = [&typed](VarField f, bool same) {
    typed.untouched[static_cast<size_t>(f)] = same;
  };
  mark(VarField::Name, typed.name == shown.name);
  mark(VarField::Unit, typed.unit == shown.unit);
  mark(VarField::Comment, typed.comment == shown.comment);
  mark(VarField::InitValue, typed.initValue == shown.initValue);
  mark(VarField::Role, typed.role == shown.role);
  mark(VarField::Type, typed.type == shown.type);
  mark(VarField::LimitMin, typed.limitMin == shown.limitMin);
  mark(VarField::LimitMax, typed.limitMax == shown.limitMax);
  mark(VarField::Limited, typed.limited == shown.limited);
  mark(VarField::ControlMin, typed.controlMin == shown.controlMin);
  mark(VarField::ControlMax, typed.controlMax == shown.controlMax);
  mark(VarField::ValidLL, typed.validLL == shown.validLL);
  mark(VarField::ValidHL, typed.validHL == shown.validHL);
  mark(VarField::MoveControl, typed.moveControl == shown.moveControl);
  mark(VarField::MaxMoveUp, typed.maxMoveUp == shown.maxMoveUp);
  mark(VarField::MaxMoveDown, typed.maxMoveDown == shown.maxMoveDown);
  mark(VarField::MinMove, typed.minMove == shown.minMove);
  mark(VarField::AverageTime, typed.averageTime == shown.averageTime);
  mark(VarField::Calibration, typed.calibration == shown.calibration);
  mark(VarField::CalibrationHiLimit, typed.calibrationHiLimit == shown.calibrationHiLimit);
  mark(VarField::CalibrationLoLimit, typed.calibrationLoLimit == shown.calibrationLoLimit);
  mark(VarField::MaxInnovationSize, typed.maxInnovationSize == shown.maxInnovationSize);
  mark(VarField::DvAverageTime, typed.dvAverageTime == shown.dvAverageTime);
  mark(VarField::Condition, typed.condition == shown.condition);
}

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
  return changed;
}

EditReply EditNewVariable(Workspace& ws, VarPageFields& page) {
  const TProcessor* proc = ws.CurrentProc();
  if (!proc) return {};
  // Every field starts from what the model gives a new variable, under the page's own defaults
  // for a basic CV; nothing is left over from the variable shown before. The control limits
  // are brought inside the page's engineering limits by the rule the page's OK applies, so
  // that a new variable accepted as offered needs no repair.
  TPV fresh;
  InitVariable(fresh);
  fresh.role = kRoleCV;
  fresh.io = kIoBasic;
  fresh.InitValue = 0;
  fresh.LimitMin = 0;
  fresh.LimitMax = 100;
  fresh.ValidLL = -1000;
  fresh.ValidHL = 1000;
  fresh.limited = true;
  fresh.MaxMoveUp = 100;
  fresh.MaxMoveDown = 100;
  fresh.MinMove = 0;
  fresh.MoveControl = false;
  fresh.averageTime = 10;
  fresh.CalibrationStatus = 0;
  RepairLimits(fresh);
  page = VarPageFieldsOf(fresh, false);
  page.name = "Variable" + std::to_string(proc->PVN() + 1);
  page.attributes.clear();
  page.untouched.reset();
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
  if (auto refusal = ReadPage(pv, page, !adding, repaired)) return *refusal;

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
