// The OPC client against the in-process simulated server: connecting, reading, writing and logging.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/catalogue.h"
#include "model/text.h"
#include "opc/sim_adapter.h"
#include "support/opc_fixture.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using testing::OpcWorld;

// sim and world are declared before client, and members are built in declaration order. So both
// exist by the time the constructor hands them to the client.
class OpcClientSim : public ::testing::Test {
 protected:
  OpcClientSim() : client(sim, world.lines.Log()) {
    // flow and temp are the positions Var returns, used below to link and inspect the variables.
    flow = world.Var("FIC101");
    temp = world.Var("TI102");
    // The simulated items start with these values, so reads through sources named "sim:plant" have
    // known results.
    plant().Set("FIC101.PV", "12.5");
    plant().Set("FIC101.SP", "0");
    plant().Set("TI102.PV", "80");
  }
  SimOpcServer& plant() { return sim.Server("plant"); }
  TPV& Pv(int pos, int proc = 1) { return world.Proc(proc).PVs[pos]; }
  void SwitchOn() { client.OpcSwitch(world.ws, true); }
  // One exchange cycle reads before it writes. A value read in a Step can therefore be written out
  // in the same Step.
  void Step() {
    client.OpcReadInputs(world.Proc());
    client.OpcWriteOutputs(world.Proc());
  }

  SimOpcAdapter sim;
  OpcWorld world;
  OpcClient client;
  int flow = 0, temp = 0;
};

TEST_F(OpcClientSim, NothingToBuildWithoutSourcesOrWithoutLinks) {
  // Without sources or links, switching on logs only "Inited" and shows "ОРС выкл.", yet OPCmode
  // is still turned on.
  SwitchOn();  // no sources, no links
  EXPECT_THAT(world.lines.connectionLog, ElementsAre("Inited"));
  EXPECT_EQ(world.lines.stateText, "ОРС выкл.");
  EXPECT_FALSE(client.OpcInited());
  EXPECT_TRUE(world.Proc().OPCmode);

  world.Source("sim:plant", "Plant");  // a source, still no links
  SwitchOn();
  EXPECT_THAT(world.lines.connectionLog, ElementsAre("Inited"));
  EXPECT_TRUE(client.Connections(world.Proc()).empty());
  // A source with no links creates no server object.
  EXPECT_EQ(plant().createdObjects, 0);
}

TEST_F(OpcClientSim, SwitchOnConnectsEveryItemAndLogsEachStep) {
  world.Source("sim:plant", "Plant");
  // As the group's list sizes below show, a fourth argument of 1 puts the link in the read list
  // and 0 puts it in the write list. The fifth argument picks the variable's attribute.
  world.Link(flow, 1, "FIC101.PV", 1);
  world.Link(temp, 1, "TI999.PV", 1);  // the server does not know it
  world.Link(flow, 1, "FIC101.SP", 0, "SSValue");
  SwitchOn();
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("Inited", "Connected to OPC server sim:plant",
                          "Added group to server sim:plant", "Connected"));
  // The unknown item is logged with its non-zero add result and "notconnect". The connection as a
  // whole still counts as connected.
  EXPECT_THAT(world.lines.itemLog,
              ElementsAre("Group.connect attempt FIC101.PV 0", "Group.connect",
                          "Group.connect attempt TI999.PV -1073479673", "Group.notconnect",
                          "Group.connect attempt FIC101.SP 0", "Group.connect"));
  EXPECT_THAT(world.lines.debug, ElementsAre("Connected to OPC server", "Added group to server"));
  EXPECT_EQ(world.lines.stateText, "Связь установлена");
  EXPECT_FALSE(client.OpcConnectPending(world.Proc()));

  const auto& conns = client.Connections(world.Proc());
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0]->GroupName, "Plant");
  EXPECT_EQ(conns[0]->UpdateRate, 500);
  // The unknown TI999.PV stays in the read list, which is why each read below logs one failure.
  EXPECT_EQ(conns[0]->group.readList.size(), 2u);
  EXPECT_EQ(conns[0]->group.writeList.size(), 1u);
  EXPECT_EQ(conns[0]->group.items[0]->CanonicalType, kVtR8);

  world.lines.Clear();
  // SSvalue reaches FIC101.SP through the "SSValue" attribute in the write half of Step.
  Pv(flow).SSvalue = 3;
  Step();
  EXPECT_DOUBLE_EQ(Pv(flow).ProcValue, 12.5);
  EXPECT_THAT(world.lines.debug, ElementsAre("Item value read synchronously",
                                             "Failed to read item value synchronously",
                                             "Item  value written synchronously"));
  EXPECT_EQ(plant().Find("FIC101.SP")->value, "3");
  EXPECT_EQ(world.lines.shown, 2);
}

