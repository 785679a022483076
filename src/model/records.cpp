/*
 * Builds the unit transfer function, draws the revision numbers of relation matrices, and keeps a
 * TTun's per-pair grids in one column-major vector each, resized by copying the cells both sizes
 * share.
 */
#include "model/records.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace vantrel {

TTF UnitTransferFunction() {
  TTF tf;
  tf.k = 1;
  tf.num = "1";
  tf.denum = "1";
  tf.typ = 2;
  return tf;
}

uint64_t RelationsRevision::Number() const {
  static std::atomic<uint64_t> drawn{0};
  // A number is drawn only when asked for after a Mark; the +1 keeps 0 free as the mark.
  if (number_ == 0) number_ = drawn.fetch_add(1, std::memory_order_relaxed) + 1;
  return number_;
}

void TTun::Resize(int hvn, int vvn) {
  hvn = std::clamp(hvn, 0, kMaxTunSide);
  vvn = std::clamp(vvn, 0, kMaxTunSide);
  if (hvn == hvn_ && vvn == vvn_) return;
  revision_.Mark();
  const size_t cells = static_cast<size_t>(hvn) * static_cast<size_t>(vvn);
  std::vector<TTF> tf(cells);
  std::vector<uint8_t> ctrl(cells, 0);
  std::vector<double> kmodel(cells, 0.0);
  const int keepRows = std::min(hvn, hvn_);
  const int keepCols = std::min(vvn, vvn_);
  for (int i = 1; i <= keepRows; ++i) {
    for (int j = 1; j <= keepCols; ++j) {
      const size_t from = Cell(i, j);
      // The target index uses the new row count while Cell still uses the old one, so hvn_ changes
      // only after the loop: 2x2 to 3x2 moves (2,2) from 3 to 4.
      const size_t to = static_cast<size_t>(j - 1) * static_cast<size_t>(hvn) + (i - 1);
      tf[to] = std::move(tf_[from]);
      ctrl[to] = ctrl_[from];
      kmodel[to] = kmodel_[from];
    }
  }
  tf_ = std::move(tf);
  ctrl_ = std::move(ctrl);
  kmodel_ = std::move(kmodel);
  hvn_ = hvn;
  vvn_ = vvn;
  // Removed rows keep their MVTF and corrector entries; only growth adds unit functions.
  if (static_cast<int>(MVTF.size()) < hvn) MVTF.resize(hvn, UnitTransferFunction());
  if (static_cast<int>(corrector.size()) < hvn) corrector.resize(hvn, UnitTransferFunction());
}

size_t TTun::Cell(int i, int j) const {
  if (i < 1 || i > hvn_ || j < 1 || j > vvn_)
    throw std::out_of_range("relation cell outside the matrix");
  return static_cast<size_t>(j - 1) * static_cast<size_t>(hvn_) + static_cast<size_t>(i - 1);
}

}  // namespace vantrel
