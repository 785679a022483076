/*
 * Turns the identification tab's typed choices into a fit problem over the processor's value
 * table, and formats and applies what the fit returns. IdentColumnsOf maps each grid column to the
 * variable named by its last binding. IdentProblemOf checks the choice in a fixed order and stops
 * at the first refusal. Past those checks it reads one series per chosen variable through those
 * columns, over all data rows, and keeps the typed row range as offsets. The grid texts, summary
 * and step response read only a relation or result, and IdentApplyOf pairs result.relations with
 * choice.inputs by index.
 */
#include "sim/table_identification.h"

#include <algorithm>
#include <cmath>

#include "editing/tree_commands.h"
#include "engine/transfer.h"
#include "model/human_numbers.h"
#include "model/tables.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

constexpr std::string_view kNoDataRowText = "В таблице не отмечена первая строка с данными";

// Builds a refusal: the message is set, the problem stays default, and badField is an
// IdentTableField index when a typed field is to blame, -1 otherwise. A non-empty message is what
// marks the refusal.
IdentTableProblem NoProblem(std::string message, int field = -1) {
  IdentTableProblem out;
  out.message = std::move(message);
  out.badField = field;
  return out;
}

// The table column whose last binding names the variable `order`, 0 when none inside the grid.
int ColumnOf(const IdentTableColumns& columns, int order) {
  // When one variable is bound to several columns, the first one found wins, with outputs searched
  // before inputs and each list in column order.
  for (const auto* list : {&columns.outputs, &columns.inputs}) {
    for (const IdentTableColumn& c : *list) {
      if (c.order == order) return c.col;
    }
  }
  return 0;
}

}  // namespace

IdentTableColumns IdentColumnsOf(const TProcessor& proc, int gridCols) {
  const XlsDescriptor& xls = proc.xls;
  // last[col] ends up holding the highest binding index naming col. The vector is sized at least
  // 1, so a grid of zero or fewer columns still yields a valid, unused vector.
  std::vector<int> last(static_cast<size_t>(std::max(gridCols, 1)), 0);
  // Bindings are 1-based, and the clamp keeps b within 1..kMaxXlsBindings whatever count is
  // stored.
  const int bindings = std::clamp(xls.XLSvarColN, 0, kMaxXlsBindings);
  for (int b = 1; b <= bindings; ++b) {
    const int col = xls.XLStablI[static_cast<size_t>(b)];
    // Later bindings overwrite earlier ones, so with bindings 2 and 5 both on column 3, last[3] =
    // 5. Columns outside 1..gridCols-1 are dropped.
    if (col >= 1 && col < gridCols) last[static_cast<size_t>(col)] = b;
  }
  IdentTableColumns out;
  for (int col = 1; col < gridCols; ++col) {
    const int b = last[static_cast<size_t>(col)];
    if (b == 0) continue;
    const int pos = xls.XLSID[static_cast<size_t>(b)];
    const int order = xls.XLSOrder[static_cast<size_t>(b)];
    // A binding whose variable was deleted, or moved, names nobody.
    if (!proc.PVs.Valid(pos) || (order > 0 && order != proc.PVs[pos].Order)) continue;
    const TPV& pv = proc.PVs[pos];
    // The entry takes the variable's current order and name; a stored binding order of 0 skips the
    // order check above.
    const IdentTableColumn c{col, pv.Order, pv.name};
    // Variables of any other role go in neither list.
    if (pv.role == kRoleCV) out.outputs.push_back(c);
    if (pv.role == kRoleMV || pv.role == kRoleDV) out.inputs.push_back(c);
  }
  return out;
}

