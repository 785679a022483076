/*
 * Supplies each cell of the variable set's members grid: its text, alignment and background. Row 0
 * holds the headers, and row r holds member r, looked up through the processor's variables. The
 * first six columns are common to every role. Columns 6 to 13 are filled by RoleColumnText
 * according to the member's role, and the row's background colour follows that role.
 */
#include "editing/set_page_grids.h"

#include <algorithm>
#include <string>

#include "model/enums.h"
#include "model/positions.h"
#include "model/text.h"

namespace vantrel {

namespace {

int MemberCount(const TVarSet& set) {
  // A negative count gives 0 and a count above kMaxMembers is cut to it, so rows never exceed the
  // member arrays.
  return std::clamp(set.VarN, 0, kMaxMembers);
}

// Columns 6 to 13 by role: what a CV or an MV shows there, "-" where the role has no such
// attribute, and nothing at all for POV and None.
std::string RoleColumnText(const TVarSet& set, int member, const TPV& pv, int column) {
  const bool cv = pv.role == kRoleCV;
  const bool mv = pv.role == kRoleMV;
  // A DV shows "-" in every role column, while POV and None show nothing.
  if (pv.role == kRoleDV) return "-";
  if (!cv && !mv) return {};
  switch (column) {
    case 6:
      return FormatReal(pv.SSvalue);
    case 7:
      return FormatReal(pv.ControlMin);
    case 8:
      return FormatReal(pv.ControlMax);
    case 9:
      return cv ? FormatReal(pv.ProcAverage) : "-";
    case 10:
      return mv ? FormatReal(pv.move) : "-";
    case 11:
      return mv ? FormatReal(pv.MaxMoveUp) : "-";
    case 12:
      return mv ? FormatReal(pv.MaxMoveDown) : "-";
    default:
      // Column 13, and any column past 12, shows the member's Essential flag as "1" or "0".
      return set.Essential[member] ? "1" : "0";
  }
}

}  // namespace

int MembersGridRows(const TVarSet& set) {
  // An empty set still has its header row and one blank row, so it has 2 rows; 3 members give 4
  // rows.
  return MemberCount(set) == 0 ? 2 : MemberCount(set) + 1;
}

GridCell MembersGridCell(const TProcessor& proc, const TVarSet& set, int row, int column) {
  GridCell cell;
  // A cell outside the grid comes back as a default, empty cell.
  if (column < 0 || column >= static_cast<int>(kMembersHeaders.size()) || row < 0 ||
      row >= MembersGridRows(set)) {
    return cell;
  }
  if (MemberCount(set) == 0) {
    // Drawn plainly: the headers and an emptied row.
    if (row == 0) cell.text = kMembersHeaders[column];
    return cell;
  }
  cell.background = kColourSkyBlue;
  // In data rows, only the name and comment columns are left-aligned.
  cell.align = row > 0 && (column == 2 || column == 3) ? CellAlign::Left : CellAlign::Center;
  if (row == 0) {
    cell.text = kMembersHeaders[column];
    return cell;
  }
  // Member arrays are indexed by row, so row 1 is member 1.
  const TPV* pv = proc.PVs.Find(PVPosFor(proc, set.VarID[row], set.VarOrder[row]));
  // A member whose variable is not found keeps an empty sky-blue cell.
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
      cell.text = pv->comment;
      break;
    case 4:
      cell.text = pv->unitstr;
      break;
    case 5:
      cell.text = FormatReal(pv->CalcValue);
      break;
    default:
      cell.text = RoleColumnText(set, row, *pv, column);
      break;
  }
  switch (pv->role) {
    case kRolePOV:
      cell.background = kColourPOV;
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

}  // namespace vantrel
