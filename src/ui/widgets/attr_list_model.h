// The attribute list of the variable page as a table model: the header row "Имя", "Описание",
// "Значение", then one row per attribute. In the inputs-only mode the value cells can be edited;
// the page writes back only the values the user changed.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <utility>
#include <vector>

#include "editing/var_page_form.h"

namespace vantrel::ui {

class AttrListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetRows(std::vector<AttrListRow> rows, bool editable);
  // Only the header row is left.
  void Clear() { SetRows({}, false); }
  // (caption, value) of every row whose value the user changed.
  std::vector<std::pair<std::string, std::string>> ChangedValues() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  std::vector<AttrListRow> rows_;      // as the user left them
  std::vector<std::string> original_;  // the values as filled
  bool editable_ = false;
};

}  // namespace vantrel::ui