IdentTableProblem IdentProblemOf(const TApp& app, const TProcessor& proc, const CalibGrid& grid,
                                 const IdentTableChoice& choice) {
  if (proc.xls.XLSfileName.empty()) return NoProblem(std::string(kCalibNoTableText));
  const int first = proc.xls.XLSDataRow;
  // The data rows end at the table's row count, capped by the grid's rows, since each table row r
  // is read from grid row r + 1 below.
  const int last = std::min(proc.xls.XLSrows, grid.rows - 2);
  if (first < 1) return NoProblem(std::string(kNoDataRowText));
  if (first > last) return NoProblem("В таблице нет строк с данными");
  if (choice.outputOrder == 0) return NoProblem("Выберите выход (CV) для идентификации");
  if (choice.inputs.empty()) return NoProblem("Выберите хотя бы один вход (MV или DV)");
  if (choice.inputs.size() > static_cast<size_t>(kIdentMaxInputs)) {
    return NoProblem("Входов не может быть больше " + std::to_string(kIdentMaxInputs));
  }

  // The rows, as table rows inside the data rows.
  int from = first, to = last;
  const std::string range = "строка от " + std::to_string(first) + " до " + std::to_string(last);
  // An empty field keeps the full data range. A typed row must lie within first..last, so with
  // data rows 5..40, "50" is refused on the FromRow field.
  if (!choice.fromRow.empty()) {
    const Result<int> v = ReadTypedInt(choice.fromRow, "Строки с", first, last);
    if (!v) return NoProblem(v.message(), static_cast<int>(IdentTableField::FromRow));
    from = *v;
  }
  if (!choice.toRow.empty()) {
    const Result<int> v = ReadTypedInt(choice.toRow, "по", first, last);
    if (!v) return NoProblem(v.message(), static_cast<int>(IdentTableField::ToRow));
    to = *v;
  }
  if (from > to) {
    return NoProblem("Первая строка расчёта позже последней",
                     static_cast<int>(IdentTableField::ToRow));
  }
  IdentTableProblem out;
  IdentProblem& p = out.problem;
  // deadMin is parsed even when empty. An empty deadMax leaves p.deadMax as IdentProblem sets it.
  const Result<double> deadMin = ReadTypedReal(choice.deadMin, "Запаздывание от", kNotNegative);
  if (!deadMin) return NoProblem(deadMin.message(), static_cast<int>(IdentTableField::DeadMin));
  p.deadMin = *deadMin;
  if (!choice.deadMax.empty()) {
    const Result<double> deadMax = ReadTypedReal(choice.deadMax, "Запаздывание до", kNotNegative);
    if (!deadMax) return NoProblem(deadMax.message(), static_cast<int>(IdentTableField::DeadMax));
    if (*deadMax < p.deadMin) {
      return NoProblem("Наибольшее запаздывание меньше наименьшего",
                       static_cast<int>(IdentTableField::DeadMax));
    }
    p.deadMax = *deadMax;
  }

  // Computed once; the output and every input are looked up in the same columns.
  const IdentTableColumns columns = IdentColumnsOf(proc, grid.cols);
  const auto series = [&](int order, std::vector<double>& values) {
    const int col = ColumnOf(columns, order);
    if (col == 0) return false;
    // Every series spans all data rows first..last, not just from..to, so sample k is table row
    // first + k. A cell that is not a number becomes NaN rather than a refusal.
    for (int r = first; r <= last; ++r) {
      values.push_back(CalibCellNumber(grid.cell(col, r + 1)).value_or(NAN));
    }
    return true;
  };
  // Names the variable in the refusal, or a placeholder when its order no longer finds one.
  const auto unbound = [&](int order) {
    const TPV* pv = proc.PVs.Find(PVPosByOrder(proc, order));
    return NoProblem("Переменная " + (pv ? pv->name : std::string("(удалена)")) +
                     " не привязана к столбцу таблицы");
  };
  if (!series(choice.outputOrder, p.output)) return unbound(choice.outputOrder);
  for (const auto& [order, structure] : choice.inputs) {
    IdentInput in;
    in.structure = structure;
    if (!series(order, in.values)) return unbound(order);
    // A successful series means IdentColumnsOf found a live variable with this order, so this
    // lookup finds it too.
    in.name = proc.PVs[PVPosByOrder(proc, order)].name;
    p.inputs.push_back(std::move(in));
  }
  p.outputName = proc.PVs[PVPosByOrder(proc, choice.outputOrder)].name;
  // The run's step length is the sample time between table rows.
  p.step = RunStepLength(app);
  p.drift = choice.drift;
  // These are offsets into the series: with data rows 5..40 and rows 10..20 typed, firstRow = 5
  // and lastRow = 15.
  p.firstRow = static_cast<size_t>(from - first);
  p.lastRow = static_cast<size_t>(to - first);
  out.firstRow = first;
  return out;
}

