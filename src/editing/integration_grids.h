// What the processor page's tab "Интеграция" shows: the grid of the processor's OPC sources and
// the grid of its links, cell by cell, and the sorting and filtering of the link grid. Row 0 is
// each grid's header row. The link grid keeps its rows as texts, as they were when it was last
// filled, so that sorting and filtering move whole rows and the "Значение" column stays with
// the row of its link.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/grid_cell.h"
#include "model/records.h"

namespace vantrel {

// Directions of a link (`LinkDir`).
enum : uint8_t { kLinkWrite = 0, kLinkRead = 1, kLinkFromProcessor = 2 };

// The colours of the tab and of the link dialog.
inline constexpr Rgb kColourIntegrationHeader{176, 176, 255};
inline constexpr Rgb kColourTagRead{255, 255, 188};        // reading links, the dialog's tag box
inline constexpr Rgb kColourTagWrite{224, 255, 224};       // writing links, the variable boxes
inline constexpr Rgb kColourFromProcessor{220, 230, 255};  // links from another processor

inline constexpr std::array<std::string_view, 2> kSourcesHeaders{"Название источника", "Сервер"};
inline constexpr std::array<std::string_view, 5> kLinksHeaders{
    "Переменная", "Сервер / Контроллер", "Адрес тэга", "Направление", "Значение"};
inline constexpr std::array<std::string_view, 3> kLinkDirTexts{"Запись в тэг", "Чтение из тэга",
                                                               "Чтение из переменной"};

// The variable a link of `proc` reads into or writes from, found by its identity; null when it
// is gone.
const TPV* LinkedVar(const TProcessor& proc, const TLink& link);

// One row per source below the header, or one empty row when there is none.
int SourcesGridRows(const TProcessor& proc);
GridCell SourcesGridCell(const TProcessor& proc, int row, int column);

// The choices of the list "ComboBox10" above the link grid, in list order.
enum class LinkOrder : int {
  None = 0,  // "Без сортировки": a filter is undone, the order stays
  ByName,
  ByServer,
  ByTag,
  ByDirection,
  OnlyTagRead,
  OnlyTagWrite,
  OnlyFromProcessor,
};
inline constexpr std::array<std::string_view, 8> kLinkOrderTexts{
    "Без сортировки",      "Сортировать по имени",       "Сортировать по серверу",
    "Сортировать по тэгу", "Сортировать по направлению", "Чтение из тэга",
    "Запись в тэг",        "Чтение из контроллера"};

// One row of the link grid: the texts of the five visible columns, the link's direction and
// its number in the processor's link table.
struct LinkRow {
  std::array<std::string, 5> text;
  int dir = 0;
  int link = 0;
};

// The rows of the link grid in their present order; a filter shows only the first `shown` of
// them (the matches, moved to the top) and keeps the others for "Без сортировки".
struct LinkGrid {
  std::vector<LinkRow> rows;
  int shown = 0;
};

// Fills the link grid from the processor's links, in link order, with the "Значение" column
// at "-", then sorts or filters it by `order`. `app` is the processor's application, where
// links between processors find the other processor.
LinkGrid FillLinkGrid(const TApp& app, const TProcessor& proc, LinkOrder order);

// Sorts the shown rows by a column, or filters them by direction; "Без сортировки" shows every
// row again. A filter works on the rows an earlier filter left.
void OrderLinkGrid(LinkGrid& grid, LinkOrder order);

// The order of the sorts: letters without regard to case (Russian "ё" right after "е"), then,
// between texts that differ only in case, lower case first. Negative, zero or positive.
int CompareLinkTexts(std::string_view a, std::string_view b);

// The header and one row per shown link; with no links one empty row.
int LinkGridRows(const LinkGrid& grid);
GridCell LinkGridCell(const LinkGrid& grid, int row, int column);
// The number of the link shown in `row`, 0 for the header, an empty row or no row.
int LinkAtRow(const LinkGrid& grid, int row);

// After an exchange with the plant: the "Значение" cell of every row shows the measured value
// (`ProcValue`) of its link's variable, whatever attribute the link carries.
void ShowLinkValues(LinkGrid& grid, const TProcessor& proc);

}  // namespace vantrel
