// The OPC client against a real OPC UA server (node-opcua, tests/support/ua_test_server.js) on
// 127.0.0.1 through the bridge process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/cycle.h"
#include "files/app_file.h"
#include "opc/ua_adapter.h"
#include "sim/run_control.h"
#include "support/cli_run.h"
#include "support/opc_fixture.h"
#include "support/peer_process.h"
#include "support/ua_test_server.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;
using testing::OpcWorld;
using testing::PeerProcess;
using testing::UaTestServer;

using testing::Contains;
using testing::Pki;

class UaExchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Pki() =
        std::filesystem::temp_directory_path() / ("vantrel-opc-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(Pki());
    setenv("VANTREL_OPC_PKI", (Pki() / "client").c_str(), 1);
    server_ = new UaTestServer(testing::FreePort(), Pki());
    ASSERT_TRUE(server_->Start()) << "the OPC UA test server did not start; run npm ci in "
                                     "src/opc/bridge (scripts/test does)";
    // The servers of these tests share one certificate, trusted as the engineer would.
    ASSERT_TRUE(testing::TrustServer(Pki() / "server", Pki() / "client"));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(Pki(), ec);
  }

  UaExchange()
      : bridge(BridgeProcess::DefaultCommand(),
               [this](const std::string& s) { bridgeLog.push_back(s); }),
        ua(bridge),
        client(ua, world.lines.Log()) {}

  // Reads until `done` holds or `limit` passes; the server's cache refreshes every 500 ms.
  bool ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      client.OpcReadInputs(world.Proc());
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(150ms);
    }
  }
  TPV& Pv(int pos) { return world.Proc().PVs[pos]; }
  // Switches the exchange on; a server certificate new to the store is trusted and the switch
  // made again, as the engineer would in the window.
  void SwitchOnTrusting() {
    std::vector<BridgeCertificate> offered;
    ua.onUntrustedCertificate = [&](const BridgeCertificate& c) { offered.push_back(c); };
    client.OpcSwitch(world.ws, true);
    ua.onUntrustedCertificate = nullptr;
    if (offered.empty()) return;
    world.lines.Clear();
    ASSERT_TRUE(ua.Trust(offered[0].thumbprint));
    client.OpcSwitch(world.ws, true);
  }

  static UaTestServer* server_;
  OpcWorld world;
  std::vector<std::string> bridgeLog;
  BridgeProcess bridge;
  UaOpcAdapter ua;
  OpcClient client;
};

UaTestServer* UaExchange::server_ = nullptr;