std::string_view IdentKindText(IdentKind kind) {
  // Text 0 is the automatic choice, which a fitted kind never takes. Any kind outside the three
  // falls back to the first-order text.
  switch (kind) {
    case IdentKind::First:
      return kIdentStructureTexts[1];
    case IdentKind::Second:
      return kIdentStructureTexts[2];
    case IdentKind::Integrating:
      return kIdentStructureTexts[3];
  }
  return kIdentStructureTexts[1];
}

std::vector<std::string> IdentGridHeadings(const std::string& timeUnit) {
  // The unit follows a comma on the three time headings only; with no unit they stay bare.
  const std::string unit = timeUnit.empty() ? std::string() : ", " + timeUnit;
  return {"Вход", "Вид", "K", "± K", "T1" + unit, "T2" + unit, "Запаздывание" + unit};
}

std::vector<std::string> IdentGridRow(const IdentRelation& rel) {
  const auto figure = [](double x) { return FormatReadable(x, kIdentFigureDigits); };
  // T1 shows "-" for an integrating relation, and T2 shows "-" for anything but second order.
  const auto time = [&](double t, bool has) { return has ? figure(t) : std::string("-"); };
  return {rel.name,
          std::string(IdentKindText(rel.kind)),
          figure(rel.gain),
          FormatReadable(rel.gainSE, kIdentErrorDigits),
          time(rel.t1, rel.kind != IdentKind::Integrating),
          time(rel.t2, rel.kind == IdentKind::Second),
          figure(rel.dead)};
}

std::string IdentFitSummary(const IdentResult& result) {
  // The fit is rounded to one decimal before formatting: 93.46 gives 93.5.
  return "Совпадение с измерением: " + FormatReadable(std::round(result.fit * 10) / 10) +
         " %    СКО остатка: " + FormatReadable(result.residualSD, kIdentErrorDigits) +
         "    Точек: " + std::to_string(result.samples);
}

StepResponse IdentStepResponse(const TProcessor& proc, const IdentRelation& rel, double step) {
  // Wraps the relation in a transfer-function record, so that StepResponseOf runs it with the
  // processor's settings.
  TTF tf;
  tf.typ = kTFTransfer;
  tf.k = rel.gain;
  tf.num = rel.num;
  tf.denum = rel.denum;
  tf.timeDelay = rel.dead;
  return StepResponseOf(tf, proc, step);
}

IdentApply IdentApplyOf(const TApp& app, const TProcessor& proc, const IdentTableChoice& choice,
                        const IdentResult& result, const std::vector<size_t>& chosen) {
  IdentApply a;
  a.appSerial = app.Serial;
  a.procOrder = proc.Order;
  a.outputOrder = choice.outputOrder;
  for (size_t k : chosen) {
    // Indices past either list are skipped. Relation k pairs with input k, whose first member is
    // the variable's order.
    if (k >= result.relations.size() || k >= choice.inputs.size()) continue;
    const IdentRelation& rel = result.relations[k];
    a.relations.push_back({choice.inputs[k].first, rel.k, rel.num, rel.denum, rel.timeDelay});
  }
  return a;
}

}  // namespace vantrel