TEST_F(OpcClientSim, UnreachableServersAreLoggedAndChangeNothing) {
  // A sim name the simulator does not serve, an id of another form, and an empty id are each
  // unreachable. Each is logged, followed by "Connected" all the same.
  for (const std::string id : {"sim:nowhere", "Matrikon.OPC.Simulation.1", ""}) {
    SCOPED_TRACE(id);
    OpcWorld w;
    const int v = w.Var("X");
    w.Source(id, "S");
    w.Link(v, 1, "FIC101.PV", 1);
    OpcClient c(sim, w.lines.Log());
    c.OpcSwitch(w.ws, true);
    EXPECT_THAT(w.lines.connectionLog,
                ElementsAre("Inited", "Error in connect to OPC server " + id, "Connected"));
    EXPECT_EQ(w.lines.stateText, kOpcStateFailed);
    EXPECT_TRUE(w.lines.itemLog.empty());
    w.Proc().PVs[v].ProcValue = 7;
    w.lines.Clear();
    c.OpcReadInputs(w.Proc());
    // Without a connection a read changes nothing and logs one failure for the item.
    EXPECT_EQ(w.Proc().PVs[v].ProcValue, 7);
    EXPECT_THAT(w.lines.debug, ElementsAre("Failed to read item value synchronously"));
  }
}

TEST_F(OpcClientSim, OneSourceDownIsNotShownAsConnected) {
  world.Source("sim:plant", "Plant");
  world.Source("sim:nowhere", "Gone");
  world.Link(flow, 1, "FIC101.PV", 1);
  world.Link(temp, 2, "TI102.PV", 1);
  SwitchOn();
  EXPECT_THAT(
      world.lines.connectionLog,
      ElementsAre("Inited", "Connected to OPC server sim:plant", "Added group to server sim:plant",
                  "Connected", "Error in connect to OPC server sim:nowhere", "Connected"));
  // One failed source makes the whole state read as failed.
  EXPECT_EQ(world.lines.stateText, kOpcStateFailed);
  Step();
  EXPECT_EQ(Pv(flow).ProcValue, 12.5);  // the source that came up still serves its links
}

TEST_F(OpcClientSim, RefusedGroupLeavesItemsUnadded) {
  // The server connects but refuses the group, so no item is ever tried.
  plant().refuseGroups = true;
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  SwitchOn();
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("Inited", "Connected to OPC server sim:plant",
                          "Unable to add group to server sim:plant", "Connected"));
  EXPECT_EQ(world.lines.stateText, kOpcStateFailed);
  EXPECT_TRUE(world.lines.itemLog.empty());
}

TEST_F(OpcClientSim, OnlyGoodQualityReachesTheVariable) {
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  SwitchOn();
  struct Case {
    uint16_t quality;
    bool applied;
  };
  // As the cases show, a value is applied only when both bits of 0xC0 are set: 0xC0, 0xD8 and 0xFF
  // pass, while 0x40, 0x80, 0x00 and 0x1C are dropped with a quality line.
  for (const Case c : {Case{0xC0, true}, Case{0xD8, true}, Case{0xFF, true}, Case{0x40, false},
                       Case{0x00, false}, Case{0x80, false}, Case{0x1C, false}}) {
    SCOPED_TRACE(c.quality);
    Pv(flow).ProcValue = -1;
    plant().At("FIC101.PV").quality = c.quality;
    world.lines.Clear();
    client.OpcReadInputs(world.Proc());
    EXPECT_EQ(Pv(flow).ProcValue, c.applied ? 12.5 : -1);
    EXPECT_EQ(world.lines.debug.at(0),
              c.applied ? "Item value read synchronously"
                        : "Item value was read synchronously, but quality was not good");
  }
}