TEST_F(UaExchange, ConnectsAddsItemsReadsAndWrites) {
  const int flow = world.Var("FIC101");
  const int count = world.Var("Count");
  const int frac = world.Var("Frac");
  const std::string url = server_->Url();
  world.Source(url, "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  world.Link(count, 1, "ns=1;s=Count", 1);
  world.Link(count, 1, "ns=1;s=Run", 1, "MoveControl");
  world.Link(count, 1, "ns=1;s=Nope", 1);
  world.Link(count, 1, "FIC101.PV", 1);  // not a NodeId
  world.Link(flow, 1, "ns=1;s=FIC101.SP", 0, "SSValue");
  world.Link(frac, 1, "ns=1;s=Count", 0);  // 2.5 is no Int32
  client.OpcSwitch(world.ws, true);
  EXPECT_THAT(world.lines.connectionLog, ElementsAre("Inited", "Connected to OPC server " + url,
                                                     "Added group to server " + url, "Connected"));
  EXPECT_THAT(world.lines.itemLog,
              ElementsAre("Group.connect attempt ns=1;s=FIC101.PV 0", "Group.connect",
                          "Group.connect attempt ns=1;s=Count 0", "Group.connect",
                          "Group.connect attempt ns=1;s=Run 0", "Group.connect",
                          "Group.connect attempt ns=1;s=Nope -2144075776", "Group.notconnect",
                          "Group.connect attempt FIC101.PV -1073479672", "Group.notconnect",
                          "Group.connect attempt ns=1;s=FIC101.SP 0", "Group.connect",
                          "Group.connect attempt ns=1;s=Count 0", "Group.connect"));
  EXPECT_TRUE(Contains(bridgeLog, "offers no security"));
  const auto& items = client.Connections(world.Proc())[0]->group.items;
  EXPECT_EQ(items[0]->CanonicalType, kVtR8);
  EXPECT_EQ(items[1]->CanonicalType, kVtI4);
  EXPECT_EQ(items[2]->CanonicalType, kVtBool);

  client.OpcReadInputs(world.Proc());
  EXPECT_EQ(Pv(flow).ProcValue, 12.5);
  EXPECT_EQ(Pv(count).ProcValue, 7);
  EXPECT_TRUE(Pv(count).MoveControl);

  world.lines.Clear();
  Pv(flow).SSvalue = M_PI;
  Pv(frac).ProcValue = 2.5;
  client.OpcWriteOutputs(world.Proc());
  EXPECT_THAT(world.lines.debug, ElementsAre("Item  value written synchronously",
                                             "Failed to write item  value synchronously"));
  EXPECT_EQ(server_->Get("FIC101.SP"), "3.141592653589793");
  EXPECT_EQ(server_->Get("Count"), "7");
}

TEST_F(UaExchange, OnlyGoodQualityChangesTheVariable) {
  const int flow = world.Var("FIC101");
  world.Source(server_->Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  client.OpcSwitch(world.ws, true);
  for (const char* status : {"uncertain", "bad"}) {
    SCOPED_TRACE(status);
    ASSERT_TRUE(server_->Set("FIC101.PV", "50", status));
    const auto notGood = [&] {
      return Contains(world.lines.debug, "Item value was read synchronously, but quality");
    };
    world.lines.Clear();
    ASSERT_TRUE(ReadUntil(notGood));  // the server's change has reached the cache
    Pv(flow).ProcValue = -1;
    world.lines.Clear();
    EXPECT_TRUE(ReadUntil(notGood));
    EXPECT_EQ(Pv(flow).ProcValue, -1);
  }
  ASSERT_TRUE(server_->Set("FIC101.PV", "51.25"));
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 51.25; }));
  ASSERT_TRUE(server_->Set("FIC101.PV", "12.5"));
}

TEST_F(UaExchange, TwoSourcesEachWithTheirOwnItems) {
  UaTestServer second(testing::FreePort(), Pki());
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(second.Set("FIC101.PV", "99"));
  const int a = world.Var("A");
  const int b = world.Var("B");
  world.Source(server_->Url(), "One");
  world.Source(second.Url(), "Two");
  world.Link(a, 1, "ns=1;s=FIC101.PV", 1);
  world.Link(b, 2, "ns=1;s=FIC101.PV", 1);
  world.Link(b, 2, "ns=1;s=FIC101.SP", 0);
  client.OpcSwitch(world.ws, true);
  EXPECT_TRUE(ReadUntil([&] { return Pv(a).ProcValue == 12.5 && Pv(b).ProcValue == 99; }));
  client.OpcWriteOutputs(world.Proc());
  EXPECT_EQ(second.Get("FIC101.SP"), "99");
  EXPECT_EQ(server_->Get("FIC101.SP") == "99", false);
}

TEST_F(UaExchange, IdentifiersThatNameNoReachableServer) {
  testing::SilentListener silent;
  const std::vector<std::string> ids = {
      "opc.tcp:/127.0.0.1:4840",
      "http://127.0.0.1:4840",
      "Matrikon.OPC.Simulation.1",
      "opc.tcp://127.0.0.1:" + std::to_string(testing::FreePort()),  // nobody listens
      "opc.tcp://127.0.0.1:" + std::to_string(silent.Port()),        // nobody answers
  };
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    OpcWorld w;
    const int v = w.Var("X");
    w.Source(id, "S");
    w.Link(v, 1, "ns=1;s=FIC101.PV", 1);
    OpcClient c(ua, w.lines.Log());
    const auto start = std::chrono::steady_clock::now();
    c.OpcSwitch(w.ws, true);
    // The bound is the call's time-out, with room for a slow machine: never a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kUaConnectTimeout + kUaBridgeSlack + 3s);
    EXPECT_THAT(w.lines.connectionLog,
                ElementsAre("Inited", "Error in connect to OPC server " + id, "Connected"));
  }
  // The bridge still serves the others.
  const int flow = world.Var("FIC101");
  world.Source(server_->Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  client.OpcSwitch(world.ws, true);
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
}

