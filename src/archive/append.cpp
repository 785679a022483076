#include "archive/append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vantrel {

namespace {

std::string WriteError(const std::filesystem::path& path, int err) {
  return "Ошибка записи файла \"" + path.string() + "\": " + std::system_category().message(err);
}

}  // namespace

Status AppendWhole(const std::filesystem::path& path, std::string_view bytes, FileSystem& fs) {
  const int fd = fs.Open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC, 0);
  if (fd < 0) return Status::Error(WriteError(path, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    fs.Close(fd);
    return Status::Error(WriteError(path, err));
  }
  const off_t before = st.st_size;

  const char* p = bytes.data();
  size_t left = bytes.size();
  int err = 0;
  while (left > 0) {
    const ssize_t n = fs.Write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      err = EIO;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // A file that lost its last name while the line went in (its folder deleted under us) took
  // the line with it: the writes succeeded into a file no reader will ever open again.
  if (err == 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0) err = ENOENT;
  if (err != 0) {
    // Whatever part of the line reached the file goes again. Should even that fail, the file
    // still holds every earlier row; the message says what happened to this one.
    [[maybe_unused]] const int cut = ::ftruncate(fd, before);
    fs.Close(fd);
    return Status::Error(WriteError(path, err));
  }
  if (fs.Close(fd) != 0) {
    err = errno;
    [[maybe_unused]] const int cut = ::truncate(path.c_str(), before);
    return Status::Error(WriteError(path, err));
  }
  return Status::Ok();
}

}  // namespace vantrel
