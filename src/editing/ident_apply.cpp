/*
 * Writes relations fitted by the identification into a relation matrix. The application is found
 * by Serial, and the processor, variables and matrix by their Order at the time of the command.
 * Find does all locating and checking in a fixed order and fills a Target with one (row, column)
 * cell per relation, index for index with apply.relations. EditIdentApply and EditIdentApplyStore
 * both run Find, so a Confirm answered after the model changed is checked again before anything is
 * written. IdentApplyMatrices offers the matrices whose cells Find would locate.
 */
#include "editing/ident_apply.h"

#include <optional>

#include "editing/rel_page.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/tables.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

constexpr const char* kNothingChosen = "Выберите связи, которые нужно записать в матрицу";
constexpr const char* kProcessorGone =
    "Процессор, для которого рассчитаны связи, больше не существует";
constexpr const char* kVariableGone =
    "Переменная, для которой рассчитаны связи, удалена из процессора: рассчитайте связи заново";

// Null when the application is no longer open or has no processor of procOrder.
TProcessor* ProcOf(Workspace& ws, const IdentApply& apply) {
  TApp* app = ws.AppBySerial(apply.appSerial);
  if (!app) return nullptr;
  const int pos = ProcPosByOrder(*app, apply.procOrder);
  return pos > 0 ? app->Procs.Find(pos) : nullptr;
}

// An entry with no stored Order (0 or less) falls back to the Order of the variable at its
// position.
int OrderOf(const TProcessor& proc, int pos, int order) {
  return order > 0 ? order : PVOrderAt(proc, pos);
}

// The cells of the relations in `tun`: (row, column) per relation, or nothing when the matrix
// lacks the output or an input.
std::optional<std::vector<std::pair<int, int>>> CellsIn(const TProcessor& proc, const TTun& tun,
                                                        const IdentApply& apply) {
  // First finds the output's column among the matrix outputs (VV), taking the first match, then
  // each relation's row among the inputs (HV). A single missing variable rejects the whole matrix.
  int output = 0;
  for (int j = 1; j <= tun.VVN() && output == 0; ++j) {
    if (OrderOf(proc, tun.VVID[j], tun.VVOrder[j]) == apply.outputOrder) output = j;
  }
  if (output == 0) return std::nullopt;
  std::vector<std::pair<int, int>> cells;
  for (const IdentApplyRelation& rel : apply.relations) {
    int input = 0;
    for (int i = 1; i <= tun.HVN() && input == 0; ++i) {
      if (OrderOf(proc, tun.HVID[i], tun.HVOrder[i]) == rel.inputOrder) input = i;
    }
    if (input == 0) return std::nullopt;
    // Cells keep the order of apply.relations, so cells[k] belongs to relations[k].
    cells.emplace_back(input, output);
  }
  return cells;
}

std::string NameOf(const TProcessor& proc, int order) {
  const TPV* pv = proc.PVs.Find(PVPosByOrder(proc, order));
  return pv ? pv->name : std::string();
}

// "U1, U2 -> CV" style list of the relations' arrows.
std::string Arrows(const TProcessor& proc, const IdentApply& apply,
                   const std::vector<size_t>& which) {
  // Inputs U1 and U2 with output CV give "U1 -> CV, U2 -> CV"; a variable that is gone shows an
  // empty name.
  std::string out;
  const std::string cv = NameOf(proc, apply.outputOrder);
  for (size_t k : which) {
    if (!out.empty()) out += ", ";
    out += NameOf(proc, apply.relations[k].inputOrder) + " -> " + cv;
  }
  return out;
}

std::vector<size_t> All(const IdentApply& apply) {
  std::vector<size_t> all;
  for (size_t k = 0; k < apply.relations.size(); ++k) all.push_back(k);
  return all;
}

// The relation page's fields of a fitted relation.
RelPageFields FieldsOf(const IdentApplyRelation& rel, bool control) {
  RelPageFields f;
  f.kind = kTFTransfer;
  f.k = rel.k;
  f.num = rel.num;
  f.denum = rel.denum;
  f.delay = rel.timeDelay;
  // A fitted relation is a transfer function only, so its free term is written as the text 0.
  f.freeTerm = "0";
  f.control = control;
  return f;
}

// Every text read as the page reads it, before anything is written: a command writes all its
// relations or none.
std::optional<EditReply> TextRefusal(const TProcessor& proc, const IdentApply& apply) {
  // Stops at the first text refused and appends its input's name in parentheses. K and the
  // polynomials may be any number; the dead time must not be negative.
  for (const IdentApplyRelation& rel : apply.relations) {
    const std::string where = " (" + NameOf(proc, rel.inputOrder) + ")";
    const Result<double> k = ReadTypedReal(rel.k, "K", kAnyNumber);
    if (!k) return Say(Kind::Error, k.message() + where);
    for (const auto& [text, caption] :
         {std::pair{&rel.num, "Числитель"}, std::pair{&rel.denum, "Знаменатель"}}) {
      const Result<std::vector<double>> list = ReadTypedRealList(*text, caption, kAnyNumber);
      if (!list) return Say(Kind::Error, list.message() + where);
    }
    const Result<double> dead = ReadTypedReal(rel.timeDelay, "Запаздывание", kNotNegative);
    if (!dead) return Say(Kind::Error, dead.message() + where);
  }
  return std::nullopt;
}