// The server goes away in the middle of a timed run and comes back: the run goes on, the
// variable keeps its last value, and the exchange resumes within a few exchanges.
TEST_F(UaExchange, ServerStoppedAndBackAgainDuringATimedRun) {
  UaTestServer own(testing::FreePort(), Pki());
  ASSERT_TRUE(own.Start());
  const int flow = world.Var("FIC101");
  world.Source(own.Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  TApp& app = world.ws.Apps[1];
  app.SimMode = false;
  RunState state;
  state.archiveField.clear();
  RunHooks hooks;
  hooks.engine = client.Hooks();
  RunController run(world.ws, state, hooks);
  client.OpcSwitch(world.ws, true);
  run.Start();
  // The run timer's ticks, each an exchange, half a second apart, until `done` or `most` ticks.
  const auto ticksUntil = [&](const std::function<bool()>& done, int most) {
    for (int n = 1; n <= most; ++n) {
      run.RunTick();
      if (done()) return true;
      std::this_thread::sleep_for(500ms);
    }
    return false;
  };
  ASSERT_TRUE(ticksUntil([&] { return Pv(flow).ProcValue == 12.5; }, 40));

  own.Stop();
  world.lines.Clear();
  const double before = app.CurTime;
  EXPECT_TRUE(
      ticksUntil([&] { return Contains(bridgeLog, "Connection to " + own.Url() + " lost"); }, 40));
  ticksUntil([] { return false; }, 3);
  EXPECT_TRUE(app.GoApp);
  EXPECT_GT(app.CurTime, before + 3 * app.timeStep - 1e-9);
  EXPECT_EQ(Pv(flow).ProcValue, 12.5);
  EXPECT_FALSE(Contains(world.lines.debug, "Item value read synchronously"));
  EXPECT_TRUE(
      Contains(world.lines.debug, "Item value was read synchronously, but quality was not good"));

  // The engineer sees it: a timed line with the reason on the start page, the state label, and
  // the link's health in the archive row.
  EXPECT_TRUE(
      Contains(world.lines.connectionLog, " Connection to OPC server " + own.Url() + " lost: "))
      << ::testing::PrintToString(world.lines.connectionLog);
  EXPECT_EQ(world.lines.stateText, kOpcStateFailed);
  EXPECT_EQ(world.Proc().Links[1].LinkHealth, 0);

  ASSERT_TRUE(own.Start());
  ASSERT_TRUE(own.Set("FIC101.PV", "77"));
  // Within ten seconds of exchanges once the server is back (reconnecting takes two or three).
  EXPECT_TRUE(ticksUntil([&] { return Pv(flow).ProcValue == 77; }, 20));
  EXPECT_TRUE(Contains(bridgeLog, "Connection to " + own.Url() + " restored"));
  EXPECT_TRUE(ticksUntil(
      [&] {
        return Contains(world.lines.connectionLog,
                        "Connection to OPC server " + own.Url() + " restored");
      },
      4));
  EXPECT_EQ(world.lines.stateText, "Связь установлена");
  EXPECT_EQ(world.Proc().Links[1].LinkHealth, kOpcQualityGood);
}

// A simulation-mode run switched on while the plant is down: once the server is up, the items
// are added with the lines of a first connection and the exchange begins.
TEST_F(UaExchange, ItemsAreAddedWhenTheServerComesUpLater) {
  UaTestServer late(testing::FreePort(), Pki());
  const int flow = world.Var("FIC101");
  world.Source(late.Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  client.OpcSwitch(world.ws, true);
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("Inited", "Error in connect to OPC server " + late.Url(), "Connected"));
  EXPECT_EQ(world.lines.stateText, kOpcStateFailed);
  client.OpcReadInputs(world.Proc());
  ASSERT_TRUE(late.Start());
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }, 40s))
      << ::testing::PrintToString(world.lines.connectionLog);
  EXPECT_TRUE(Contains(world.lines.connectionLog, "Connected to OPC server " + late.Url()));
  EXPECT_TRUE(Contains(world.lines.connectionLog, "Added group to server " + late.Url()));
  EXPECT_THAT(world.lines.itemLog,
              ElementsAre("Group.connect attempt ns=1;s=FIC101.PV 0", "Group.connect"));
  EXPECT_EQ(world.lines.stateText, "Связь установлена");
}

