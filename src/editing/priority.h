// The priority dialogs of the relation grid: the current variable's priority as the dialogs
// show it and their "Изменить".
#pragma once

#include <string>
#include <string_view>

#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

// The priority of the current variable in decimal, as the dialog's field shows it.
std::string PriorityText(Workspace& ws);

// "Изменить": the current variable's priority := the text read as a decimal integer; the matrix
// page is filled again. A text that is not an integer changes nothing (an Error reply).
EditReply EditPriorityOk(Workspace& ws, std::string_view text);

}  // namespace vantrel
