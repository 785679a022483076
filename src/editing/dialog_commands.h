// The "OK" buttons of the dialogs that stay open beside the main window: the variable choice,
// the estimator term and the two priority dialogs. Each acts on the object its dialog was
// opened for and on the variable chosen in it, both found again by identity, since the model
// may have changed while the dialog was open.
#pragma once

#include <string_view>
#include <vector>

#include "editing/dialog_target.h"
#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

// What a choice or term dialog keeps from its opening.
struct OpenedChoice {
  DialogTarget target;
  int mode = 0;
  int editedTerm = 0;       // the term dialog's term (modes other than 1 and 25)
  int editedTermVar = 0;    // and the identity of its variable, to know the term again
  std::vector<int> orders;  // the identity of each variable listed, in list order
};

// The variable-choice dialog opened with `choice` in mode 19 (the current set), 20 or 21 (the
// current matrix); the term dialog in mode 1, 25 or another mode for term `editedTerm` of the
// current estimator.
OpenedChoice OpenVarChoice(Workspace& ws, int mode, const Choice& choice);
OpenedChoice OpenTermChoice(Workspace& ws, int mode, int editedTerm, const Choice& choice);

// "Добавить" with entry `chosen` of the list (-1: none, nothing is added).
TargetRun VarChoiceAdd(Workspace& ws, const OpenedChoice& opened, int chosen);
// "OK" of the term dialog with entry `chosen` and the coefficient field's text.
TargetRun TermDialogOk(Workspace& ws, const OpenedChoice& opened, int chosen,
                       std::string_view coefficient);
// "Изменить" of a priority dialog opened for `target`'s variable; `field` is its label.
TargetRun PriorityDialogOk(Workspace& ws, const DialogTarget& target, std::string_view text,
                           std::string_view field);

}  // namespace vantrel