// LabTime and LabUpdateTime are texts: a DateTime is read into them as the catalogue's
// date-time text, and they are written as they stand, to a text tag or to a DateTime tag.
TEST_F(UaExchange, LabTimesTravelAsText) {
  UaTestServer own(testing::FreePort(), Pki());
  ASSERT_TRUE(own.Start());
  world.Source(own.Url(), "Plant");
  const int reader = world.Var("Lab");
  const int writer = world.Var("Sample");
  Pv(writer).LabTime = "07.06.2025 10:11:12";
  world.Link(reader, 1, "ns=1;s=Stamp", 1, "LabTime");
  world.Link(reader, 1, "ns=1;s=Text", 1, "LabUpdateTime");
  world.Link(writer, 1, "ns=1;s=Text", 0, "LabTime");
  world.Link(writer, 1, "ns=1;s=Stamp", 0, "labtime");
  client.OpcSwitch(world.ws, true);
  client.OpcReadInputs(world.Proc());
  // The server's stamp is 2024-03-05 07:08:09 UTC, shown in local time as the bridge shows it.
  std::time_t stamp = 1709622489;
  std::tm local{};
  localtime_r(&stamp, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
  EXPECT_EQ(Pv(reader).LabTime, text);
  EXPECT_EQ(Pv(reader).LabUpdateTime, "hello");

  world.lines.Clear();
  client.OpcWriteOutputs(world.Proc());
  EXPECT_THAT(world.lines.debug, Each(Eq("Item  value written synchronously")));
  EXPECT_EQ(own.Get("Text"), "07.06.2025 10:11:12");
  std::tm written{};
  written.tm_mday = 7;
  written.tm_mon = 5;
  written.tm_year = 125;
  written.tm_hour = 10;
  written.tm_min = 11;
  written.tm_sec = 12;
  written.tm_isdst = -1;
  const std::time_t t = std::mktime(&written);
  std::tm utc{};
  gmtime_r(&t, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  EXPECT_EQ(own.Get("Stamp"), text);
}

TEST_F(UaExchange, PeersThatStopAnsweringCostOneTimeOutPerCall) {
  UaTestServer own(testing::FreePort(), Pki());
  ASSERT_TRUE(own.Start());
  const int flow = world.Var("FIC101");
  world.Source(own.Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  world.Link(flow, 1, "ns=1;s=FIC101.SP", 0);
  for (const char* name : {"FIC102", "FIC103"})
    world.Link(world.Var(name), 1, "ns=1;s=FIC101.SP", 0);
  client.OpcSwitch(world.ws, true);
  ASSERT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
  const auto timed = [&](const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::steady_clock::now() - start;
  };

  // A server frozen mid-session: the writes give up after one time-out, not one each.
  kill(own.Pid(), SIGSTOP);
  world.lines.Clear();
  EXPECT_LT(timed([&] { client.OpcWriteOutputs(world.Proc()); }), 4s);
  EXPECT_THAT(world.lines.debug, Each(Eq("Failed to write item  value synchronously")));
  EXPECT_EQ(world.lines.debug.size(), 3u);
  // The session is given up: while the server stays frozen, exchanges no longer wait.
  EXPECT_LT(timed([&] {
              client.OpcWriteOutputs(world.Proc());
              client.OpcReadInputs(world.Proc());
            }),
            1s);
  EXPECT_TRUE(Contains(bridgeLog, "a write got no answer"));
  kill(own.Pid(), SIGCONT);

  // A frozen bridge: each call gives up after its own time-out, the variable stays.
  kill(bridge.Pid(), SIGSTOP);
  Pv(flow).ProcValue = 3;
  world.lines.Clear();
  const auto took = timed([&] { client.OpcReadInputs(world.Proc()); });
  EXPECT_GE(took, kUaCallTimeout);
  EXPECT_LT(took, 10s);
  EXPECT_EQ(Pv(flow).ProcValue, 3);
  EXPECT_THAT(world.lines.debug, ElementsAre("Failed to read item value synchronously"));
  EXPECT_TRUE(Contains(bridgeLog, "OPC UA bridge gave no answer in time"));
  kill(bridge.Pid(), SIGCONT);
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
}

TEST_F(UaExchange, KilledBridgeIsStartedAgainOnTheNextExchange) {
  const int flow = world.Var("FIC101");
  world.Source(server_->Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  client.OpcSwitch(world.ws, true);
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
  const pid_t first = bridge.Pid();
  kill(first, SIGKILL);
  std::this_thread::sleep_for(200ms);
  Pv(flow).ProcValue = 0;
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }, 30s));
  EXPECT_NE(bridge.Pid(), first);
  EXPECT_TRUE(Contains(bridgeLog, "OPC UA bridge stopped; starting it again"));
}

TEST_F(UaExchange, UntrustedServerCertificateIsRefusedUntilTrusted) {
  UaTestServer secure(testing::FreePort(), Pki() / "other", "secure");
  ASSERT_TRUE(secure.Start());
  std::vector<BridgeCertificate> offered;
  ua.onUntrustedCertificate = [&](const BridgeCertificate& c) { offered.push_back(c); };
  const int flow = world.Var("FIC101");
  world.Source(secure.Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  client.OpcSwitch(world.ws, true);
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("Inited", "Error in connect to OPC server " + secure.Url(), "Connected"));
  ASSERT_EQ(offered.size(), 1u) << ::testing::PrintToString(bridgeLog);
  EXPECT_EQ(offered[0].thumbprint.size(), 40u);
  EXPECT_FALSE(offered[0].validTo.empty());
  EXPECT_TRUE(Contains(bridgeLog, "is not trusted; to trust it move it from " +
                                      (Pki() / "client" / "rejected").string()));

  ASSERT_TRUE(ua.Trust(offered[0].thumbprint));
  client.OpcSwitch(world.ws, true);
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("Inited", "Connected to OPC server " + secure.Url(),
                          "Added group to server " + secure.Url(), "Connected"));
  EXPECT_TRUE(Contains(bridgeLog, "Connected to " + secure.Url() + " with SignAndEncrypt"))
      << ::testing::PrintToString(bridgeLog);
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
}

