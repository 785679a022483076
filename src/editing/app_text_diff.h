// Two states of one application compared through their file bytes (AppFileBytes): which records
// changed, told in a few words ("изменение связи FIC101 → TI301", "удаление переменной TI301"),
// and the smallest byte ranges that turn one state into the other, so that an undo step keeps a
// few hundred bytes rather than a copy of a processor that writes twenty megabytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace vantrel {

// One range of bytes replaced: the old bytes hold `before` at `at`, the new ones `after` there.
struct TextHunk {
  size_t at = 0;
  std::string before;
  std::string after;
};

// How to go from one state to the other, hunks in ascending order and apart.
struct TextChange {
  std::vector<TextHunk> hunks;
  std::string name;  // what the change did, as the undo menu item names it
  size_t Bytes() const;
};

// The change from `before` to `after` (the bytes of `app` as it stands now), or nothing when
// they are equal. Records are matched by their place in the file; the name takes the names of
// variables, matrices and processors from the bytes themselves (of `before` for what was
// removed) and the variables of a relation from `app`.
std::optional<TextChange> CompareAppBytes(std::string_view before, std::string_view after,
                                          const TApp& app);

// The value of `key` in the application's own section of `bytes`, as UTF-8; "" when none.
std::string AppSectionField(std::string_view bytes, std::string_view key);

// The new bytes from the old ones (Forward) or the old from the new (Back); nothing when the
// bytes are not those the change was made from.
std::optional<std::string> ApplyForward(std::string_view before, const TextChange& change);
std::optional<std::string> ApplyBack(std::string_view after, const TextChange& change);

}  // namespace vantrel
