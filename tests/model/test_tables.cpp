// The model's tables: capacities, identities that are never reused, lookups and deletions.

#include <gtest/gtest.h>

#include "model/tables.h"

namespace vantrel {
namespace {

TEST(Tables, NewApplicationHoldsOneProcessorWithOneSetAndOneMatrix) {
  Workspace ws;
  // The application lands at position 1 and becomes the current one, as does its processor; tables
  // are indexed from 1.
  ASSERT_EQ(AppAddWithProcessor(ws), 1);
  EXPECT_EQ(ws.CurApp, 1);
  EXPECT_EQ(ws.CurProc, 1);
  TApp& app = ws.Apps[1];
  EXPECT_EQ(app.name, "Приложение 1");
  EXPECT_TRUE(app.InitRequired);
  ASSERT_EQ(app.ProcN(), 1);
  TProcessor& proc = app.Procs[1];
  EXPECT_EQ(proc.name, "Процессор 1");
  EXPECT_EQ(proc.Order, 1);
  ASSERT_EQ(proc.VSN(), 1);
  ASSERT_EQ(proc.TunN(), 1);
  EXPECT_EQ(proc.VSs[1].name, "Набор");
  EXPECT_EQ(proc.VSs[1].comment, "Набор переменных");
  EXPECT_EQ(proc.VSs[1].order, 1);
  EXPECT_EQ(proc.Tuns[1].order, 2);
  // The set took order 1 and the matrix order 2 from the same counter, so PVOrderN holds the last
  // order given, 2.
  EXPECT_EQ(proc.PVOrderN, 2);
  EXPECT_EQ(ws.CurrentProc(), &proc);
}

TEST(Tables, ApplicationIdentitiesAreNeverReused) {
  Workspace ws;
  AppAdd(ws);
  AppAdd(ws);
  // Serials come from a counter that outlives deletions: deleting the second application and
  // adding again reuses position 2 with serial 3.
  EXPECT_EQ(ws.Apps[1].Serial, 1u);
  EXPECT_EQ(ws.Apps[2].Serial, 2u);
  AppDelete(ws, 2);
  AppAdd(ws);  // the same position, a new application
  EXPECT_EQ(ws.Apps[2].Serial, 3u);
}

TEST(Tables, AddsReturnZeroWhenFullAndChangeNothing) {
  Workspace ws;
  for (int i = 1; i <= kMaxApps; ++i) ASSERT_EQ(AppAdd(ws), i);
  // A full table returns 0 and adds nothing, while CurApp stays at the last application that was
  // added.
  EXPECT_EQ(AppAdd(ws), 0);
  EXPECT_EQ(ws.AppN(), kMaxApps);
  EXPECT_EQ(ws.CurApp, kMaxApps);

  TApp& app = ws.Apps[1];
  for (int i = 1; i <= kMaxProcs; ++i) ASSERT_EQ(ProcAdd(app), i);
  EXPECT_EQ(ProcAdd(app), 0);
  EXPECT_EQ(ProcAddFull(app), 0);
  EXPECT_EQ(app.OrderN, kMaxProcs);

  TProcessor& proc = app.Procs[1];
  struct Case {
    const char* what;
    int (*add)(TProcessor&);
    int capacity;
  };
  const Case cases[] = {{"sets", VSAdd, kMaxSets},           {"matrices", TunAdd, kMaxTuns},
                        {"estimators", EFAdd, kMaxEFs},      {"variables", PVAdd, kMaxVars},
                        {"sources", ServerAdd, kMaxServers}, {"links", LinkAdd, kMaxLinks},
                        {"watchdogs", WDAdd, kMaxWDLinks}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 1; i <= c.capacity; ++i) ASSERT_EQ(c.add(proc), i);
    // Every kind of record here shares the processor's PVOrderN counter, so a refused add must not
    // advance it either.
    const int counter = proc.PVOrderN;
    EXPECT_EQ(c.add(proc), 0);
    EXPECT_EQ(proc.PVOrderN, counter);
  }
}

TEST(Tables, IdentitiesAreNeverReused) {
  TProcessor proc;
  for (int i = 0; i < 3; ++i) PVAdd(proc);
  // New variables are named after their position, here "Var3".
  EXPECT_EQ(proc.PVs[3].name, "Var3");
  const int deleted = proc.PVs[3].Order;
  proc.PVs.Remove(3);
  // The freed position 3 is reused, but the order counter has passed 3, so the new variable takes
  // order 4 and the deleted order finds nothing.
  ASSERT_EQ(PVAdd(proc), 3);
  EXPECT_NE(proc.PVs[3].Order, deleted);
  EXPECT_EQ(proc.PVs[3].Order, 4);
  EXPECT_EQ(PVPosByOrder(proc, 4), 3);
  EXPECT_EQ(PVPosByOrder(proc, deleted), 0);
  // Order 0 and positions outside the table give 0, never an error.
  EXPECT_EQ(PVPosByOrder(proc, 0), 0);
  EXPECT_EQ(PVOrderAt(proc, 0), 0);
  EXPECT_EQ(PVOrderAt(proc, 99), 0);
}

TEST(Tables, LookupsByNameTakeTheLastMatch) {
  TProcessor proc;
  for (int i = 0; i < 3; ++i) PVAdd(proc);
  proc.PVs[1].name = "TI101";
  proc.PVs[3].name = "TI101";
  // Name lookups return the last matching position, here 3, and match case exactly, so "ti101"
  // finds nothing.
  EXPECT_EQ(PVPosByName(proc, "TI101"), 3);
  EXPECT_EQ(PVOrderByName(proc, "TI101"), proc.PVs[3].Order);
  EXPECT_EQ(PVPosByName(proc, ""), 0);
  EXPECT_EQ(PVPosByName(proc, "ti101"), 0);
  // Position 0 is ignored by PVSetCalc, and PVGetCorr gives 0 for a position past the table.
  PVSetCalc(proc, 0, 5);  // position 0 must not reach the table
  PVSetCalc(proc, 2, 5);
  EXPECT_EQ(proc.PVs[2].CalcValue, 5);
  proc.PVs[2].CorrValue = 7;
  EXPECT_EQ(PVGetCorr(proc, 2), 7);
  EXPECT_EQ(PVGetCorr(proc, 4), 0);
}

TEST(Tables, ServerDeleteDropsItsLinksAndRenumbersTheRest) {
  TProcessor proc;
  for (int i = 0; i < 3; ++i) ServerAdd(proc);
  proc.Servers[3].alias = "third";
  struct L {
    int server;
    uint8_t dir;
  };
  const L links[] = {{1, 1}, {2, 0}, {3, 1}, {2, 2}, {3, 2}, {2, 1}};
  for (const L& l : links) {
    TLink& link = proc.Links[LinkAdd(proc)];
    link.ServerID = l.server;
    link.LinkDir = l.dir;
  }
  for (int s : {2, 3}) proc.WDLinks[WDAdd(proc)].ServerID = s;
  proc.WDServerID = 3;

  // Deleting server 2 moves server 3 to position 2, so its alias, the watchdog link and WDServerID
  // follow it to 2, while the watchdog link to the deleted server is set to 0.
  ServerDelete(proc, 2);
  ASSERT_EQ(proc.ServerN(), 2);
  EXPECT_EQ(proc.Servers[2].alias, "third");
  ASSERT_EQ(proc.LinkN(), 4);
  const std::pair<int, int> expected[] = {{1, 1}, {2, 1}, {2, 2}, {3, 2}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(proc.Links[i].ServerID, expected[i - 1].first) << i;
    EXPECT_EQ(proc.Links[i].LinkDir, expected[i - 1].second) << i;
  }
  EXPECT_EQ(proc.WDLinks[1].ServerID, 0);
  EXPECT_EQ(proc.WDLinks[2].ServerID, 2);
  EXPECT_EQ(proc.WDServerID, 2);

  // A position past the server counter changes nothing.
  ServerDelete(proc, 5);  // beyond the counter: nothing happens
  EXPECT_EQ(proc.ServerN(), 2);
}

TEST(Tables, DeleteForVarRemovesEveryLinkOfThatPosition) {
  TProcessor proc;
  for (int v : {1, 2, 1, 3, 1}) proc.Links[LinkAdd(proc)].VarID = v;
  for (int v : {2, 2, 1}) proc.WDLinks[WDAdd(proc)].VarID = v;
  // All three links of variable 1 go and the rest keep their order; WDDeleteForVar likewise drops
  // both watchdog links of variable 2.
  LinksDeleteForVar(proc, 1);
  WDDeleteForVar(proc, 2);
  ASSERT_EQ(proc.LinkN(), 2);
  EXPECT_EQ(proc.Links[1].VarID, 2);
  EXPECT_EQ(proc.Links[2].VarID, 3);
  ASSERT_EQ(proc.WDNum(), 1);
  EXPECT_EQ(proc.WDLinks[1].VarID, 1);
}

class VarSets : public ::testing::Test {
 protected:
  // Five variables, one per role in the order CV, MV, DV, POV, None; in a fresh processor each
  // takes an order equal to its position, 1 to 5, before the set is added.
  void SetUp() override {
    const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleDV, kRolePOV, kRoleNone};
    for (uint8_t r : roles) proc.PVs[PVAdd(proc)].role = r;
    set = &proc.VSs[VSAdd(proc)];
  }
  // Fills the set from slot 1 and copies each order into Essential, so it can be seen which member
  // a value travelled with after a rebuild.
  void Members(std::initializer_list<int> orders) {
    set->VarN = 0;
    for (int o : orders) {
      ++set->VarN;
      set->VarOrder[set->VarN] = o;
      set->Essential[set->VarN] = static_cast<uint8_t>(o);
    }
  }
  TProcessor proc;
  TVarSet* set = nullptr;
};