TEST_F(UaExchange, CredentialsFileReadableByOthersIsIgnored) {
  const auto file = Pki() / "credentials.json";
  const std::string password = "s3cret-pass";
  {
    std::ofstream out(file);
    out << R"({")" << server_->Url() << R"(": {"user": "op", "password": ")" << password
        << R"("}})";
  }
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  setenv("VANTREL_OPC_CREDENTIALS", file.c_str(), 1);
  const int flow = world.Var("FIC101");
  world.Source(server_->Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  client.OpcSwitch(world.ws, true);
  unsetenv("VANTREL_OPC_CREDENTIALS");
  // Anonymous, as if there were no file; the password appears nowhere.
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
  EXPECT_TRUE(Contains(bridgeLog, "is readable by others and is ignored"));
  EXPECT_FALSE(Contains(bridgeLog, password));
  EXPECT_FALSE(Contains(world.lines.connectionLog, password));
}

TEST_F(UaExchange, EveryNodeIdFormReachesItsNode) {
  world.Source(server_->Url(), "Plant");
  const std::string uri = server_->NamespaceUri();
  ASSERT_FALSE(uri.empty());
  struct Case {
    std::string tag;
    double value;
  };
  const std::vector<Case> cases = {
      {"nsu=" + uri + ";s=FIC101.PV", 12.5},
      {"ns=1;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63", 41.5},
      {"ns=1;b=AQID", 42.5},
      {"ns=0;i=2258", 0},  // the server's CurrentTime: a node, but not a number
      {"nsu=urn:nobody;s=FIC101.PV", 0},
  };
  std::vector<int> vars;
  for (const Case& c : cases) {
    vars.push_back(world.Var("V" + std::to_string(vars.size() + 1)));
    world.Link(vars.back(), 1, c.tag, 1);
  }
  client.OpcSwitch(world.ws, true);
  EXPECT_THAT(
      world.lines.itemLog,
      ElementsAre("Group.connect attempt " + cases[0].tag + " 0", "Group.connect",
                  "Group.connect attempt " + cases[1].tag + " 0", "Group.connect",
                  "Group.connect attempt " + cases[2].tag + " 0", "Group.connect",
                  "Group.connect attempt " + cases[3].tag + " 0", "Group.connect",
                  "Group.connect attempt " + cases[4].tag + " -1073479672", "Group.notconnect"));
  EXPECT_TRUE(ReadUntil([&] {
    return Pv(vars[0]).ProcValue == 12.5 && Pv(vars[1]).ProcValue == 41.5 &&
           Pv(vars[2]).ProcValue == 42.5;
  }));
  EXPECT_EQ(Pv(vars[3]).ProcValue, 0);  // a date never becomes a number
}

