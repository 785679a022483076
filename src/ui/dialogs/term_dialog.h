// The estimator term dialog ("Добавить слагаемое", "Изменить слагаемое", "Свободный член
// выражения"): a variable of the processor and a coefficient. Created once and reused; it stays
// open beside the main window and changes the estimator it was opened for.
#pragma once

#include <QDialog>

#include "editing/dialog_commands.h"
#include "ui/page_host.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace vantrel::ui {

class TFormVar2EF : public QDialog {
  Q_OBJECT
 public:
  explicit TFormVar2EF(PageHost& host, QWidget* parent = nullptr);

  // Opens for the current estimator: mode 1 adds a term, 25 edits the free term (the list is
  // not shown), any other mode edits term `editedTerm`. `choice` lists every variable of the
  // processor in table order with the coefficient text; `chosen` is the entry selected.
  void Open(const Choice& choice, int mode, int editedTerm = 0, int chosen = -1);

 private:
  void Ok();

  PageHost& host_;
  QLabel* listLabel_;
  QListWidget* list_;
  QLineEdit* coefficient_;
  OpenedChoice opened_;
};

}  // namespace vantrel::ui
