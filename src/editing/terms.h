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
// `editedTerm`. `choice` is the dialog's list (every variable in table order, as EditTermAddAsk
// makes it) and `chosen` the index of the chosen entry (-1: none chosen, nothing changes); a
// variable deleted since the list was made is refused with kCandidateGone. A coefficient that is
// not a number changes nothing and comes back as an Error reply naming "Коэффициент".
EditReply EditTermDialogOk(Workspace& ws, int mode, int editedTerm, const Choice& choice,
                           int chosen, std::string_view coefficient);

// "Удалить слагаемое" on term row `row` (the free-term row is not a term).
EditReply EditTermRemoveAsk(Workspace& ws, int row);
EditReply EditTermRemoveApply(Workspace& ws, int row);

}  // namespace vantrel