// 64-bit integers and single-precision reals as the server holds them: read signed as signed and
// a Float at its own precision; written range-checked, a value that does not convert failing its
// own item while the others of the same exchange are written.
TEST_F(UaExchange, Int64AndFloatsAreExactAndRangeChecked) {
  UaTestServer own(testing::FreePort(), Pki());
  ASSERT_TRUE(own.Start());
  ASSERT_TRUE(own.Set("Big", "-1234567890123"));
  ASSERT_TRUE(own.Set("UBig", "18446744073709549568"));  // 2^64 - 2048, a double exactly
  ASSERT_TRUE(own.Set("Single", "0.1"));
  world.Source(own.Url(), "Plant");
  const int big = world.Var("Big");
  const int ubig = world.Var("UBig");
  const int single = world.Var("Single");
  world.Link(big, 1, "ns=1;s=Big", 1);
  world.Link(ubig, 1, "ns=1;s=UBig", 1);
  world.Link(single, 1, "ns=1;s=Single", 1);
  struct Write {
    const char* tag;
    double value;
    const char* stored;  // what the server holds afterwards; nullptr: refused, unchanged
  };
  const std::vector<Write> writes = {
      {"Big", -9223372036854775808.0, "-9223372036854775808"},
      {"UBig", -1, nullptr},
      {"UBig", 18446744073709551616.0, nullptr},  // 2^64
      {"Single", 3.5e38, nullptr},
      {"Single", -1e39, nullptr},
      {"Big", 9223372036854775808.0, nullptr},  // 2^63
      {"UBig", 1e19, "10000000000000000000"},
      {"Single", 0.25, "0.25"},
      {"FIC101.SP", 4.5, "4.5"},
  };
  for (const Write& w : writes) {
    const int v = world.Var(std::string("W") + w.tag);
    Pv(v).ProcValue = w.value;
    world.Link(v, 1, std::string("ns=1;s=") + w.tag, 0);
  }
  client.OpcSwitch(world.ws, true);
  ASSERT_EQ(world.lines.stateText, "Связь установлена");
  client.OpcReadInputs(world.Proc());
  EXPECT_EQ(Pv(big).ProcValue, -1234567890123.0);
  EXPECT_EQ(Pv(ubig).ProcValue, 18446744073709549568.0);
  EXPECT_EQ(Pv(single).ProcValue, 0.1);
  const auto& items = client.Connections(world.Proc())[0]->group.items;
  EXPECT_EQ(items[0]->CanonicalType, kVtI8);
  EXPECT_EQ(items[1]->CanonicalType, kVtUi8);
  EXPECT_EQ(items[2]->CanonicalType, kVtR4);
  EXPECT_EQ(items[2]->ValueText, "0.1");

  // Each tag is written by several links: the last one that converts wins; each refusal is its
  // own item's.
  world.lines.Clear();
  client.OpcWriteOutputs(world.Proc());
  ASSERT_EQ(world.lines.debug.size(), writes.size());
  for (size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE(std::string(writes[i].tag) + " " + std::to_string(writes[i].value));
    EXPECT_EQ(world.lines.debug[i], writes[i].stored ? "Item  value written synchronously"
                                                     : "Failed to write item  value synchronously");
  }
  EXPECT_EQ(own.Get("Big"), "-9223372036854775808");
  EXPECT_EQ(own.Get("UBig"), "10000000000000000000");
  EXPECT_EQ(own.Get("Single"), "0.25");
  EXPECT_EQ(own.Get("FIC101.SP"), "4.5");
  EXPECT_FALSE(Contains(bridgeLog, "got no answer")) << ::testing::PrintToString(bridgeLog);
  // The session is whole: the values written come back.
  EXPECT_TRUE(ReadUntil([&] { return Pv(big).ProcValue == -9223372036854775808.0; }));
  EXPECT_TRUE(
      ReadUntil([&] { return Pv(ubig).ProcValue == 1e19 && Pv(single).ProcValue == 0.25; }));
}

