// The real-time refresh: the run control's countdown rebuilds the current processor's
// connections at 4 s and connects them at 2 s before each exchange, while OPCrefresh is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opc/sim_adapter.h"
#include "sim/run_control.h"
#include "support/opc_fixture.h"

namespace vantrel {
namespace {

using testing::OpcWorld;

struct RefreshCase {
  bool refresh;
  std::vector<int> expectedLive;  // live server objects after each countdown second
};

// Names the case in test listings (the default would print the object's bytes).
void PrintTo(const RefreshCase& c, std::ostream* os) {
  *os << (c.refresh ? "On" : "Off");
}

class OpcRefresh : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(OpcRefresh, CountdownRebuildsAtFourAndConnectsAtTwo) {
  SimOpcAdapter sim;
  sim.Server("plant").Set("FIC101.PV", "5");
  OpcWorld world;
  const int v = world.Var("FIC101");
  world.Source("sim:plant", "Plant");
  world.Link(v, 1, "FIC101.PV", 1);
  OpcClient client(sim, world.lines.Log());

  TApp& app = world.ws.Apps[1];
  TProcessor& proc = world.Proc();
  app.SimMode = false;
  proc.ProcPeriod = 10.0 / 60;  // an exchange every 10 s
  proc.OPCrefresh = GetParam().refresh;
  RunState state;
  state.archiveField.clear();
  RunHooks hooks;
  hooks.engine = client.Hooks();
  hooks.opcInitLinks = client.InitLinksHook(world.ws);
  hooks.opcConnect = client.ConnectHook();
  RunController run(world.ws, state, hooks);
  client.OpcSwitch(world.ws, true);
  run.Start();
  ASSERT_EQ(proc.ProcPeriodSteps, 10);

  std::vector<int> live;
  for (int second = 0; second < 9; ++second) {
    run.CountdownTick();
    live.push_back(sim.Server("plant").liveObjects);
  }
  EXPECT_EQ(live, GetParam().expectedLive);
  run.RunTick();
  EXPECT_EQ(proc.PVs[v].ProcValue, 5);
  EXPECT_EQ(sim.Server("plant").createdObjects, GetParam().refresh ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Refresh, OpcRefresh,
                         ::testing::Values(
                             // Counter 9, 8, ... 1: the objects go at 4 and come back at 2.
                             RefreshCase{true, {1, 1, 1, 1, 1, 0, 0, 1, 1}},
                             RefreshCase{false, {1, 1, 1, 1, 1, 1, 1, 1, 1}}),
                         [](const auto& info) {
                           return std::string(info.param.refresh ? "On" : "Off");
                         });

}  // namespace
}  // namespace vantrel
