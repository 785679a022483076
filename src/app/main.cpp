// vantrel [FILE.flt]: the workbench window, opening FILE at start as "Загрузить приложение" does.
#include <QApplication>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "ui/main_form.h"

namespace {

constexpr int kExitUsage = 2;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt aborts when it finds no display to connect to; say what to do instead. A platform named in
// QT_QPA_PLATFORM (offscreen, vnc, ...) needs none.
bool HasDisplay() {
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::cerr << "vantrel: the workbench needs a graphical display (DISPLAY or WAYLAND_DISPLAY); "
                 "without one, run the engine from the command line, e.g. vantrel-cli run "
                 "examples/heater.flt --steps 300 --scenario examples/heater.scn\n";
    return kExitUsage;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("vantrel");
  QApplication::setApplicationDisplayName("Vantrel Design");

  const QStringList args = QApplication::arguments();
  if (args.size() > 2 || (args.size() == 2 && args[1].startsWith('-'))) {
    std::cerr << "usage: vantrel [FILE.flt]\n";
    return kExitUsage;
  }

  vantrel::ui::TMainForm window;
  window.showMaximized();
  window.OfferRecovery();
  if (args.size() == 2) {
    std::error_code ec;
    const std::filesystem::path file = args[1].toStdString();
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    window.OpenAppFile((ec ? file : absolute).string());
  }
  return QApplication::exec();
}
