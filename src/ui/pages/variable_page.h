// The variable page (sheet "Variable", title "Атрибуты переменной"): one variable of the current
// processor in a form whose groups are placed in two columns, or hidden, by the variable's role
// and type, beside the list of all its attributes. Opened for a new variable (mode 1), from the
// processor page (mode 2) or from a set page (mode 18).
#pragma once

#include <QWidget>
#include <optional>

#include "editing/var_page.h"
#include "editing/var_page_form.h"
#include "ui/page_host.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vantrel::ui {

class AttrListModel;

class VariablePage : public QWidget {
  Q_OBJECT
 public:
  explicit VariablePage(PageHost& host, QWidget* parent = nullptr);

  // Fills the page for the edit mode of the navigation state: a new variable's defaults in
  // mode 1, the variable CurVar otherwise. The attribute list is hidden and emptied.
  void Fill();

 private:
  QWidget* BuildForm();
  QLineEdit* Field(const char* name);
  VarPageFields ReadFields() const;
  void WriteFields(const VarPageFields& f);
  // The edit field that shows `field`; nullptr for a field that is no edit field.
  QLineEdit* EditOf(VarField field) const;
  void Lay(const VarPageLayout& layout);
  void RoleChosen(int index);
  void TypeChosen(int index);
  void ShowHideAttributes();
  void FillAttrList();
  void HideAttrList();
  void Ok();
  void Back();

  PageHost& host_;
  int mode_ = 0;
  std::optional<VarPageFields> shown_;  // what the fields were filled with (modes 2 and 18)
  VarPageLayout layout_;

  QLabel* panel4_;
  QLineEdit *edit5_, *edit6_, *edit7_, *edit18_;  // name, comment, unit, initial value
  QComboBox* combo3_;                             // "Роль"
  QComboBox* combo5_;                             // "Тип"
  QCheckBox* checkBox13_;  // "Значимая для выбранного набора"
  QWidget* form_;
  QGroupBox *mvBox_, *calibration_, *measurement_, *condition_, *averaging_;
  QWidget* limits_;  // " Инженерные границы " and " Пределы для управления "
  QLineEdit *edit8_, *edit9_, *edit12_, *edit45_, *edit48_, *edit49_;
  QCheckBox *checkBox1_, *checkBox2_;
  QLineEdit *edit14_, *edit15_, *edit10_;
  QLineEdit *edit26_, *edit16_, *edit46_, *edit47_, *edit42_;
  QComboBox* combo12_;    // "Тип калибровки"
  QComboBox* combo20_;    // "Держать значение переменной"
  QGroupBox* groupBox1_;  // " Атрибуты переменной "
  QComboBox* combo14_;    // "Все атрибуты" / "Входные атрибуты"
  QTableView* grid13_;
  AttrListModel* attrModel_;
  QPushButton* buttonVarProp_;
  bool listShown_ = false;
};

}  // namespace vantrel::ui
