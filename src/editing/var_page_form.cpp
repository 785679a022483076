/*
 * Turns a model variable into what the variable page shows: the texts and list choices of its
 * fields, where its groups stand and what colours its title, and the rows and cells of its
 * attribute list. VarPageFieldsOf writes the initial value, limits and steps with FloatToText and
 * the averaging times and calibration fields with FormatReal, and maps codes to list positions,
 * giving -1 where a code has no position. The layout functions build on the shared CV, MV and DV
 * layouts and then apply the type. A stored POV or None role takes the POV colour, while the
 * chosen "None" has no title colour. AttrListRows builds the rows that AttrListCell later serves.
 */
#include "editing/var_page_form.h"

#include <algorithm>

#include "model/catalogue.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr GroupPlace kHidden = GroupPlace::Hidden;
constexpr GroupPlace kLeft = GroupPlace::Left;
constexpr GroupPlace kRight = GroupPlace::Right;

// The condition list's position for an OptimizationDirect code: 3 "в пределах", 4 "по уставке",
// 0 to 2 "без условий"; other codes select nothing.
int ConditionChoice(uint8_t code) {
  for (size_t i = 0; i < kConditionChoices.size(); ++i) {
    if (kConditionChoices[i].code == code) return static_cast<int>(i);
  }
  // Codes found in the table take their table position first; any other code up to 2 falls to
  // position 2, and a higher code with no entry selects nothing.
  return code <= 2 ? 2 : -1;
}

VarPageLayout CVLayout() {
  return {kColourCV, kHidden, kLeft, kRight, kRight, kRight, kHidden};
}
VarPageLayout MVLayout() {
  return {kColourMV, kRight, kHidden, kRight, kHidden, kHidden, kHidden};
}
VarPageLayout DVLayout() {
  return {kColourDV, kHidden, kHidden, kHidden, kRight, kHidden, kLeft};
}

constexpr int kLabChoice = kIoLab;

}  // namespace

VarPageFields VarPageFieldsOf(const TPV& pv, bool essential) {
  VarPageFields f;
  f.name = pv.name;
  f.unit = pv.unitstr;
  f.comment = pv.comment;
  f.initValue = FloatToText(pv.InitValue);
  // A role code from CV to None shows at the list position one below the code; any other code
  // selects nothing.
  f.role = pv.role >= kRoleCV && pv.role <= kRoleNone ? pv.role - 1 : -1;
  // The io code is the type list position itself; kLabChoice below relies on the same equality.
  f.type = pv.io < kVarTypeTexts.size() ? pv.io : -1;
  f.limitMin = FloatToText(pv.LimitMin);
  f.limitMax = FloatToText(pv.LimitMax);
  f.limited = pv.limited;
  f.controlMin = FloatToText(pv.ControlMin);
  f.controlMax = FloatToText(pv.ControlMax);
  f.validLL = FloatToText(pv.ValidLL);
  f.validHL = FloatToText(pv.ValidHL);
  f.moveControl = pv.MoveControl;
  f.maxMoveUp = FloatToText(pv.MaxMoveUp);
  f.maxMoveDown = FloatToText(pv.MaxMoveDown);
  f.minMove = FloatToText(pv.MinMove);
  f.averageTime = FormatReal(pv.averageTime);
  f.calibration = pv.CalibrationStatus < kCalibrationKindTexts.size() ? pv.CalibrationStatus : -1;
  f.calibrationHiLimit = FormatReal(pv.calibrationHiLimit);
  f.calibrationLoLimit = FormatReal(pv.calibrationLoLimit);
  f.maxInnovationSize = FormatReal(pv.maxInnovationSize);
  // The DV averaging field shows the same stored averageTime as the calibration group's field.
  f.dvAverageTime = FormatReal(pv.averageTime);
  f.condition = ConditionChoice(pv.OptimizationDirect);
  f.essential = essential;
  return f;
}