// A node that holds an array is refused when its item is added, with a log line that names it
// and its type, rather than read as a number made of its elements.
TEST_F(UaExchange, ArrayNodesAreRefusedWhenAdded) {
  const int pair = world.Var("Pair");
  const int one = world.Var("One");
  world.Source(server_->Url(), "Plant");
  world.Link(pair, 1, "ns=1;s=Pair", 1);
  world.Link(one, 1, "ns=1;s=One", 1);
  world.Link(one, 1, "ns=0;i=2255", 1);  // the server's NamespaceArray: texts
  client.OpcSwitch(world.ws, true);
  const std::string single = "; only single values are exchanged";
  EXPECT_THAT(
      world.lines.itemLog,
      ElementsAre("Group.connect attempt ns=1;s=Pair -1073479676", "Group.notconnect",
                  "Item ns=1;s=Pair refused: it holds an array of Double (value rank 1)" + single,
                  "Group.connect attempt ns=1;s=One -1073479676", "Group.notconnect",
                  "Item ns=1;s=One refused: it holds an array of Double (value rank 1)" + single,
                  "Group.connect attempt ns=0;i=2255 -1073479676", "Group.notconnect",
                  "Item ns=0;i=2255 refused: it holds an array of String (value rank 1)" + single));
  EXPECT_TRUE(Contains(bridgeLog, "Item ns=1;s=Pair refused: it holds an array of Double"));
  client.OpcReadInputs(world.Proc());
  EXPECT_EQ(Pv(pair).ProcValue, 0);
  EXPECT_EQ(Pv(one).ProcValue, 0);
}

