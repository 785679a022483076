// vantrel [FILE.flt]: the workbench window, opening FILE at start as "Загрузить приложение" does.
#include <cstdlib>
#include <iostream>

#include "ui/workbench.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt aborts when it finds no display to connect to. A platform named in QT_QPA_PLATFORM
// (offscreen, vnc, ...) needs none.
bool HasDisplay() {
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::cerr << "vantrel: the workbench needs a graphical display (DISPLAY or WAYLAND_DISPLAY); "
                 "without one, run the engine from the command line, e.g. vantrel-cli run "
                 "examples/heater.flt --steps 300 --scenario examples/heater.scn\n";
    return 2;
  }
  return vantrel::ui::RunWorkbench(argc, argv);
}
