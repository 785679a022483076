/*
 * Replaces a file whole. FileRewriter writes a fresh temporary file beside the target, buffered up
 * to one mebibyte, and Commit flushes, syncs, closes and renames it over the target. Calls go
 * Open, Write as often as needed, then Commit. The first error is kept and returned by every later
 * call, and a rewriter dropped before Commit removes its temporary file.
 */
#include "archive/rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "archive/lines.h"

namespace vantrel {

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

std::string WriteError(const std::filesystem::path& path, int err, std::string_view what) {
  std::string message = "Ошибка записи файла " + QuotedPath(path) + ": ";
  if (!what.empty()) message.append(what).append(": ");
  return message + std::system_category().message(err);
}

}  // namespace

FileRewriter::FileRewriter(std::filesystem::path target, FileSystem& fs)
    : target_(std::move(target)), fs_(fs) {}

FileRewriter::~FileRewriter() {
  if (fd_ >= 0) fs_.Close(fd_);
  if (!tmp_.empty()) fs_.Unlink(tmp_.c_str());
}

Status FileRewriter::Fail(int err, std::string_view what) {
  if (status_.ok()) status_ = Status::Error(WriteError(target_, err, what));
  return status_;
}

Status FileRewriter::Open() {
  std::random_device seed;
  std::mt19937_64 rng((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ ::getpid());
  std::filesystem::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  int err = 0;
  // O_EXCL never reuses an existing file. A clash with the random name is retried up to 16 times;
  // any other error stops at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".~%016llx.tmp", static_cast<unsigned long long>(rng()));
    tmp_ = dir / ("." + target_.filename().string() + suffix);
    fd_ = fs_.Open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    err = errno;
    tmp_.clear();
    if (err != EEXIST) break;
  }
  if (fd_ < 0) return Fail(err, "не удалось создать временный файл");
  struct stat old {};
  // The new file takes the old one's permission bits. With no old file, the 0666 given to open
  // applies, less the umask.
  if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
  buffer_.reserve(kBufferSize);
  return status_;
}

Status FileRewriter::Write(std::string_view bytes) {
  if (!status_.ok()) return status_;
  // With 0.5 MiB held, a 0.7 MiB write first flushes what is held. A write of 1 MiB or more is
  // flushed at once.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (Status s = Flush(); !s) return s;
  }
  if (bytes.size() >= kBufferSize) {
    buffer_.assign(bytes);
    return Flush();
  }
  buffer_.append(bytes);
  return status_;
}

Status FileRewriter::Flush() {
  const char* p = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0 && status_.ok()) {
    const ssize_t n = fs_.Write(fd_, p, left);
    // A write interrupted by a signal is retried, and a partial write advances p and loops. Zero
    // bytes written counts as EIO.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : EIO);
    p += n;
    left -= static_cast<size_t>(n);
  }
  buffer_.clear();
  return status_;
}

Status FileRewriter::Commit() {
  if (fd_ < 0 && status_.ok()) return Fail(EBADF);
  if (Status s = Flush(); !s) return s;
  // The data is synced before the rename, so the target's name points only at bytes already on
  // disk.
  if (fs_.Fsync(fd_) != 0) return Fail(errno);
  const int closed = fs_.Close(fd_);
  // fd_ is reset whatever close returned, so the destructor never closes it a second time.
  fd_ = -1;
  if (closed != 0) return Fail(errno);
  if (fs_.Rename(tmp_.c_str(), target_.c_str()) != 0) {
    return Fail(errno, "не удалось заменить прежний файл");
  }
  // Clearing tmp_ stops the destructor from unlinking the name, which now belongs to the target.
  tmp_.clear();
  return status_;
}

Status KeepCopy(const std::filesystem::path& path, const std::filesystem::path& copy,
                FileSystem& fs) {
  // A hard link gives the copy without copying bytes. An existing copy is an error and is not
  // replaced, and any other link failure falls back to copying.
  if (::link(path.c_str(), copy.c_str()) == 0) return Status::Ok();
  if (errno == EEXIST) return Status::Error(WriteError(copy, EEXIST, ""));
  std::FILE* in = std::fopen(path.c_str(), "rbe");
  if (in == nullptr) return Status::Error(ReadErrorMessage(path, errno));
  FileRewriter out(copy, fs);
  Status s = out.Open();
  std::string chunk(kBufferSize, '\0');
  while (s.ok()) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
    if (n > 0) s = out.Write(std::string_view(chunk.data(), n));
    // A short read means either the end or an error, and ferror tells them apart.
    if (n < chunk.size()) {
      if (std::ferror(in)) s = Status::Error(ReadErrorMessage(path, EIO));
      break;
    }
  }
  std::fclose(in);
  // On any error Commit is skipped, and the rewriter's destructor removes the temporary file.
  if (s.ok()) s = out.Commit();
  return s;
}

}  // namespace vantrel
