#include "ui/workbench.h"

#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "editing/window_texts.h"
#include "ui/main_form.h"
#include "ui/qt_translations.h"

namespace vantrel::ui {

int RunWorkbench(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("vantrel");  // names the user's data folder
  QApplication::setApplicationDisplayName(
      QString::fromUtf8(kProductName.data(), static_cast<qsizetype>(kProductName.size())));
  const std::unique_ptr<QTranslator> qtTexts = InstallQtTranslations();
  if (!qtTexts)
    qWarning("vantrel: Qt's Russian texts (qtbase_ru) not found; its buttons speak English");

  const QStringList args = QApplication::arguments();
  if (args.size() > 2 || (args.size() == 2 && args[1].startsWith('-'))) {
    std::cerr << "usage: vantrel [FILE.flt]\n";
    return 2;
  }

  TMainForm window;
  // Without a window manager (a bare X server, as for screenshots) nothing maximises the window:
  // it is given the screen's size first, so it fills the screen either way.
  if (const QScreen* screen = window.screen()) window.resize(screen->availableGeometry().size());
  window.showMaximized();
  window.OfferRecovery();
  if (args.size() == 2) {
    // Kept as an absolute name, so the application's file name means the same file later on.
    const std::filesystem::path file = args[1].toStdString();
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    window.OpenAppFile((ec ? file : absolute).string());
  }
  return QApplication::exec();
}

}  // namespace vantrel::ui
