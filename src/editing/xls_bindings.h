// The column bindings of a processor's value table: which table column feeds which variable.
// A binding holds the variable's position (XLSID), the table column (XLStablI) and the variable's
// identity (XLSOrder); a negative position and identity mark a variable the table window is
// still to create (-1 a typed name, -2 the column's title).
#pragma once

#include "model/records.h"

namespace vantrel {

// Pending new variables, as the table window marks them until it closes.
inline constexpr int kXlsNewTyped = -1;
inline constexpr int kXlsNewTitled = -2;

// Binds table column `column` (1..XLScols): the column's last binding is overwritten; with none a
// binding is appended. Refused (false, nothing changed) for a column outside the table or when
// all kMaxXlsBindings bindings are taken.
bool XlsBindColumn(XlsDescriptor& xls, int column, int position, int order);

// The position bound to a table column by its last binding; 0 when none.
int XlsVarOfColumn(const XlsDescriptor& xls, int column);

// The table column of the last binding of variable position `position` (1 and up); 0 when none
// or when that binding names no column of the table.
int XlsColumnOfVar(const XlsDescriptor& xls, int position);

// Removes the last binding of the variable with that identity; later bindings move up.
void XlsUnbindVar(XlsDescriptor& xls, int order);

}  // namespace vantrel