TEST_F(OpcClientSim, ReadValuesAreCheckedBeforeTheyReachTheModel) {
  const int order = Pv(flow).Order;
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  world.Link(flow, 1, "T.order", 1, "order");  // the identity is never written by a read
  world.Link(flow, 1, "T.mode", 1, "ReqMode");
  world.Link(flow, 1, "T.on", 1, "MoveControl");
  plant().Set("T.order", "99");
  plant().Set("T.mode", "2");
  plant().Set("T.on", "true");
  // T.order holds "99" but must not change Order, while ReqMode and MoveControl take their read
  // values.
  SwitchOn();
  client.OpcReadInputs(world.Proc());
  EXPECT_EQ(Pv(flow).Order, order);
  EXPECT_EQ(Pv(flow).ReqMode, 2);

  // The good values of the other items keep the variable where it is.
  const auto restore = [this] {
    plant().Set("FIC101.PV", "4");
    plant().Set("T.mode", "1");
    plant().Set("T.on", "true");
  };
  restore();
  client.OpcReadInputs(world.Proc());
  struct Case {
    const char* item;
    const char* text;
  };
  for (const Case c : {Case{"FIC101.PV", "abc"}, Case{"FIC101.PV", "NaN"},
                       Case{"FIC101.PV", "Infinity"}, Case{"FIC101.PV", "1e999"},
                       Case{"FIC101.PV", ""}, Case{"FIC101.PV", "null"}, Case{"FIC101.PV", "1.5.2"},
                       Case{"T.mode", "300"}, Case{"T.mode", "-1"}, Case{"T.on", "maybe"}}) {
    SCOPED_TRACE(std::string(c.item) + "=" + c.text);
    plant().Set(c.item, c.text);
    world.lines.Clear();
    client.OpcReadInputs(world.Proc());
    EXPECT_EQ(Pv(flow).ProcValue, 4);
    EXPECT_EQ(Pv(flow).ReqMode, 1);
    EXPECT_TRUE(Pv(flow).MoveControl);
    EXPECT_EQ(Pv(flow).Order, order);
    // Two failures appear because T.order fails on every read as well as the case's item.
    EXPECT_EQ(std::count(world.lines.debug.begin(), world.lines.debug.end(),
                         "Failed to read item value synchronously"),
              2);  // the case's item and the identity's
    // Good texts are put back so the next case starts from the same good state.
    restore();
  }
  // Either separator and an exponent in any of the forms servers write are read.
  for (const auto& [text, value] : std::vector<std::pair<const char*, double>>{
           {"-1,25E2", -125}, {"1e+21", 1e21}, {"-1.5e-7", -1.5e-7}, {"0.1", 0.1}}) {
    SCOPED_TRACE(text);
    plant().Set("FIC101.PV", text);
    client.OpcReadInputs(world.Proc());
    EXPECT_EQ(Pv(flow).ProcValue, value);
  }
}

TEST_F(OpcClientSim, WritesKeepPrecisionAndNonNumbersStayHome) {
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.SP", 0);
  SwitchOn();
  // Under ',' the written texts still use '.', with as many digits as exactness needs. ParseReal,
  // which reads both separators, checks that the value comes back.
  SetDecimalSeparator(',');
  struct Case {
    double value;
    const char* written;  // nullptr: not written
  };
  for (const Case c : {Case{M_PI, "3.141592653589793"}, Case{12345.678, "1.2345678E04"},
                       Case{-0.1, "-0.1"}, Case{std::numeric_limits<double>::quiet_NaN(), nullptr},
                       Case{std::numeric_limits<double>::infinity(), nullptr}}) {
    SCOPED_TRACE(c.value);
    Pv(flow).ProcValue = c.value;
    const size_t before = plant().Writes().size();
    world.lines.Clear();
    client.OpcWriteOutputs(world.Proc());
    if (c.written) {
      ASSERT_EQ(plant().Writes().size(), before + 1);
      EXPECT_EQ(plant().Writes().back().second, c.written);
      EXPECT_DOUBLE_EQ(ParseReal(plant().Writes().back().second), c.value);
      EXPECT_THAT(world.lines.debug, ElementsAre("Item  value written synchronously"));
    } else {
      EXPECT_EQ(plant().Writes().size(), before);
      EXPECT_THAT(world.lines.debug, ElementsAre("Failed to write item  value synchronously"));
    }
  }
  SetDecimalSeparator('.');
}

