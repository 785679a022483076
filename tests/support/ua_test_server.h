// The OPC UA test server (tests/support/ua_test_server.js on node-opcua) on 127.0.0.1, on a port of
// its own, for the tests that meet a real server: its variables are set and read through its
// standard input.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/peer_process.h"

namespace vantrel::testing {

class UaTestServer {
 public:
  // `pki` holds the server's certificate store; `mode` picks its endpoints (ua_test_server.js):
  // "open", "secure", "sign", "user" or "openuser"; `sessions` is the most it holds at once.
  UaTestServer(int port, std::filesystem::path pki, std::string mode = "open", int sessions = 100)
      : port_(port), pki_(std::move(pki)), mode_(std::move(mode)), sessions_(sessions) {}
  ~UaTestServer() { Stop(); }
  bool Start() {
    using namespace std::chrono_literals;
    proc_ = std::make_unique<PeerProcess>(std::vector<std::string>{
        "node", VANTREL_SOURCE_DIR "/tests/support/ua_test_server.js", std::to_string(port_),
        pki_.string(), mode_, std::to_string(sessions_)});
    return proc_->ReadLine(60s) == "ready";
  }
  void Stop() { proc_.reset(); }
  bool Set(const std::string& name, const std::string& value, const char* status = "good") {
    using namespace std::chrono_literals;
    proc_->Send("set " + name + " " + value + " " + status);
    return proc_->ReadLine(5s) == "done";
  }
  std::string Get(const std::string& name) {
    using namespace std::chrono_literals;
    proc_->Send("get " + name);
    return proc_->ReadLine(5s);
  }
  // The URI of the server's namespace 1.
  std::string NamespaceUri() {
    using namespace std::chrono_literals;
    proc_->Send("nsuri");
    return proc_->ReadLine(5s);
  }
  // The sessions the server holds now, and the user names it was given so far.
  int Sessions() { return Count("sessions"); }
  int Logins() { return Count("logins"); }
  int Port() const { return port_; }
  std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }
  pid_t Pid() const { return proc_ ? proc_->Pid() : -1; }

 private:
  int Count(const char* what) {
    using namespace std::chrono_literals;
    proc_->Send(what);
    const std::string line = proc_->ReadLine(5s);
    return line.empty() ? -1 : std::stoi(line);
  }

  int port_;
  std::filesystem::path pki_;
  std::string mode_;
  int sessions_;
  std::unique_ptr<PeerProcess> proc_;
};

// Trusts in the client's certificate store `clientPki` the certificate of the server whose store
// is `serverPki`, as the engineer does once in the window; before the bridge starts.
inline bool TrustServer(const std::filesystem::path& serverPki,
                        const std::filesystem::path& clientPki) {
  std::error_code ec;
  std::filesystem::create_directories(clientPki / "trusted/certs", ec);
  return std::filesystem::copy_file(serverPki / "own/certs/certificate.pem",
                                    clientPki / "trusted/certs/test-server.pem",
                                    std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace vantrel::testing
