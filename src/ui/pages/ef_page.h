// The page "EF" of the main window: the current estimator with its output, name and comment,
// its kind ("таблица" with the term grid, "формула" with the formula and its check), the
// optimisation settings and, for a laboratory output, the entry of laboratory readings. What it
// shows comes from editing/ef_page.h; its buttons hand their commands' replies to the host.
#pragma once

#include <QWidget>
#include <functional>

#include "editing/ef_page.h"
#include "ui/page_host.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableView;
class QTimeEdit;

namespace vantrel::ui {

class GridModel;

class EstimatorPage : public QWidget {
  Q_OBJECT
 public:
  explicit EstimatorPage(PageHost& host, QWidget* parent = nullptr);

  // FillEstimatorPage.
  void Fill();
  // FillEstimatorTerms: the term grid alone (after the term dialog's "OK").
  void FillTerms();

 private:
  // The page's parts, top to bottom; a bar is returned as the layout that holds it.
  QHBoxLayout* BuildTopBar();
  void BuildTermGrid();
  void BuildFormulaPanel();
  QHBoxLayout* BuildLowerBar();  // the optimisation and the laboratory entry
  QGroupBox* BuildOptimisation();
  void BuildLabEntry();
  QHBoxLayout* BuildBottomBar();
  // "Добавить слагаемое" and "Удалить слагаемое" (the buttons and the grid's menu).
  void AddTerm();
  void RemoveTerm();
  void ShowLayout(EFLayout layout);
  void Optimisation();
  void Ok();
  void LabEntry();

  PageHost& host_;
  QComboBox* output_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QRadioButton* table_ = nullptr;
  QRadioButton* formula_ = nullptr;
  QTableView* termView_ = nullptr;
  GridModel* termModel_ = nullptr;
  QWidget* formulaPanel_ = nullptr;
  QLineEdit* expression_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QComboBox* direction_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  QGroupBox* lab_ = nullptr;
  QLabel* labLast_ = nullptr;
  QDateEdit* labDate_ = nullptr;
  QTimeEdit* labTime_ = nullptr;
  QLineEdit* labValue_ = nullptr;
};

}  // namespace vantrel::ui
