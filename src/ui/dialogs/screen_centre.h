// Dialogs of a fixed frame open centred on the screen, the first time they are shown; later
// openings find them where the user left them.
#pragma once

#include <QScreen>
#include <QWidget>

namespace vantrel::ui {

inline void ShowCentredFirstTime(QWidget* dialog) {
  if (!dialog->property("vantrelPlaced").toBool()) {
    dialog->adjustSize();
    if (const QScreen* screen = dialog->screen()) {
      dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    }
    dialog->setProperty("vantrelPlaced", true);
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace vantrel::ui
