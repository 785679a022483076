#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace vantrel {

namespace {

class PosixFileSystem final : public FileSystem {
 public:
  int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t Write(int fd, const void* data, size_t size) override { return ::write(fd, data, size); }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Rename(const char* from, const char* to) override { return ::rename(from, to); }
  int Unlink(const char* path) override { return ::unlink(path); }
};

std::string SystemText(int err) {
  return std::system_category().message(err);
}

std::string Quoted(const std::filesystem::path& p) {
  return "\"" + p.string() + "\"";
}

// A name in the target's folder that no other writer is using; hidden, so that a file manager
// showing the folder during the save does not offer it.
std::filesystem::path TempName(const std::filesystem::path& target, std::mt19937_64& rng) {
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".~%016llx.tmp", static_cast<unsigned long long>(rng()));
  return target.parent_path() / ("." + target.filename().string() + suffix);
}

// The target with symbolic links resolved; the path itself when it is no link or a broken one.
std::filesystem::path ResolveTarget(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, ec)) {
    std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = real;
  }
  if (!target.has_parent_path()) target = std::filesystem::path(".") / target;
  return target;
}

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           FileSystem& fs) {
  const std::filesystem::path target = ResolveTarget(path);
  const std::string failed = "Ошибка записи файла " + Quoted(path) + ": ";

  std::random_device seed;
  std::mt19937_64 rng((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ ::getpid());
  std::filesystem::path tmp;
  int fd = -1;
  int err = 0;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = TempName(target, rng);
    fd = fs.Open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      err = errno;
      if (err != EEXIST) break;
    }
  }
  if (fd < 0) {
    return Status::Error(failed + "не удалось создать временный файл в папке " +
                         Quoted(target.parent_path()) + ": " + SystemText(err));
  }

  // Everything after this point must either end in the rename or remove the temporary file.
  auto abandon = [&](int error, std::string_view what) {
    if (fd >= 0) fs.Close(fd);
    fs.Unlink(tmp.c_str());
    std::string message = failed;
    if (!what.empty()) message.append(what).append(": ");
    return Status::Error(message + SystemText(error));
  };

  // A replaced file keeps its permissions; a new one gets the usual ones (umask applies).
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

  constexpr size_t kChunk = size_t{1} << 20;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = fs.Write(fd, p, std::min(left, kChunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno, "");
    }
    if (n == 0) return abandon(EIO, "");
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fs.Fsync(fd) != 0) return abandon(errno, "");
  const int closed = fs.Close(fd);
  fd = -1;
  if (closed != 0) return abandon(errno, "");
  if (fs.Rename(tmp.c_str(), target.c_str()) != 0) {
    return abandon(errno, "не удалось заменить прежний файл");
  }

  // Make the rename itself durable. The new file is already in place, so a failure here is not
  // reported: the save has happened.
  const std::filesystem::path dir = target.parent_path();
  const int dirFd = fs.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dirFd >= 0) {
    fs.Fsync(dirFd);
    fs.Close(dirFd);
  }
  return Status::Ok();
}

}  // namespace vantrel
