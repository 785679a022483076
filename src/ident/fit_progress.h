// How far a fit got, told to the caller's progress callback: the fit runs in stages (the start,
// each structure tried, the last refinement), and every iteration inside one asks the callback
// whether to go on. A stop is thrown as IdentStopped and caught where the fit began.
#pragma once

#include <algorithm>
#include <cstddef>

#include "ident/ident.h"

namespace vantrel {

struct IdentStopped {};

class IdentTicker {
 public:
  explicit IdentTicker(const IdentProgress& progress) : progress_(progress) {}
  void SetStages(size_t stages) { stages_ = std::max<size_t>(stages, 1); }
  void NextStage() { ++stage_; }
  void Tick() const {
    if (!progress_) return;
    const double done = std::min(1.0, static_cast<double>(stage_) / static_cast<double>(stages_));
    if (!progress_(done)) throw IdentStopped{};
  }

 private:
  const IdentProgress& progress_;
  size_t stage_ = 0, stages_ = 1;
};

}  // namespace vantrel
