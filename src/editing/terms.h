// The terms of a table estimator: the term dialog's contents, its "OK" (a new term, an edited
// term or the free term) and the removal of a term.
#pragma once

#include <string_view>

#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

// "Добавить слагаемое": the term dialog with every variable of the processor, coefficient "1",
// mode 1.
EditReply EditTermAddAsk(Workspace& ws);

// "OK" of the term dialog on the current estimator. Mode 25: the free term := the coefficient.
// Mode 1: a new term is appended and filled. Any other mode fills the existing term
// `editedTerm`. `chosen` is the index of the chosen variable in the dialog's list, which holds
// every variable in table order (-1: none chosen, nothing changes). A coefficient that cannot be
// read changes nothing and comes back as an Error reply.
EditReply EditTermDialogOk(Workspace& ws, int mode, int editedTerm, int chosen,
                           std::string_view coefficient);

// "Удалить слагаемое" on term row `row` (the free-term row is not a term).
EditReply EditTermRemoveAsk(Workspace& ws, int row);
EditReply EditTermRemoveApply(Workspace& ws, int row);

}  // namespace vantrel
