// The priority dialogs of the relation grid: TFormPriority for an output ("Приоритет переменной
// при управлении") and TFormMVPriority for an input ("Приоритет управления"), titled with the
// variable's name. Created once and reused; each stays open beside the main window and changes
// the variable it was opened for.
#pragma once

#include <QDialog>
#include <string>

#include "editing/dialog_target.h"
#include "ui/page_host.h"

class QLabel;
class QLineEdit;

namespace vantrel::ui {

class TFormPriority : public QDialog {
  Q_OBJECT
 public:
  // `label` names the priority the dialog edits.
  TFormPriority(PageHost& host, const QString& label, const QString& defaultText,
                QWidget* parent = nullptr);

  // Opens for variable `varPos` of the current processor, which becomes the current variable.
  void Open(int varPos);

 private:
  void Change();

  PageHost& host_;
  QLineEdit* priorityEdit_;
  std::string label_;  // names the field in a refusal
  DialogTarget target_;
};

}  // namespace vantrel::ui
