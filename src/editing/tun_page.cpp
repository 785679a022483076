/*
 * Builds what the relation-matrix page shows and carries out its commands. Each command starts
 * from CurrentTun(ws) and does nothing when there is no current matrix. In the relation grid, rows
 * 1..HVN are inputs and columns 1..VVN are outputs; their variables are looked up in the
 * processor's table through HVID and VVID. In the dynamics grids, row k is the k-th MV input or CV
 * output, recomputed from the variables' roles on every call, so the rows follow role changes
 * without any stored index. The grids' OK commands read every edit before storing any, then
 * rebuild the MV lags or redesign the correctors from the stored values.
 */
#include "editing/tun_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>
#include <variant>

#include "editing/current.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "expr/formula.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

// The headers of the dynamics grids (the CV grid's fifth one is written as the window has it).
constexpr std::array<std::string_view, kDynGridColumns> kMVHeaders{
    "Имя", "Комментарий", "maxMoveUp", "maxMoveDown", "MinMove", "T"};
constexpr std::array<std::string_view, kDynGridColumns> kCVHeaders{"Имя", "Комментарий", "KI",
                                                                   "KK",  "Tpег",        "Штраф"};

constexpr int kFormulaShown = 12;  // a longer formula is cut
constexpr int kFormulaPrefix = 7;  // to its first characters
constexpr double kKKLimit = 10;    // KK is limited to -10..10

using Current = CurrentTunItem;

// The first `n` characters (not bytes) of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t n) {
  // Each step takes one lead byte, then skips the continuation bytes (10xxxxxx) that follow it.
  // For example, n = 2 on a text starting with a two-byte letter followed by "ab" ends at byte 3
  // and returns the letter and "a". A text with fewer characters comes back whole.
  size_t end = 0;
  for (size_t chars = 0; end < text.size() && chars < n; ++chars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// Matrix positions are 1-based. A position outside 1..HVN (or 1..VVN in OutputVar), or an id
// absent from the table, gives nullptr, which NameOf and PriorityOf turn into an empty text.
const TPV* InputVar(const TProcessor& proc, const TTun& tun, int i) {
  return i >= 1 && i <= tun.HVN() ? proc.PVs.Find(tun.HVID[i]) : nullptr;
}
const TPV* OutputVar(const TProcessor& proc, const TTun& tun, int j) {
  return j >= 1 && j <= tun.VVN() ? proc.PVs.Find(tun.VVID[j]) : nullptr;
}

std::string NameOf(const TPV* pv) {
  return pv ? pv->name : std::string();
}
std::string PriorityOf(const TPV* pv) {
  return pv ? std::to_string(pv->priority) : std::string();
}

// The input of the k-th MV row and the output of the k-th CV row; 0 when there is none.
int MVInput(const TProcessor& proc, const TTun& tun, int k) {
  // Grid row k is 1-based and the list is rebuilt on each call. For example, if only inputs 2 and
  // 5 are MVs, row 2 gives 5 and row 3 gives 0, which callers treat as an empty row.
  const std::vector<int> inputs = MVInputs(proc, tun);
  return k >= 1 && k <= static_cast<int>(inputs.size()) ? inputs[static_cast<size_t>(k - 1)] : 0;
}
int CVOutput(const TProcessor& proc, const TTun& tun, int k) {
  const std::vector<int> outputs = CVOutputs(proc, tun);
  return k >= 1 && k <= static_cast<int>(outputs.size()) ? outputs[static_cast<size_t>(k - 1)] : 0;
}

GridCell HeaderCell(std::string_view text) {
  GridCell cell;
  cell.text = text;
  cell.background = kColourPriority;
  return cell;
}

GridCell ValueCell(std::string text) {
  GridCell cell;
  cell.text = std::move(text);
  cell.background = kColourWhite;
  return cell;
}

// What the editable columns of the dynamics grids accept: steps, time constants and penalties
// are sizes, and a penalty of 0 would let its CV stay outside its limits; KK is -10..10.
constexpr std::array<NumberRange, kDynGridColumns> kMVRanges{
    kAnyNumber, kAnyNumber, kNotNegative, kNotNegative, kNotNegative, kNotNegative};
constexpr std::array<NumberRange, kDynGridColumns> kCVRanges{
    kAnyNumber, kAnyNumber, kAnyNumber, NumberRange{-kKKLimit, kKKLimit}, kAnyNumber, kPositive};

// Reads every edit of a grid before anything is stored; row and column stay with the value.
struct ReadEdit {
  int row = 0;
  int column = 0;
  double value = 0;
};

// One dynamics grid as its "OK" reads it: which columns it stores, their captions and ranges,
// and the name of the variable of each row.
struct DynGrid {
  bool (*editable)(int);
  const std::array<std::string_view, kDynGridColumns>& headers;
  const std::array<NumberRange, kDynGridColumns>& ranges;
  // Maps a 1-based grid row to its variable's name for the refusal caption; ReadEdits calls it
  // before any edit is stored, so it sees the model as it was.
  std::function<std::string(int row)> rowName;
};

// The edits as numbers, or the refusal of the first cell that does not hold a number its
// column accepts; the refusal names the column and the row's variable and marks the cell.
std::variant<std::vector<ReadEdit>, EditReply> ReadEdits(const std::vector<GridEdit>& edits,
                                                         const DynGrid& grid) {
  std::vector<ReadEdit> read;
  for (const GridEdit& e : edits) {
    // Edits in columns the grid does not store are dropped unread, so their text is never checked.
    if (!grid.editable(e.column)) continue;
    const auto c = static_cast<size_t>(e.column);
    // The caption is the column header followed by the row's variable name in parentheses, e.g.
    // header KK and variable F1 give "KK (F1)".
    const std::string caption = std::string(grid.headers[c]) + " (" + grid.rowName(e.row) + ")";
    const Result<double> v = ReadTypedReal(e.text, caption, grid.ranges[c]);
    // The first bad cell ends the loop, so later cells are not checked and only one refusal comes
    // back.
    if (!v) return Refused(v.message(), e.column, e.row);
    read.push_back({e.row, e.column, *v});
  }
  return read;
}

}  // namespace

