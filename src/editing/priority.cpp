#include "editing/priority.h"

#include "model/text.h"

namespace vantrel {

std::string PriorityText(Workspace& ws) {
  const TPV* pv = ws.CurrentVar();
  return pv ? std::to_string(pv->priority) : std::string();
}

EditReply EditPriorityOk(Workspace& ws, std::string_view text) {
  TPV* pv = ws.CurrentVar();
  if (!pv) return {};
  try {
    pv->priority = ParseInt(text);
  } catch (const ConversionError& e) {
    return Say(EditReply::Kind::Error, e.what());
  }
  EditReply r;
  r.refresh = true;
  return r;
}

}  // namespace vantrel
