// Reading archive and mask files line by line. These files come from outside (other runs, other
// machines, hand edits), so every byte is taken as it comes: lines of any length, any bytes,
// "\r\n", "\n" or a last line without an end.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/status.h"

namespace vantrel {

// Reads one line at a time; the line end ("\n", with a "\r" before it) is not part of the line.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file; the message names it and the system's error.
  Status Open(const std::filesystem::path& path);
  // The next line, or false at the end of the file or on a read error (see status()).
  bool Next(std::string_view& line);
  // Lines read so far: the number of the line Next returned last.
  long long number() const { return number_; }
  Status status() const;

 private:
  std::FILE* file_ = nullptr;
  char* buf_ = nullptr;
  size_t cap_ = 0;
  long long number_ = 0;
  int error_ = 0;
  std::filesystem::path path_;
};

// The first line of a file and its last non-empty line (which may be the first), read without
// going through the lines between. `endsWithLineEnd` tells whether the file's last byte is "\n".
struct FileEnds {
  bool empty = true;  // the file has no bytes
  std::string first;
  std::string last;
  bool lastIsFirst = true;  // the file has no line after its first (empty ones aside)
  bool endsWithLineEnd = false;
};
Result<FileEnds> ReadFileEnds(const std::filesystem::path& path);

// The texts of the cells of a line, each ended by ";"; text after the last ";" is no cell.
void SplitCells(std::string_view line, std::vector<std::string_view>& cells);

// Error messages about archive files, in the program's usual form.
std::string ReadErrorMessage(const std::filesystem::path& path, int err);
std::string QuotedPath(const std::filesystem::path& path);

}  // namespace vantrel
