/*
 * Reads text files from outside. LineReader hands out one line at a time from a buffer that
 * getline grows and reuses, so a returned view is valid only until the next call. It also keeps
 * the first read error for status(). ReadFileEnds takes the first line through a LineReader and
 * the last line through a second handle read backwards, and SplitCells cuts a line into cells.
 */
#include "archive/lines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace vantrel {

std::string QuotedPath(const std::filesystem::path& path) {
  return "\"" + path.string() + "\"";
}

std::string ReadErrorMessage(const std::filesystem::path& path, int err) {
  return "Ошибка чтения файла " + QuotedPath(path) + ": " + std::system_category().message(err);
}

LineReader::~LineReader() {
  if (file_ != nullptr) std::fclose(file_);
  std::free(buf_);
}

Status LineReader::Open(const std::filesystem::path& path) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "rbe");
  if (file_ == nullptr) return Status::Error(ReadErrorMessage(path, errno));
  return Status::Ok();
}

bool LineReader::Next(std::string_view& line) {
  if (file_ == nullptr) return false;
  // errno is cleared so that a failed read that sets no code is still told apart from the end of
  // the file, and is reported as EIO.
  errno = 0;
  const ssize_t n = ::getline(&buf_, &cap_, file_);
  if (n < 0) {
    if (!std::feof(file_)) error_ = errno != 0 ? errno : EIO;  // not the end: a failed read
    return false;
  }
  size_t len = static_cast<size_t>(n);
  // "\n" and then "\r" are removed, so "\r\n", "\n" and a last line with no end all give the bare
  // text.
  if (len > 0 && buf_[len - 1] == '\n') --len;
  if (len > 0 && buf_[len - 1] == '\r') --len;
  line = std::string_view(buf_, len);
  ++number_;
  return true;
}

Status LineReader::status() const {
  if (error_ != 0) return Status::Error(ReadErrorMessage(path_, error_));
  if (file_ != nullptr && std::ferror(file_)) return Status::Error(ReadErrorMessage(path_, EIO));
  return Status::Ok();
}

Result<FileEnds> ReadFileEnds(const std::filesystem::path& path) {
  LineReader reader;
  if (Status s = reader.Open(path); !s) return s;
  FileEnds ends;
  std::string_view first;
  if (!reader.Next(first)) {
    if (Status s = reader.status(); !s) return s;
    return ends;  // no bytes at all
  }
  ends.empty = false;
  ends.first = std::string(first);

  // The last line, found from the end in growing pieces so that long rows cost no more than
  // their own length.
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return Status::Error(ReadErrorMessage(path, errno));
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0) {
    const int err = errno;
    std::fclose(f);
    return Status::Error(ReadErrorMessage(path, err));
  }
  off_t pos = st.st_size;
  std::string tail;  // the bytes from pos to the end
  // Each pass reads the piece before pos and prepends it to tail. chunk follows tail's size, so
  // reads go 64 KiB, 64 KiB, 128 KiB, 256 KiB, and a long last line costs about twice its length.
  size_t chunk = 1 << 16;
  for (;;) {
    std::string_view view(tail);
    while (!view.empty() && (view.back() == '\n' || view.back() == '\r')) view.remove_suffix(1);
    const size_t nl = view.rfind('\n');
    if (nl != std::string_view::npos || pos == 0) {
      if (!tail.empty()) ends.endsWithLineEnd = tail.back() == '\n';
      ends.lastIsFirst = nl == std::string_view::npos;
      ends.last = std::string(ends.lastIsFirst ? view : view.substr(nl + 1));
      if (!ends.last.empty() && ends.last.back() == '\r') ends.last.pop_back();
      break;
    }
    const off_t take = std::min<off_t>(pos, static_cast<off_t>(chunk));
    pos -= take;
    std::string piece(static_cast<size_t>(take), '\0');
    if (::fseeko(f, pos, SEEK_SET) != 0 ||
        std::fread(piece.data(), 1, piece.size(), f) != piece.size()) {
      std::fclose(f);
      return Status::Error(ReadErrorMessage(path, EIO));
    }
    tail.insert(0, piece);
    chunk = std::max(chunk, tail.size());
  }
  std::fclose(f);
  return ends;
}

void SplitCells(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  size_t start = 0;
  // Text after the last ";" is no cell, so "a;;b" gives "a" and "". Clearing instead of rebuilding
  // reuses the vector's capacity from line to line.
  for (size_t i = line.find(';'); i != std::string_view::npos; i = line.find(';', start)) {
    cells.push_back(line.substr(start, i - start));
    start = i + 1;
  }
}

}  // namespace vantrel
