// One plant exchange of a processor with 100 tag links (50 reads, 50 writes) against a local
// OPC UA server (node-opcua, bench/opc/server.js on 127.0.0.1): the workbench's client through
// its bridge process, against a plain node-opcua client doing the same reads and writes in the
// same run (bench/opc/plain_client.js). Wall time per exchange, since the work is spread over
// processes. Goal: at most 1.5 times the plain client.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "opc/client.h"
#include "opc/ua_adapter.h"
#include "ratio_reporter.h"
#include "support/opc_fixture.h"
#include "support/peer_process.h"
#include "support/ua_test_server.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

constexpr int kPairs = 50;  // variables, each read from one tag and written to another
constexpr int kReferenceExchanges = 200;

std::string Tag(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ns=1;s=V%03d", i);
  return buf;
}

// The reference: `kReferenceExchanges` exchanges with the server at `url`, then its mean.
testing::PeerProcess PlainClient(const std::string& url) {
  return testing::PeerProcess(
      std::vector<std::string>{"node", VANTREL_SOURCE_DIR "/bench/opc/plain_client.js", url,
                               std::to_string(kReferenceExchanges)});
}

// The server and the certificate stores, for the whole run.
struct Bench {
  std::filesystem::path pki =
      std::filesystem::temp_directory_path() / ("vantrel-bench-opc-" + std::to_string(getpid()));
  int port = testing::FreePort();
  std::unique_ptr<testing::PeerProcess> server;
  bool ready = false;

  Bench() {
    std::filesystem::create_directories(pki);
    setenv("VANTREL_OPC_PKI", (pki / "client").c_str(), 1);
    server = std::make_unique<testing::PeerProcess>(
        std::vector<std::string>{"node", VANTREL_SOURCE_DIR "/bench/opc/server.js",
                                 std::to_string(port), (pki / "server").string()});
    ready =
        server->ReadLine(60s) == "ready" && testing::TrustServer(pki / "server", pki / "client");
    // A fresh server answers slowly until node has compiled its hot paths: warm it up with one
    // unmeasured pass of the reference, so that neither side measured pays for it.
    if (ready) ready = !PlainClient(Url()).ReadLine(120s).empty();
  }
  ~Bench() {
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(pki, ec);
  }
  std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port); }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

void BM_WorkbenchExchange(benchmark::State& st) {
  Bench& b = TheBench();
  if (!b.ready) {
    st.SkipWithError("the OPC UA server did not start (npm ci in src/opc/bridge)");
    return;
  }
  testing::OpcWorld world;
  BridgeProcess bridge(BridgeProcess::DefaultCommand(), nullptr);
  UaOpcAdapter ua(bridge);
  OpcClient client(ua, {});
  world.Source(b.Url(), "Bench");
  for (int i = 1; i <= kPairs; ++i) {
    const int v = world.Var(std::string("V").append(std::to_string(i)));
    world.Link(v, 1, Tag(i), 1, "ProcValue");
    world.Link(v, 1, Tag(kPairs + i), 0, "CalcValue");
  }
  client.OpcSwitch(world.ws, true);
  TProcessor& proc = world.Proc();
  // Exchanges start once every read has its first value from the subscription.
  for (auto end = std::chrono::steady_clock::now() + 20s;
       proc.PVs[kPairs].ProcValue != kPairs && std::chrono::steady_clock::now() < end;) {
    client.OpcReadInputs(proc);
  }
  if (proc.PVs[kPairs].ProcValue != kPairs) {
    st.SkipWithError("the reads never arrived");
    return;
  }
  int n = 0;
  std::chrono::duration<double, std::milli> reads{0}, writes{0};
  for (auto _ : st) {
    for (TPV& pv : proc.PVs) pv.CalcValue = n + pv.ProcValue / 1000;
    const auto t0 = std::chrono::steady_clock::now();
    client.OpcReadInputs(proc);
    const auto t1 = std::chrono::steady_clock::now();
    client.OpcWriteOutputs(proc);
    writes += std::chrono::steady_clock::now() - t1;
    reads += t1 - t0;
    ++n;
  }
  // Where an exchange's time goes: the 50 reads from the bridge's cache, the 50 writes.
  st.counters["reads_ms"] = reads.count() / std::max(n, 1);
  st.counters["writes_ms"] = writes.count() / std::max(n, 1);
}

// The plain client's own mean per exchange, measured inside its process.
std::optional<double> PlainClientSeconds() {
  Bench& b = TheBench();
  const std::string line = PlainClient(b.Url()).ReadLine(120s);
  double ms = 0;
  char ok[8] = {};
  if (std::sscanf(line.c_str(), "%lf %7s", &ms, ok) != 2 || std::string(ok) != "ok")
    return std::nullopt;
  return ms / 1000;
}

void BM_PlainNodeOpcuaClient(benchmark::State& st) {
  if (!TheBench().ready) {
    st.SkipWithError("the OPC UA server did not start (npm ci in src/opc/bridge)");
    return;
  }
  for (auto _ : st) {
    const auto seconds = PlainClientSeconds();
    if (!seconds) {
      st.SkipWithError("the plain client failed");
      break;
    }
    st.SetIterationTime(*seconds);
  }
}

// As many exchanges as the reference makes, so that both pay the same warm-up of node's compiler.
BENCHMARK(BM_WorkbenchExchange)
    ->UseRealTime()
    ->Iterations(kReferenceExchanges)
    ->Unit(benchmark::kMillisecond);
// Each of its iterations is a run of 200 exchanges: a few give a steady mean.
BENCHMARK(BM_PlainNodeOpcuaClient)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vantrel::RatioReporter rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  const auto& t = rec.times;  // milliseconds of wall time
  const auto ours = t.find("BM_WorkbenchExchange/iterations:200/real_time");
  const auto plain = t.find("BM_PlainNodeOpcuaClient/iterations:5/manual_time");
  if (ours != t.end() && plain != t.end()) {
    std::printf(
        "exchange of 100 links: workbench %.2f ms, plain node-opcua client %.2f ms: %.2fx "
        "(goal <= 1.5x)\n",
        ours->second, plain->second, ours->second / plain->second);
  }
  benchmark::Shutdown();
  return 0;
}
