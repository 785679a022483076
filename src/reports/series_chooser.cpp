/*
 * Builds the series chooser's lists from the workspace's current application: its processors, then
 * a processor's sets, then the roles found in a set, then that set's variables of one role, plus
 * the chartable catalogue keys. Each call resolves the dialog's 1-based positions again.
 * ChooserAddRow rebuilds the type and variable lists from those positions before it makes a row,
 * and the grid, colour and question helpers read the rows it made.
 */
#include "reports/series_chooser.h"

#include <algorithm>
#include <array>

#include "model/catalogue.h"
#include "model/tables.h"

namespace vantrel {

namespace {

// Finds the processor at 1-based position `proc` in the current application, or returns nullptr
// when the application or the processor is missing.
const TProcessor* Proc(const Workspace& ws, int proc) {
  const TApp* app = ws.Apps.Find(ws.CurApp);
  return app ? app->Procs.Find(proc) : nullptr;
}

const TVarSet* Set(const Workspace& ws, int proc, int set) {
  const TProcessor* p = Proc(ws, proc);
  return p ? p->VSs.Find(set) : nullptr;
}

// CV, MV and DV each match only their own role. POV matches every other role, and any other type
// text matches nothing.
bool RoleIs(uint8_t role, const std::string& type) {
  if (type == "CV") return role == kRoleCV;
  if (type == "MV") return role == kRoleMV;
  if (type == "DV") return role == kRoleDV;
  return type == "POV" && role != kRoleCV && role != kRoleMV && role != kRoleDV;
}

}  // namespace

std::vector<std::string> ChooserProcessors(const Workspace& ws) {
  std::vector<std::string> names;
  if (const TApp* app = ws.Apps.Find(ws.CurApp)) {
    for (const TProcessor& p : app->Procs) names.push_back(p.name);
  }
  return names;
}

std::vector<std::string> ChooserSets(const Workspace& ws, int proc) {
  std::vector<std::string> names;
  if (const TProcessor* p = Proc(ws, proc)) {
    for (const TVarSet& vs : p->VSs) names.push_back(vs.name);
  }
  return names;
}

std::vector<ChooserVar> ChooserVariables(const Workspace& ws, int proc, int set,
                                         const std::string& type) {
  std::vector<ChooserVar> vars;
  const TProcessor* p = Proc(ws, proc);
  const TVarSet* vs = Set(ws, proc, set);
  if (p == nullptr || vs == nullptr) return vars;
  // The count is clamped to 0..kMaxMembers, so a bad VarN cannot read past VarOrder, whose slots
  // are 1-based. Each slot holds a variable's Order, which is turned back into its current
  // position before the lookup. A variable that is no longer found is skipped.
  const int n = std::clamp(vs->VarN, 0, kMaxMembers);
  for (int i = 1; i <= n; ++i) {
    const TPV* pv = p->PVs.Find(PVPosByOrder(*p, vs->VarOrder[static_cast<size_t>(i)]));
    if (pv != nullptr && RoleIs(pv->role, type)) vars.push_back({pv->name, pv->Order});
  }
  return vars;
}

std::vector<std::string> ChooserTypes(const Workspace& ws, int proc, int set) {
  std::vector<std::string> types;
  // A type is offered only when ChooserVariables finds a variable of it, so an unknown processor
  // or set gives an empty list.
  for (const char* type : {"CV", "DV", "MV", "POV"}) {
    if (!ChooserVariables(ws, proc, set, type).empty()) types.push_back(type);
  }
  return types;
}

std::vector<std::string> ChooserParameters(const std::string& type) {
  std::vector<std::string> keys;
  for (const TAttrDef& row : AttrCatalogue()) {
    if (AttrChartable(row, type)) keys.emplace_back(row.Name);
  }
  return keys;
}

ChooserAdd ChooserAddRow(const Workspace& ws, const ChooserFields& f, int rowsHeld) {
  ChooserAdd add;
  const std::vector<std::string> types = ChooserTypes(ws, f.proc, f.set);
  // f.type indexes the list rebuilt here. The field checks run before the capacity check, so an
  // incomplete form gets the fill-in message even when the list is full.
  if (f.type < 1 || f.type > static_cast<int>(types.size()) || f.parameter.empty()) {
    add.message = "Заполните все поля!";
    return add;
  }
  const std::string& type = types[static_cast<size_t>(f.type) - 1];
  const std::vector<ChooserVar> vars = ChooserVariables(ws, f.proc, f.set, type);
  if (f.var < 1 || f.var > static_cast<int>(vars.size())) {
    add.message = "Заполните все поля!";
    return add;
  }
  if (rowsHeld >= kGraphSeriesMax) {
    add.message = "Достигнуто максимальное количество переменных!";
    add.full = true;
    return add;
  }
  const ChooserVar& var = vars[static_cast<size_t>(f.var) - 1];
  // Proc and Set cannot be null here, because types was non-empty only after ChooserVariables
  // found both. The variable's Order and the processor's position are stored as text.
  add.row = SeriesChoiceRow{f.colour,
                            Proc(ws, f.proc)->name,
                            Set(ws, f.proc, f.set)->name,
                            type,
                            var.name,
                            f.parameter,
                            f.unit,
                            f.comment,
                            std::to_string(var.order),
                            std::to_string(f.proc)};
  return add;
}

GridCell ChooserGridCell(const std::vector<SeriesChoiceRow>& rows, int row, int column) {
  static constexpr std::array<std::string_view, 8> kTitles{
      "", "Процессор", "Набор", "Тип", "Переменная", "Параметр", "Ед.Изм.", "Примечание"};
  GridCell cell;
  if (column < 0 || column >= static_cast<int>(kTitles.size())) return cell;
  if (row == 0) {
    cell.text = kTitles[static_cast<size_t>(column)];
    cell.background = kColourSkyBlue;
    return cell;
  }
  if (row < 1 || row > static_cast<int>(rows.size())) return cell;
  const SeriesChoiceRow& r = rows[static_cast<size_t>(row) - 1];
  // Column 0 has no text, only the row's colour parsed from its stored text.
  if (column == 0) {
    cell.background = GraphColourFromText(r[kChoiceColour]);
  } else {
    cell.text = r[static_cast<size_t>(column)];
  }
  return cell;
}

std::string ChooserNextColour(const std::vector<SeriesChoiceRow>& rows) {
  static constexpr std::array<const char*, 10> kPalette = {
      "#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
      "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};
  // Stored texts may differ in case from the palette's: compare them as colours.
  const auto used = [&rows](const char* colour) {
    return std::any_of(rows.begin(), rows.end(), [colour](const SeriesChoiceRow& row) {
      return GraphColourText(GraphColourFromText(row[kChoiceColour])) == colour;
    });
  };
  for (const char* colour : kPalette) {
    if (!used(colour)) return colour;
  }
  // Once all ten are taken, the choice cycles by row count: 12 rows give index 2, the third
  // palette colour.
  return kPalette[rows.size() % kPalette.size()];
}

std::string ChooserRemoveQuestion(const SeriesChoiceRow& row) {
  return "Удалить переменную " + row[kChoiceVariable] + "." + row[kChoiceParameter] + "?";
}

}  // namespace vantrel