TEST_F(OpcClientSim, UnknownAttributeIsNeverWritten) {
  world.Source("sim:plant", "Plant");
  // An attribute name the client does not know is never sent, and the write is logged as failed.
  world.Link(flow, 1, "FIC101.SP", 0, "Valve");
  SwitchOn();
  world.lines.Clear();
  client.OpcWriteOutputs(world.Proc());
  EXPECT_TRUE(plant().Writes().empty());
  EXPECT_THAT(world.lines.debug, ElementsAre("Failed to write item  value synchronously"));
}

TEST_F(OpcClientSim, ItemsWithoutHandleFailWithoutCallingTheServer) {
  TOpcVar item;
  // An item with no handle fails at once, without calling the server.
  EXPECT_EQ(OpcReadItem(item).result, kOpcEFail);
  EXPECT_EQ(OpcWriteItem(item, "1"), kOpcEFail);
  // kOpcEFail is pinned to the signed value of 0x80004005.
  EXPECT_EQ(kOpcEFail, static_cast<int32_t>(0x80004005u));
}

TEST_F(OpcClientSim, TwoSourcesEachServeTheirOwnLinks) {
  SimOpcServer& other = sim.Server("other");
  other.Set("FIC101.PV", "99");
  other.Set("OUT", "0");
  world.Source("sim:plant", "Plant");
  world.Source("sim:other", "Other");
  // The second argument chooses the source, so flow is read from "other" while temp reads from
  // plant and writes to other.
  world.Link(flow, 2, "FIC101.PV", 1);
  world.Link(temp, 1, "TI102.PV", 1);
  world.Link(temp, 2, "OUT", 0);
  SwitchOn();
  const auto& conns = client.Connections(world.Proc());
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_EQ(conns[0]->group.items.size(), 1u);
  EXPECT_EQ(conns[1]->group.items.size(), 2u);
  Step();
  EXPECT_EQ(Pv(flow).ProcValue, 99);
  EXPECT_EQ(Pv(temp).ProcValue, 80);
  // temp's value, read from plant in the read half of Step, reaches other's OUT in the write half.
  EXPECT_EQ(other.Find("OUT")->value, "80");
  EXPECT_TRUE(plant().Writes().empty());
}

TEST_F(OpcClientSim, SwitchOffStopsExchangeKeepsConnections) {
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  SwitchOn();
  // Switching off stops the exchange but keeps the connections and the live server object.
  client.OpcSwitch(world.ws, false);
  EXPECT_EQ(world.lines.stateText, "Связь отключена");
  EXPECT_FALSE(world.Proc().OPCmode);
  world.lines.Clear();
  Step();
  // flow keeps its initial 0 because no read happens while switched off.
  EXPECT_EQ(Pv(flow).ProcValue, 0);
  EXPECT_TRUE(world.lines.debug.empty());
  EXPECT_EQ(client.Connections(world.Proc()).size(), 1u);
  EXPECT_EQ(plant().liveObjects, 1);
}

TEST_F(OpcClientSim, RebuildReleasesTheOldServerObjectsFirst) {
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  SwitchOn();
  SwitchOn();
  // A second switch-on builds a new server object, but the first is released, so only one stays
  // live.
  EXPECT_EQ(plant().createdObjects, 2);
  EXPECT_EQ(plant().liveObjects, 1);
  // ConnectAll rebuilds in the same way, releasing before creating.
  client.ConnectAll(world.Proc());  // the countdown's reconnection
  EXPECT_EQ(plant().createdObjects, 3);
  EXPECT_EQ(plant().liveObjects, 1);
}

