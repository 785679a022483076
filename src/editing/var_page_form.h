// What the variable page shows: its fields filled from a variable, its groups placed in two
// columns by the variable's role and type under a title coloured by role, and the rows of its
// attribute list. The page widget only copies these into its controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/var_page.h"
#include "model/grid_cell.h"
#include "model/records.h"

namespace vantrel {

// The page's fields as they show variable `pv` (modes 2 and 18); `essential` is the member's
// flag in the current set (mode 18). The initial value, limits and steps show 15 digits
// (FloatToText), the averaging times and calibration fields 4 (FormatReal).
VarPageFields VarPageFieldsOf(const TPV& pv, bool essential);

// The Essential flag of variable `varPos` as a member of set `setPos`, false when it is none.
bool MemberEssential(const TProcessor& proc, int setPos, int varPos);

// Where a group of the form stands: hidden, or in the left or the right column.
enum class GroupPlace : uint8_t { Hidden, Left, Right };
inline constexpr int kLeftColumnX = 3;
inline constexpr int kRightColumnX = 223;

struct VarPageLayout {
  std::optional<Rgb> title;                     // none: the system's menu-bar colour
  GroupPlace mv = GroupPlace::Hidden;           // "Для переменной MV"
  GroupPlace calibration = GroupPlace::Hidden;  // " Калибровка "
  GroupPlace limits = GroupPlace::Hidden;  // " Инженерные границы ", " Пределы для управления "
  GroupPlace measurement = GroupPlace::Hidden;  // " Ограничения при измерениях "
  GroupPlace condition = GroupPlace::Hidden;  // " Условие для расчета "
  GroupPlace averaging = GroupPlace::Hidden;  // " Усреднение "
  friend bool operator==(const VarPageLayout&, const VarPageLayout&) = default;
};

// The layout of a page filled from a variable with these role and type codes (a new variable's
// page is laid out as a basic CV).
VarPageLayout VarPageLayoutOf(uint8_t role, uint8_t io);
// The layout after a choice in the role list (positions "CV", "MV", "DV", "None"), with the
// type list at `typeChoice`. A stored None and a chosen "None" are laid out differently.
VarPageLayout VarPageLayoutForRoleChoice(int roleChoice, int typeChoice);
// A choice in the type list alone: the calibration group at the left for "Лабораторная (Lab)",
// hidden otherwise, whatever the role.
void ApplyTypeChoice(VarPageLayout& layout, int typeChoice);

// The text of a role list position ("CV", "MV", "DV", "None"), empty when nothing is selected.
std::string RoleChoiceText(int roleChoice);

// The attribute list: the header row "Имя", "Описание", "Значение", then one row per catalogue
// row that the list admits for the role text and mode, with the key, the caption and the
// value's text.
struct AttrListRow {
  std::string key, caption, value;
};
std::vector<AttrListRow> AttrListRows(const TPV& pv, std::string_view roleText, bool inputsOnly);
// A new variable's list shows the catalogue defaults under the name typed so far.
TPV AttrListScratch(std::string_view name);
// Cell (row, column) of the list; row 0 is its header row.
GridCell AttrListCell(const std::vector<AttrListRow>& rows, int row, int column);

}  // namespace vantrel
