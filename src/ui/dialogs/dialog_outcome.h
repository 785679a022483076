// How the dialogs that stay open show the outcome of their "OK": through the window, like any
// command's reply; they stay open when the current processor is not theirs (the user may come
// back to it) and when a typed text could not be read.
#pragma once

#include "editing/dialog_target.h"
#include "ui/page_host.h"

namespace vantrel::ui {

// Shows the outcome; true when the dialog is done and closes.
bool ShowOutcome(PageHost& host, const TargetRun& run);

}  // namespace vantrel::ui
