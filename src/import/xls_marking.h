// What the table window does with the user's clicks: the click modes, marking the title and
// first data rows, marking columns as MV, DV or CV and binding them to variables through the
// name dialog, creating the pending new variables when the window closes, and the colours of
// the grid. The window only shows what these return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/xls_table.h"
#include "model/grid_cell.h"
#include "model/workspace.h"

namespace vantrel {

// The click mode of the table window.
enum class XlsMode : uint8_t { kNone = 0, kTitle = 1, kData = 2, kMV = 3, kDV = 4, kCV = 5 };

// The mode label's text: "Выбор заголовка" ... , empty for none.
std::string_view XlsModeText(XlsMode mode);
// A mode button pressed: its mode, or none when that mode is already on.
XlsMode XlsPressMode(XlsMode current, XlsMode pressed);

// "Выбрать файл" chose `fileName`: the processor takes it (as a model text) and, when it is not
// empty, drops every column binding and is no longer loaded. True when the file is to be loaded.
bool XlsChooseFile(TProcessor& proc, std::string_view fileName);

// The name dialog's contents for a column marked as MV, DV or CV: first the column's title, then
// the processor's variables of that role in table order, with their identities (0 for the title).
struct XlsNameChoice {
  int column = 0;
  std::vector<std::string> texts;
  std::vector<int> orders;
};

// What a click on the grid asks of the window.
struct XlsClick {
  bool changed = false;                     // the model or the grid changed: repaint
  std::optional<XlsNameChoice> nameDialog;  // open the name dialog with these names
  std::string message;                      // a refusal to show as a warning
};

// A click on grid cell (col, row) of processor `proc` (application position `app`) in `mode`.
// Title and data modes take table rows only (not the marks and names rows); the column modes
// take table columns only (not the row-number column). Other clicks, and clicks on a table that
// is not the processor's own, are ignored.
XlsClick XlsGridClick(int app, TProcessor& proc, XlsTable& table, XlsMode mode, int col, int row);

// The item of the name dialog that `text` names: a variable of the list first, then the title;
// -1 when the text is a new name.
int XlsChosenItem(const XlsNameChoice& choice, std::string_view text);

// "Добавить" of the name dialog with `text` in its box: binds the column to the chosen variable,
// or marks it for a new variable named after the typed text or the column's title. Returns the
// message to show when nothing could be bound.
std::string XlsNameAdd(int app, TProcessor& proc, XlsTable& table, const XlsNameChoice& choice,
                       std::string_view text);

// Closing the table window: every column bound to a pending new variable gets its variable,
// named after grid row 1 (the new variable's default name when that is empty), with the role of
// its mark (POV when it has none) and bound to it. When the variable table fills up the rest are
// not created and their bindings are dropped; the returned message names them. The number of
// variables created is `created`.
struct XlsCreated {
  int created = 0;
  std::string message;
};
XlsCreated XlsCreatePendingVars(Workspace& ws, int app, TProcessor& proc, const XlsTable& table);

// A cell of the table window's grid: the table's text with its colour. `assigned`: the
// processor has a file, and the grid shows it.
GridCell XlsGridCell(const XlsTable& table, bool assigned, int col, int row);

inline constexpr Rgb kColourXlsFixed{208, 208, 208};
inline constexpr Rgb kColourXlsTitle{176, 176, 255};

}  // namespace vantrel
