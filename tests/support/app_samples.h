// Applications for the application-file tests and a field-by-field comparison of a loaded
// application with the one that was saved.
#pragma once

#include <memory>

#include "model/records.h"

namespace vantrel::testing {

// An application that holds every kind of record: two processors, a 100-member set, a table
// and a formula estimator, a matrix with linear, transfer-function and formula relations, an
// empty matrix, sources, links of every direction, watchdogs, an Excel descriptor and reals
// that need all their digits.
std::unique_ptr<TApp> FullApp();

// A small application (one processor with a few of each part) for the edge-case tests.
std::unique_ptr<TApp> SmallApp();

// Expects `loaded` to equal `saved` except for what the file does not keep: the estimators'
// identities (0), OPCmode (false), isAlive and heIsAlive (0), the variables' trajectories
// (zero) and OldCalcValue, a role None that comes back as POV, OrderN raised by the number of
// processors, InitInnoToZero set everywhere when SimMode is false, and the Excel descriptor
// marked not loaded.
void ExpectLoadedAs(const TApp& saved, const TApp& loaded);

}  // namespace vantrel::testing
