/*
 * Backs the relation page of one matrix cell: it opens the page from the stored relation, reads
 * and checks its fields, stores them and computes step responses. Each command first re-finds the
 * cell from the RelCell identities, so a matrix changed meanwhile yields a notice instead of a
 * write. FromFields turns the fields into a separate TTF, reading every number before anything
 * changes. RelStore then copies into the matrix only the parameters that kind uses and sets Ctrl.
 * The step response is computed either from the fields or from the stored relation.
 */
#include "editing/rel_page.h"

#include "editing/current.h"
#include "editing/tree_commands.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "expr/formula.h"
#include "model/human_numbers.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

// Shown whenever RelCellFind no longer finds the page's cell.
constexpr const char* kCellGone =
    "Связь, для которой открыта страница, больше не существует: откройте её заново из матрицы";
// Given by the step response when the fields use a formula but no check result was passed.
constexpr const char* kFormulaUnchecked = "Функция не проверена: нажмите \"Проверка\"";

using Current = CurrentTunItem;

int OrderOf(const TProcessor& proc, int pos, int order) {
  // A positive stored order wins; 0 or less falls back to the order of the variable at `pos`.
  return order > 0 ? order : PVOrderAt(proc, pos);
}

bool IsKind(int kind) {
  // Any other kind makes "OK" and RelStore return an empty reply and store nothing.
  return kind == kTFNone || kind == kTFLinear || kind == kTFTransfer || kind == kTFEquality ||
         kind == kTFAlgebraic;
}

// The question before a relation whose formula fails its check is stored.
std::string StoreBrokenQuestion(std::string message) {
  while (!message.empty() && (message.back() == ' ' || message.back() == ',')) message.pop_back();
  return "Функция связи не прошла проверку (" + message +
         ").\nСохранить связь? Пока функция не исправлена, её значение считается равным 0.";
}

// The step a run of the current application discretises with.
double ViewStep(Workspace& ws) {
  const TApp* app = ws.CurrentApp();
  // Without a current application, the workspace's own step length is used.
  return app ? RunStepLength(*app) : ws.StepLength;
}

// The relation between input i and output j as the fields describe it (kind and parameters,
// bound to the row's and the column's variables). Reads every number; a field that does not
// hold a number it accepts gives nothing, its message in `error` and the field in `field`.
std::optional<TTF> FromFields(const TProcessor& proc, const TTun& tun, int i, int j,
                              const RelPageFields& f, std::string& error, RelField& field) {
  TTF tf;
  tf.typ = f.kind;
  tf.inputID = tun.HVID[i];
  tf.outputID = tun.VVID[j];
  tf.inputOrder = OrderOf(proc, tun.HVID[i], tun.HVOrder[i]);
  tf.OutputOrder = OrderOf(proc, tun.VVID[j], tun.VVOrder[j]);
  // Set by the first bad field; later reads are skipped, so `error` and `field` always name the
  // first refused field in reading order.
  bool refused = false;
  const auto real = [&](RelField which, const std::string& text, std::string_view caption,
                        NumberRange range, double& value) {
    if (refused) return;
    const Result<double> v = ReadTypedReal(text, caption, range);
    if (v) {
      value = *v;
      return;
    }
    refused = true;
    error = v.message();
    field = which;
  };
  const auto list = [&](RelField which, const std::string& text, std::string_view caption,
                        std::string& stored) {
    if (refused) return;
    const Result<std::vector<double>> v = ReadTypedRealList(text, caption, kAnyNumber);
    if (v) {
      // The list is only validated here; the text is stored, not the parsed numbers.
      stored = ModelText(text, kLongText);
      return;
    }
    refused = true;
    error = v.message();
    field = which;
  };
  switch (f.kind) {
    case kTFLinear:
      real(RelField::LinearK, f.linearK, "K", kAnyNumber, tf.k);
      real(RelField::LinearA, f.linearA, "a", kAnyNumber, tf.c);
      break;
    case kTFTransfer:
      list(RelField::Num, f.num, "Числитель", tf.num);
      list(RelField::Denum, f.denum, "Знаменатель", tf.denum);
      // A dead time is a length of time: a negative one cannot be delayed by.
      real(RelField::Delay, f.delay, "Запаздывание", kNotNegative, tf.timeDelay);
      real(RelField::FreeTerm, f.freeTerm, "Свободный член", kAnyNumber, tf.c);
      tf.KFunction = f.kFunction;
      // When K is a formula, the numeric K is fixed at 1, the formula text is kept instead, and
      // the K field is not read.
      if (f.kFunction) {
        tf.k = 1;
        tf.expression.Source = ModelText(f.k, kLongText);
      } else {
        real(RelField::K, f.k, "K", kAnyNumber, tf.k);
      }
      break;
    case kTFAlgebraic:
      tf.expression.Source = ModelText(f.fx, kLongText);
      break;
    // Equality and None read no fields, so they are never refused.
    default:
      break;
  }
  if (refused) return std::nullopt;
  return tf;
}

}  // namespace

