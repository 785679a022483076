// The variable-choice dialog ("Добавить переменную" and its kin): the variables a set or a
// relation matrix may take, one of which "Добавить" adds. Created once and reused; it stays
// open beside the main window and adds to the set or matrix it was opened for.
#pragma once

#include <QDialog>

#include "editing/dialog_commands.h"
#include "ui/page_host.h"

class QListWidget;

namespace vantrel::ui {

class TFormVar2VS : public QDialog {
  Q_OBJECT
 public:
  explicit TFormVar2VS(PageHost& host, QWidget* parent = nullptr);

  // Shows the candidates of a choice reply (modes 19, 20 and 21) for the current set or matrix.
  void Open(const EditReply& reply);

 private:
  void Add();

  PageHost& host_;
  QListWidget* list_;
  OpenedChoice opened_;
};

}  // namespace vantrel::ui
