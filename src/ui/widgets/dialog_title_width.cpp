#include "ui/widgets/dialog_title_width.h"

#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

namespace vantrel::ui {

namespace {

// The frame's icon and its close, minimise and maximise buttons, with their margins, in the
// common window managers' themes.
constexpr int kFrameButtonsWidth = 160;

void Widen(QDialog& dialog) {
  const int needed = DialogWidthForTitle(dialog.windowTitle());
  if (dialog.width() >= needed) return;
  // A fixed frame (its layout sets one size) stays fixed, only wider; a sizeable one may still
  // be made wider than that by the user.
  if (dialog.minimumWidth() == dialog.maximumWidth()) {
    dialog.setFixedWidth(needed);
  } else {
    dialog.setMinimumWidth(needed);
  }
}

}  // namespace

int DialogWidthForTitle(const QString& title) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kFrameButtonsWidth;
}

// A fixed dialog's layout sets its size again whenever its contents change; the resize that
// follows comes through here, so the dialog never goes back below its title's width.
bool DialogTitleWidth::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::WindowTitleChange:
      if (auto* dialog = qobject_cast<QDialog*>(watched);
          dialog && dialog->isWindow() && dialog->isVisible()) {
        Widen(*dialog);
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace vantrel::ui
