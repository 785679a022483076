// The workbench program once a display is known to be there: the Qt application, the main window
// and the file named on the command line.
#pragma once

namespace vantrel::ui {

// Runs the workbench until its window closes; the result is the program's exit code.
int RunWorkbench(int argc, char** argv);

}  // namespace vantrel::ui
