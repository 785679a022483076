#include "opc/bridge_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace vantrel {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);  // node, the library, the certificate
constexpr size_t kMaxLine = 1 << 20;
constexpr off_t kMaxErrors = 1 << 20;  // the bridge's standard error kept at most
constexpr size_t kLastWords = 4096;

// The last lines of what the bridge wrote to its standard error that say something: a stack's
// frames, the caret under a source line and the Node version are left out.
std::string LastWords(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) return {};
  const size_t n = std::min(static_cast<size_t>(st.st_size), kLastWords);
  std::string tail(n, '\0');
  const ssize_t got = pread(fd, tail.data(), n, st.st_size - static_cast<off_t>(n));
  tail.resize(got > 0 ? static_cast<size_t>(got) : 0);
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start < tail.size()) {
    size_t end = tail.find('\n', start);
    if (end == std::string::npos) end = tail.size();
    std::string_view line(tail.data() + start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t^");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.starts_with("at ") || line.starts_with("Node.js v")) continue;
    kept.push_back(line);
  }
  std::string out;
  for (size_t i = kept.size() > 3 ? kept.size() - 3 : 0; i < kept.size(); ++i) {
    if (!out.empty()) out += " / ";
    out += kept[i];
  }
  return out;
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

BridgeProcess::BridgeProcess(std::vector<std::string> argv,
                             std::function<void(const std::string&)> debug)
    : argv_(std::move(argv)), debug_(std::move(debug)) {}

BridgeProcess::~BridgeProcess() {
  Stop();
  if (errFd_ >= 0) close(errFd_);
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
  if (errFd_ >= 0) close(errFd_);
  errFd_ = memfd_create("vantrel-opc-bridge-stderr", MFD_CLOEXEC);
  if (errFd_ >= 0) posix_spawn_file_actions_adddup2(&actions, errFd_, 2);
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
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    close(fd_);
    fd_ = -1;
    LogEnd(status);
    return false;
  }
  return true;
}

void BridgeProcess::LogEnd(int status) {
  const std::string words = LastWords(errFd_);
  Log("OPC UA bridge ended (" + ExitText(status) + ")" + (words.empty() ? "" : ": " + words));
}

// The bridge's standard error starts again from nothing when it grew large; the bridge writes
// on at the start, as the two share the file's offset.
void BridgeProcess::KeepErrorsSmall() {
  struct stat st {};
  if (errFd_ >= 0 && fstat(errFd_, &st) == 0 && st.st_size > kMaxErrors) {
    if (ftruncate(errFd_, 0) == 0) lseek(errFd_, 0, SEEK_SET);
  }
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
      // EOF: the bridge is ending; reap it, so that its reason is logged now.
      for (int i = 0; i < 40 && Alive(); ++i) usleep(25000);
      return std::nullopt;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<BridgeLine> BridgeProcess::Call(const std::function<std::string(int64_t)>& make,
                                              std::chrono::milliseconds timeout) {
  if (!EnsureRunning()) return std::nullopt;
  KeepErrorsSmall();
  const int64_t id = nextId_++;
  std::optional<BridgeLine> reply;
  if (SendLine(make(id))) reply = Await(id, std::chrono::steady_clock::now() + timeout);
  if (!reply && Alive()) Log("OPC UA bridge gave no answer in time");
  return reply;
}

void BridgeProcess::Post(const std::function<std::string(int64_t)>& make) {
  if (!Alive()) return;  // nothing to tell a bridge that is gone
  SendLine(make(nextId_++));
}

}  // namespace vantrel