bool MemberEssential(const TProcessor& proc, int setPos, int varPos) {
  const TVarSet* set = proc.VSs.Find(setPos);
  const int order = PVOrderAt(proc, varPos);
  // An order of 0 is taken as no variable, so it never matches a member.
  if (!set || order == 0) return false;
  // Members are 1-based, and the clamp keeps the scan inside 1..kMaxMembers whatever VarN holds.
  // The first member with the variable's order decides.
  for (int m = 1; m <= std::clamp(set->VarN, 0, kMaxMembers); ++m) {
    if (set->VarOrder[m] == order) return set->Essential[m] == 1;
  }
  return false;
}

VarPageLayout VarPageLayoutOf(uint8_t role, uint8_t io) {
  VarPageLayout l;
  switch (role) {
    case kRoleCV:
      l = CVLayout();
      break;
    case kRoleMV:
      l = MVLayout();
      break;
    case kRoleDV:
      l = DVLayout();
      break;
    case kRolePOV:
      l = {kColourPOV, kHidden, kHidden, kHidden, kRight, kHidden, kHidden};
      break;
    default:
      // Any other role code is laid out with the POV colour, but also gets calibration, limits and
      // measurement.
      l = {kColourPOV, kHidden, kLeft, kRight, kRight, kHidden, kHidden};
      break;
  }
  // A Lab variable always shows calibration at the left, whatever its role.
  if (io == kIoLab) l.calibration = kLeft;
  return l;
}

VarPageLayout VarPageLayoutForRoleChoice(int roleChoice, int typeChoice) {
  VarPageLayout l;
  switch (roleChoice) {
    case 0:
      l = CVLayout();
      break;
    case 1:
      l = MVLayout();
      break;
    case 2:
      l = DVLayout();
      break;
    default:
      // The chosen "None" shows only the measurement group and uses the system colour, unlike a
      // stored None.
      l = {std::nullopt, kHidden, kHidden, kHidden, kRight, kHidden, kHidden};
      break;
  }
  if (typeChoice == kLabChoice) l.calibration = kLeft;
  return l;
}

void ApplyTypeChoice(VarPageLayout& layout, int typeChoice) {
  // Unlike the role functions, this also hides calibration for a non-Lab type, even in a CV
  // layout.
  layout.calibration = typeChoice == kLabChoice ? kLeft : kHidden;
}

std::string RoleChoiceText(int roleChoice) {
  if (roleChoice < 0 || roleChoice >= static_cast<int>(kRoleChoices.size())) return {};
  return std::string(kRoleChoices[roleChoice]);
}

std::vector<AttrListRow> AttrListRows(const TPV& pv, std::string_view roleText, bool inputsOnly) {
  std::vector<AttrListRow> rows;
  for (const TAttrDef& def : AttrCatalogue()) {
    if (!AttrShownInGrid(def, roleText, inputsOnly)) continue;
    rows.push_back({std::string(def.Name), std::string(def.Caption), GetAttrText(pv, def.Name)});
  }
  return rows;
}

TPV AttrListScratch(std::string_view name) {
  TPV pv;
  InitVariable(pv);
  pv.name = ModelText(name, kShortText);
  return pv;
}

GridCell AttrListCell(const std::vector<AttrListRow>& rows, int row, int column) {
  static constexpr std::string_view kHeaders[] = {"Имя", "Описание", "Значение"};
  GridCell cell;
  // Row may equal rows.size() because row r shows rows[r - 1]; with 3 rows, rows 0 to 3 are valid.
  // Out of range gives an empty cell.
  if (column < 0 || column > 2 || row < 0 || row > static_cast<int>(rows.size())) return cell;
  if (row == 0) {
    cell.text = kHeaders[column];
    return cell;
  }
  const AttrListRow& r = rows[row - 1];
  cell.text = column == 0 ? r.key : column == 1 ? r.caption : r.value;
  return cell;
}

}  // namespace vantrel
