// Rows of a large model written fast. Between two steps most cells of a row keep their value
// (names, parameters, identities, texts); only outputs and variable values move. The cache keeps
// the previous row and, beside it, what each cell held then; a row walks the model once,
// compares, copies the bytes of unchanged cells from the previous row in long runs, and formats
// only the cells that moved. Its bytes are always exactly those of AppendArchiveRow.
#pragma once

#include <memory>
#include <string_view>

#include "model/workspace.h"

namespace vantrel {

class ArchiveRowCache {
 public:
  ArchiveRowCache();
  ~ArchiveRowCache();
  ArchiveRowCache(ArchiveRowCache&&) noexcept;
  ArchiveRowCache& operator=(ArchiveRowCache&&) noexcept;
  // A copy starts empty: the cache only saves time, and the copied state would be megabytes.
  ArchiveRowCache(const ArchiveRowCache&);
  ArchiveRowCache& operator=(const ArchiveRowCache&);

  // The row line for the model now: `stamp` + ";", every value cell followed by ";", then
  // `lineEnd`. The view stays valid until the next Row or Reset.
  std::string_view Row(const Workspace& ws, std::string_view stamp, std::string_view lineEnd);

  // Forgets the previous row; the next one is written from scratch.
  void Reset();

  // Bytes held: the two row buffers and what the cells held.
  size_t MemoryBytes() const;

  struct Memo;  // defined and used in row_cache.cpp only

 private:
  std::unique_ptr<Memo> memo_;
};

}  // namespace vantrel
