// A processor with sources and links for the tests of the tab "Интеграция": processor 1 holds
// the variables V1..V3 and two sources; processor 2 ("Котёл") holds W1 and W2.
#pragma once

#include <string>

#include "editing/integration_grids.h"
#include "support/editing_fixture.h"

namespace vantrel::testing_edit {

struct IntegrationFixture : EditFixture {
  IntegrationFixture() : EditFixture(3) {
    for (const char* alias : {"Цех", "Склад"}) {
      TServer& s = proc().Servers[ServerAdd(proc())];
      s.alias = alias;
      s.name = std::string("opc.tcp://") + alias;
    }
    TProcessor& p2 = app().Procs[ProcAddFull(app())];
    p2.name = "Котёл";
    for (const char* name : {"W1", "W2"}) {
      TPV& pv = p2.PVs[PVAdd(p2)];
      pv.name = name;
      pv.role = kRoleMV;
    }
  }
  TProcessor& proc2() { return app().Procs[2]; }

  // A tag link of variable `var` through source `source`.
  TLink& TagLink(int var, int source, const std::string& tag, uint8_t dir,
                 const std::string& attr = "Value") {
    TLink& l = proc().Links[LinkAdd(proc())];
    l.VarID = var;
    l.VarOrder = order(var);
    l.ServerID = source;
    l.Tag = tag;
    l.LinkDir = dir;
    l.Attr = attr;
    return l;
  }
  // A link of variable `var` from variable `input` of processor 2.
  TLink& ProcLink(int var, int input) {
    TLink& l = proc().Links[LinkAdd(proc())];
    l.VarID = var;
    l.VarOrder = order(var);
    l.ServerID = proc2().Order;
    l.LinkDir = kLinkFromProcessor;
    l.InputVarID = input;
    l.InputVarOrder = PVOrderAt(proc2(), input);
    return l;
  }
};

}  // namespace vantrel::testing_edit
