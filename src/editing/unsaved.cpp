/*
 * Keeps a std::hash digest of each application's AppFileBytes, keyed by serial. Changed is true
 * when no digest is remembered or the current bytes hash differently; the one-argument forms
 * compute those bytes themselves.
 */
#include "editing/unsaved.h"

#include <functional>
#include <string_view>

#include "files/app_file.h"

namespace vantrel {

namespace {

size_t Digest(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

}  // namespace

void SavedStates::Remember(const TApp& app) {
  Remember(app, AppFileBytes(app));
}

void SavedStates::Remember(const TApp& app, std::string_view bytes) {
  digests_[app.Serial] = Digest(bytes);
}

bool SavedStates::Changed(const TApp& app) const {
  return Changed(app, AppFileBytes(app));
}

bool SavedStates::Changed(const TApp& app, std::string_view bytes) const {
  const auto it = digests_.find(app.Serial);
  return it == digests_.end() || it->second != Digest(bytes);
}

}  // namespace vantrel
