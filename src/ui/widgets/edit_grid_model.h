// A page grid whose cells the user may change: the computed cells of GridModel with the texts the
// user typed laid over them, kept until the grid's "OK" takes them (or the grid is filled again).
// Only the cells the user changed are handed back, so that a value shown rounded is never
// written back rounded.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editing/tun_page.h"
#include "ui/widgets/grid_model.h"

namespace vantrel::ui {

class EditGridModel : public GridModel {
  Q_OBJECT
 public:
  using EditableFn = std::function<bool(int row, int column)>;

  explicit EditGridModel(EditableFn editable, QObject* parent = nullptr)
      : GridModel(parent), editable_(std::move(editable)) {}

  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // The cells the user changed, in row and column order.
  std::vector<GridEdit> Edits() const;
  // Forgets the typed texts: the grid shows the computed cells again.
  void ClearEdits();

 protected:
  QVariant CellData(const GridCell& cell, const QModelIndex& index, int role) const override;

 private:
  EditableFn editable_;
  std::map<std::pair<int, int>, std::string> edits_;
};

// Sets up `view` as an editable grid over a new EditGridModel.
EditGridModel* SetUpEditGrid(QTableView* view, EditGridModel::EditableFn editable);

}  // namespace vantrel::ui