struct Target {
  TProcessor* proc = nullptr;
  TTun* tun = nullptr;
  std::vector<std::pair<int, int>> cells;
};

// The processor, the matrix and the cells the command writes, or the refusal.
std::optional<EditReply> Find(Workspace& ws, const IdentApply& apply, int tunOrder, Target& t) {
  // The checks run in this order: nothing chosen, processor gone, output or any input gone, matrix
  // and cells, then the texts. The first failure is the reply.
  if (apply.relations.empty()) return Say(Kind::Notice, kNothingChosen);
  t.proc = ProcOf(ws, apply);
  if (!t.proc) return Say(Kind::Notice, kProcessorGone);
  if (PVPosByOrder(*t.proc, apply.outputOrder) < 1) return Say(Kind::Notice, kVariableGone);
  for (const IdentApplyRelation& rel : apply.relations) {
    if (PVPosByOrder(*t.proc, rel.inputOrder) < 1) return Say(Kind::Notice, kVariableGone);
  }
  const int pos = TunPosByOrder(*t.proc, tunOrder);
  t.tun = pos > 0 ? t.proc->Tuns.Find(pos) : nullptr;
  std::optional<std::vector<std::pair<int, int>>> cells;
  if (t.tun) cells = CellsIn(*t.proc, *t.tun, apply);
  // Covers both a matrix of tunOrder that is gone and one lacking a variable; the notice lists
  // every chosen relation.
  if (!cells) {
    return Say(Kind::Notice, "Ни одна матрица связей процессора не содержит связи " +
                                 Arrows(*t.proc, apply, All(apply)) +
                                 ": добавьте эти входы и выход в матрицу");
  }
  t.cells = std::move(*cells);
  return TextRefusal(*t.proc, apply);
}

}  // namespace

IdentMatrixChoice IdentApplyMatrices(Workspace& ws, const IdentApply& apply) {
  IdentMatrixChoice c;
  const TProcessor* proc = ProcOf(ws, apply);
  // The choice stays empty when the processor is gone or nothing is chosen.
  if (!proc || apply.relations.empty()) return c;
  for (int pos = 1; pos <= proc->TunN(); ++pos) {
    const TTun& tun = proc->Tuns[pos];
    if (!CellsIn(*proc, tun, apply)) continue;
    c.orders.push_back(tun.order);
    c.names.push_back(tun.name);
  }
  // Matrices of one name are told apart by their place in the processor.
  for (size_t a = 0; a < c.names.size(); ++a) {
    for (size_t b = a + 1; b < c.names.size(); ++b) {
      if (c.names[a] != c.names[b]) continue;
      for (size_t k : {a, b}) {
        if (c.names[k].find(" #") == std::string::npos) {
          c.names[k] += " #" + std::to_string(TunPosByOrder(*proc, c.orders[k]));
        }
      }
    }
  }
  if (c.orders.size() > 1) {
    c.question = "Связи " + Arrows(*proc, apply, All(apply)) +
                 " есть в нескольких матрицах. В какую записать рассчитанные связи?";
  }
  return c;
}

EditReply EditIdentApply(Workspace& ws, const IdentApply& apply, int tunOrder) {
  Target t;
  if (auto refused = Find(ws, apply, tunOrder, t)) return *refused;
  std::vector<size_t> held;
  for (size_t k = 0; k < t.cells.size(); ++k) {
    // A cell whose Ctrl is not kCtrlNone already holds a relation, and only those cells are named
    // in the confirmation.
    if (t.tun->Ctrl(t.cells[k].first, t.cells[k].second) != kCtrlNone) held.push_back(k);
  }
  if (held.empty()) return EditIdentApplyStore(ws, apply, tunOrder);
  return Say(Kind::Confirm, "В матрице \"" + t.tun->name + "\" уже заданы связи " +
                                Arrows(*t.proc, apply, held) + ".\nЗаменить их рассчитанными?");
}

EditReply EditIdentApplyStore(Workspace& ws, const IdentApply& apply, int tunOrder) {
  Target t;
  if (auto refused = Find(ws, apply, tunOrder, t)) return *refused;
  for (size_t k = 0; k < t.cells.size(); ++k) {
    const auto [i, j] = t.cells[k];
    const uint8_t use = t.tun->Ctrl(i, j);
    const TPV* in = t.proc->PVs.Find(t.tun->HVID[i]);
    // A new relation is used in control when its input is an MV and for prediction otherwise; an
    // existing relation keeps its use.
    const bool control = use == kCtrlNone ? in && in->role == kRoleMV : use == kCtrlControl;
    const EditReply stored =
        RelStore(ws, *t.proc, *t.tun, i, j, FieldsOf(apply.relations[k], control));
    // The first store that replies with something stops the loop, and its reply is returned. Cells
    // stored before it keep their new relations.
    if (stored.kind != Kind::None) return stored;
  }
  return Say(Kind::Message, "В матрицу \"" + t.tun->name + "\" записаны связи " +
                                Arrows(*t.proc, apply, All(apply)));
}

}  // namespace vantrel
