// The OPC UA bridge as a child process of the workbench: started on first use without a shell,
// spoken to over a socket pair on its standard input and output, one call at a time with a
// time-out, and started again when it died. One per workbench. Its standard error goes to a
// file in memory, so that the debug log can say why it ended when it did.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "opc/bridge_protocol.h"

namespace vantrel {

class BridgeProcess {
 public:
  // argv of the bridge (argv[0] is looked up on PATH); the debug log gets the bridge's own log
  // lines and the notes about its restarts.
  BridgeProcess(std::vector<std::string> argv, std::function<void(const std::string&)> debug);
  ~BridgeProcess();
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  // The default command: node on the bridge script, the folder taken from VANTREL_OPC_BRIDGE
  // when set.
  static std::vector<std::string> DefaultCommand();

  // Sends a request built by `make` with a fresh id and waits for its reply up to `timeout`.
  // Nothing when the bridge could not be started, died, or did not answer in time.
  std::optional<BridgeLine> Call(const std::function<std::string(int64_t)>& make,
                                 std::chrono::milliseconds timeout);
  // Sends a request without waiting for its reply.
  void Post(const std::function<std::string(int64_t)>& make);

  // Counts the starts of the bridge: a change tells the caller that the objects it made in the
  // bridge are gone.
  uint64_t Generation() const { return generation_; }
  pid_t Pid() const { return pid_; }

 private:
  bool EnsureRunning();
  bool Start();
  void Stop();
  bool Alive();
  // The debug line about a bridge that ended: its exit status and its last words.
  void LogEnd(int status);
  void KeepErrorsSmall();
  bool SendLine(const std::string& line);
  // Reads lines until one is the reply `id` or the deadline passes.
  std::optional<BridgeLine> Await(int64_t id, std::chrono::steady_clock::time_point deadline);
  void Log(const std::string& s) const {
    if (debug_) debug_(s);
  }

  std::vector<std::string> argv_;
  std::function<void(const std::string&)> debug_;
  pid_t pid_ = -1;
  int fd_ = -1;
  int errFd_ = -1;  // the bridge's standard error
  std::string buffer_;
  int64_t nextId_ = 1;
  uint64_t generation_ = 0;
};

}  // namespace vantrel