Rgb CtrlColour(uint8_t ctrl) {
  switch (ctrl) {
    case kCtrlControl:
      return kColourControlled;
    case kCtrlPredict:
      return kColourPredicted;
    default:
      return kColourWhite;
  }
}

bool RelationBroken(const TTF& tf, const TProcessor& proc) {
  // Only algebraic relations and transfer functions whose gain is a formula can be broken; every
  // other type reports false without any check.
  if (tf.typ != kTFAlgebraic && !(tf.typ == kTFTransfer && tf.KFunction)) return false;
  // The check runs on a new formula holding just the source text, so the relation's own formula
  // object is left as it was.
  TFormula f;
  f.Source = tf.expression.Source;
  FormulaCheck(f, proc);
  return !f.Checked;
}

std::string RelationText(const TTF& tf, uint8_t ctrl, const TProcessor& proc) {
  // A relation not in use shows " - " whatever its type, and its formula is not checked.
  if (ctrl == kCtrlNone) return " - ";
  const bool broken = RelationBroken(tf, proc);
  switch (tf.typ) {
    case kTFNone:
      return " - ";
    case kTFLinear: {
      std::string text = FormatReal(TFGain(tf, proc));
      const double free = TFFreeTerm(tf, proc);
      // "*x" and the free term are appended only for a nonzero free term, so gain 2 with free term
      // 0 shows just "2". A negative term carries its own sign, hence no "+ ".
      if (!IsZero(free)) text += "*x " + (free > 0 ? "+ " + FormatReal(free) : FormatReal(free));
      return text;
    }
    case kTFTransfer: {
      const double gain = TFGain(tf, proc);
      // The failing formula is reported before the integrating and K = F(x) cases, so a broken
      // gain formula is never shown as a working one.
      if (broken) return "W(s), K = F(x): ошибка";
      if (gain >= kIntegratingGainLimit) return "W(s), интегр.";
      if (tf.KFunction) return "W(s), K = F(x)";
      std::string text = "W(s), K = " + FormatReal(gain);
      if (!IsZero(tf.c)) {
        text += tf.c > 0 ? " (+" + FormatReal(tf.c) + ")" : " (" + FormatReal(tf.c) + ")";
      }
      return text;
    }
    case kTFEquality:
      return " = ";
    case kTFAlgebraic: {
      const std::string& f = tf.expression.Source;
      const std::string shown =
          Utf8Length(f) <= kFormulaShown ? f : "F(x)=" + FirstChars(f, kFormulaPrefix) + "..";
      if (!broken) return shown;
      // An empty source that fails its check shows "Ошибка" alone, without a colon.
      return shown.empty() ? std::string("Ошибка") : "Ошибка: " + shown;
    }
    default:
      return std::string();
  }
}

