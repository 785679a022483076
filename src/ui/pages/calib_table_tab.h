// The "Калибровка по таблице" tab of the simulation page: on the left the CV to calibrate, the
// calibration settings to try, the button "Калибровка" and the memo of the variable's final
// values; on the right, in a scrolling area, three stacked charts of the replay against the
// table row: the measured, corrected and averaged values, the bias ("Смещение") and the
// prediction error ("Ошибка"). The replay itself is TableCalibration's (sim/table_calibration.h).
// Its widgets carry object names ("CalibVarList", "CalibButton", ...) by which tests find them.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/table_calibration.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace vantrel::ui {

class PageHost;
class TrendChartView;

class CalibrationTableTab : public QWidget {
  Q_OBJECT
 public:
  explicit CalibrationTableTab(PageHost& host, QWidget* parent = nullptr);
  ~CalibrationTableTab() override;

  // CalibListFill: the CVs of the current processor's shown set; the chosen one, when it is
  // still among them, with its calibration kind.
  void Fill();

  // Loads the current processor's table into the host's value table when it does not hold it
  // (a calibration needs it); true when it was loaded. The default loads it at once with
  // XlsLoadTable and shows its message through the host's Prompter.
  using TableLoadHook = std::function<bool()>;
  void SetTableLoader(TableLoadHook load);

  // "Калибровка".
  void Calibrate();

  const CalibChoice& Choice() const { return choice_; }
  const std::vector<int>& Candidates() const { return candidates_; }
  bool ChartsCreated() const { return created_; }
  // The points of series s (kCalibSeriesStyles order), the title of chart k and its label.
  std::vector<std::pair<double, double>> Points(int s) const;
  std::string ChartTitle(int k) const;
  std::string ChartLabel(int k) const;
  TrendChartView* ChartView(int k) const;

 signals:
  // A replay ran: the values of the processor's variables have changed.
  void Replayed();

 private:
  struct Chart {
    QLabel* label = nullptr;
    TrendChartView* view = nullptr;
  };
  void Chosen(int index);
  void ShowSettings(const TPV& pv);
  void BuildCharts(const TPV& pv);
  void NameCharts(const TPV& pv);
  void LayoutCharts();
  void SetPoints(const std::vector<double>& x,
                 const std::array<std::vector<double>, kCalibSeries>& y);
  void FitAxes();
  std::optional<CalibGrid> TableGrid();

  PageHost& host_;
  TableLoadHook load_;
  QComboBox* varList_;      // "Переменная для калибровки"
  QComboBox* kindBox_;      // "Вид калибровки"
  QLineEdit* hiEdit_;       // "Верхний предел"
  QLineEdit* loEdit_;       // "Нижний предел"
  QLineEdit* shiftEdit_;    // "Макс. смещение"
  QLineEdit* averageEdit_;  // "Время скользящего" / "среднего"
  QPushButton* calibButton_;
  QPlainTextEdit* memo_;
  CalibChoice choice_;
  std::vector<int> candidates_;
  QScrollArea* area_;
  QWidget* canvas_;
  bool created_ = false;
  std::array<Chart, 3> charts_{};
  std::array<QLineSeries*, kCalibSeries> series_{};
};

}  // namespace vantrel::ui
