// The plant link's sessions against a real OPC UA server (tests/support/ua_test_server.js) on
// 127.0.0.1: whom credentials go to, the private key's mode, a server that freezes, connections
// that break or crawl through a proxy, and a bridge that fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/cycle.h"
#include "opc/ua_adapter.h"
#include "sim/run_control.h"
#include "support/opc_fixture.h"
#include "support/tcp_proxy.h"
#include "support/ua_test_server.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::OpcWorld;
using testing::TcpProxy;
using testing::UaTestServer;

using testing::Contains;
using testing::Pki;

// Runs `f` and says how long it took.
std::chrono::steady_clock::duration Timed(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start;
}

// Waits until `done` holds, asking every 100 ms, at most `limit`.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The workbench's side of the plant link over a bridge of its own: one variable read from
// FIC101.PV and one written to FIC101.SP of the source named by the test.
struct Link {
  explicit Link(std::vector<std::string> command = BridgeProcess::DefaultCommand())
      : bridge(std::move(command), [this](const std::string& s) { bridgeLog.push_back(s); }),
        ua(bridge),
        client(ua, world.lines.Log()) {
    ua.onUntrustedCertificate = [this](const BridgeCertificate& c) { offered.push_back(c); };
  }
  void To(const std::string& url) {
    flow = world.Var("FIC101");
    world.Source(url, "Plant");
    world.Link(flow, 1, "ns=1;s=FIC101.PV", 1);
    world.Link(flow, 1, "ns=1;s=FIC101.SP", 0, "SSValue");
  }
  TPV& Flow() { return world.Proc().PVs[flow]; }
  bool Connected() const {
    return Contains(world.lines.connectionLog, "Connected to OPC server") &&
           !Contains(world.lines.itemLog, "Group.notconnect");
  }
  // Reads until `done` holds, at most `limit`.
  bool ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    return Eventually(
        [&] {
          client.OpcReadInputs(world.Proc());
          return done();
        },
        limit);
  }
  bool ReadsGood(std::chrono::milliseconds limit = 15s) {
    return ReadUntil(
        [&] {
          const bool good = Contains(world.lines.debug, "Item value read synchronously");
          world.lines.debug.clear();
          return good;
        },
        limit);
  }
  bool ReadsBad(std::chrono::milliseconds limit = 15s) {
    return ReadUntil(
        [&] {
          const bool bad = Contains(world.lines.debug, "but quality was not good");
          world.lines.debug.clear();
          return bad;
        },
        limit);
  }

  OpcWorld world;
  std::vector<std::string> bridgeLog;
  std::vector<BridgeCertificate> offered;
  BridgeProcess bridge;
  UaOpcAdapter ua;
  OpcClient client;
  int flow = 0;
};

class UaSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Pki() = std::filesystem::temp_directory_path() /
            ("vantrel-opc-session-" + std::to_string(getpid()));
    std::filesystem::create_directories(Pki());
    setenv("VANTREL_OPC_PKI", (Pki() / "client").c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("VANTREL_OPC_PKI");
    std::error_code ec;
    std::filesystem::remove_all(Pki(), ec);
  }

  // A server on a port of its own whose certificate the client trusts (before its bridge
  // starts).
  static std::unique_ptr<UaTestServer> Server(const std::string& mode = "open",
                                              int sessions = 100) {
    auto server = std::make_unique<UaTestServer>(testing::FreePort(), Pki(), mode, sessions);
    if (!server->Start() || !testing::TrustServer(Pki() / "server", Pki() / "client")) {
      ADD_FAILURE() << "the OPC UA test server did not start";
      return nullptr;
    }
    return server;
  }
};

