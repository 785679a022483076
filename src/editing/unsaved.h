// Which open applications differ from their files: each application's file bytes are remembered
// (as a digest) when it is created, opened or saved, and compared with the bytes it would be
// saved as now, so every change counts whichever page or dialog made it, and a command that
// changed nothing marks nothing. An application with nothing remembered, one reopened from a
// recovery copy, has never been saved where the user keeps it and counts as changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "model/records.h"

namespace vantrel {

class SavedStates {
 public:
  // The application as it stands is what its file holds (or, for a new one, the starting point).
  void Remember(const TApp& app);
  // The same, with `bytes` its bytes now (AppFileBytes), when the caller has them already.
  void Remember(const TApp& app, std::string_view bytes);
  // Whether saving the application now would write something else than was remembered;
  // `bytes` are its bytes now (AppFileBytes), when the caller has them already.
  bool Changed(const TApp& app) const;
  bool Changed(const TApp& app, std::string_view bytes) const;

 private:
  std::unordered_map<uint64_t, size_t> digests_;  // by TApp::Serial, never reused
};

}  // namespace vantrel