std::optional<std::pair<int, int>> RelCellFind(Workspace& ws, const RelCell& cell) {
  const Current c = CurrentTun(ws);
  // The application position and the processor and matrix orders must all match the current
  // selection, so a page from another tree node finds nothing.
  if (!c.tun || ws.CurApp != cell.appPos || c.proc->Order != cell.procOrder ||
      c.tun->order != cell.tunOrder) {
    return std::nullopt;
  }
  const TProcessor& proc = *c.proc;
  const TTun& tun = *c.tun;
  int input = 0;
  int output = 0;
  // Rows and columns are 1-based; the first variable with the wanted order is taken.
  for (int i = 1; i <= tun.HVN() && input == 0; ++i) {
    if (OrderOf(proc, tun.HVID[i], tun.HVOrder[i]) == cell.inputOrder) input = i;
  }
  for (int j = 1; j <= tun.VVN() && output == 0; ++j) {
    if (OrderOf(proc, tun.VVID[j], tun.VVOrder[j]) == cell.outputOrder) output = j;
  }
  // If the input or output variable has left the matrix, the cell is gone.
  if (input == 0 || output == 0) return std::nullopt;
  return std::make_pair(input, output);
}

std::optional<RelPageView> RelPageOpen(Workspace& ws, int input, int output) {
  const Current c = CurrentTun(ws);
  // Input and output are 1-based rows and columns of the matrix.
  if (!c.tun || input < 1 || input > c.tun->HVN() || output < 1 || output > c.tun->VVN()) {
    return std::nullopt;
  }
  const TProcessor& proc = *c.proc;
  const TTun& tun = *c.tun;
  RelPageView v;
  v.cell.appPos = ws.CurApp;
  v.cell.procOrder = proc.Order;
  v.cell.tunOrder = tun.order;
  v.cell.inputOrder = OrderOf(proc, tun.HVID[input], tun.HVOrder[input]);
  v.cell.outputOrder = OrderOf(proc, tun.VVID[output], tun.VVOrder[output]);
  // The page re-finds its cell by these orders, so a variable without a positive order gives no
  // page.
  if (v.cell.inputOrder < 1 || v.cell.outputOrder < 1) return std::nullopt;
  const TPV* in = proc.PVs.Find(tun.HVID[input]);
  const TPV* out = proc.PVs.Find(tun.VVID[output]);
  // A variable missing from the processor leaves its side of the heading empty.
  v.heading = "Параметры связи  " + (in ? in->name : std::string()) + " -> " +
              (out ? out->name : std::string());

  // Only the fields of the stored kind are overwritten; the others keep the RelPageFields
  // defaults, e.g. a linear relation still shows the default "3 1" denominator.
  const TTF& tf = tun.TF(input, output);
  RelPageFields& f = v.fields;
  f.kind = tf.typ;
  switch (tf.typ) {
    case kTFLinear:
      f.linearK = FormatRealExact(tf.k);
      f.linearA = FormatRealExact(tf.c);
      break;
    case kTFTransfer:
      f.kFunction = tf.KFunction;
      f.k = tf.KFunction ? tf.expression.Source : FormatRealExact(tf.k);
      f.num = tf.num;
      f.denum = tf.denum;
      f.delay = FormatRealExact(tf.timeDelay);
      f.freeTerm = FormatRealExact(tf.c);
      break;
    case kTFAlgebraic:
      f.fx = tf.expression.Source;
      break;
    default:
      break;
  }
  // A new relation of an MV is meant for control; the box says so, "OK" stores it.
  f.control =
      tun.Ctrl(input, output) == kCtrlControl || (tf.typ == kTFNone && in && in->role == kRoleMV);
  // Only a DV input hides the box; every other role, or a missing variable, shows it.
  v.controlVisible = !(in && in->role == kRoleDV);
  return v;
}