TEST_F(UaExchange, SignOnlyEndpointIsUsedSigned) {
  UaTestServer sign(testing::FreePort(), Pki(), "sign");
  ASSERT_TRUE(sign.Start());
  const int flow = world.Var("FIC101");
  world.Source(sign.Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  SwitchOnTrusting();
  EXPECT_TRUE(Contains(bridgeLog, "Connected to " + sign.Url() + " with Sign"))
      << ::testing::PrintToString(bridgeLog);
  EXPECT_FALSE(Contains(bridgeLog, "Connected to " + sign.Url() + " with SignAndEncrypt"));
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
}

// A server asking for a user gets the one of the credentials file.
TEST_F(UaExchange, UserComesFromTheCredentialsFile) {
  UaTestServer guarded(testing::FreePort(), Pki(), "user");
  ASSERT_TRUE(guarded.Start());
  const int flow = world.Var("FIC101");
  world.Source(guarded.Url(), "Plant");
  world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
  // The bridge reads the file at every connection: without it, the anonymous session is
  // refused; once it is there, its user is taken.
  const auto file = Pki() / "user-credentials.json";
  setenv("VANTREL_OPC_CREDENTIALS", file.c_str(), 1);
  SwitchOnTrusting();
  EXPECT_THAT(
      world.lines.connectionLog,
      ElementsAre("Inited", "Error in connect to OPC server " + guarded.Url(), "Connected"));

  const std::string password = "s3cret-pass";
  {
    std::ofstream out(file);
    out << R"({")" << guarded.Url() << R"(": {"user": "op", "password": ")" << password << R"("}})";
  }
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace);
  world.lines.Clear();
  client.OpcSwitch(world.ws, true);
  unsetenv("VANTREL_OPC_CREDENTIALS");
  EXPECT_THAT(world.lines.connectionLog,
              ElementsAre("Inited", "Connected to OPC server " + guarded.Url(),
                          "Added group to server " + guarded.Url(), "Connected"))
      << ::testing::PrintToString(bridgeLog);
  EXPECT_TRUE(ReadUntil([&] { return Pv(flow).ProcValue == 12.5; }));
  EXPECT_FALSE(Contains(bridgeLog, password));
}

// The demo heater with one source at `url` and a link writing its first variable to
// FIC101.SP, saved as `name` in the test's folder; real time when `simMode` is off.
std::filesystem::path HeaterWritingTo(const std::string& url, const char* name, bool simMode) {
  Workspace ws;
  EXPECT_TRUE(AppOpen(ws, VANTREL_SOURCE_DIR "/examples/heater.flt"));
  ws.CurrentApp()->SimMode = simMode;
  TProcessor& proc = *ws.CurrentProc();
  TServer* source = proc.Servers.Append();
  source->name = url;
  source->alias = "Plant";
  TLink* link = proc.Links.Append();
  link->VarID = 1;
  link->VarOrder = proc.PVs[1].Order;
  link->ServerID = 1;
  link->Tag = "ns=1;s=FIC101.SP";
  link->LinkDir = 0;
  const auto file = Pki() / name;
  EXPECT_TRUE(AppFileWrite(*ws.CurrentApp(), file));
  return file;
}

TEST_F(UaExchange, CliRunSwitchesTheExchangeOn) {
  const auto file = HeaterWritingTo(server_->Url(), "opc.flt", true);
  const auto r = testing::RunCli("run " + testing::ShellQuote(file.string()) +
                                 " --opc --steps 2 --interval 50");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Connected to OPC server " + server_->Url()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Group.connect attempt ns=1;s=FIC101.SP 0"), std::string::npos);
  EXPECT_NE(r.out.find("Item  value written synchronously"), std::string::npos);
  const auto off = testing::RunCli("run " + testing::ShellQuote(file.string()) + " --steps 1");
  EXPECT_EQ(off.out.find("OPC server"), std::string::npos);
}

// A real-time run started while the plant is down: the countdown before each exchange
// reconnects, and the exchange begins once the server is up.
TEST_F(UaExchange, CliRealTimeRunConnectsToAPlantThatCameUpLater) {
  UaTestServer late(testing::FreePort(), Pki());
  const auto file = HeaterWritingTo(late.Url(), "late.flt", false);
  testing::CliOutput r;
  std::thread cli([&] {
    r = testing::RunCli("run " + testing::ShellQuote(file.string()) +
                        " --opc --steps 40 --interval 500");
  });
  std::this_thread::sleep_for(1s);
  const bool started = late.Start();
  cli.join();
  ASSERT_TRUE(started);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const size_t failed = r.out.find("Error in connect to OPC server " + late.Url());
  const size_t connected = r.out.find("Connected to OPC server " + late.Url());
  EXPECT_NE(failed, std::string::npos) << r.out;
  ASSERT_NE(connected, std::string::npos) << r.out;
  EXPECT_LT(failed, connected);
  EXPECT_NE(r.out.find("Item  value written synchronously", connected), std::string::npos);
}

}  // namespace
}  // namespace vantrel
