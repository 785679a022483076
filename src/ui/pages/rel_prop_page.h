// The page "RelProp" of the main window: one relation of the current matrix, its kind and the
// parameters of that kind, the checks of its formulas, "OK", and the step response of the
// relation as the page describes it, redrawn as the parameters change.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "editing/rel_page.h"
#include "ui/page_host.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vantrel::ui {

class StepView;

class RelationPage : public QWidget {
  Q_OBJECT
 public:
  explicit RelationPage(PageHost& host, QWidget* parent = nullptr);

  // Opens the page on relation (input, output) of the current matrix and fills it.
  void Open(int input, int output);
  // Fills the page again for the relation it was opened for: the defaults, then the stored
  // relation.
  void Fill();

 private:
  QWidget* BuildLinear();
  QWidget* BuildAlgebraic();
  QWidget* BuildTransfer();
  void ShowKind(int kind);
  RelPageFields Fields() const;
  void SetFields(const RelPageFields& f);
  // The last check of the formula the page's kind uses, while its text is the one checked.
  std::optional<FormulaCheckResult> FormulaCheckOfFields() const;
  // Checks the F(x) or the K = F(x) text and shows the message where that panel shows it.
  void CheckFx();
  void CheckK();
  void Redraw();
  void Ok();

  // A formula text and what its last check said, for the step response.
  struct LastCheck {
    std::string text;
    FormulaCheckResult result;
  };

  PageHost& host_;
  RelCell cell_;
  bool open_ = false;
  std::optional<LastCheck> checkFx_;
  std::optional<LastCheck> checkK_;

  QLabel* heading_ = nullptr;
  QButtonGroup* kinds_ = nullptr;
  QWidget* equalityPanel_ = nullptr;
  QWidget* linearPanel_ = nullptr;
  QWidget* algebraicPanel_ = nullptr;
  QWidget* transferPanel_ = nullptr;
  QWidget* kCheckPanel_ = nullptr;
  QLineEdit* linearK_ = nullptr;
  QLineEdit* linearA_ = nullptr;
  QLineEdit* fx_ = nullptr;
  QPlainTextEdit* fxMemo_ = nullptr;
  QLineEdit* k_ = nullptr;
  QCheckBox* kFunction_ = nullptr;
  QLineEdit* num_ = nullptr;
  QLineEdit* denum_ = nullptr;
  QLineEdit* delay_ = nullptr;
  QLineEdit* free_ = nullptr;
  QLabel* kCheckLabel_ = nullptr;
  QCheckBox* control_ = nullptr;
  StepView* step_ = nullptr;
};

}  // namespace vantrel::ui
