// Choosing variables: the members of a variable set and the inputs and outputs of a relation
// matrix. The "ask" commands give the variable-choice dialog its candidates (or the notice that
// there are none); EditChoiceApply adds the chosen one by the dialog's mode.
#pragma once

#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

// The text a variable is offered under: its name, "(", its role text, ")".
std::string VarChoiceText(const TPV& pv);

// "Добавить переменную" on the set page: the variables not yet members (mode 19).
EditReply EditSetAddMemberAsk(Workspace& ws);
// "Удалить переменную" on member row `row` of the set page.
EditReply EditSetRemoveMemberAsk(Workspace& ws, int row);
EditReply EditSetRemoveMemberApply(Workspace& ws, int row);
// "Добавить все" / "Добавить все переменные": every variable of the processor, in table order.
EditReply EditSetAddAll(Workspace& ws);

// "Добавить входную переменную" (mode 20) and "Добавить выходную переменную" (mode 21) on the
// matrix page: the members of the matrix's associated set that are not yet inputs (outputs).
EditReply EditTunAddInputAsk(Workspace& ws);
EditReply EditTunAddOutputAsk(Workspace& ws);
// "Убрать строку" / "Убрать столбец": remove input `row` or output `column` of the current matrix.
EditReply EditTunRemoveInputAsk(Workspace& ws, int row);
EditReply EditTunRemoveInputApply(Workspace& ws, int row);
EditReply EditTunRemoveOutputAsk(Workspace& ws, int column);
EditReply EditTunRemoveOutputApply(Workspace& ws, int column);

// "Добавить" of the variable-choice dialog: `chosen` is the index of the chosen entry in
// `choice` (-1 when none is chosen: nothing is added). The candidate is checked against the
// model again, since the dialog stays open while the model can change.
EditReply EditChoiceApply(Workspace& ws, int mode, const Choice& choice, int chosen);

// The position now of entry `chosen` of a dialog's list, found by its identity; 0 when the entry
// does not exist or its variable was deleted.
int ChoicePos(const TProcessor& proc, const Choice& choice, int chosen);

}  // namespace vantrel