// A user name and password go only over SignAndEncrypt (the existing test of a server asking for
// a user covers that case); a server that offers None alone never sees them: it gets an anonymous
// session when it takes one, else the connection is refused, and the log says why.
TEST_F(UaSession, CredentialsAreNeverSentOverAnUnencryptedChannel) {
  struct Case {
    std::string mode;
    bool connects;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"open", true, "connecting anonymously"},
      {"openuser", false, "the server takes no anonymous user, so the connection is refused"},
  };
  const auto file = Pki() / "credentials.json";
  setenv("VANTREL_OPC_CREDENTIALS", file.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto server = Server(c.mode);
    ASSERT_TRUE(server);
    {
      std::ofstream out(file);
      out << R"({")" << server->Url() << R"(": {"user": "op", "password": "s3cret-pass"}})";
    }
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
    Link link;
    link.To(server->Url());
    link.client.OpcSwitch(link.world.ws, true);
    EXPECT_EQ(link.Connected(), c.connects)
        << ::testing::PrintToString(link.world.lines.connectionLog);
    EXPECT_TRUE(
        Contains(link.bridgeLog, "the server offers no encrypted endpoint (SignAndEncrypt)"))
        << ::testing::PrintToString(link.bridgeLog);
    EXPECT_TRUE(Contains(link.bridgeLog, c.logged));
    EXPECT_TRUE(Contains(link.bridgeLog, "enable SignAndEncrypt on the server and trust"));
    EXPECT_FALSE(Contains(link.bridgeLog, "s3cret-pass"));
    EXPECT_EQ(server->Logins(), 0);
    if (c.connects) {
      EXPECT_TRUE(link.ReadsGood());
    }
  }
  unsetenv("VANTREL_OPC_CREDENTIALS");
}

// A server that offers no security still presents a certificate: it is checked, and offered for
// trust, as a secured server's is.
TEST_F(UaSession, UnsecuredServerRefusedUntilTrusted) {
  UaTestServer stranger(testing::FreePort(), Pki() / "stranger");
  ASSERT_TRUE(stranger.Start());
  Link link;
  link.To(stranger.Url());
  link.client.OpcSwitch(link.world.ws, true);
  EXPECT_THAT(
      link.world.lines.connectionLog,
      ElementsAre("Inited", "Error in connect to OPC server " + stranger.Url(), "Connected"));
  ASSERT_EQ(link.offered.size(), 1u) << ::testing::PrintToString(link.bridgeLog);
  EXPECT_TRUE(Contains(link.bridgeLog, "is not trusted; to trust it move it from"));

  ASSERT_TRUE(link.ua.Trust(link.offered[0].thumbprint));
  link.client.OpcSwitch(link.world.ws, true);
  EXPECT_TRUE(link.Connected()) << ::testing::PrintToString(link.bridgeLog);
  EXPECT_TRUE(link.ReadsGood());
}

// The application's private key is made readable by its owner alone, and a store made readable
// by others before is mended when the bridge starts.
TEST_F(UaSession, PrivateKeyIsReadableByItsOwnerAlone) {
  const auto store = Pki() / "own-store";
  setenv("VANTREL_OPC_PKI", store.c_str(), 1);
  const auto folder = store / "own/private";
  const auto key = folder / "private_key.pem";
  const auto modes = [&] {
    struct stat f {
    }, k{};
    stat(folder.c_str(), &f);
    stat(key.c_str(), &k);
    return std::pair<unsigned, unsigned>(f.st_mode & 0777, k.st_mode & 0777);
  };
  const auto startBridge = [] {
    BridgeProcess bridge(BridgeProcess::DefaultCommand(), nullptr);
    return bridge
        .Call([](int64_t id) { return R"({"id":)" + std::to_string(id) + R"(,"op":"ping"})"; }, 20s)
        .has_value();
  };
  ASSERT_TRUE(startBridge());
  EXPECT_EQ(modes(), std::make_pair(0700u, 0600u));

  chmod(folder.c_str(), 0755);
  chmod(key.c_str(), 0644);
  ASSERT_TRUE(startBridge());
  EXPECT_EQ(modes(), std::make_pair(0700u, 0600u));
  setenv("VANTREL_OPC_PKI", (Pki() / "client").c_str(), 1);
}

