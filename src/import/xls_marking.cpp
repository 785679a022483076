/*
 * Turns clicks on the table window's grid into changes to the processor's file descriptor and to
 * the table shown. Grid row 0 holds the column marks and grid row 1 the bound names; table row r
 * sits in grid row r + 1, and column 0 shows row marks or row numbers. Marking a column binds it
 * to position 0 and opens the name dialog. XlsNameAdd then binds the column to a chosen variable
 * or to one of the pending new kinds. XlsCreatePendingVars turns those pending bindings into
 * variables when the window closes.
 */
#include "import/xls_marking.h"

#include "editing/dialog_target.h"
#include "editing/xls_bindings.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr std::string_view kTitleMark = "Title:";
constexpr std::string_view kDataMark = "Data:";

struct ColumnMode {
  std::string_view mark;
  uint8_t role;
};

// Only the three column modes have a mark and a role; the title and data modes yield nothing, so
// XlsGridClick falls through to the row marking for them.
std::optional<ColumnMode> ColumnModeOf(XlsMode mode) {
  switch (mode) {
    case XlsMode::kMV:
      return ColumnMode{"MV", kRoleMV};
    case XlsMode::kDV:
      return ColumnMode{"DV", kRoleDV};
    case XlsMode::kCV:
      return ColumnMode{"CV", kRoleCV};
    default:
      return std::nullopt;
  }
}

XlsClick Changed() {
  XlsClick click;
  click.changed = true;
  return click;
}

XlsClick Refused() {
  XlsClick click;
  click.message = "Нельзя привязать к переменным больше " + std::to_string(kMaxXlsBindings) +
                  " столбцов таблицы!";
  return click;
}

// The grid row that holds the columns' titles: the title row when it is a row of the table,
// otherwise the names row.
int TitleGridRow(const XlsDescriptor& xls, const XlsTable& table) {
  return xls.XLStitlerow >= 1 && xls.XLStitlerow <= table.XLSrows() ? xls.XLStitlerow + 1 : 1;
}

// Title and data modes: the clicked table row takes the mode's mark, or loses it when it had
// it. A row that loses a mark shows the other mark when it has that one too, else its number.
XlsClick MarkRow(XlsDescriptor& xls, XlsTable& table, XlsMode mode, int row) {
  // Grid rows 0 and 1 are the marks and names rows, so only rows 2 to XLSrows + 1 are table rows.
  if (row < 2 || row > table.XLSrows() + 1) return {};
  const bool title = mode == XlsMode::kTitle;
  int& marked = title ? xls.XLStitlerow : xls.XLSDataRow;
  const int other = title ? xls.XLSDataRow : xls.XLStitlerow;
  const std::string_view mark = title ? kTitleMark : kDataMark;
  const std::string_view otherMark = title ? kDataMark : kTitleMark;

  const int old = marked;
  // Clicking the row that already holds the mark clears it. For example, with XLStitlerow 3, a
  // click on grid row 4 sets it to 0, while a click on grid row 6 sets it to 5.
  marked = row == old + 1 ? 0 : row - 1;
  auto label = [&](int gridRow) {
    if (marked > 0 && gridRow == marked + 1) return std::string(mark);
    if (other > 0 && gridRow == other + 1) return std::string(otherMark);
    return std::to_string(gridRow - 1);
  };
  // The previously marked row is relabelled first; it may keep the other mark or show its number
  // again.
  if (old > 0) table.SetCell(0, old + 1, label(old + 1));
  table.SetCell(0, row, label(row));
  return Changed();
}

XlsClick MarkColumn(TProcessor& proc, XlsTable& table, const ColumnMode& mode, int col) {
  XlsDescriptor& xls = proc.xls;
  if (col < 1 || col > table.XLScols()) return {};
  // A column that already shows this mode's mark only has its mark cleared here.
  if (table.Cell(col, 0) == mode.mark) {
    table.SetCell(col, 0, "");
    return Changed();
  }
  // The column is bound to position 0 with order 0; a false result means that no further binding
  // fits, so the column is left unmarked.
  if (!XlsBindColumn(xls, col, 0, 0)) return Refused();
  table.SetCell(col, 0, std::string(mode.mark));
  // The column is bound to nothing until the name dialog says otherwise.
  table.SetCell(col, 1, "Var" + std::to_string(col));

  XlsNameChoice choice;
  choice.column = col;
  // Entry 0 of the dialog is always the column's title, with order 0, which is why XlsChosenItem
  // treats index 0 apart from the others.
  choice.texts.push_back(table.Cell(col, TitleGridRow(xls, table)));
  choice.orders.push_back(0);
  for (const TPV& pv : proc.PVs) {
    if (pv.role != mode.role) continue;
    choice.texts.push_back(pv.name);
    choice.orders.push_back(pv.Order);
  }
  XlsClick click = Changed();
  click.nameDialog = std::move(choice);
  return click;
}

}  // namespace

std::string_view XlsModeText(XlsMode mode) {
  switch (mode) {
    case XlsMode::kTitle:
      return "Выбор заголовка";
    case XlsMode::kData:
      return "Выбор первой строки с данными";
    case XlsMode::kMV:
      return "Выбор MV";
    case XlsMode::kDV:
      return "Выбор DV";
    case XlsMode::kCV:
      return "Выбор CV";
    case XlsMode::kNone:
      break;
  }
  return "";
}

