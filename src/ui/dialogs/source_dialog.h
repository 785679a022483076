// The source dialog (TForm5): the name of an OPC source and the identifier of its server. Created
// once by the tab "Интеграция" and reused; it stays open beside the main window and adds or
// changes a source of the processor it was opened for.
#pragma once

#include <QDialog>
#include <functional>

#include "editing/integration_commands.h"
#include "ui/page_host.h"

class QLineEdit;

namespace vantrel::ui {

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  // `changed` runs after "Применить" changed the sources.
  TForm5(PageHost& host, std::function<void()> changed, QWidget* parent = nullptr);

  // Shows the dialog as `open` says (the caller has checked `open.show`).
  void Open(const SourceDialogOpen& open);

 private:
  void Apply();

  PageHost& host_;
  std::function<void()> changed_;
  QLineEdit* alias_;  // "Название источника"
  QLineEdit* name_;   // "Название сервера"
  SourceDialogOpening opening_;
  bool placed_ = false;  // centred on the screen at the first opening
};

}  // namespace vantrel::ui