// A frozen server: its values turn bad within a few publishing intervals, not when the session's
// keep-alive gives up, and are good again as soon as it answers.
TEST_F(UaSession, FrozenServerReadsBadUntilItAnswersAgain) {
  auto server = Server();
  ASSERT_TRUE(server);
  Link link;
  link.To(server->Url());
  link.client.OpcSwitch(link.world.ws, true);
  ASSERT_TRUE(link.ReadsGood());
  kill(server->Pid(), SIGSTOP);
  // The bound is far above the publishing intervals it takes (docs/performance.md has the
  // figure), far below the keep-alive's give-up.
  EXPECT_TRUE(link.ReadsBad(10s));
  EXPECT_TRUE(Contains(link.bridgeLog, "has sent nothing for"))
      << ::testing::PrintToString(link.bridgeLog);
  kill(server->Pid(), SIGCONT);
  ASSERT_TRUE(server->Set("FIC101.PV", "33"));
  EXPECT_TRUE(link.ReadUntil([&] { return link.Flow().ProcValue == 33; }));
  EXPECT_TRUE(Contains(link.bridgeLog, "answers again"));
}

// An error the library throws from its own callbacks costs the sessions it may concern, not the
// bridge: the same bridge goes on and the values come back.
TEST_F(UaSession, LibraryErrorLosesASessionNotTheBridge) {
  auto server = Server();
  ASSERT_TRUE(server);
  std::vector<std::string> command = BridgeProcess::DefaultCommand();
  command.insert(command.begin() + 1,
                 {"-r", VANTREL_SOURCE_DIR "/tests/support/fault_injector.js"});
  Link link(command);
  link.To(server->Url());
  link.client.OpcSwitch(link.world.ws, true);
  ASSERT_TRUE(link.ReadsGood());
  const pid_t pid = link.bridge.Pid();
  kill(pid, SIGUSR2);
  EXPECT_TRUE(link.ReadUntil(
      [&] { return Contains(link.bridgeLog, "OPC UA library error: expecting a valid session"); },
      5s));
  EXPECT_TRUE(link.ReadsGood());
  EXPECT_EQ(link.bridge.Pid(), pid);
  EXPECT_FALSE(Contains(link.bridgeLog, "OPC UA bridge ended"));
}

// A bridge that died anyway: the debug log has its exit status and its last words.
TEST(UaBridgeEnd, ReasonOfABridgeThatDiedIsLogged) {
  std::vector<std::string> log;
  BridgeProcess bridge({"node", "-e",
                        R"(process.stdout.write('{"event":"ready"}\n');
          process.stdin.once('data', () => {
            process.stderr.write('noise\nError: the bridge fell over\n    at here (x.js:1:1)\n\nNode.js v20\n');
            process.exit(3);
          });)"},
                       [&](const std::string& s) { log.push_back(s); });
  EXPECT_FALSE(bridge.Call(
      [](int64_t id) { return R"({"id":)" + std::to_string(id) + R"(,"op":"ping"})"; }, 5s));
  EXPECT_THAT(log, ElementsAre("OPC UA bridge ended (exit code 3): noise / Error: the bridge fell "
                               "over"));
}

// Connections cut again and again to a server that holds three sessions at most: each time the
// same session is reactivated on a new connection, so the server never runs out of places, and
// the session is closed when the workbench lets it go.
TEST_F(UaSession, CutConnectionsReactivateTheSession) {
  auto server = Server("open", 3);
  ASSERT_TRUE(server);
  TcpProxy proxy;
  ASSERT_TRUE(proxy.Start(server->Port()));
  Link link;
  link.To(proxy.Url());
  link.client.OpcSwitch(link.world.ws, true);
  ASSERT_TRUE(link.ReadsGood()) << ::testing::PrintToString(link.bridgeLog)
                                << ::testing::PrintToString(link.world.lines.connectionLog);
  for (int cut = 1; cut <= 4; ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(proxy.Cut());
    // Lost at once, or found silent within a few publishing intervals.
    EXPECT_TRUE(link.ReadsBad(10s)) << ::testing::PrintToString(link.bridgeLog);
    ASSERT_TRUE(link.ReadsGood()) << ::testing::PrintToString(link.bridgeLog);
  }
  EXPECT_EQ(server->Sessions(), 1);
  EXPECT_TRUE(Contains(link.bridgeLog, "the session was reactivated"));
  EXPECT_FALSE(Contains(link.bridgeLog, "BadTooManySessions"));
  link.client.Release(link.world.Proc());
  EXPECT_TRUE(Eventually([&] { return server->Sessions() == 0; }, 5s));
}

