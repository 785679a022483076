/*
 * Builds the static gain matrix from a relation matrix's active MV inputs to its active CV outputs
 * and checks it as the controller will use it. CheckGains first marks MVs that move nothing, CVs
 * that nothing moves, and integrating CVs. It then compares directions and takes a condition
 * number only on what is left, so the marker gain of an integrating relation never enters those
 * figures. RelativeGainsOf turns a user's named pick into positions, refuses picks that cannot
 * give an array, and hands the square sub-matrix to RelativeGainArray. Every finding and refusal
 * is a user-facing sentence.
 */
#include "gains/gain_checks.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/human_numbers.h"
#include "model/text.h"

namespace vantrel {
namespace {

using Eigen::MatrixXd;

// A variable that Find does not return, or one switched off, is left out of the matrix altogether.
bool Active(const TPV* pv) {
  return pv && pv->ActMode != kModeInactive;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// The angle in degrees between the lines of two gain vectors (opposite vectors lie on one
// line: the controller cannot move them apart either). From the chord between the unit
// vectors, which stays exact for the small angles that matter here, where an arc cosine does
// not.
double LineAngle(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
  const Eigen::VectorXd u = a.normalized();
  // Flipping b when the dot product is negative puts both unit vectors on one side, so the angle
  // lies between 0 and 90 degrees: (1,0) and (-1,0) give 0, not 180.
  const Eigen::VectorXd v = a.dot(b) < 0 ? Eigen::VectorXd(-b.normalized()) : b.normalized();
  // A chord of length c between unit vectors spans 2·asin(c/2). For (1,0) and (0,1) the chord is
  // √2, asin(0.707) is 45°, and the angle is 90°.
  return 2 * std::asin(std::min(1.0, (u - v).norm() / 2)) * 180 / std::numbers::pi;
}

// What the controller can use of the gains: the rows that move some CV, the columns that some
// row moves and that no integrating relation feeds.
struct UsedPart {
  std::vector<size_t> rows, columns;
};

// Pairs of vectors (rows of `m` when byRows, else columns) closer than kCollinearAngleDeg whose
// gains together reach at least two entries of the other side; `say` words each pair.
template <typename Say>
void CollinearPairs(const MatrixXd& m, bool byRows, Say say) {
  const Eigen::Index n = byRows ? m.rows() : m.cols();
  const auto vec = [&](Eigen::Index k) -> Eigen::VectorXd {
    return byRows ? Eigen::VectorXd(m.row(k).transpose()) : Eigen::VectorXd(m.col(k));
  };
  for (Eigen::Index a = 0; a < n; ++a) {
    for (Eigen::Index b = a + 1; b < n; ++b) {
      const Eigen::VectorXd va = vec(a), vb = vec(b);
      std::vector<Eigen::Index> reached;
      for (Eigen::Index k = 0; k < va.size(); ++k) {
        // An entry counts as reached when either vector has a non-zero gain there.
        if (!IsZero(va[k]) || !IsZero(vb[k])) reached.push_back(k);
      }
      // With one reached entry both vectors lie along a single axis and would always look
      // collinear. Rows (3,0) and (-1,0) reach only column 0, so they are skipped.
      if (reached.size() < 2) continue;
      const double angle = LineAngle(va, vb);
      // Indices a and b are positions in m, with a < b, so each pair is worded once.
      if (angle < kCollinearAngleDeg) say(a, b, reached, angle);
    }
  }
}

}  // namespace

GainMatrix GainMatrixOf(const TTun& tun, const TProcessor& proc) {
  GainMatrix g;
  std::vector<int> rows, columns;
  // Inputs and outputs of tun are numbered from 1. The kept tun indices are needed later to read
  // Ctrl and TF for each cell.
  for (int i = 1; i <= tun.HVN(); ++i) {
    const TPV* in = proc.PVs.Find(tun.HVID[i]);
    if (!Active(in) || in->role != kRoleMV) continue;
    rows.push_back(i);
    g.mvs.push_back(in->name);
  }
  for (int j = 1; j <= tun.VVN(); ++j) {
    const TPV* out = proc.PVs.Find(tun.VVID[j]);
    if (!Active(out) || out->role != kRoleCV) continue;
    columns.push_back(j);
    g.cvs.push_back(out->name);
  }
  // Rows outside and columns inside lay the gains out row by row, the order GainMatrix::At reads.
  for (int i : rows) {
    for (int j : columns) {
      // A relation that does not control gives exactly 0, so CheckGains treats it as no effect.
      g.gains.push_back(tun.Ctrl(i, j) == kCtrlControl ? TFGain(tun.TF(i, j), proc) : 0.0);
    }
  }
  return g;
}

GainCheck CheckGains(const GainMatrix& g) {
  GainCheck check;
  const size_t nm = g.mvs.size(), nc = g.cvs.size();
  std::vector<bool> rowMoves(nm), columnMoved(nc), integrating(nc);
  for (size_t r = 0; r < nm; ++r) {
    for (size_t c = 0; c < nc; ++c) {
      const double k = g.At(r, c);
      if (IsZero(k)) continue;
      // A row counts as moving even if everything it reaches is integrating. Such a row is kept in
      // the used rows, while its columns are dropped below.
      rowMoves[r] = columnMoved[c] = true;
      // The flag gives one finding per CV, naming the first MV in row order whose gain exceeds the
      // limit.
      if (std::abs(k) > kIntegratingGainLimit && !integrating[c]) {
        integrating[c] = true;
        check.findings.push_back("Связь " + g.mvs[r] + " → " + g.cvs[c] +
                                 " интегрирующая: " + g.cvs[c] +
                                 " не входит в число обусловленности и в сравнение направлений.");
      }
    }
  }
  // Findings follow this order: integrating relations, idle MVs, unmoved CVs, collinear MVs,
  // collinear CVs, conditioning.
  UsedPart used;
  for (size_t r = 0; r < nm; ++r) {
    if (rowMoves[r]) {
      used.rows.push_back(r);
    } else {
      check.findings.push_back(
          g.mvs[r] + " не действует ни на одну CV: регулятор не станет двигать " + g.mvs[r] + ".");
    }
  }
  for (size_t c = 0; c < nc; ++c) {
    if (!columnMoved[c]) {
      check.findings.push_back("На " + g.cvs[c] +
                               " не действует ни одна MV: регулятор не сможет вести " + g.cvs[c] +
                               ".");
    } else if (!integrating[c]) {
      // Integrating columns are left out here, so the marker gain cannot dominate the angle and
      // singular value figures.
      used.columns.push_back(c);
    }
  }
  // With nothing left, condition stays empty, and GainConditionText shows it as not defined.
  if (used.rows.empty() || used.columns.empty()) return check;

  // Row r of m is row used.rows[r] of g, and column c is column used.columns[c]. Indices that come
  // back from CollinearPairs must be mapped through used.
  MatrixXd m(used.rows.size(), used.columns.size());
  for (size_t r = 0; r < used.rows.size(); ++r) {
    for (size_t c = 0; c < used.columns.size(); ++c) m(r, c) = g.At(used.rows[r], used.columns[c]);
  }
  // Maps positions in m back to names through the used rows or columns they came from.
  const auto names = [](const std::vector<std::string>& all, const std::vector<size_t>& at,
                        const std::vector<Eigen::Index>& which) {
    std::vector<std::string> out;
    for (Eigen::Index k : which) out.push_back(all[at[k]]);
    return out;
  };
  // Rows are compared here: two MVs that move the same CVs in nearly the same proportions.
  CollinearPairs(m, true, [&](Eigen::Index a, Eigen::Index b, const auto& reached, double angle) {
    check.findings.push_back(g.mvs[used.rows[a]] + " и " + g.mvs[used.rows[b]] + " действуют на " +
                             Joined(names(g.cvs, used.columns, reached)) +
                             " почти одинаково (угол " + FormatReal(angle) +
                             "°): регулятор не сможет развести их.");
  });
  // Columns are compared here: two CVs that answer the MVs in nearly the same proportions.
  CollinearPairs(m, false, [&](Eigen::Index a, Eigen::Index b, const auto& reached, double angle) {
    check.findings.push_back(g.cvs[used.columns[a]] + " и " + g.cvs[used.columns[b]] +
                             " отвечают на " + Joined(names(g.mvs, used.rows, reached)) +
                             " почти одинаково (угол " + FormatReal(angle) +
                             "°): регулятор не сможет вести их порознь.");
  });

  // JacobiSVD returns the singular values in decreasing order, so s[0] is the largest and the last
  // is the smallest. There are min(rows, cols) of them.
  const Eigen::JacobiSVD<MatrixXd> svd(m);
  const Eigen::VectorXd s = svd.singularValues();
  const double largest = s[0];
  // The tolerance scales with the largest value and the matrix size. For a 3×2 m with largest 10
  // it is about 10·3·2.2e-16 ≈ 6.7e-15. An all-zero m has tolerance 0 and rank 0, so it is
  // reported singular.
  const double tolerance = largest * static_cast<double>(std::max(m.rows(), m.cols())) *
                           std::numeric_limits<double>::epsilon();
  const Eigen::Index rank = (s.array() > tolerance).count();
  // For a non-square m, full rank means min(rows, cols). Three MVs on two CVs with s = (4, 0) give
  // rank 1 of 2.
  if (rank < s.size()) {
    check.condition = std::numeric_limits<double>::infinity();
    check.findings.push_back("Матрица коэффициентов вырождена (ранг " + std::to_string(rank) +
                             " из " + std::to_string(s.size()) +
                             "): регулятор не сможет вести все CV независимо.");
  } else {
    // For example, s = (50, 0.02) gives 2500, which is above kConditionLimit and produces the
    // finding.
    check.condition = largest / s[s.size() - 1];
    if (*check.condition > kConditionLimit) {
      check.findings.push_back("Матрица коэффициентов плохо обусловлена (число обусловленности " +
                               FormatReal(*check.condition) +
                               "): малые ошибки модели сильно изменят ходы MV.");
    }
  }
  return check;
}

std::string GainConditionText(const GainCheck& check) {
  // The empty case is tested first, because the optional is dereferenced only after it.
  if (!check.condition) return "не определено";
  if (std::isinf(*check.condition)) return "бесконечно";
  return FormatReal(*check.condition);
}

std::vector<double> RelativeGainArray(const GainMatrix& g, const std::vector<size_t>& mvs,
                                      const std::vector<size_t>& cvs) {
  const size_t n = mvs.size();
  // Both an empty pick and one with unequal counts give the same empty result as a singular
  // matrix.
  if (n == 0 || cvs.size() != n) return {};
  MatrixXd m(n, n);
  for (size_t r = 0; r < n; ++r) {
    for (size_t c = 0; c < n; ++c) {
      // Positions outside g also give an empty result, so nothing is read out of range.
      if (mvs[r] >= g.mvs.size() || cvs[c] >= g.cvs.size()) return {};
      m(r, c) = g.At(mvs[r], cvs[c]);
    }
  }
  const Eigen::FullPivLU<MatrixXd> lu(m);
  // FullPivLU decides invertibility with its own threshold, so a nearly singular sub-matrix can
  // also be refused here.
  if (!lu.isInvertible()) return {};
  // Each entry is the gain times the matching entry of the transposed inverse. For [[2,1],[1,2]]
  // the inverse is (1/3)[[2,-1],[-1,2]], which gives [[4/3,-1/3],[-1/3,4/3]]. Every row and every
  // column sums to 1.
  const MatrixXd rga = m.cwiseProduct(lu.inverse().transpose());
  std::vector<double> out;
  for (size_t r = 0; r < n; ++r) {
    for (size_t c = 0; c < n; ++c) out.push_back(rga(r, c));
  }
  return out;
}

PickedRga RelativeGainsOf(const GainMatrix& g, const std::vector<std::string>& mvs,
                          const std::vector<std::string>& cvs) {
  // The names are copied before any check, so every outcome, refused or not, carries the pick as
  // made.
  PickedRga out;
  out.mvs = mvs;
  out.cvs = cvs;
  // Returns a copy of out with the kind and the sentence set, ending the function on the first
  // failure.
  const auto refuse = [&out](PickedRga::Kind kind, std::string message) {
    out.kind = kind;
    out.message = std::move(message);
    return out;
  };
  if (mvs.empty() || cvs.empty()) {
    return refuse(PickedRga::Kind::BadPick, "Отметьте MV и CV, для которых рассчитать ОМУ.");
  }
  if (mvs.size() != cvs.size()) {
    return refuse(PickedRga::Kind::BadPick, "Отмечено MV: " + std::to_string(mvs.size()) +
                                                ", CV: " + std::to_string(cvs.size()) +
                                                ". Для ОМУ нужно поровну MV и CV.");
  }
  // Positions of the picked names among `all`, or the sentence naming the first that fails.
  const auto find = [](const std::vector<std::string>& all, const std::vector<std::string>& picked,
                       const char* role, std::vector<size_t>& at) -> std::string {
    for (size_t k = 0; k < picked.size(); ++k) {
      const auto it = std::find(all.begin(), all.end(), picked[k]);
      if (it == all.end()) return "В матрице нет " + std::string(role) + " " + picked[k] + ".";
      // The repeat test looks only at earlier picks, so the second occurrence is the one named.
      // For a pick of (A, B, A) the sentence names A at the third place. An unknown name is
      // reported before a repeat.
      if (std::find(picked.begin(), picked.begin() + static_cast<std::ptrdiff_t>(k), picked[k]) !=
          picked.begin() + static_cast<std::ptrdiff_t>(k)) {
        return picked[k] + " отмечена дважды.";
      }
      at.push_back(static_cast<size_t>(it - all.begin()));
    }
    return {};
  };
  std::vector<size_t> rows, columns;
  // MVs are checked before CVs, so when both picks are bad only the MV sentence is given.
  if (std::string m = find(g.mvs, mvs, "MV", rows); !m.empty()) {
    return refuse(PickedRga::Kind::BadPick, m);
  }
  if (std::string m = find(g.cvs, cvs, "CV", columns); !m.empty()) {
    return refuse(PickedRga::Kind::BadPick, m);
  }
  // An integrating cell has no steady-state gain, so the pick is refused before any array is
  // built. Kind is None because the pick itself is well formed.
  for (size_t r : rows) {
    for (size_t c : columns) {
      if (std::abs(g.At(r, c)) > kIntegratingGainLimit) {
        return refuse(PickedRga::Kind::None, "Связь " + g.mvs[r] + " → " + g.cvs[c] +
                                                 " интегрирующая: её установившегося "
                                                 "коэффициента нет, и ОМУ не определена.");
      }
    }
  }
  out.values = RelativeGainArray(g, rows, columns);
  // At this point the sub-matrix is square and in range, so an empty array can only mean it is
  // singular.
  if (out.values.empty()) {
    return refuse(PickedRga::Kind::None,
                  "Коэффициенты от " + Joined(mvs) + " к " + Joined(cvs) +
                      " образуют вырожденную матрицу: ОМУ не определена, и регулятор не сможет "
                      "вести эти CV этими MV независимо.");
  }
  out.kind = PickedRga::Kind::Array;
  return out;
}

std::string RgaText(double x) {
  return FormatReadable(x, 3);
}

}  // namespace vantrel
