// "Применить" of the identification: the relations fitted from a value table written into the
// cells of a relation matrix that holds the fitted output and its inputs, as one command through
// the relation page's own store, so that each cell holds what the page's "OK" would have stored
// from the same texts. The variables and the processor are named by their identities, so that a
// table fitted before an edit of the model is never written into whatever now sits at their
// positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

// One fitted relation: its input variable (its Order) and the relation page's texts of the
// transfer function (K, numerator, denominator, dead time).
struct IdentApplyRelation {
  int inputOrder = 0;
  std::string k, num, denum, timeDelay;
};

struct IdentApply {
  uint64_t appSerial = 0;  // TApp::Serial of the application
  int procOrder = 0;
  int outputOrder = 0;  // the CV the relations predict
  std::vector<IdentApplyRelation> relations;
};

// The matrices that could take the relations: those of the processor that hold the output among
// their outputs and every input among their inputs, in the processor's order. With more than
// one, `question` asks which (the answers are `names`, then "Отмена").
struct IdentMatrixChoice {
  std::vector<int> orders;
  std::vector<std::string> names;
  std::string question;
};
IdentMatrixChoice IdentApplyMatrices(Workspace& ws, const IdentApply& apply);

// "Применить" into the matrix of Order `tunOrder`. Refused, with nothing written, when no
// relation is chosen, the processor or a variable is gone, the matrix does not hold them all
// (with none chosen, which matrix would), or a text is no relation the page accepts. When a
// chosen cell already holds a relation the reply asks (Confirm) and EditIdentApplyStore writes on
// OK; otherwise the relations are written at once.
EditReply EditIdentApply(Workspace& ws, const IdentApply& apply, int tunOrder);
// Writes every relation: a transfer function with the texts and no free term, used in control
// for an MV's new relation, for prediction for a DV's; a relation that was there keeps its use.
// The reply says into which matrix they went.
EditReply EditIdentApplyStore(Workspace& ws, const IdentApply& apply, int tunOrder);

}  // namespace vantrel
