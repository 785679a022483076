// A page grid as a Qt table model over a plain function that computes each cell (text, colour,
// alignment): nothing is stored per cell, so a 100 x 100 relation grid costs no widget and no
// item per cell. Row 0 of the original grids is their header row: the model keeps the original
// row and column numbers, and shows row 0 as an ordinary (fixed) row when `fixedRows` is 1.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>
#include <span>

#include "model/grid_cell.h"

class QTableView;

namespace vantrel::ui {

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using CellFn = std::function<GridCell(int row, int column)>;

  explicit GridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // New contents: `rows` x `columns` cells computed by `cell`. Resets the views.
  void SetGrid(int rows, int columns, CellFn cell);
  // Every cell computed again (the same size): repaints without resetting the views.
  void Refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Every role asked for from one computation of the cell (the delegate and the column fitting
  // ask for several at once).
  void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

  GridCell Cell(int row, int column) const;

 protected:
  // The value of `role` for the cell at `index`, computed as `cell`.
  virtual QVariant CellData(const GridCell& cell, const QModelIndex& index, int role) const;

 private:
  int rows_ = 0;
  int columns_ = 0;
  CellFn cell_;
};

// Paints each cell's background over its whole rectangle and its text with the cell's alignment,
// in black, as the original owner-drawn grids do; the selected cell is framed. A text wider than
// its cell starts at the cell's left edge, whatever its alignment, so that its beginning shows
// ("Управляющие воздействия" rather than its middle), and the cell's tooltip is the whole text.
class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};

// Whether `index`'s text is cut in a cell `width` pixels wide, drawn in `font` (or the cell's own).
bool GridCellCut(const QModelIndex& index, const QFont& font, int width);

// Column widths from the cells: each column as wide as its widest text, titles included, and
// never narrower than `minimum[c]`, the width the grid was laid out with (the view's default
// column width where `minimum` names none); the last column also takes the width the view has
// left. Call after each SetGrid.
void FitColumns(QTableView* view, std::span<const int> minimum = {});
// Every new content of the view's model fits the columns; a page with widths of its own fits them
// again with those as the minimum.
void FitColumnsOnReset(QTableView* view);

// A table view set up as the original string grids: no Qt headers (row 0 is the grid's own header
// row), whole-cell selection, the grid delegate, columns fitted to each new content with the last
// one taking the free width, and `fixedRows` rows that do not scroll away is left to the caller;
// returns the view's model.
GridModel* SetUpGrid(QTableView* view);

}  // namespace vantrel::ui
