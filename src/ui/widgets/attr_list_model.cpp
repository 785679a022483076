/*
 * Holds the variable page's attribute rows behind a view whose row 0 is the header, so model row r
 * shows rows_[r - 1]. SetRows fills rows_ and a parallel copy of each value in original_; setData
 * changes only rows_, and ChangedValues compares the two index by index.
 */
#include "ui/widgets/attr_list_model.h"

namespace vantrel::ui {

namespace {

// The only column flags may make editable.
constexpr int kValueColumn = 2;

}  // namespace

void AttrListModel::SetRows(std::vector<AttrListRow> rows, bool editable) {
  beginResetModel();
  rows_ = std::move(rows);
  original_.clear();
  // original_ must match rows_ index for index, since ChangedValues reads original_[i] for each
  // row.
  for (const AttrListRow& r : rows_) original_.push_back(r.value);
  editable_ = editable;
  endResetModel();
}

std::vector<std::pair<std::string, std::string>> AttrListModel::ChangedValues() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // A value edited and then typed back to what it was compares equal and is not reported.
    if (rows_[i].value != original_[i]) out.emplace_back(rows_[i].caption, rows_[i].value);
  }
  return out;
}

int AttrListModel::rowCount(const QModelIndex& parent) const {
  // One more than the attributes for the header row: 4 attributes give 5 rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + 1;
}

int AttrListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant AttrListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return QString::fromStdString(AttrListCell(rows_, index.row(), index.column()).text);
}

Qt::ItemFlags AttrListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (editable_ && index.row() >= 1 && index.column() == kValueColumn) f |= Qt::ItemIsEditable;
  return f;
}

bool AttrListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  // flags allows only rows 1 to rows_.size(), so the index minus one stays inside rows_.
  rows_[index.row() - 1].value = value.toString().toStdString();
  emit dataChanged(index, index);
  return true;
}

}  // namespace vantrel::ui
