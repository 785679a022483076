// The processor page (sheet "Processor"): the processor's parameters, its variables, and the
// table of every attribute of a set's members, and the processor's sources and links. The tabs of
// the watchdogs are widgets of their own, which the page fills with itself.
#pragma once

#include <QWidget>
#include <optional>

#include "editing/proc_page_grids.h"
#include "ui/page_host.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace vantrel::ui {

class GridModel;
class TFormXLS;
class MVWatchdogTab;
class ProcessorWatchdogTab;
class IntegrationTab;

class ProcessorPage : public QWidget {
  Q_OBJECT
 public:
  explicit ProcessorPage(PageHost& host, QWidget* parent = nullptr);

  // Fills the page from the current processor.
  void Fill();
  // The set choice and the grid of "Все атрибуты переменных" again, after a matrix changed the
  // processor's sets.
  void RefillAllAttributes();
  // The tab "Интеграция", which the window tells of every exchange with the plant.
  IntegrationTab& Integration() { return *integration_; }

  // The tabs, in their fixed order.
  enum Tab { kParams, kVariables, kIntegration, kMVWatchdog, kProcWatchdog, kAllAttributes };

 private:
  void BuildParams(QWidget* tab);
  void BuildVariables(QWidget* tab);
  void BuildAllAttributes(QWidget* tab);

  void ApplyParams();  // "OK"
  void ChooseArchive();
  int SelectedRow() const;  // the variables grid's current row, 0 when none
  void OpenVariable(int row);
  void AddVariable();
  void DeleteVariable();
  void OpenValueTable();  // "Указать в файле"
  void PopupMenu(const QPoint& pos);
  void FillVarSetChoice();
  void FillAllAttributesGrid();  // "Обновить"
  bool eventFilter(QObject* watched, QEvent* event) override;

  PageHost& host_;
  QTabWidget* tabs_;
  // "Параметры"
  QLineEdit* nameEdit_;      // "Имя"
  QLineEdit* commentEdit_;   // "Комментарий"
  QLineEdit* periodEdit_;    // "Период работы процессора"
  QLabel* periodUnitLabel_;  // its unit
  QLineEdit* archive_;       // "Файл архива"
  std::optional<ProcPageFields> shown_;
  // "Переменные"
  QTableView* varGrid_;
  GridModel* varModel_;
  QMenu* popup_;
  QAction* editAction_;
  QAction* deleteAction_;
  TFormXLS* valueTable_ = nullptr;  // the value table window, made at its first opening
  IntegrationTab* integration_;     // "Интеграция"
  // "Все атрибуты переменных"
  QComboBox* setCombo_;         // "Набор переменных:"
  QComboBox* roleFilterCombo_;  // "Тип переменных:"
  QTableView* attrGrid_;
  GridModel* attrModel_;
  AllAttributesTable attrTable_;
  // "Сторож MV" and "Сторож процессора"
  MVWatchdogTab* mvWatchdog_;
  ProcessorWatchdogTab* procWatchdog_;
};

}  // namespace vantrel::ui
