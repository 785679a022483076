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

namespace vantrel {

class ZipPackage {
 public:
  // A clear message when the file is no zip package or its directory is damaged.
  static Result<ZipPackage> Open(const std::filesystem::path& path);

  // Part names compare without regard to case, as package part names do.
  bool Has(std::string_view name) const;
  // The part's uncompressed bytes; refused (with a message naming it) beyond `cap` bytes, when
  // missing, or when its data is damaged.
  Result<std::string> Read(std::string_view name, size_t cap) const;

 private:
  struct Closer {
    void operator()(zip* z) const;
  };
  explicit ZipPackage(zip* z) : zip_(z) {}
  std::unique_ptr<zip, Closer> zip_;
};

}  // namespace vantrel
