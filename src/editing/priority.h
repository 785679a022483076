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

// The priorities a dialog accepts. The optimizer weighs a priority p as 2^(p - 1) and squares
// its cost, so a few hundred would already overflow it.
inline constexpr int kMinPriority = 0;
inline constexpr int kMaxPriority = 100;

// "Изменить": the current variable's priority := the text read as a decimal integer; the matrix
// page is filled again. A text that is not an integer in kMinPriority..kMaxPriority changes
// nothing: an Error reply that names `field`, the dialog's label (badField 0).
EditReply EditPriorityOk(Workspace& ws, std::string_view text, std::string_view field);

}  // namespace vantrel
