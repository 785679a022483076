#include "editing/unsaved.h"

#include <functional>
#include <string>
#include <string_view>

#include "files/app_file.h"

namespace vantrel {

namespace {

size_t Digest(const TApp& app) {
  return std::hash<std::string_view>{}(AppFileText(app));
}

}  // namespace

void SavedStates::Remember(const TApp& app) {
  digests_[app.Serial] = Digest(app);
}

bool SavedStates::Changed(const TApp& app) const {
  const auto it = digests_.find(app.Serial);
  return it == digests_.end() || it->second != Digest(app);
}

}  // namespace vantrel
