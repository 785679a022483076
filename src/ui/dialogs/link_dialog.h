// The link dialog (TFormLink, "Связь по интерфейсу"): on the tab "OPC-интерфейс" a variable's
// attribute tied to a tag of a source, read or written as the arrow between them shows; on the
// tab "Между процессорами" a variable that takes the value of a variable of another processor.
// Created once by the tab "Интеграция" and reused; it stays open beside the main window.
#pragma once

#include <QDialog>
#include <functional>

#include "editing/integration_commands.h"
#include "ui/page_host.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace vantrel::ui {

class TFormLink : public QDialog {
  Q_OBJECT
 public:
  // `changed` runs after "Применить" changed the links.
  TFormLink(PageHost& host, std::function<void()> changed, QWidget* parent = nullptr);

  // Shows the dialog as `open` says (the caller has checked `open.show`).
  void Open(const LinkDialogOpen& open);

  // The tabs, in their order.
  enum Tab { kTagTab, kProcessorTab };

 private:
  QWidget* BuildTagTab();
  QWidget* BuildProcessorTab();
  // Shows the arrow of reading (BitBtn3) or of writing (BitBtn4) and its label.
  void SetRead(bool read);
  void ChooseProcessor(int index);  // "Процессор"
  void Apply();

  PageHost& host_;
  std::function<void()> changed_;
  QTabWidget* tabs_;
  // "OPC-интерфейс"
  QComboBox* sourceCombo_;  // "Источник"
  QLineEdit* tagEdit_;      // "Адрес тэга"
  QToolButton* readArrow_;
  QToolButton* writeArrow_;
  QComboBox* varCombo_;   // "Имя"
  QComboBox* attrCombo_;  // "Атрибут"
  QLabel* directionLabel_;
  bool read_ = true;
  // "Между процессорами"
  QComboBox* otherProcCombo_;     // "Процессор"
  QComboBox* otherVarCombo_;      // "Имя переменной"
  QComboBox* receiverVarCombo_;   // "Имя"
  QComboBox* receiverAttrCombo_;  // "Атрибут"
  LinkDialogOpening opening_;
  bool placed_ = false;  // centred on the screen at the first opening
};

}  // namespace vantrel::ui
