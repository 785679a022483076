// The variable page (sheet "Variable", title "Атрибуты переменной"): one variable of the current
// processor in a form whose groups are placed in two columns, or hidden, by the variable's role
// and type, beside the list of all its attributes. Opened for a new variable (mode 1), from the
// processor page (mode 2) or from a set page (mode 18).
#pragma once

#include <QWidget>
#include <array>
#include <optional>
#include <string>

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
  // A text field of the form: its edit and the member of VarPageFields it shows.
  struct TextField {
    VarField field;
    QLineEdit* edit;
    std::string VarPageFields::*text;
  };
  std::array<TextField, 18> TextFields() const;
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

  QLabel* titleBar_;
  QLineEdit *nameEdit_, *commentEdit_, *unitEdit_, *initValueEdit_;
  QComboBox* roleCombo_;       // "Роль"
  QComboBox* typeCombo_;       // "Тип"
  QCheckBox* essentialCheck_;  // "Значимая для выбранного набора"
  QWidget* form_;
  QGroupBox *mvBox_, *calibration_, *measurement_, *condition_, *averaging_;
  QWidget* limits_;  // " Инженерные границы " and " Пределы для управления "
  QLineEdit *limitMinEdit_, *limitMaxEdit_, *controlMinEdit_, *controlMaxEdit_, *validLLEdit_,
      *validHLEdit_;
  QCheckBox *limitedCheck_, *moveControlCheck_;
  QLineEdit *maxMoveUpEdit_, *maxMoveDownEdit_, *minMoveEdit_;
  QLineEdit *averageTimeEdit_, *calibrationHiEdit_, *calibrationLoEdit_, *maxInnovationEdit_,
      *dvAverageTimeEdit_;
  QComboBox* calibrationCombo_;  // "Тип калибровки"
  QComboBox* conditionCombo_;    // "Держать значение переменной"
  QGroupBox* attrBox_;           // " Атрибуты переменной "
  QComboBox* attrModeCombo_;     // "Все атрибуты" / "Входные атрибуты"
  QTableView* attrGrid_;
  AttrListModel* attrModel_;
  QPushButton* buttonVarProp_;
  bool listShown_ = false;
};

}  // namespace vantrel::ui
