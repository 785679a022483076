// The relation-matrix page ("Tune") without the window: what its fields and its three grids show
// for the current matrix (the relation grid of "Объект" and the MV and CV dynamics grids), and
// its commands: the association question, "Изменить", "Синхронизировать", the two check boxes,
// the double click on the relation grid and the "OK" of the dynamics grids.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editing/edit_reply.h"
#include "model/grid_cell.h"
#include "model/workspace.h"

namespace vantrel {

// Colours of the matrix and estimator grids.
inline constexpr Rgb kColourHeaderGrey{208, 208, 208};
inline constexpr Rgb kColourPriority{176, 176, 255};
inline constexpr Rgb kColourControlled{128, 254, 120};  // Ctrl 1: used in control
inline constexpr Rgb kColourPredicted{254, 254, 120};   // Ctrl 2: used for prediction only
inline constexpr Rgb kColourBroken{255, 150, 150};      // its formula fails its check

// The background of a relation or term by its Ctrl code.
Rgb CtrlColour(uint8_t ctrl);

// Whether relation `tf` computes with a formula (F(x), or K = F(x)) that fails its check against
// the variables of `proc` as they are now: the formula then gives 0 wherever it is evaluated.
bool RelationBroken(const TTF& tf, const TProcessor& proc);

// What a cell of the relation grid says of relation `tf` with control code `ctrl`: " - ", the
// linear function ("2", "2*x -1.5", "2*x + 3"), the transfer function ("W(s), интегр.",
// "W(s), K = F(x)", "W(s), K = 1.5 (+0.2)"), " = ", or the formula (cut to "F(x)=SQRT(a*..").
// A relation whose formula fails its check says so: "Ошибка: a*(2", "W(s), K = F(x): ошибка".
std::string RelationText(const TTF& tf, uint8_t ctrl, const TProcessor& proc);

// The relation grid: inputs in rows 1..HVN, outputs in columns 1..VVN, their priorities in the
// last column and the last row; row 0 and column 0 hold the names.
inline int RelGridRows(const TTun& tun) {
  return tun.HVN() + 2;
}
inline int RelGridColumns(const TTun& tun) {
  return tun.VVN() + 2;
}
GridCell RelGridCell(const TProcessor& proc, const TTun& tun, int row, int column);

// The inputs whose variables are MVs and the outputs whose variables are CVs, in matrix order,
// as the variables' roles are now: the rows of the dynamics grids. (The matrix's own role lists
// MVI and CVI are the engine's, set as a run prepares the matrix.)
std::vector<int> MVInputs(const TProcessor& proc, const TTun& tun);
std::vector<int> CVOutputs(const TProcessor& proc, const TTun& tun);

// The dynamics grids: row 0 holds the column headers, row k the k-th of those MV inputs or CV
// outputs.
inline constexpr int kDynGridColumns = 6;
inline int MVGridRows(const TProcessor& proc, const TTun& tun) {
  return static_cast<int>(MVInputs(proc, tun).size()) + 1;
}
inline int CVGridRows(const TProcessor& proc, const TTun& tun) {
  return static_cast<int>(CVOutputs(proc, tun).size()) + 1;
}
GridCell MVGridCell(const TProcessor& proc, const TTun& tun, int row, int column);
GridCell CVGridCell(const TProcessor& proc, const TTun& tun, int row, int column);
// The columns whose cells the user may change: those the grid's "OK" stores (not the names,
// the comments or the computed settling time).
bool MVGridEditable(int column);
bool CVGridEditable(int column);

// What the page's fields show.
struct TunPageView {
  std::string name;               // "Имя"
  std::string comment;            // "Комментарий"
  std::string header;             // the header strip: name, four blanks, comment
  std::vector<std::string> sets;  // "Синхронизировать с набором переменных"
  int setIndex = -1;              // the associated set in that list, -1 for none
  bool correctorOn = false;   // "Добавить корректирующие звенья ..."
  bool iRegulatorOn = false;  // "Добавить И-регулирование ..."
  std::string countLabel;     // "Количество переменных: ..."
};

// What the page shows for the current matrix; nothing when there is no current matrix. It only
// reads the model.
std::optional<TunPageView> TunPageFill(Workspace& ws);

// The question asked before the page is filled when the matrix follows no set and the
// processor has one; Apply (on OK) associates the matrix with the processor's first set.
EditReply TunAssociationAsk(Workspace& ws);
EditReply TunAssociationApply(Workspace& ws);

// "Изменить" of "Параметры": the matrix's name and comment.
EditReply EditTunNameOk(Workspace& ws, std::string_view name, std::string_view comment);
// "Синхронизировать": the matrix follows set `setPos` (1-based; others change nothing).
EditReply EditTunSync(Workspace& ws, int setPos);
// The two check boxes of "Динамика управления (CV)": stored at the click, nothing to show.
EditReply EditTunCorrectorOn(Workspace& ws, bool on);
EditReply EditTunIRegulatorOn(Workspace& ws, bool on);

// What a double click (or "Связь") on cell (row, column) of the relation grid opens.
struct RelGridAction {
  enum class Kind { None, Relation, InputPriority, OutputPriority };
  Kind kind = Kind::None;
  int input = 0;        // the row, for a relation
  int output = 0;       // the column, for a relation
  int varPos = 0;       // the variable whose priority is edited; it becomes the current variable
  std::string caption;  // the priority dialog's caption: the variable's name
  std::string label;  // "Приоритет управления" or "Приоритет переменной при управлении"
  std::string value;  // its priority in decimal
};
RelGridAction TunCellAction(Workspace& ws, int row, int column);

// A cell of a dynamics grid changed by the user.
struct GridEdit {
  int row = 0;
  int column = 0;
  std::string text;
};

// "OK" of "Динамика управления (MV)": the changed cells of each MV row are stored (its
// variable's MaxMoveUp, MaxMoveDown, MinMove; the input's T), then every MV's actuator lag is
// made 1/(T s + 1) acting on the MV itself and prepared. Cells the user did not change are not
// read back, so that a value shown rounded is never rounded in the model. A cell that does not
// hold a number its column accepts (steps and T not negative) changes nothing and comes back as
// an Error reply naming the column and the row's variable, with the cell in badField/badRow.
EditReply EditTunMVGridOk(Workspace& ws, const std::vector<GridEdit>& edits);
// "OK" of "Динамика управления (CV)": K0, KK and the variable's Penalty, then the correctors and
// settling times are designed again. KK outside -10..10 and a Penalty that is not above 0 are
// refused as a typo is: nothing of that OK is stored.
EditReply EditTunCVGridOk(Workspace& ws, const std::vector<GridEdit>& edits);

}  // namespace vantrel
