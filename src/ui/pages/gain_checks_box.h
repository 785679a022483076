// The matrix page's "Проверка коэффициентов усиления": the condition number of the MV -> CV
// gains and what the controller cannot do with them, as of the last fill, and the relative gain
// array of the MVs and CVs the user ticks, computed by «Рассчитать ОМУ».
#pragma once

#include <QGroupBox>

#include "gains/gain_checks.h"

class QLabel;
class QListWidget;
class QTableWidget;

namespace vantrel::ui {

class GainChecksBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit GainChecksBox(QWidget* parent = nullptr);

  // The checks of `gains`, and its MVs and CVs offered for the array; the ones ticked before
  // stay ticked, and an array shown before is computed again from the new gains.
  void Show(const GainMatrix& gains);
  void Clear();

 private:
  void ShowRga();

  GainMatrix gains_;
  bool rgaShown_ = false;
  QLabel* condition_ = nullptr;
  QListWidget* findings_ = nullptr;
  QListWidget* mvList_ = nullptr;
  QListWidget* cvList_ = nullptr;
  QLabel* rgaMessage_ = nullptr;
  QTableWidget* rgaTable_ = nullptr;
};

}  // namespace vantrel::ui
