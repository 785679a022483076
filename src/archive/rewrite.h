// Replacing a file whose new content is produced piece by piece (an archive re-laid under a new
// header can be far larger than memory should hold), and keeping a copy of a file before that.
// Like the atomic save of application files, the new content goes to a temporary file in the same
// folder and is renamed over the target only when complete; any failure leaves the target as it
// was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "model/status.h"

namespace vantrel {

class FileRewriter {
 public:
  FileRewriter(std::filesystem::path target, FileSystem& fs);
  ~FileRewriter();  // an unfinished rewrite removes its temporary file
  FileRewriter(const FileRewriter&) = delete;
  FileRewriter& operator=(const FileRewriter&) = delete;

  Status Open();
  // Buffered; the first failure is kept and returned by every later call.
  Status Write(std::string_view bytes);
  // Writes what is buffered, makes it durable and renames it over the target.
  Status Commit();

 private:
  Status Flush();
  Status Fail(int err, std::string_view what = {});

  std::filesystem::path target_;
  std::filesystem::path tmp_;
  FileSystem& fs_;
  int fd_ = -1;
  std::string buffer_;
  Status status_ = Status::Ok();
};

// Makes `copy` (a name that must not exist yet) hold what `path` holds now: a hard link where the
// file system has them, which costs nothing and cannot half-fail, otherwise a byte copy.
Status KeepCopy(const std::filesystem::path& path, const std::filesystem::path& copy,
                FileSystem& fs);

}  // namespace vantrel
