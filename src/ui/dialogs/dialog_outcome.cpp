/*
 * Applies a target run's reply in the window and reports the dialog done unless its processor
 * changed or the reply is an error.
 */
#include "ui/dialogs/dialog_outcome.h"

namespace vantrel::ui {

bool ShowOutcome(PageHost& host, const TargetRun& run) {
  host.ApplyReply(run.reply, {});
  return run.state != TargetState::ProcessorChanged && run.reply.kind != EditReply::Kind::Error;
}

}  // namespace vantrel::ui