// A link with 0.4 s one way connects within the time both sides allow, and the session goes
// with the workbench's objects. Through a link too slow to connect in time, the workbench has
// its answer when the bridge's time is up, and the session the server made late is closed.
TEST_F(UaSession, SlowLinkConnectsAndLeavesNoSessionBehind) {
  auto server = Server();
  ASSERT_TRUE(server);
  TcpProxy proxy;
  ASSERT_TRUE(proxy.Start(server->Port(), 400));
  Link link;
  link.To(proxy.Url());
  link.client.OpcSwitch(link.world.ws, true);
  EXPECT_TRUE(link.Connected()) << ::testing::PrintToString(link.bridgeLog);
  EXPECT_TRUE(link.ReadsGood());
  link.client.Release(link.world.Proc());
  EXPECT_TRUE(Eventually([&] { return server->Sessions() == 0; }, 10s));

  ASSERT_TRUE(proxy.Delay(900));
  link.world.lines.Clear();
  link.client.OpcSwitch(link.world.ws, true);
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(Contains(link.bridgeLog, "gave no answer in time"));
  EXPECT_TRUE(Contains(link.bridgeLog, "timed out")) << ::testing::PrintToString(link.bridgeLog);
  std::this_thread::sleep_for(3s);  // the session's late completion, then its close
  EXPECT_TRUE(Eventually([&] { return server->Sessions() == 0; }, 10s));
}

// A real-time run whose plant freezes: the rebuild before each exchange stops trying to connect
// once the server has not answered, so the window's calls stay short; when the server answers
// again, the exchange resumes.
TEST_F(UaSession, RealTimeRunAgainstAFrozenServerStaysResponsive) {
  auto server = Server();
  ASSERT_TRUE(server);
  Link link;
  link.To(server->Url());
  TApp& app = link.world.ws.Apps[1];
  app.SimMode = false;
  link.world.Proc().ProcPeriodSteps = 5;
  RunState state;
  state.archiveField.clear();
  RunHooks hooks;
  hooks.engine = link.client.Hooks();
  hooks.opcInitLinks = link.client.InitLinksHook(link.world.ws);
  hooks.opcConnect = link.client.ConnectHook();
  RunController run(link.world.ws, state, hooks);
  link.client.OpcSwitch(link.world.ws, true);
  run.Start();
  // One exchange period: the countdown's four ticks (rebuild at 4, connect at 2), then the
  // exchange; the duration of each call the window makes.
  const auto period = [&] {
    std::vector<std::chrono::steady_clock::duration> calls;
    for (int i = 0; i < 4; ++i) calls.push_back(Timed([&] { run.CountdownTick(); }));
    calls.push_back(Timed([&] { run.RunTick(); }));
    return calls;
  };
  ASSERT_TRUE(Eventually(
      [&] {
        period();
        return link.Flow().ProcValue == 12.5;
      },
      20s));

  kill(server->Pid(), SIGSTOP);
  int slow = 0;
  for (int n = 0; n < 4; ++n) {
    for (const auto took : period()) slow += took > 1s;
  }
  // The one time-out that finds the server frozen (the bridge's, or the write's), no more.
  EXPECT_LE(slow, 1);
  EXPECT_TRUE(Contains(link.bridgeLog, "no connection to it is tried until it answers again"))
      << ::testing::PrintToString(link.bridgeLog);

  kill(server->Pid(), SIGCONT);
  ASSERT_TRUE(server->Set("FIC101.PV", "44"));
  EXPECT_TRUE(Eventually(
      [&] {
        period();
        return link.Flow().ProcValue == 44;
      },
      30s))
      << ::testing::PrintToString(link.bridgeLog);
}

}  // namespace
}  // namespace vantrel
