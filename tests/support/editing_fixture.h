// A workspace with one application whose first processor holds the variables V1..Vn, for the
// tests of the editing commands.
#pragma once

#include <string>

#include "editing/tree_commands.h"
#include "model/tables.h"
#include "model/workspace.h"

namespace vantrel::testing_edit {

// Roles of V1..V5 unless a test says otherwise.
inline constexpr uint8_t kRoles[] = {kRoleCV, kRoleMV, kRoleDV, kRoleCV, kRoleMV};

struct EditFixture {
  explicit EditFixture(int vars = 5) {
    EditAddApp(ws);
    for (int i = 1; i <= vars; ++i) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = "V" + std::to_string(i);
      pv.role = kRoles[(i - 1) % 5];
    }
  }
  TApp& app() { return ws.Apps[1]; }
  TProcessor& proc() { return app().Procs[1]; }
  int order(int pos) { return PVOrderAt(proc(), pos); }

  Workspace ws;
};

}  // namespace vantrel::testing_edit
