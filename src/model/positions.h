// Small helpers shared by the editing files for references stored as a (position, identity)
// pair: the identity wins when there is one; a bare position is kept only while it names a
// variable, so that a stale number never reaches the variable table.
#pragma once

#include "model/tables.h"

namespace vantrel {

// The position a (position, identity) reference to a variable should hold now.
inline int PVPosFor(const TProcessor& proc, int pos, int order) {
  if (order > 0) return PVPosByOrder(proc, order);
  return proc.PVs.Valid(pos) ? pos : 0;
}

// Fills in the identity of a reference that holds only a position.
inline void PVCompleteOrder(const TProcessor& proc, int pos, int& order) {
  if (order <= 0 && proc.PVs.Valid(pos)) order = PVOrderAt(proc, pos);
}

}  // namespace vantrel