EditReply EditRelPageOk(Workspace& ws, const RelCell& cell, const RelPageFields& fields) {
  const auto at = RelCellFind(ws, cell);
  if (!at) return Say(Kind::Notice, kCellGone);
  // An unknown kind returns an empty reply before any field is read.
  if (!IsKind(fields.kind)) return {};
  std::string error;
  RelField field{};
  // The numbers are read before the formula is checked, so a bad number is refused even when the
  // formula is also bad.
  if (!FromFields(*ws.CurrentProc(), *CurrentTun(ws).tun, at->first, at->second, fields, error,
                  field)) {
    return Refused(error, static_cast<int>(field));
  }
  if (const std::string* formula = RelFieldsFormula(fields)) {
    const FormulaCheckResult check = RelFormulaCheck(ws, *formula);
    // Nothing is stored yet; on confirmation the caller uses EditRelPageStore, which re-finds the
    // cell itself.
    if (!check.ok) return Say(Kind::Confirm, StoreBrokenQuestion(check.message));
  }
  return EditRelPageStore(ws, cell, fields);
}

EditReply EditRelPageStore(Workspace& ws, const RelCell& cell, const RelPageFields& fields) {
  const auto at = RelCellFind(ws, cell);
  if (!at) return Say(Kind::Notice, kCellGone);
  // No formula check here; a formula that fails is stored as it is.
  return RelStore(ws, *ws.CurrentProc(), *CurrentTun(ws).tun, at->first, at->second, fields);
}

EditReply RelStore(Workspace& ws, TProcessor& proc, TTun& tun, int i, int j,
                   const RelPageFields& fields) {
  if (!IsKind(fields.kind)) return {};
  std::string error;
  RelField field{};
  // Building into a separate TTF means a refusal leaves the stored relation unchanged.
  std::optional<TTF> built = FromFields(proc, tun, i, j, fields, error, field);
  if (!built) return Refused(error, static_cast<int>(field));

  TTF& tf = tun.TF(i, j);
  // Removing a relation clears only its kind and Ctrl; its parameters stay in the TTF.
  if (fields.kind == kTFNone) {
    tf.typ = kTFNone;
    tun.Ctrl(i, j) = kCtrlNone;
  } else {
    tun.Ctrl(i, j) = fields.control ? kCtrlControl : kCtrlPredict;
    tf.typ = built->typ;
    tf.inputID = built->inputID;
    tf.outputID = built->outputID;
    tf.inputOrder = built->inputOrder;
    tf.OutputOrder = built->OutputOrder;
    // Only the parameters the chosen kind uses are copied; those of other kinds stay as they were.
    switch (fields.kind) {
      case kTFLinear:
        tf.k = built->k;
        tf.c = built->c;
        break;
      case kTFTransfer:
        tf.num = built->num;
        tf.denum = built->denum;
        tf.timeDelay = built->timeDelay;
        tf.KFunction = built->KFunction;
        tf.c = built->c;
        if (tf.KFunction) {
          tf.expression.Source = built->expression.Source;
        } else {
          tf.k = built->k;
        }
        break;
      case kTFAlgebraic:
        tf.expression.Source = built->expression.Source;
        break;
      default:
        break;
    }
  }
  // Prepared after every store, including a removal.
  TFPrepare(tf, proc, TFContext{ws.StepLength, true, 0});
  return {};
}