GridCell RelGridCell(const TProcessor& proc, const TTun& tun, int row, int column) {
  // The priority row and column sit one past the last input and output.
  const int lastRow = tun.HVN() + 1;
  const int lastColumn = tun.VVN() + 1;
  GridCell cell;
  cell.align = CellAlign::Center;
  // Any cell outside the grid is blank, with centred alignment.
  if (row < 0 || column < 0 || row > lastRow || column > lastColumn) return cell;
  // Only (0,0) and the bottom-right cell are plain white. The other two corners, (0, last column)
  // and (last row, 0), fall through and are captioned "Приоритет".
  const bool corner = (row == 0 && column == 0) || (row == lastRow && column == lastColumn);
  if (corner) {
    cell.background = kColourWhite;
    return cell;
  }
  if (row == lastRow || column == lastColumn) {
    cell.background = kColourPriority;
    if (row == 0 || column == 0) {
      cell.text = "Приоритет";
    } else if (row == lastRow) {
      cell.text = PriorityOf(OutputVar(proc, tun, column));
    } else {
      cell.text = PriorityOf(InputVar(proc, tun, row));
    }
    return cell;
  }
  if (row == 0 || column == 0) {
    cell.background = kColourHeaderGrey;
    cell.text = row == 0 ? NameOf(OutputVar(proc, tun, column)) : NameOf(InputVar(proc, tun, row));
    return cell;
  }
  const uint8_t ctrl = tun.Ctrl(row, column);
  const TTF& tf = tun.TF(row, column);
  // The broken colour overrides the Ctrl colour only for a relation in use; an unused relation
  // keeps its CtrlColour even if its formula fails.
  cell.background =
      ctrl != kCtrlNone && RelationBroken(tf, proc) ? kColourBroken : CtrlColour(ctrl);
  cell.text = RelationText(tf, ctrl, proc);
  return cell;
}

std::vector<int> MVInputs(const TProcessor& proc, const TTun& tun) {
  std::vector<int> inputs;
  for (int i = 1; i <= tun.HVN(); ++i) {
    const TPV* pv = InputVar(proc, tun, i);
    if (pv && pv->role == kRoleMV) inputs.push_back(i);
  }
  return inputs;
}

std::vector<int> CVOutputs(const TProcessor& proc, const TTun& tun) {
  std::vector<int> outputs;
  for (int j = 1; j <= tun.VVN(); ++j) {
    const TPV* pv = OutputVar(proc, tun, j);
    if (pv && pv->role == kRoleCV) outputs.push_back(j);
  }
  return outputs;
}

GridCell MVGridCell(const TProcessor& proc, const TTun& tun, int row, int column) {
  // Columns outside 0..5 and rows past the last MV input give a default cell.
  if (column < 0 || column >= kDynGridColumns) return {};
  if (row == 0) return HeaderCell(kMVHeaders[static_cast<size_t>(column)]);
  const int i = MVInput(proc, tun, row);
  if (i == 0) return {};
  const TPV* v = InputVar(proc, tun, i);
  switch (column) {
    case 0:
      return ValueCell(NameOf(v));
    case 1:
      return ValueCell(v ? v->comment : std::string());
    case 2:
      return ValueCell(v ? FormatReal(v->MaxMoveUp) : std::string());
    case 3:
      return ValueCell(v ? FormatReal(v->MaxMoveDown) : std::string());
    case 4:
      return ValueCell(v ? FormatReal(v->MinMove) : std::string());
    default:
      // Column 5 is the matrix's own T of input i, not a variable attribute, so it shows even when
      // the variable is absent.
      return ValueCell(FormatReal(tun.T[i]));
  }
}

GridCell CVGridCell(const TProcessor& proc, const TTun& tun, int row, int column) {
  if (column < 0 || column >= kDynGridColumns) return {};
  if (row == 0) return HeaderCell(kCVHeaders[static_cast<size_t>(column)]);
  const int j = CVOutput(proc, tun, row);
  if (j == 0) return {};
  const TPV* v = OutputVar(proc, tun, j);
  switch (column) {
    case 0:
      return ValueCell(NameOf(v));
    case 1:
      return ValueCell(v ? v->comment : std::string());
    case 2:
      // K0, KK and Tr are per-output arrays of the matrix, indexed by output j; only the name,
      // comment and Penalty come from the variable.
      return ValueCell(FormatReal(tun.K0[j]));
    case 3:
      return ValueCell(FormatReal(tun.KK[j]));
    case 4:
      return ValueCell(FormatReal(tun.Tr[j]));
    default:
      return ValueCell(v ? FormatReal(v->Penalty) : std::string());
  }
}

