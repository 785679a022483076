// Pieces shared by the fuzz targets: a fixed environment, so that a crash found on one machine
// replays on any other, and in-memory files for the readers that take a path.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/text.h"

namespace vantrel::fuzz {

// The readers must not depend on where they run: no locale, no time zone, the '.' separator
// (a target that fuzzes the separator sets it per input).
inline void FixEnvironment() {
  ::setenv("LC_ALL", "C", 1);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  SetDecimalSeparator('.');
}

// Reports a broken promise of the code under test and stops, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// A file that lives in memory and is rewritten for every input; readers open it by a path
// under /proc/self/fd, so no input ever touches the disk.
class MemFile {
 public:
  explicit MemFile(const char* name) {
    fd_ = ::memfd_create(name, MFD_CLOEXEC);
    if (fd_ < 0) Fail("memfd_create", std::strerror(errno));
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemFile() { ::close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  const std::filesystem::path& Set(std::string_view bytes) {
    if (::ftruncate(fd_, 0) != 0) Fail("ftruncate", std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) Fail("pwrite", std::strerror(errno));
      done += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// The next piece of `rest` up to (not including) `sep`, removed with its separator; the whole
// rest when there is no separator.
inline std::string_view TakeUntil(std::string_view& rest, char sep) {
  const size_t at = rest.find(sep);
  const std::string_view piece = rest.substr(0, at);
  rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
  return piece;
}

}  // namespace vantrel::fuzz

// Every target includes this header once, in its only source file: libFuzzer's start-up hook
// fixes the environment for all of them (a plain definition, so that it is always emitted).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantrel::fuzz::FixEnvironment();
  return 0;
}
