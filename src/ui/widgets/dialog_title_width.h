// Window managers cut a dialog's title at the width of its frame, and many of the program's
// dialogs are narrower than their titles (two fields under "Добавить новый OPC источник", a
// priority box titled with a variable's name). This filter, installed on the application, widens
// every dialog to the width its title needs whenever it is shown, retitled or laid out again.
#pragma once

#include <QObject>
#include <QString>

namespace vantrel::ui {

// The width a dialog needs to show `title` whole: the title in a bold title font, plus room for
// the frame's icon and buttons.
int DialogWidthForTitle(const QString& title);

class DialogTitleWidth final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vantrel::ui
