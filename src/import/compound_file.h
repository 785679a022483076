// The streams of a compound document (the container of Excel 97-2003 workbooks): a small file
// system of fixed-size sectors chained through an allocation table, with short streams kept in a
// mini stream of 64-byte sectors. Every chain and size is checked against the file, so a damaged
// or crafted container gives a message, never a read outside it or an endless loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/status.h"

namespace vantrel {

class CompoundFile {
 public:
  // Reads the whole file (at most `cap` bytes) and checks its header.
  static Result<CompoundFile> Open(const std::filesystem::path& path, size_t cap);
  static Result<CompoundFile> FromBytes(std::string bytes);

  // The stream of the first entry with the name (compared without regard to ASCII case), or an
  // empty result when there is none: `found` tells the two apart.
  Result<std::string> Stream(std::u16string_view name, bool& found) const;

 private:
  CompoundFile() = default;
  Result<std::string> ReadChain(uint32_t first, size_t size, size_t sectorSize,
                                const std::string& table, const std::string& data,
                                size_t dataOffset) const;

  std::string bytes_;
  unsigned sectorShift_ = 9;
  std::string fat_;        // the allocation table, 32-bit entries
  std::string miniFat_;    // the mini stream's allocation table
  std::string directory_;  // 128-byte entries
  std::string miniStream_;
  size_t miniCutoff_ = 4096;
};

}  // namespace vantrel
