/*
 * Reads the current estimator, found afresh by CurrentEF on every call, into the page view and the
 * term grid, and writes the page's fields back into it. Every command does nothing when there is
 * no current estimator. Term rows are numbered from 1, like the estimator's arrays, and the view's
 * list indexes are those positions minus one.
 */
#include "editing/ef_page.h"

#include <algorithm>
#include <cmath>

#include "editing/choice.h"
#include "editing/current.h"
#include "editing/tun_page.h"
#include "expr/formula.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

constexpr int kDirections = 3;  // "не оптимизировать", "искать минимум", "искать максимум"

using Current = CurrentEFItem;

// PVNum is clamped to 0..kMaxMembers, so a count out of range never indexes past the term arrays.
int TermCount(const TEF& ef) {
  return std::clamp(ef.PVNum, 0, kMaxMembers);
}

GridCell TermCell(std::string text, Rgb background) {
  GridCell cell;
  cell.text = std::move(text);
  cell.background = background;
  cell.align = CellAlign::Center;
  return cell;
}

// A direction outside 0..2 keeps the stored one. The switch is always stored, and OptAllRequest
// asks for a new optimisation on every call.
void StoreOptimisation(Workspace& ws, TEF& ef, int direction, bool enabled) {
  if (direction >= 0 && direction < kDirections)
    ef.OptimizationDirect = static_cast<uint8_t>(direction);
  ef.OptOn = enabled;
  ws.OptAllRequest = true;
}

}  // namespace

// The header row, the terms, then the free term: PVNum 3 gives 5 rows, with the free term in row
// 4.
int TermGridRows(const TEF& ef) {
  return TermCount(ef) + 2;
}

GridCell TermGridCell(const TProcessor& proc, const TEF& ef, int row, int column) {
  if (column < 0 || column >= kTermGridColumns || row < 0 || row >= TermGridRows(ef)) return {};
  if (row == 0) return TermCell(column == 0 ? "Переменная" : "Коэффициент", kColourHeaderGrey);
  // Only rows 1..kMaxMembers have a control colour. The free-term row of a full estimator is
  // kMaxMembers + 1, so it is white.
  const Rgb background = row <= kMaxMembers ? CtrlColour(ef.Ctrl[row]) : kColourWhite;
  if (row == TermCount(ef) + 1) {
    return TermCell(column == 0 ? "Св.член" : FormatReal(ef.c), background);
  }
  if (column == 1) return TermCell(FloatToText(ef.K[row]), background);
  // A term whose variable position finds no variable shows an empty name.
  const TPV* pv = proc.PVs.Find(ef.PVID[row]);
  return TermCell(pv ? pv->name : std::string(), background);
}

std::optional<EFPageView> EFPageFill(Workspace& ws) {
  const Current c = CurrentEF(ws);
  if (!c.ef) return std::nullopt;
  const TProcessor& proc = *c.proc;
  const TEF& ef = *c.ef;
  EFPageView v;
  for (const TPV& pv : proc.PVs) v.outputs.push_back(pv.name);
  // The list is in table order, so position outputID sits at entry outputID - 1. An invalid output
  // leaves -1.
  if (proc.PVs.Valid(ef.outputID)) v.outputIndex = ef.outputID - 1;
  if (ef.OptimizationDirect < kDirections) v.direction = ef.OptimizationDirect;
  v.enabled = ef.OptOn;
  v.name = ef.name;
  v.comment = ef.comment;
  v.header = ef.name + "    " + ef.comment;
  v.formula = ef.formula.Source;
  // typ 1 and 2 choose the layout; any other value leaves the body as it is.
  v.layout = ef.typ == 1 ? EFLayout::Table : ef.typ == 2 ? EFLayout::Formula : EFLayout::Unchanged;
  if (const TPV* out = proc.PVs.Find(ef.outputID); out && out->io == kIoLab) {
    v.labVisible = true;
    v.labLabel = EFLabLabel(*out);
  }
  return v;
}