XlsMode XlsPressMode(XlsMode current, XlsMode pressed) {
  return current == pressed ? XlsMode::kNone : pressed;
}

bool XlsChooseFile(TProcessor& proc, std::string_view fileName) {
  proc.xls.XLSfileName = ModelText(fileName, kLongText);
  if (proc.xls.XLSfileName.empty()) return false;
  proc.xls.XLSvarColN = 0;
  proc.xls.loaded = false;
  return true;
}

XlsClick XlsGridClick(int app, TProcessor& proc, XlsTable& table, XlsMode mode, int col, int row) {
  if (!XlsTableIsFor(table, app, proc)) return {};
  if (mode == XlsMode::kTitle || mode == XlsMode::kData) return MarkRow(proc.xls, table, mode, row);
  if (auto columnMode = ColumnModeOf(mode)) return MarkColumn(proc, table, *columnMode, col);
  return {};
}

int XlsChosenItem(const XlsNameChoice& choice, std::string_view text) {
  // Variables are searched before the title, so a variable named like the title is taken as that
  // variable.
  for (size_t i = 1; i < choice.texts.size(); ++i) {
    if (choice.texts[i] == text) return static_cast<int>(i);
  }
  return !choice.texts.empty() && choice.texts[0] == text ? 0 : -1;
}

std::string XlsNameAdd(int app, TProcessor& proc, XlsTable& table, const XlsNameChoice& choice,
                       std::string_view text) {
  if (!XlsTableIsFor(table, app, proc)) {
    return "Таблица значений этого процессора больше не загружена. Ничего не изменено.";
  }
  XlsDescriptor& xls = proc.xls;
  const int col = choice.column;
  if (col < 1 || col > table.XLScols()) return {};
  const int item = XlsChosenItem(choice, text);
  int position = kXlsNewTyped;
  int order = kXlsNewTyped;
  std::string name = ModelText(text, kShortText);
  // Item 0 takes the column's title as its name, read from the grid at click time rather than from
  // the typed text.
  if (item == 0) {
    position = order = kXlsNewTitled;
    name = table.Cell(col, TitleGridRow(xls, table));
  } else if (item > 0) {
    order = choice.orders[static_cast<size_t>(item)];
    // The variable is found again by its order, since the list may have changed while the dialog
    // was open; position 0 means it no longer exists.
    position = PVPosByOrder(proc, order);
    if (position == 0) return std::string(kVariableGoneMessage);
    name = proc.PVs[position].name;
  }
  if (!XlsBindColumn(xls, col, position, order)) return Refused().message;
  table.SetCell(col, 1, std::move(name));
  return {};
}

XlsCreated XlsCreatePendingVars(Workspace& ws, int app, TProcessor& proc, const XlsTable& table) {
  XlsDescriptor& xls = proc.xls;
  const bool own = XlsTableIsFor(table, app, proc);
  XlsCreated result;
  std::vector<std::string> left;
  for (int col = 1; col <= xls.XLScols; ++col) {
    // Columns with a non-negative variable are already bound; only the pending ones are created.
    if (XlsVarOfColumn(xls, col) >= 0) continue;
    // Without the processor's own table the typed names are gone: nothing to name them after.
    const std::string name = own ? XlsVariableName(table, col) : "Var" + std::to_string(col);
    const int pos = own ? PVAdd(proc) : 0;
    if (pos == 0) {
      // A column left without a variable is reset to position 0, and its name is kept for the
      // message.
      XlsBindColumn(xls, col, 0, 0);
      left.push_back(name);
      continue;
    }
    TPV& pv = proc.PVs[pos];
    if (!name.empty()) pv.name = name;
    // The role comes from the mark text in grid row 0 of the column.
    pv.role = EnumParse(AttrEnum::role, table.Cell(col, 0));
    XlsBindColumn(xls, col, pos, pv.Order);
    ++result.created;
  }
  if (result.created > 0) {
    // Any new variable requires the application to be initialised again and a full optimisation to
    // be requested.
    if (TApp* a = ws.Apps.Find(app)) a->InitRequired = true;
    ws.OptAllRequest = true;
  }
  if (!left.empty()) {
    std::string names;
    for (const std::string& n : left) names += (names.empty() ? "" : ", ") + n;
    result.message =
        own ? "В процессоре уже " + std::to_string(kMaxVars) +
                  " переменных, больше добавить нельзя. Не созданы переменные: " + names + "."
            : "Таблица значений процессора была заменена, новые переменные не "
              "созданы: " +
                  names + ".";
  }
  return result;
}

GridCell XlsGridCell(const XlsTable& table, bool assigned, int col, int row) {
  GridCell cell;
  cell.text = table.Cell(col, row);
  if (!assigned) return cell;
  Rgb background = kColourWhite;
  // Later assignments win: a column mark overrides the fixed colour, and the title row overrides
  // every column colour. For example, an MV column's cell on the title row is shown in the title
  // colour.
  if (col == 0 || row == 0 || row == 1) background = kColourXlsFixed;
  const std::string& mark = table.Cell(col, 0);
  if (mark == "MV") background = kColourMV;
  if (mark == "CV") background = kColourCV;
  if (mark == "DV") background = kColourDV;
  if (mark == "POV") background = kColourPOV;
  if (table.Cell(0, row) == kTitleMark) background = kColourXlsTitle;
  cell.background = background;
  return cell;
}

}  // namespace vantrel