FormulaCheckResult RelFormulaCheck(Workspace& ws, std::string_view text) {
  FormulaCheckResult r;
  const TProcessor* proc = ws.CurrentProc();
  // Without a current processor, the result is not ok and has an empty message.
  if (!proc) return r;
  TFormula f;
  f.Source = ModelText(text, kLongText);
  r.message = FormulaCheck(f, *proc);
  // The verdict comes from the formula's Checked flag after the check, and the message comes from
  // the check itself.
  r.ok = f.Checked;
  return r;
}

const std::string* RelFieldsFormula(const RelPageFields& fields) {
  // The pointer points into `fields`, so it is valid only while `fields` lives.
  if (fields.kind == kTFAlgebraic) return &fields.fx;
  if (fields.kind == kTFTransfer && fields.kFunction) return &fields.k;
  return nullptr;
}

std::string RelInputName(Workspace& ws, const RelCell& cell) {
  const auto at = RelCellFind(ws, cell);
  // An empty name when the cell is gone or its input variable is no longer in the processor.
  if (!at) return std::string();
  const TPV* pv = ws.CurrentProc()->PVs.Find(CurrentTun(ws).tun->HVID[at->first]);
  return pv ? pv->name : std::string();
}

StepResponse RelPageStepResponse(Workspace& ws, const RelCell& cell, const RelPageFields& fields,
                                 const std::optional<FormulaCheckResult>& check) {
  StepResponse r;
  const auto at = RelCellFind(ws, cell);
  if (!at) {
    r.error = kCellGone;
    return r;
  }
  if (RelFieldsFormula(fields)) {
    // A formula kind needs a passed check result first; without one nothing is computed.
    if (!check) {
      r.error = kFormulaUnchecked;
      return r;
    }
    if (!check->ok) {
      r.error = check->message;
      return r;
    }
  }
  const TProcessor& proc = *ws.CurrentProc();
  RelField field{};
  std::optional<TTF> tf =
      FromFields(proc, *CurrentTun(ws).tun, at->first, at->second, fields, r.error, field);
  if (!tf) return r;
  return StepResponseOf(*tf, proc, ViewStep(ws));
}

StepResponse StoredStepResponse(Workspace& ws, int input, int output) {
  const Current c = CurrentTun(ws);
  StepResponse r;
  if (!c.tun || input < 1 || input > c.tun->HVN() || output < 1 || output > c.tun->VVN()) {
    r.error = "Выберите связь в таблице";
    return r;
  }
  const TTun& tun = *c.tun;
  // A cell whose Ctrl is None counts as having no relation, whatever its TTF still holds.
  if (tun.Ctrl(input, output) == kCtrlNone) {
    r.error = "Нет связи";
    return r;
  }
  return StepResponseOf(tun.TF(input, output), *c.proc, ViewStep(ws));
}

std::string StepSummary(const StepResponse& r, const std::string& timeUnit) {
  // An error takes precedence, then the integrating case; the 95 % time is added only when
  // present.
  if (!r.error.empty()) return r.error;
  if (r.integrating) return "Интегрирующее звено: выход нарастает, установившегося значения нет";
  std::string text = "Коэффициент усиления: " + FormatReadable(r.gain);
  if (r.t95) text += "    Время достижения 95 %: " + FormatReadable(*r.t95) + " " + timeUnit;
  return text;
}

}  // namespace vantrel
