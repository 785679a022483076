// The TCP proxy of the plant link's fault tests (tests/support/tcp_proxy.js) on 127.0.0.1: it
// passes connections on to a server's port, delays them or cuts them on command.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/peer_process.h"

namespace vantrel::testing {

class TcpProxy {
 public:
  // Starts passing connections on to `targetPort` with a one-way delay of `delayMs`.
  bool Start(int targetPort, int delayMs = 0) {
    using namespace std::chrono_literals;
    proc_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{"node", VANTREL_SOURCE_DIR "/tests/support/tcp_proxy.js",
                                 std::to_string(targetPort), std::to_string(delayMs)});
    const std::string line = proc_->ReadLine(20s);
    if (line.rfind("ready ", 0) != 0) return false;
    port_ = std::stoi(line.substr(6));
    return true;
  }
  // Ends every connection passing through, as a broken network does.
  bool Cut() { return Command("cut"); }
  bool Delay(int ms) { return Command("delay " + std::to_string(ms)); }
  std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }

 private:
  bool Command(const std::string& line) {
    using namespace std::chrono_literals;
    proc_->Send(line);
    return proc_->ReadLine(5s) == "done";
  }

  std::unique_ptr<PeerProcess> proc_;
  int port_ = 0;
};

}  // namespace vantrel::testing