TEST_F(OpcClientSim, DeletedVariablesAndSourcesLeaveTheExchange) {
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  world.Link(temp, 1, "TI102.PV", 1);
  SwitchOn();
  // Removal shifts positions, and the client must still read TI102 at its new position 1.
  world.Proc().PVs.Remove(flow);  // temp moves up to position 1
  world.lines.Clear();
  client.OpcReadInputs(world.Proc());
  EXPECT_EQ(world.Proc().PVs[1].name, "TI102");
  EXPECT_EQ(world.Proc().PVs[1].ProcValue, 80);
  EXPECT_THAT(world.lines.debug, ElementsAre("Item value read synchronously"));

  // Once its source name changes, the link is dropped from the exchange quietly, with no debug
  // lines and no value change.
  world.Proc().Servers[1].name = "sim:elsewhere";  // the source was replaced
  world.Proc().PVs[1].ProcValue = 1;
  world.lines.Clear();
  client.OpcReadInputs(world.Proc());
  EXPECT_EQ(world.Proc().PVs[1].ProcValue, 1);
  EXPECT_TRUE(world.lines.debug.empty());
}

TEST_F(OpcClientSim, EachProcessorKeepsItsOwnConnections) {
  const int second = world.AddProc();
  const int v2 = world.Var("P2", second);
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  world.Source("sim:plant", "Plant2", second);
  world.Link(v2, 1, "TI102.PV", 1, "Value", second);
  SwitchOn();
  // Switching on acts on ws.CurProc, so each processor builds its own connections on the same
  // server.
  world.ws.CurProc = second;
  SwitchOn();
  client.OpcReadInputs(world.Proc(1));
  client.OpcReadInputs(world.Proc(second));
  EXPECT_EQ(Pv(flow).ProcValue, 12.5);
  EXPECT_EQ(Pv(v2, second).ProcValue, 80);
  EXPECT_EQ(plant().liveObjects, 2);

  // A deleted processor's connections close at the next build.
  world.ws.Apps[1].Procs.Remove(second);
  world.ws.CurProc = 1;
  SwitchOn();
  EXPECT_EQ(plant().liveObjects, 1);
}

// A connection lost during the exchange and back again: a timed line with the reason in the
// connection log and the state text, each once per change, and the links' health as the archive
// records it.
TEST_F(OpcClientSim, LossAndReturnOfAConnectionAreShownOnce) {
  OpcLog log = world.lines.Log();
  // A fixed clock makes the timestamp in logged lines predictable.
  log.clock = [] { return std::string("12:34:56"); };
  OpcClient c(sim, log);
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  world.Link(temp, 1, "FIC101.SP", 0);
  c.OpcSwitch(world.ws, true);
  ASSERT_EQ(world.lines.stateText, kOpcStateUp);
  // step is one read-then-write cycle with this test's own client.
  const auto step = [&] {
    c.OpcReadInputs(world.Proc());
    c.OpcWriteOutputs(world.Proc());
  };
  const auto health = [&] {
    return std::vector<int>{world.Proc().Links[1].LinkHealth, world.Proc().Links[2].LinkHealth};
  };
  step();
  EXPECT_THAT(health(), ElementsAre(0xC0, 0xC0));

  plant().down = true;
  plant().downReason = "connection refused";
  Pv(flow).ProcValue = -1;
  world.lines.Clear();
  step();
  // Two cycles while down still produce only one "lost" line, and the value read before stays.
  step();
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("12:34:56 Connection to OPC server sim:plant lost: connection refused"));
  EXPECT_EQ(world.lines.stateText, kOpcStateFailed);
  // Both links' health drops to 0 while the connection is down.
  EXPECT_THAT(health(), ElementsAre(0, 0));
  EXPECT_EQ(Pv(flow).ProcValue, -1);

  plant().down = false;
  world.lines.Clear();
  // The first cycle after the server returns logs "restored" once, and the read in that same cycle
  // brings back 12.5.
  step();
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("12:34:56 Connection to OPC server sim:plant restored"));
  EXPECT_EQ(world.lines.stateText, kOpcStateUp);
  EXPECT_THAT(health(), ElementsAre(0xC0, 0xC0));
  EXPECT_EQ(Pv(flow).ProcValue, 12.5);
  // A quality that is not good is the link's health too.
  plant().At("FIC101.PV").quality = kOpcQualityUncertain;
  step();
  // Only the read link takes the uncertain quality, 0x40; the write link stays at 0xC0.
  EXPECT_THAT(health(), ElementsAre(0x40, 0xC0));
}

