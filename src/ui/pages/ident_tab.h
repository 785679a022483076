// The "Идентификация" tab of the simulation page: relations fitted from the processor's value
// table. On the left the CV and its inputs among the table's bound columns (each with the form
// to fit), the rows, the dead times searched and what else moves the output, "Рассчитать" with
// its progress and "Прервать"; on the right the measured CV against the fitted model's
// prediction over the rows, the grid of the fitted relations with the step response of the
// selected one, and "Применить", which writes the ticked relations into a relation matrix.
// The fit runs on a worker thread, so the window stays responsive; what the tab shows and does is
// computed by sim/table_identification.h and editing/ident_apply.h. Its widgets carry object
// names ("IdentOutput", "IdentInputs", "IdentCalculate", ...) by which tests find them.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sim/table_identification.h"

class QChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QThread;
class QTimer;

namespace vantrel::ui {

class PageHost;
class StepView;
class IdentRelationsModel;

class IdentificationTab : public QWidget {
  Q_OBJECT
 public:
  explicit IdentificationTab(PageHost& host, QWidget* parent = nullptr);
  ~IdentificationTab() override;

  // The lists from the current processor's table bindings; a fit made for another processor is
  // dropped.
  void Fill();

  // Loads the current processor's table into the host's value table; true when it then holds
  // it. The window gives the loader that shows the load's progress.
  using TableLoadHook = std::function<bool()>;
  void SetTableLoader(TableLoadHook load);

  // "Рассчитать": starts the fit on a worker; "Прервать" asks it to stop.
  void Calculate();
  void Interrupt();
  // "Применить": the ticked relations into a matrix that holds the CV and their inputs.
  void Apply();

  bool Running() const { return worker_ != nullptr; }
  // The fit shown, if any.
  const IdentResult* Shown() const { return shown_ ? &shown_->result : nullptr; }
  // The points of the chart's measured (0) and predicted (1) series.
  std::vector<std::pair<double, double>> Points(int series) const;

 signals:
  // A fit ended: shown, refused or stopped.
  void Finished();

 private:
  struct Fit {
    IdentTableChoice choice;
    IdentResult result;
    int firstRow = 0;  // the table row of sample 0
    uint64_t appSerial = 0;
    int procOrder = 0;
  };
  std::optional<CalibGrid> TableGrid();
  IdentTableChoice Choice() const;
  void FitDone();
  void ShowFit();
  void ShowStep();
  void Clear();

  PageHost& host_;
  TableLoadHook load_;
  QComboBox* outputBox_;    // "Выход (CV)"
  QTableWidget* inputs_;    // "Входы": ticked to fit, with the form to fit
  QLineEdit* fromEdit_;     // "Строки с"
  QLineEdit* toEdit_;       // "по"
  QLineEdit* deadMinEdit_;  // "Запаздывание от"
  QLineEdit* deadMaxEdit_;  // "до"
  QComboBox* driftBox_;     // "Кроме входов"
  QPushButton* calcButton_;
  QPushButton* stopButton_;
  QProgressBar* progress_;
  QLabel* summary_;
  QTableView* relations_;
  StepView* stepView_;
  QPushButton* applyButton_;
  IdentTableColumns columns_;
  QChart* chart_;
  QLineSeries* measured_;
  QLineSeries* predicted_;
  IdentRelationsModel* model_;
  QTimer* poll_;
  // The fit under way: its worker, its progress in thousandths, its stop request and its answer.
  QThread* worker_ = nullptr;
  std::shared_ptr<std::atomic<int>> done_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<std::optional<Result<IdentResult>>> answer_;
  std::optional<Fit> pending_;
  std::optional<Fit> shown_;
};

}  // namespace vantrel::ui
