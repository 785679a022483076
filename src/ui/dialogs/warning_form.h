// The warning window "Предупреждение" (TForm15): a picture, a memo of lines and "OK". The check of
// the watchdogs writes its findings here before an application is saved; the window does not
// block the main window and the save goes ahead whatever it says.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace vantrel::ui {

class TForm15 final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm15(QWidget* parent = nullptr);

  // The memo := `lines`, one per line.
  void SetLines(const std::vector<std::string>& lines);
  // Shows the window without blocking the main window.
  void Open();

 private:
  QPlainTextEdit* memo_;
};

}  // namespace vantrel::ui
