// Saving a file without ever destroying the previous one: the bytes go to a temporary file in the
// same folder, which is flushed to disk and then renamed over the target in one step. A failure at
// any point removes the temporary file and leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "model/status.h"

namespace vantrel {

// The system calls of an atomic write, behind an interface so that tests can make any of them
// fail half-way (a full disk, a folder removed under our feet). Each behaves as its POSIX
// namesake: -1 and errno on failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
};

// The operating system's calls. Stateless; shared by every caller.
FileSystem& RealFileSystem();

// Writes `bytes` as the whole new content of `path`. On failure the message names the file and
// the system's error, and whatever was at `path` before is untouched. A symbolic link is
// followed, so the file it points to is replaced, not the link.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           FileSystem& fs = RealFileSystem());

}  // namespace vantrel
