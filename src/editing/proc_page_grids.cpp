/*
 * Turns a processor into what its page shows: the parameter fields, the variables grid cell by
 * cell, and a table of every catalogue attribute of a variable set's members. The variables grid
 * reads the processor afresh for each cell. FillAllAttributes instead copies attribute texts into
 * an AllAttributesTable. AllAttributesCell then reads and colours from those stored texts, so that
 * grid changes only when it is filled again.
 */
#include "editing/proc_page_grids.h"

#include <algorithm>

#include "model/catalogue.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

// The all-attributes grid colours its rows by the text of this column (the key "role").
constexpr int kRoleColumn = 5;

}  // namespace

ProcPageFields ProcPageFieldsOf(const TApp& app, const TProcessor& proc) {
  ProcPageFields f;
  f.name = proc.name;
  f.comment = proc.comment;
  f.period = FormatReal(proc.ProcPeriod);
  f.simMode = app.SimMode;
  f.initInnoToZero = proc.InitInnoToZero;
  return f;
}

int VariablesGridRows(const TProcessor& proc) {
  // A processor without variables still gets the header and one blank row.
  return proc.PVN() == 0 ? 2 : proc.PVN() + 1;
}

GridCell VariablesGridCell(const TProcessor& proc, int row, int column) {
  GridCell cell;
  if (column < 0 || column >= static_cast<int>(kVariablesHeaders.size()) || row < 0 ||
      row >= VariablesGridRows(proc)) {
    return cell;
  }
  if (proc.PVN() == 0) {
    // Without variables the grid is drawn plainly: the headers and one row of blanks.
    if (row == 0) cell.text = kVariablesHeaders[column];
    if (row == 1) cell.text = " ";
    return cell;
  }
  // Centred: the header row and the columns "Тип", "Роль", "Ед.изм.".
  cell.background = kColourSkyBlue;
  cell.align =
      row == 0 || column == 0 || column == 1 || column == 3 ? CellAlign::Center : CellAlign::Left;
  if (row == 0) {
    cell.text = kVariablesHeaders[column];
    return cell;
  }
  // Grid row r shows the variable at position r.
  const TPV* pv = proc.PVs.Find(row);
  if (!pv) return cell;
  switch (column) {
    case 0:
      cell.text = EnumText(AttrEnum::io, pv->io);
      break;
    case 1:
      cell.text = RoleText(pv->role);
      break;
    case 2:
      cell.text = pv->name;
      break;
    case 3:
      cell.text = pv->unitstr;
      break;
    default:
      cell.text = pv->comment;
      break;
  }
  switch (pv->role) {
    case kRolePOV:
      cell.background = kColourWhite;
      break;
    case kRoleCV:
      cell.background = kColourCV;
      break;
    case kRoleMV:
      cell.background = kColourMV;
      break;
    case kRoleDV:
      cell.background = kColourDV;
      break;
    default:
      break;  // None stays sky blue
  }
  return cell;
}

EditReply FillAllAttributes(const TProcessor& proc, int setPos, AttrRoleFilter filter,
                            AllAttributesTable& table) {
  const TVarSet* set = proc.VSs.Find(setPos);
  if (!set) return Say(EditReply::Kind::Message, "Выберите набор переменных!");
  // The role lists are what a rebuild from the members' current roles gives, in member order.
  const uint8_t role = filter == AttrRoleFilter::CV   ? kRoleCV
                       : filter == AttrRoleFilter::MV ? kRoleMV
                                                      : kRoleDV;
  // The table is reset only after the set is found. A fill therefore replaces earlier rows
  // completely, and `coloured` records whether there were variables at that moment.
  table = AllAttributesTable{};
  table.filled = true;
  table.coloured = proc.PVN() > 0;
  // VarN is clamped to 0..kMaxMembers, so a bad count cannot run past VarOrder. Members count from
  // 1, and a member whose variable is gone is skipped.
  for (int m = 1; m <= std::clamp(set->VarN, 0, kMaxMembers); ++m) {
    const TPV* pv = proc.PVs.Find(PVPosByOrder(proc, set->VarOrder[m]));
    if (!pv || (filter != AttrRoleFilter::All && pv->role != role)) continue;
    std::vector<std::string>& texts = table.rows.emplace_back();
    texts.reserve(kAttrCount);
    // There is one text per catalogue entry in catalogue order, so column c is catalogue entry c,
    // and kRoleColumn depends on that order.
    for (const TAttrDef& def : AttrCatalogue()) texts.push_back(GetAttrText(*pv, def.Name));
  }
  return {};
}

int AllAttributesRows(const AllAttributesTable& table) {
  // Before the first fill there are no rows at all, not even a header. A fill with no matching
  // members gives only the header.
  return table.filled ? static_cast<int>(table.rows.size()) + 1 : 0;
}

int AllAttributesColumns() {
  return kAttrCount;
}

GridCell AllAttributesCell(const AllAttributesTable& table, int row, int column) {
  GridCell cell;
  if (column < 0 || column >= kAttrCount || row < 0 || row >= AllAttributesRows(table)) {
    return cell;
  }
  if (row == 0) {
    cell.text = AttrCatalogue()[column].Name;
    return cell;
  }
  const std::vector<std::string>& texts = table.rows[row - 1];
  cell.text = texts[column];
  // The colour comes from the role text stored at fill time, so a later role change shows only
  // after the next fill. Any other text gets the POV colour.
  if (table.coloured) {
    const std::string& role = texts[kRoleColumn];
    cell.background = role == "CV"   ? kColourCV
                      : role == "MV" ? kColourMV
                      : role == "DV" ? kColourDV
                                     : kColourPOV;
  }
  return cell;
}

}  // namespace vantrel
