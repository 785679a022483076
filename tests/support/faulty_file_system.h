// A file system that fails on request, for tests of the writers that must never leave a
// half-written file behind: a full disk after so many bytes, or a failing flush, close or rename.
#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>

#include "files/atomic_file.h"

namespace vantrel::testing {

class FaultyFileSystem : public FileSystem {
 public:
  std::optional<size_t> writeBudget;  // bytes written before writes fail
  bool failOpen = false;
  bool failFsync = false;
  bool failClose = false;
  bool failRename = false;
  int error = ENOSPC;

  int Open(const char* path, int flags, mode_t mode) override {
    if (failOpen) return Fail();
    return real_.Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (writeBudget) {
      if (*writeBudget == 0) return Fail();
      size = size < *writeBudget ? size : *writeBudget;
      const ssize_t n = real_.Write(fd, data, size);
      if (n > 0) *writeBudget -= static_cast<size_t>(n);
      return n;
    }
    return real_.Write(fd, data, size);
  }
  int Fsync(int fd) override { return failFsync ? Fail() : real_.Fsync(fd); }
  int Close(int fd) override {
    const int r = real_.Close(fd);  // the descriptor is gone either way, as with close(2)
    return failClose ? Fail() : r;
  }
  int Rename(const char* from, const char* to) override {
    return failRename ? Fail() : real_.Rename(from, to);
  }
  int Unlink(const char* path) override { return real_.Unlink(path); }

 private:
  int Fail() const {
    errno = error;
    return -1;
  }
  FileSystem& real_ = RealFileSystem();
};

}  // namespace vantrel::testing
