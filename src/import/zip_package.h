// The parts of a zip package (an .xlsx or .ods workbook), read on libzip with a cap on every
// part's uncompressed size, so that a small file that inflates to gigabytes is refused while it
// streams rather than after it has filled the memory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "model/status.h"

struct zip;
struct zip_file;

namespace vantrel {

// A part inflated a piece at a time, so that a large part need not be held whole.
class ZipPartReader {
 public:
  // Appends up to `most` more bytes of the part to `text`: how many, 0 at its end. Refused (with
  // a message naming the part) once the part passes its cap or when its data is damaged.
  Result<size_t> Append(std::string& text, size_t most);
  // The size the package states for the part (0 when it states none); it may lie.
  size_t StatedSize() const { return stated_; }

 private:
  friend class ZipPackage;
  struct Closer {
    void operator()(zip_file* f) const;
  };
  ZipPartReader(zip_file* f, std::string part, size_t cap, size_t stated)
      : file_(f), part_(std::move(part)), cap_(cap), stated_(stated) {}
  std::unique_ptr<zip_file, Closer> file_;
  std::string part_;
  size_t cap_;
  size_t stated_;
  size_t read_ = 0;
};

class ZipPackage {
 public:
  // A clear message when the file is no zip package or its directory is damaged.
  static Result<ZipPackage> Open(const std::filesystem::path& path);

  // Part names compare without regard to case, as package part names do.
  bool Has(std::string_view name) const;
  // The part's uncompressed bytes; refused (with a message naming it) beyond `cap` bytes, when
  // missing, or when its data is damaged.
  Result<std::string> Read(std::string_view name, size_t cap) const;
  // The same part to inflate a piece at a time.
  Result<ZipPartReader> OpenPart(std::string_view name, size_t cap) const;

 private:
  struct Closer {
    void operator()(zip* z) const;
  };
  explicit ZipPackage(zip* z) : zip_(z) {}
  std::unique_ptr<zip, Closer> zip_;
};

}  // namespace vantrel