bool MVGridEditable(int column) {
  return column >= 2 && column <= 5;
}
bool CVGridEditable(int column) {
  // Column 4 (Tr) is left out, so its cell is never read back into the model.
  return column == 2 || column == 3 || column == 5;
}

std::optional<TunPageView> TunPageFill(Workspace& ws) {
  const Current c = CurrentTun(ws);
  if (!c.tun) return std::nullopt;
  const TProcessor& proc = *c.proc;
  const TTun& tun = *c.tun;
  TunPageView v;
  v.name = tun.name;
  v.comment = tun.comment;
  v.header = tun.name + "    " + tun.comment;
  for (const TVarSet& set : proc.VSs) v.sets.push_back(set.name);
  // AssociatedVSID is 1-based in the set table, while setIndex counts the names list from 0, so
  // set 1 is item 0. An invalid id leaves -1.
  if (proc.VSs.Valid(tun.AssociatedVSID)) v.setIndex = tun.AssociatedVSID - 1;
  v.iRegulatorOn = tun.IRegulatorOn;
  v.correctorOn = tun.CorrectorOn;

  v.countLabel = "Количество переменных: " + std::to_string(tun.HVN()) + " входных, " +
                 std::to_string(tun.VVN()) + " выходных.";
  return v;
}

EditReply TunAssociationAsk(Workspace& ws) {
  const Current c = CurrentTun(ws);
  // An empty reply means nothing to ask: there is no matrix, the matrix already follows a set
  // (nonzero id), or the processor has no sets.
  if (!c.tun || c.tun->AssociatedVSID != 0 || c.proc->VSN() == 0) return {};
  return Say(Kind::Confirm, "Ассоциировать матрицы управлений с набором переменных \"" +
                                c.proc->VSs[1].name + "\"?");
}

EditReply TunAssociationApply(Workspace& ws) {
  const Current c = CurrentTun(ws);
  // Builds from set position 1, the same first set the question names.
  if (c.tun) TunBuild(*c.tun, *c.proc, 1);
  return {};
}

EditReply EditTunNameOk(Workspace& ws, std::string_view name, std::string_view comment) {
  const Current c = CurrentTun(ws);
  if (!c.tun) return {};
  // Both texts pass through ModelText with the short and long limits before being stored.
  c.tun->name = ModelText(name, kShortText);
  c.tun->comment = ModelText(comment, kLongText);
  EditReply r;
  r.rebuildTree = true;
  return r;
}

EditReply EditTunSync(Workspace& ws, int setPos) {
  const Current c = CurrentTun(ws);
  // A set position the table does not hold leaves the matrix unchanged and returns an empty reply.
  if (!c.tun || !c.proc->VSs.Valid(setPos)) return {};
  TunBuild(*c.tun, *c.proc, setPos);
  EditReply r;
  r.refresh = true;
  return r;
}

EditReply EditTunCorrectorOn(Workspace& ws, bool on) {
  if (TTun* tun = CurrentTun(ws).tun) tun->CorrectorOn = on;
  return {};
}

EditReply EditTunIRegulatorOn(Workspace& ws, bool on) {
  if (TTun* tun = CurrentTun(ws).tun) tun->IRegulatorOn = on;
  return {};
}

RelGridAction TunCellAction(Workspace& ws, int row, int column) {
  RelGridAction a;
  const Current c = CurrentTun(ws);
  if (!c.tun) return a;
  const TTun& tun = *c.tun;
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  // An input row with an output column is a relation. An input row in the last column, or an
  // output column in the last row, is a priority. Names, corners and out-of-range cells give None.
  const bool inputRow = row >= 1 && row <= hvn;
  const bool outputColumn = column >= 1 && column <= vvn;
  if (inputRow && outputColumn) {
    a.kind = RelGridAction::Kind::Relation;
    a.input = row;
    a.output = column;
    return a;
  }
  const bool input = inputRow && column == vvn + 1;
  const bool output = outputColumn && row == hvn + 1;
  if (!input && !output) return a;
  const int pos = input ? tun.HVID[row] : tun.VVID[column];
  const TPV* pv = c.proc->PVs.Find(pos);
  // If the variable id is not in the table, nothing opens and the current variable is kept.
  if (!pv) return a;
  // The priority's variable becomes the current variable before the dialog opens.
  ws.CurVar = pos;
  a.kind = input ? RelGridAction::Kind::InputPriority : RelGridAction::Kind::OutputPriority;
  a.varPos = pos;
  a.caption = pv->name;
  a.label = input ? "Приоритет управления" : "Приоритет переменной при управлении";
  a.value = std::to_string(pv->priority);
  return a;
}

