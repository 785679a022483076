// Structural edits of a relation matrix: removing an input (row) or an output (column) with
// everything kept per row or column, removing every use of a variable, and re-binding the
// matrix's variable positions from the identities it stores. Used by the editing commands and
// by the engine after loading.
#pragma once

#include "model/records.h"

namespace vantrel {

// Removes input i (1..HVN; anything else changes nothing): later rows of TF, Ctrl and Kmodel and
// the later entries of T, HVID, HVOrder, MVTF and the correctors move up one place, the vacated
// last entries get the defaults of a new matrix, i leaves MVI or DVI (later indices drop by one),
// and the regulator links naming the input's variable are removed.
void TunRemoveInput(TTun& tun, int i);

// Removes output j (1..VVN) the same way: columns of TF, Ctrl and Kmodel, the entries of VVID,
// VVOrder, K0, KK and Tr, the index in CVI and the regulator links naming the output's variable.
void TunRemoveOutput(TTun& tun, int j);

// Removes every input and output whose identity is `order`, clears every other relation that
// names it, drops it from the actuator lags and removes the regulator links naming it.
void TunRemoveVar(TTun& tun, int order);

// Gives an identity to every entry that holds only a position (an input or output chosen in the
// dialog, a relation or regulator link from an older file), so that a later re-binding can find
// it again after the variable table has changed.
void TunCompleteOrders(const TProcessor& proc, TTun& tun);

// Recomputes every variable position of the matrix (HVID, VVID, each relation's and actuator
// lag's inputID and outputID, the regulator links) from the stored identities: 0 where the
// variable is gone. An entry without identity keeps its position when it names a variable.
// Formulas of algebraic relations and gain functions are checked again (message discarded).
void TunRebind(const TProcessor& proc, TTun& tun);

}  // namespace vantrel
