// The members grid of the variable-set page, cell by cell: one row per member below the header
// row, with the columns each role shows and its colour.
#pragma once

#include <array>
#include <string_view>

#include "model/grid_cell.h"
#include "model/records.h"

namespace vantrel {

inline constexpr std::array<std::string_view, 14> kMembersHeaders{
    "Тип", "Роль", "Имя",     "Комментарий", "Ед.изм.",   "Значение",    "SSvalue",
    "Min", "Max",  "Среднее", "Move",        "MaxMoveUp", "MaxMoveDown", "Значимость"};
inline constexpr std::array<int, 14> kMembersWidths{36, 38, 85, 204, 64, 64, 64,
                                                    64, 64, 64, 64,  87, 89, 64};

// One row per member, or an empty row when the set has none.
int MembersGridRows(const TVarSet& set);
GridCell MembersGridCell(const TProcessor& proc, const TVarSet& set, int row, int column);

}  // namespace vantrel
