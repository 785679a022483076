/*
 * Reads and sets the current variable's priority. With no current variable, PriorityText gives an
 * empty text and EditPriorityOk changes nothing.
 */
#include "editing/priority.h"

#include "model/typed_number.h"

namespace vantrel {

std::string PriorityText(Workspace& ws) {
  const TPV* pv = ws.CurrentVar();
  return pv ? std::to_string(pv->priority) : std::string();
}

EditReply EditPriorityOk(Workspace& ws, std::string_view text, std::string_view field) {
  TPV* pv = ws.CurrentVar();
  if (!pv) return {};
  const Result<int> priority = ReadTypedInt(text, field, kMinPriority, kMaxPriority);
  if (!priority) return Refused(priority.message(), 0);
  // The priority is stored only after ReadTypedInt has accepted the text and checked the range.
  pv->priority = *priority;
  EditReply r;
  r.refresh = true;
  return r;
}

}  // namespace vantrel
