// The about box ("О программе"): who makes the program, what it is, its version and how to reach
// the makers. Created once with the main window and shown without blocking it.
#pragma once

#include <QDialog>

namespace vantrel::ui {

class TformAbout final : public QDialog {
  Q_OBJECT
 public:
  explicit TformAbout(QWidget* parent = nullptr);
};

}  // namespace vantrel::ui
