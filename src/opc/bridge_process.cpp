#include "opc/bridge_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace vantrel {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);  // node, the library, the certificate
constexpr size_t kMaxLine = 1 << 20;

}  // namespace

BridgeProcess::BridgeProcess(std::vector<std::string> argv,
                             std::function<void(const std::string&)> debug)
    : argv_(std::move(argv)), debug_(std::move(debug)) {}

BridgeProcess::~BridgeProcess() {
  Stop();
}

// The bridge's folder: VANTREL_OPC_BRIDGE when set; else the installed copy beside the program
// (PREFIX/share/vantrel/opc-bridge for PREFIX/bin/program); else the source tree's.
std::vector<std::string> BridgeProcess::DefaultCommand() {
  if (const char* dir = std::getenv("VANTREL_OPC_BRIDGE"); dir && *dir)
    return {"node", std::string(dir) + "/bridge.js"};
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto installed = exe.parent_path().parent_path() / "share/vantrel/opc-bridge/bridge.js";
    if (std::filesystem::is_regular_file(installed, ec)) return {"node", installed.string()};
  }
  return {"node", std::string(VANTREL_OPC_BRIDGE_DIR) + "/bridge.js"};
}

bool BridgeProcess::Start() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  std::vector<char*> args;
  for (std::string& a : argv_) args.push_back(a.data());
  args.push_back(nullptr);
  // The child's end of the pair becomes its standard input and output; standard error stays.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    close(sv[0]);
    close(sv[1]);
    Log("OPC UA bridge could not be started (" + argv_.front() + ")");
    return false;
  }
  close(sv[1]);
  pid_ = pid;
  fd_ = sv[0];
  buffer_.clear();
  ++generation_;
  // Wait for the bridge to say it is ready; its first start may create the certificate.
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  Await(0, deadline);
  if (!Alive()) {
    Log("OPC UA bridge could not be started (" + argv_.front() + ")");
    return false;
  }
  return true;
}

void BridgeProcess::Stop() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (pid_ > 0) {
    // Closing its input ends the bridge; one that does not go in time is ended.
    for (int i = 0; i < 20; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      usleep(25000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

bool BridgeProcess::Alive() {
  if (pid_ <= 0 || fd_ < 0) return false;
  if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
    pid_ = -1;
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool BridgeProcess::EnsureRunning() {
  if (Alive()) return true;
  const bool restart = generation_ > 0;
  Stop();
  if (restart) Log("OPC UA bridge stopped; starting it again");
  return Start();
}

bool BridgeProcess::SendLine(const std::string& line) {
  std::string data = line + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::optional<BridgeLine> BridgeProcess::Await(int64_t id,
                                               std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    size_t nl;
    while ((nl = buffer_.find('\n')) != std::string::npos) {
      const std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      BridgeLine reply = ParseBridgeLine(line);
      if (reply.kind == BridgeLine::Kind::kLog) Log(reply.message);
      if (id == 0 && reply.kind == BridgeLine::Kind::kReady) return reply;
      if (id != 0 && reply.kind == BridgeLine::Kind::kReply && reply.id == id) return reply;
      // Replies to calls that gave up earlier are dropped.
    }
    if (buffer_.size() > kMaxLine) buffer_.clear();  // a runaway line is not a reply
    // Rounded up, so that the wait never ends before its deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || fd_ < 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Alive();  // EOF: the bridge ended; reap it
      return std::nullopt;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<BridgeLine> BridgeProcess::Call(const std::function<std::string(int64_t)>& make,
                                              std::chrono::milliseconds timeout) {
  if (!EnsureRunning()) return std::nullopt;
  const int64_t id = nextId_++;
  std::optional<BridgeLine> reply;
  if (SendLine(make(id))) reply = Await(id, std::chrono::steady_clock::now() + timeout);
  if (!reply) Log(Alive() ? "OPC UA bridge gave no answer in time" : "OPC UA bridge ended");
  return reply;
}

void BridgeProcess::Post(const std::function<std::string(int64_t)>& make) {
  if (!Alive()) return;  // nothing to tell a bridge that is gone
  SendLine(make(nextId_++));
}

}  // namespace vantrel