// Items that could not be added for want of a connection (the server down at switch-on, or the
// connection lost while they were added) are added once it is back, with the lines of a first
// connection; items the server refused for what they name are not asked again.
TEST_F(OpcClientSim, ItemsAreAddedOnceTheirConnectionIsBack) {
  // With no wait before the first retry, each Step below can try the connection again.
  client.retryFirst = std::chrono::milliseconds(0);
  plant().down = true;
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  world.Link(temp, 1, "TI999.PV", 1);  // unknown to the server
  SwitchOn();
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("Inited", "Error in connect to OPC server sim:plant", "Connected"));
  world.lines.Clear();
  Step();  // still down: tried again quietly
  // A failed retry logs nothing and creates no server object.
  EXPECT_TRUE(world.lines.connectionLog.empty());
  EXPECT_EQ(plant().createdObjects, 0);

  plant().down = false;
  Step();
  ASSERT_GE(world.lines.connectionLog.size(), 3u);
  EXPECT_EQ(world.lines.connectionLog[0], "Connected to OPC server sim:plant");
  EXPECT_EQ(world.lines.connectionLog[1], "Added group to server sim:plant");
  // After the first-connection lines comes a timed "restored" line, matched by its end because it
  // carries the clock's time.
  EXPECT_THAT(world.lines.connectionLog[2],
              ::testing::EndsWith("Connection to OPC server sim:plant restored"));
  // Both items are added on reconnection, and TI999.PV is refused again, once.
  EXPECT_THAT(world.lines.itemLog,
              ElementsAre("Group.connect attempt FIC101.PV 0", "Group.connect",
                          "Group.connect attempt TI999.PV -1073479673", "Group.notconnect"));
  EXPECT_EQ(world.lines.stateText, kOpcStateUp);
  // The value reaches the variable on the Step after the reconnection.
  Step();
  EXPECT_EQ(Pv(flow).ProcValue, 12.5);

  // An item whose add failed for want of a connection, on a server that is up.
  plant().Set("TI102.PV", "80");
  // The add fails at switch-on with kOpcEFail, which is treated as a missing connection, so the
  // item is kept for another try.
  plant().At("TI102.PV").addResult = kOpcEFail;
  world.Link(temp, 1, "TI102.PV", 1);
  SwitchOn();
  world.lines.Clear();
  plant().At("TI102.PV").addResult = kOpcOk;
  Step();
  // Only TI102.PV is tried again. TI999.PV, refused for what it names, is not asked again.
  EXPECT_THAT(world.lines.itemLog,
              ElementsAre("Group.connect attempt TI102.PV 0", "Group.connect"));
  Step();
  EXPECT_EQ(Pv(temp).ProcValue, 80);
  world.lines.Clear();
  Step();
  EXPECT_TRUE(world.lines.itemLog.empty());  // nothing is left to add
}

TEST_F(OpcClientSim, HooksDriveTheExchangeOfTheCycleAndTheCountdown) {
  world.Source("sim:plant", "Plant");
  world.Link(flow, 1, "FIC101.PV", 1);
  SwitchOn();
  // The hooks let the engine drive the exchange: opcRead reads one processor's inputs.
  const EngineHooks hooks = client.Hooks();
  hooks.opcRead(world.ws.Apps[1], world.Proc());
  EXPECT_EQ(Pv(flow).ProcValue, 12.5);
  // InitLinksHook releases the processor's server objects and leaves a connection pending, while
  // ConnectHook rebuilds them.
  client.InitLinksHook(world.ws)(world.Proc());
  EXPECT_TRUE(client.OpcConnectPending(world.Proc()));
  EXPECT_EQ(plant().liveObjects, 0);
  client.ConnectHook()(world.Proc());
  EXPECT_EQ(plant().liveObjects, 1);
  plant().Set("FIC101.PV", "13");
  hooks.opcRead(world.ws.Apps[1], world.Proc());
  EXPECT_EQ(Pv(flow).ProcValue, 13);
}

}  // namespace
}  // namespace vantrel
