/*
 * Keeps a value table's column-to-variable bindings in three parallel 1-based arrays, with
 * XLSvarColN as the count. Each index b is one binding. Every lookup scans from the highest index
 * down, so when a column or variable appears twice the latest binding wins. Binding overwrites
 * that latest slot, and unbinding closes the gap by moving later entries down one place.
 */
#include "editing/xls_bindings.h"

#include <algorithm>

namespace vantrel {

namespace {

int BindingCount(const XlsDescriptor& xls) {
  // A negative count reads as 0 and one above kMaxXlsBindings reads as the maximum, so no scan or
  // shift indexes past the arrays.
  return std::clamp(xls.XLSvarColN, 0, kMaxXlsBindings);
}

// The last binding of a table column, 0 when none.
int LastBindingOfColumn(const XlsDescriptor& xls, int column) {
  for (int b = BindingCount(xls); b >= 1; --b) {
    if (xls.XLStablI[b] == column) return b;
  }
  return 0;
}

}  // namespace

bool XlsBindColumn(XlsDescriptor& xls, int column, int position, int order) {
  if (column < 1 || column > xls.XLScols) return false;
  int b = LastBindingOfColumn(xls, column);
  if (b == 0) {
    if (BindingCount(xls) >= kMaxXlsBindings) return false;
    b = BindingCount(xls) + 1;
    xls.XLSvarColN = b;
    xls.XLStablI[b] = column;
  }
  xls.XLSID[b] = position;
  xls.XLSOrder[b] = order;
  return true;
}

int XlsVarOfColumn(const XlsDescriptor& xls, int column) {
  const int b = column >= 1 ? LastBindingOfColumn(xls, column) : 0;
  return b ? xls.XLSID[b] : 0;
}

int XlsColumnOfVar(const XlsDescriptor& xls, int position) {
  if (position < 1) return 0;
  for (int b = BindingCount(xls); b >= 1; --b) {
    if (xls.XLSID[b] != position) continue;
    const int column = xls.XLStablI[b];
    return column >= 1 && column <= xls.XLScols ? column : 0;
  }
  return 0;
}

void XlsUnbindVar(XlsDescriptor& xls, int order) {
  const int n = BindingCount(xls);
  int found = 0;
  for (int b = n; b >= 1 && !found; --b) {
    if (xls.XLSOrder[b] == order) found = b;
  }
  if (!found) return;
  for (int b = found; b < n; ++b) {
    xls.XLSID[b] = xls.XLSID[b + 1];
    xls.XLStablI[b] = xls.XLStablI[b + 1];
    xls.XLSOrder[b] = xls.XLSOrder[b + 1];
  }
  xls.XLSID[n] = xls.XLStablI[n] = xls.XLSOrder[n] = 0;
  xls.XLSvarColN = n - 1;
}

}  // namespace vantrel
