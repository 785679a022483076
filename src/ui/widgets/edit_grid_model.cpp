/*
 * Lays the user's typed texts over GridModel's computed cells. edits_ maps (row, column) to a
 * text; CellData answers display and edit roles from it first and every other role from the
 * computed cell, setData adds or drops an entry, Edits hands the map back and ClearEdits empties
 * it and repaints.
 */
#include "ui/widgets/edit_grid_model.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace vantrel::ui {

Qt::ItemFlags EditGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = GridModel::flags(index);
  // An empty editable_ is checked before it is called, so without one no cell is editable.
  if (index.isValid() && editable_ && editable_(index.row(), index.column())) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

QVariant EditGridModel::CellData(const GridCell& cell, const QModelIndex& index, int role) const {
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    const auto it = edits_.find({index.row(), index.column()});
    if (it != edits_.end()) return QString::fromStdString(it->second);
  }
  return GridModel::CellData(cell, index, role);
}

bool EditGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const std::string text = value.toString().toStdString();
  // Typing back what the cell shows is no change.
  if (text == Cell(index.row(), index.column()).text) {
    edits_.erase({index.row(), index.column()});
  } else {
    edits_[{index.row(), index.column()}] = text;
  }
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

std::vector<GridEdit> EditGridModel::Edits() const {
  std::vector<GridEdit> out;
  out.reserve(edits_.size());
  // std::map orders its keys by row, then column, which gives Edits its order.
  for (const auto& [cell, text] : edits_) out.push_back({cell.first, cell.second, text});
  return out;
}

void EditGridModel::ClearEdits() {
  edits_.clear();
  // Repaints every cell without resetting the view; an empty grid emits nothing.
  Refresh();
}

EditGridModel* SetUpEditGrid(QTableView* view, EditGridModel::EditableFn editable) {
  SetUpGrid(view);  // the view's look; its read-only model is replaced
  QAbstractItemModel* old = view->model();
  QItemSelectionModel* oldSelection = view->selectionModel();
  auto* model = new EditGridModel(std::move(editable), view);
  view->setModel(model);
  // The old model and its selection model are deleted only after setModel has replaced them, so
  // the view never refers to a deleted object.
  delete oldSelection;
  delete old;
  // The fitting SetUpGrid connected went with the old model's signal, so it is connected again for
  // the new one.
  FitColumnsOnReset(view);
  // Replaces the NoEditTriggers that SetUpGrid set.
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  return model;
}

}  // namespace vantrel::ui
