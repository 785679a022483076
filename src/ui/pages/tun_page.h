// The page "Tune" of the main window: the current relation matrix with its sheets "Параметры"
// (name, comment, the set it follows, the checks of its gains), "Объект" (the relation grid, with
// the step response of the selected relation), "Переходные характеристики" (every relation's step
// response in its cell, the same selection below), "Динамика управления (MV)" and "Динамика
// управления (CV)". What it shows comes from editing/tun_page.h; its buttons hand their commands'
// replies to the host.
#pragma once

#include <QWidget>
#include <functional>

#include "editing/edit_reply.h"
#include "editing/tun_page.h"
#include "ui/page_host.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;

namespace vantrel::ui {

class EditGridModel;
class GainChecksBox;
class GridModel;
class StepMatrixView;
class StepView;

class RelationMatrixPage : public QWidget {
  Q_OBJECT
 public:
  explicit RelationMatrixPage(PageHost& host, QWidget* parent = nullptr);

  // FillMatrixPage: the association question, then every field and grid for the current matrix.
  void Fill();

  // What the window connects. Each is called only when set.
  // The priority dialog of an input (TFormMVPriority) or an output (TFormPriority); the
  // variable is already the current one. Its "Изменить" fills this page again.
  std::function<void(const RelGridAction& action)> openPriority;
  // The relation page for relation (input, output) of the current matrix.
  std::function<void(int input, int output)> openRelation;
  // The processor page's all-attributes sheet filled again (its set choice, then its grid),
  // which fills the matrix page's last step.
  std::function<void()> refillProcessorAttributes;

  // The relation grid's double click and its pop-up item "Связь" on cell (row, column).
  void CellAction(int row, int column);

 private:
  void BuildParameters(QWidget* tab);
  void BuildObject(QWidget* tab);
  void BuildCurves(QWidget* tab);
  void BuildMV(QWidget* tab);
  void BuildCV(QWidget* tab);
  void ShowSelectedResponse();
  // The matrix of step responses computed again, once the model changed and its sheet is shown.
  void RefreshCurves();
  // "Сохранить как рисунок...": the whole matrix of step responses as a PNG or SVG file.
  void SaveCurves();
  void Rename();
  void Synchronise();
  void DynamicsOk(EditGridModel* model, bool mv);

  PageHost& host_;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QComboBox* sets_ = nullptr;
  GainChecksBox* gainChecks_ = nullptr;
  QTableView* relView_ = nullptr;
  GridModel* relModel_ = nullptr;
  StepView* step_ = nullptr;
  QWidget* curvesTab_ = nullptr;
  StepMatrixView* curves_ = nullptr;
  StepView* curvesStep_ = nullptr;
  QCheckBox* curvesWholeTime_ = nullptr;
  bool curvesStale_ = true;  // the model may have changed since the curves were computed
  QTableView* mvView_ = nullptr;
  EditGridModel* mvModel_ = nullptr;
  QTableView* cvView_ = nullptr;
  EditGridModel* cvModel_ = nullptr;
  QCheckBox* corrector_ = nullptr;
  QCheckBox* iRegulator_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace vantrel::ui
