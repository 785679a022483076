// What the processor page shows: the fields of its tab "Параметры", and its grids cell by cell,
// the variables of the tab "Переменные" and the table of the tab "Все атрибуты переменных".
// Row 0 is each grid's header row.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "editing/edit_reply.h"
#include "editing/tree_commands.h"
#include "model/grid_cell.h"
#include "model/records.h"

namespace vantrel {

// The fields of "Параметры" as the page fills them: name, comment, the period in minutes, and
// the run mode boxes of the simulation page.
ProcPageFields ProcPageFieldsOf(const TApp& app, const TProcessor& proc);

inline constexpr std::array<std::string_view, 5> kVariablesHeaders{"Тип", "Роль", "Имя", "Ед.изм.",
                                                                   "Комментарий"};
inline constexpr std::array<int, 5> kVariablesWidths{30, 37, 118, 63, 370};

// One row per variable below the header, or one row of blanks when there is none.
int VariablesGridRows(const TProcessor& proc);
GridCell VariablesGridCell(const TProcessor& proc, int row, int column);

// The filter "Тип переменных:" of the all-attributes tab, in list order.
enum class AttrRoleFilter : int { CV = 0, MV = 1, DV = 2, All = 3 };
inline constexpr std::array<std::string_view, 4> kAttrRoleFilterTexts{"CV", "MV", "DV", "All"};

// What "Обновить" put into the all-attributes grid: the texts of the chosen members' 98
// attributes at that moment, as the grid keeps them until the next "Обновить".
struct AllAttributesTable {
  bool filled = false;                         // an empty grid until the first "Обновить"
  bool coloured = false;                       // the processor had variables
  std::vector<std::vector<std::string>> rows;  // data rows, one text per catalogue row
};

// "Обновить": the members of set `setPos` (all, or those of one role, in member order) with
// every attribute by GetAttrText. No set chosen: the message, and the table stays as it was.
EditReply FillAllAttributes(const TProcessor& proc, int setPos, AttrRoleFilter filter,
                            AllAttributesTable& table);
int AllAttributesRows(const AllAttributesTable& table);
int AllAttributesColumns();
GridCell AllAttributesCell(const AllAttributesTable& table, int row, int column);

}  // namespace vantrel
