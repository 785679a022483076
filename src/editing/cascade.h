// Model operations behind the deleting commands: removing an estimator term, re-binding an
// estimator, deleting a variable with the cascade over everything that refers to it, and
// deleting a variable set together with the re-binding of the references to sets.
#pragma once

#include "model/records.h"

namespace vantrel {

// Removes term k (1..PVNum) of an estimator: later terms move down one place with their
// variable, identity, coefficient and flag; the vacated last slot gets a new term's defaults
// (no variable, coefficient 1, flag 0), so that a term added later inherits nothing.
void EFRemoveTerm(TEF& ef, int k);

// Deletes variable `varPos` of processor `procPos` of an application, with its cascade: the last
// estimator term naming it, its set memberships, its matrix rows, columns and relations, its tag
// and watchdog links, its last Excel column binding; then every variable position of the
// processor is recomputed from the identities, and so are the positions that links of
// direction 2 (in any processor of the application) hold in this processor's variable table.
// Invalid positions change nothing.
void PVDeleteCascade(TApp& app, int procPos, int varPos);

// Deletes variable set `pos` and re-binds what names sets by position: each matrix's associated
// set and the processor's selected set (by their identities; none when the set is gone) and the
// simulation page's copy `CurVSID`.
void VSDeleteAndRebind(TProcessor& proc, int pos);

}  // namespace vantrel
