// The column bindings of the value table: binding, the two look-ups and unbinding, with the
// guards on columns outside the table and on a full binding list.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "editing/xls_bindings.h"

namespace vantrel {
namespace {

using Binding = std::array<int, 3>;  // XLSID, XLStablI, XLSOrder

// Fills slots from 1 upward and leaves slot 0 unused, so the count XLSvarColN is also the index of
// the last filled slot. Each triple is variable position, table column and variable identity, and
// the table is 6 columns wide unless a width is given.
XlsDescriptor WithBindings(const std::vector<Binding>& bindings, int cols = 6) {
  XlsDescriptor xls;
  xls.XLScols = cols;
  for (const Binding& b : bindings) {
    ++xls.XLSvarColN;
    xls.XLSID[xls.XLSvarColN] = b[0];
    xls.XLStablI[xls.XLSvarColN] = b[1];
    xls.XLSOrder[xls.XLSvarColN] = b[2];
  }
  return xls;
}

// Reads slots 1 to XLSvarColN back as triples, so whole binding lists can be compared with one
// EXPECT_EQ.
std::vector<Binding> BindingsOf(const XlsDescriptor& xls) {
  std::vector<Binding> out;
  for (int b = 1; b <= xls.XLSvarColN; ++b)
    out.push_back({xls.XLSID[b], xls.XLStablI[b], xls.XLSOrder[b]});
  return out;
}

// Binding a column overwrites that column's last binding or appends one.
TEST(XlsBindings, BindColumnOverwritesOrAppends) {
  // Each case gives the list before, the column bound, the position and identity written into that
  // column's entry, whether the call succeeds, and the list after. A refused call leaves the list
  // untouched.
  const struct {
    const char* what;
    std::vector<Binding> before;
    int column, position, order;
    bool bound;
    std::vector<Binding> after;
  } cases[] = {
      {"a new column is appended", {{1, 2, 11}}, 4, 3, 13, true, {{1, 2, 11}, {3, 4, 13}}},
      {"a bound column is overwritten in place",
       {{1, 2, 11}, {3, 4, 13}},
       2,
       5,
       15,
       true,
       {{5, 2, 15}, {3, 4, 13}}},
      {"of two bindings of a column the last one is taken",
       {{1, 2, 11}, {3, 2, 13}},
       2,
       -1,
       -1,
       true,
       {{1, 2, 11}, {-1, 2, -1}}},
      {"binding to nothing keeps the entry", {{1, 2, 11}}, 2, 0, 0, true, {{0, 2, 0}}},
      {"column 0 is the row numbers", {{1, 2, 11}}, 0, 3, 13, false, {{1, 2, 11}}},
      {"a negative column", {}, -3, 3, 13, false, {}},
      {"a column past the table", {}, 7, 3, 13, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XlsDescriptor xls = WithBindings(c.before);
    // For example, with column 2 in slots 1 and 2, binding column 2 to -1 rewrites slot 2 only,
    // giving {-1, 2, -1}. Column 7 of a 6-column table is refused.
    EXPECT_EQ(XlsBindColumn(xls, c.column, c.position, c.order), c.bound);
    EXPECT_EQ(BindingsOf(xls), c.after);
  }
}

// The table is kMaxXlsBindings + 5 columns wide, so column kMaxXlsBindings + 1 is refused for lack
// of a free slot, not for lying outside the table. Column 7 already has an entry in the full list,
// so rebinding it needs no new slot and the count stays the same.
TEST(XlsBindings, AFullListTakesNoNewColumnButStillRebindsItsOwn) {
  std::vector<Binding> full;
  for (int b = 1; b <= kMaxXlsBindings; ++b) full.push_back({b, b, b + 10});
  XlsDescriptor xls = WithBindings(full, kMaxXlsBindings + 5);
  EXPECT_FALSE(XlsBindColumn(xls, kMaxXlsBindings + 1, 1, 11));
  EXPECT_EQ(xls.XLSvarColN, kMaxXlsBindings);
  EXPECT_TRUE(XlsBindColumn(xls, 7, -2, -2));
  EXPECT_EQ(XlsVarOfColumn(xls, 7), -2);
  EXPECT_EQ(xls.XLSvarColN, kMaxXlsBindings);
}

TEST(XlsBindings, LookUpsTakeLastBindingInsideTheTable) {
  // Column 2 bound twice (last: variable 5); variable 3 bound to columns 4 and 1 (last: 1); a
  // damaged binding names column 9 of a 6-column table.
  const XlsDescriptor xls =
      WithBindings({{1, 2, 11}, {3, 4, 13}, {5, 2, 15}, {3, 1, 13}, {6, 9, 16}, {-1, 6, -1}});
  // Column to position: column 4 gives 3, and column 6 gives -1 from its own binding. Column 3 has
  // no binding and gives 0, and columns 0 and -1 give 0 as well.
  const std::pair<int, int> varOfColumn[] = {{2, 5},  {4, 3}, {1, 3}, {3, 0},
                                             {6, -1}, {0, 0}, {-1, 0}};
  for (auto [column, position] : varOfColumn)
    EXPECT_EQ(XlsVarOfColumn(xls, column), position) << column;
  // Position to column: position 5 maps to column 2. Position 6 only names column 9, outside the
  // table, so it gives 0. Positions 2, 0 and -1 also give 0, although a binding with position -1
  // exists.
  const std::pair<int, int> columnOfVar[] = {{3, 1}, {5, 2},  {1, 2}, {2, 0},
                                             {6, 0}, {-1, 0}, {0, 0}};
  for (auto [position, column] : columnOfVar)
    EXPECT_EQ(XlsColumnOfVar(xls, position), column) << position;
}

// Unbinding finds the last entry with the given identity, removes it, shifts later entries down
// one slot and lowers XLSvarColN. For example, identity 12 in {11, 12, 13} leaves {11, 13}.
TEST(XlsBindings, UnbindRemovesTheLastBindingOfTheIdentity) {
  const struct {
    const char* what;
    std::vector<Binding> before;
    int order;
    std::vector<Binding> after;
  } cases[] = {
      {"later bindings move up",
       {{1, 1, 11}, {2, 2, 12}, {3, 3, 13}},
       12,
       {{1, 1, 11}, {3, 3, 13}}},
      {"the last of two is removed", {{2, 1, 12}, {2, 2, 12}}, 12, {{2, 1, 12}}},
      {"an unknown identity changes nothing", {{1, 1, 11}}, 99, {{1, 1, 11}}},
      {"an empty list stays empty", {}, 11, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XlsDescriptor xls = WithBindings(c.before);
    XlsUnbindVar(xls, c.order);
    EXPECT_EQ(BindingsOf(xls), c.after);
    // The vacated slot is cleared, so a later append starts from nothing.
    if (c.after.size() < c.before.size()) {
      // Since slots start at 1, the old count before.size() is the index of the slot that fell out
      // of use.
      EXPECT_EQ(xls.XLStablI[static_cast<int>(c.before.size())], 0);
    }
  }
}

}  // namespace
}  // namespace vantrel
