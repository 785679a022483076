// The variable-set page (sheet "VarSet"): the set's name, comment and significance, and the
// grid of its members with the commands that choose them.
#pragma once

#include <QWidget>

#include "ui/page_host.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QTableView;

namespace vantrel::ui {

class GridModel;

class VariableSetPage : public QWidget {
  Q_OBJECT
 public:
  explicit VariableSetPage(PageHost& host, QWidget* parent = nullptr);

  // Fills the page from the current set, after rebuilding its role lists.
  void Fill();

 private:
  int SelectedRow() const;  // the members grid's current row, 0 when none
  void AddMember();
  void RemoveMember();
  void AddAll();

  PageHost& host_;
  QLineEdit* nameEdit_;     // "Имя"
  QLineEdit* commentEdit_;  // "Комментарий"
  QCheckBox* essentialCheck_;
  QTableView* memberGrid_;
  GridModel* memberModel_;
  QMenu* popup_;
};

}  // namespace vantrel::ui