TEST_F(VarSets, PrepareSortsMembersByRoleAndNoneJoinsNoList) {
  Members({5, 1, 2, 3, 4, 77});
  // VSPrepare turns each member's order into a position in VarID and files it under its role;
  // order 77 names no variable and gets 0.
  VSPrepare(proc, *set);
  EXPECT_EQ(set->VarN, 6);
  EXPECT_EQ(set->VarID[1], 5);
  EXPECT_EQ(set->VarID[6], 0);  // names no variable: position 0, in no list
  EXPECT_EQ(set->CVN, 1);
  EXPECT_EQ(set->CV[1], 1);
  EXPECT_EQ(set->MVN, 1);
  EXPECT_EQ(set->DVN, 1);
  EXPECT_EQ(set->POVN, 1);
  EXPECT_EQ(set->POV[1], 4);
}

TEST_F(VarSets, RebuildKeepsFirstOccurrenceAndCarriesEssential) {
  Members({2, 1, 2, 5, 1});
  // Duplicates are dropped keeping the first, leaving orders 2, 1, 5; Essential moves with its
  // member (5 from old slot 4 to slot 3) and the slot past the end is cleared.
  VSRebuild(proc, *set);
  ASSERT_EQ(set->VarN, 3);
  EXPECT_EQ(set->VarOrder[1], 2);
  EXPECT_EQ(set->VarOrder[2], 1);
  EXPECT_EQ(set->VarOrder[3], 5);
  EXPECT_EQ(set->Essential[3], 5);
  EXPECT_EQ(set->VarOrder[4], 0);
  EXPECT_EQ(set->MVN + set->CVN + set->DVN + set->POVN, 2);  // the None member is in no list

  // After removal the later member moves up, and its VarID moves up with it.
  VSRemoveVar(proc, *set, 1);
  ASSERT_EQ(set->VarN, 2);
  EXPECT_EQ(set->VarOrder[2], 5);
  EXPECT_EQ(set->VarID[2], 5);
}

}  // namespace
}  // namespace vantrel