EditReply EditTunMVGridOk(Workspace& ws, const std::vector<GridEdit>& edits) {
  const Current c = CurrentTun(ws);
  if (!c.tun) return {};
  TProcessor& proc = *c.proc;
  TTun& tun = *c.tun;
  // All edits are read before any store, so one refused cell leaves the whole OK unstored.
  const auto read = ReadEdits(edits, {MVGridEditable, kMVHeaders, kMVRanges, [&](int row) {
                                        return NameOf(InputVar(proc, tun, MVInput(proc, tun, row)));
                                      }});
  if (const auto* refusal = std::get_if<EditReply>(&read)) return *refusal;
  for (const ReadEdit& e : std::get<std::vector<ReadEdit>>(read)) {
    const int i = MVInput(proc, tun, e.row);
    // A row that no longer maps to an MV input is skipped.
    if (i == 0) continue;
    // The step fields belong to the process variable, so they change it wherever it is used; T
    // belongs to this matrix.
    TPV* v = proc.PVs.Find(tun.HVID[i]);
    switch (e.column) {
      case 2:
        if (v) v->MaxMoveUp = e.value;
        break;
      case 3:
        if (v) v->MaxMoveDown = e.value;
        break;
      case 4:
        if (v) v->MinMove = e.value;
        break;
      default:
        // Only columns 2..5 get past ReadEdits, so the default case is column 5, T.
        tun.T[i] = e.value;
        break;
    }
  }
  // MVTF is indexed by input position minus one. It is grown to HVN with unit transfer functions
  // so that every MV index below has an entry; it is never shrunk here.
  if (static_cast<int>(tun.MVTF.size()) < tun.HVN()) {
    tun.MVTF.resize(tun.HVN(), UnitTransferFunction());
  }
  const TFContext ctx{ws.StepLength, false, 0};
  // Every MV's lag is rebuilt from the stored T, whether or not its row was edited.
  for (const int i : MVInputs(proc, tun)) {
    TTF& lag = tun.MVTF[i - 1];
    lag.typ = kTFTransfer;
    lag.KFunction = false;
    lag.num = "1";
    // Written exactly, so that the lag is the time constant the grid was given.
    lag.denum = IsZero(tun.T[i]) ? "1" : FormatRealExact(tun.T[i]) + " 1";
    lag.timeDelay = 0;
    lag.k = 1;
    lag.c = 0;
    // A positive per-matrix order for the input wins; otherwise the variable's order in the
    // processor is used.
    const int order = tun.HVOrder[i] > 0 ? tun.HVOrder[i] : PVOrderAt(proc, tun.HVID[i]);
    // The lag reads and writes the same MV.
    lag.inputID = lag.outputID = tun.HVID[i];
    lag.inputOrder = lag.OutputOrder = order;
    TFPrepare(lag, proc, ctx);
  }
  return {};
}

EditReply EditTunCVGridOk(Workspace& ws, const std::vector<GridEdit>& edits) {
  const Current c = CurrentTun(ws);
  if (!c.tun) return {};
  TProcessor& proc = *c.proc;
  TTun& tun = *c.tun;
  const auto read = ReadEdits(
      edits, {CVGridEditable, kCVHeaders, kCVRanges,
              [&](int row) { return NameOf(OutputVar(proc, tun, CVOutput(proc, tun, row))); }});
  if (const auto* refusal = std::get_if<EditReply>(&read)) return *refusal;
  for (const ReadEdit& e : std::get<std::vector<ReadEdit>>(read)) {
    const int j = CVOutput(proc, tun, e.row);
    if (j == 0) continue;
    switch (e.column) {
      case 2:
        tun.K0[j] = e.value;
        break;
      case 3:
        tun.KK[j] = e.value;
        break;
      // Only columns 2, 3 and 5 get past ReadEdits, so the default case is column 5, the Penalty.
      // An absent variable leaves its edit unstored.
      default:
        if (TPV* v = proc.PVs.Find(tun.VVID[j])) v->Penalty = e.value;
        break;
    }
  }
  // The correctors are redesigned after every accepted OK, even one with no edits, using the
  // workspace's step length.
  TunDesignCorrectors(tun, proc, ws.StepLength);
  return {};
}

}  // namespace vantrel
