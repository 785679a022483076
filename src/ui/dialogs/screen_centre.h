// Dialogs of a fixed frame open centred on the screen, the first time they are shown; later
// openings find them where the user left them.
#pragma once

#include <QScreen>
#include <QWidget>

namespace vantrel::ui {

// `placed` is the dialog's own record that it was shown once.
inline void ShowCentredFirstTime(QWidget* dialog, bool& placed) {
  if (!placed) {
    dialog->adjustSize();
    if (const QScreen* screen = dialog->screen()) {
      dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    }
    placed = true;
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace vantrel::ui