EditReply EditEFPageOk(Workspace& ws, const EFPageFields& fields) {
  const Current c = CurrentEF(ws);
  if (!c.ef) return {};
  TProcessor& proc = *c.proc;
  TEF& ef = *c.ef;
  ef.name = ModelText(fields.name, kShortText);
  ef.comment = ModelText(fields.comment, kLongText);
  // outputIndex + 1 turns the list entry back into a position. An entry that is no valid position
  // keeps the output; a new output has its Order stored beside its position.
  if (proc.PVs.Valid(fields.outputIndex + 1)) {
    ef.outputID = fields.outputIndex + 1;
    ef.OutputOrder = PVOrderAt(proc, ef.outputID);
  }
  // This tests the output just stored, so switching to an output that is not of type EF drops the
  // direction and switch typed.
  if (const TPV* out = proc.PVs.Find(ef.outputID); out && out->io == kIoEF) {
    StoreOptimisation(ws, ef, fields.direction, fields.enabled);
  }
  // Only a changed formula is stored and checked. The check's message is discarded here, and an
  // unchanged formula is not checked again.
  if (const std::string formula = ModelText(fields.formula, kLongText);
      formula != ef.formula.Source) {
    ef.formula.Source = formula;
    (void)FormulaCheck(ef.formula, proc);
  }
  EditReply r;
  r.rebuildTree = true;
  r.refresh = true;
  return r;
}

EditReply EditEFKind(Workspace& ws, uint8_t typ) {
  if (TEF* ef = CurrentEF(ws).ef) ef->typ = typ;
  return {};
}

EditReply EditEFOptimisation(Workspace& ws, int direction, bool enabled) {
  if (TEF* ef = CurrentEF(ws).ef) StoreOptimisation(ws, *ef, direction, enabled);
  return {};
}

FormulaChecked EditEFCheck(Workspace& ws, std::string_view text) {
  const Current c = CurrentEF(ws);
  if (!c.ef) return {};
  // The text is stored even when the check fails, and FormulaCheck's result becomes the memo's
  // message.
  c.ef->formula.Source = ModelText(text, kLongText);
  return {{}, FormulaCheck(c.ef->formula, *c.proc)};
}

EditReply EditTermOpenAsk(Workspace& ws, int row) {
  const Current c = CurrentEF(ws);
  // Row 0 (the headers) and rows past the free term open nothing.
  if (!c.ef || row < 1 || row > TermCount(*c.ef) + 1) return {};
  const TEF& ef = *c.ef;
  const bool freeTerm = row == TermCount(ef) + 1;
  EditReply r;
  r.kind = Kind::Dialog;
  r.mode = freeTerm ? int{kEditFreeTerm} : int{kEditChangeTerm};
  r.choice.title = freeTerm ? "Свободный член выражения" : "Изменить слагаемое";
  // The exact number, so that an unchanged coefficient is stored as it was.
  r.choice.coefficient = FormatRealExact(freeTerm ? ef.c : ef.K[row]);
  if (!freeTerm) {
    r.choice.editedTerm = row;
    // The list holds positions 1..PVN in order, so the term's variable at position PVID[row] is
    // entry PVID[row] - 1. For example, PVID 4 selects entry 3.
    r.choice.chosen = ef.PVID[row] - 1;  // the list holds every variable in table order
  }
  for (int pos = 1; pos <= c.proc->PVN(); ++pos) {
    r.choice.positions.push_back(pos);
    r.choice.orders.push_back(PVOrderAt(*c.proc, pos));
    r.choice.texts.push_back(VarChoiceText(c.proc->PVs[pos]));
  }
  return r;
}

EditReply EditEFLabEntry(Workspace& ws, const LabReading& reading, const ArchiveLookup& lookup) {
  const Current c = CurrentEF(ws);
  if (!c.ef) return {};
  const LabEntryResult result = EFLabEntry(*c.proc, *c.ef, ws.CurApp, ws.CurProc, reading, lookup);
  // A value that is not a number marks field 0. Any other message comes as a Notice, and only an
  // applied reading refreshes the page.
  if (result.outcome == LabEntryOutcome::BadValue) return Refused(result.message, 0);
  if (!result.message.empty()) return Say(Kind::Notice, result.message);
  EditReply r;
  r.refresh = result.outcome == LabEntryOutcome::Applied;
  return r;
}

}  // namespace vantrel
