// The dialogs of the simulation page: the scenario's step editor "Настройка шага" and
// "Новый сценарий", and the control grid's value dialog "Значение переменной". Each is created
// once by the page and reused; they are thin over the scenario and grid functions of sim/. Their
// fields carry object names ("stepSet", "scenarioName", "valueMin", ...) by which tests find them.
#pragma once

#include <QDialog>
#include <string>

#include "editing/dialog_target.h"
#include "sim/sim_page_grids.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel::ui {

class PageHost;

// "Настройка шага": modeless; "Изменить" adds (or, opened on a row, replaces) a step and stays
// open.
class StepEditorDialog : public QDialog {
  Q_OBJECT
 public:
  StepEditorDialog(PageHost& host, QWidget* parent = nullptr);

  // initW: empty from the add button (edit false), or on the step in table row `pos`.
  void Open(bool edit, int pos);

 signals:
  void ScenarioChanged();

 private:
  void SetChosen();    // CB1Change
  void TypeChosen();   // CB2Change
  void VarChosen();    // CB3Change
  void ParamChosen();  // CB4Change
  void Apply();

  PageHost& host_;
  QComboBox* setBox_;
  QComboBox* typeBox_;
  QComboBox* varBox_;
  QComboBox* paramBox_;
  QComboBox* activeBox_;
  QLineEdit* numberEdit_;
  QLineEdit* valueEdit_;
  QLineEdit* delayEdit_;
  QPushButton* applyButton_;
};

// "Новый сценарий": "Ок" makes the new scenario, an empty "Имя" is refused and keeps the old one.
class NewScenarioDialog : public QDialog {
  Q_OBJECT
 public:
  NewScenarioDialog(PageHost& host, QWidget* parent = nullptr);

 signals:
  void ScenarioChanged();

 private:
  void Ok();

  PageHost& host_;
  QLineEdit* nameEdit_;
  QLineEdit* commentEdit_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
};

// "Значение переменной": modeless, opened for one variable of the current processor; its
// "Изменить" finds the variable again by identity and, like the other dialogs that stay open,
// does nothing and says so when the variable is gone or another processor became current.
class ValueDialog : public QDialog {
  Q_OBJECT
 public:
  ValueDialog(PageHost& host, QWidget* parent = nullptr);

  void Open(int varPos);

 signals:
  // "Весь список свойств": the variable page's attribute list of the variable (0 when gone).
  void AttributeListAsked(int varPos);

 private:
  void Apply();
  int Resolve();  // the variable's position now, 0 when it is gone

  PageHost& host_;
  QLineEdit* valueEdit_;
  QLineEdit* minEdit_;
  QLineEdit* maxEdit_;
  QLineEdit* secondEdit_;
  QLabel* secondLabel_;
  QLabel* minLabel_;
  QLabel* maxLabel_;
  QComboBox* modeBox_;
  QCheckBox* optBox_;
  QPushButton* applyButton_;
  QPushButton* cancelButton_;
  QPushButton* attributesButton_;
  ValueDialogFields shown_;
  DialogTarget target_;
};

}  // namespace vantrel::ui
