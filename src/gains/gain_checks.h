// Checks of a relation matrix's static gains, as the move optimizer reads them: whether the
// controller can tell its MVs (and its CVs) apart, how well the gain matrix is conditioned,
// which CVs no MV moves and which MVs move no CV. Each finding is a sentence for the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace vantrel {

// Two gain rows (or columns) closer than this angle, in degrees, are taken as one direction.
inline constexpr double kCollinearAngleDeg = 5;
// A condition number above this marks a matrix whose moves follow small model errors.
inline constexpr double kConditionLimit = 1000;

// The static gains from the MVs (rows) to the CVs (columns) of one relation matrix, row by row.
// An integrating relation keeps its marker gain (kTFIntegratingGain).
struct GainMatrix {
  std::vector<std::string> mvs;
  std::vector<std::string> cvs;
  std::vector<double> gains;  // mvs.size() x cvs.size(), row by row

  double At(size_t mv, size_t cv) const { return gains[mv * cvs.size() + cv]; }
};

// The gains of a matrix: rows are its inputs whose variable is an MV, columns its outputs whose
// variable is a CV, inactive variables left out. A cell holds the relation's gain (TFGain) when
// the relation controls (Ctrl 1), else 0.
GainMatrix GainMatrixOf(const TTun& tun, const TProcessor& proc);

struct GainCheck {
  // The ratio of the largest to the smallest singular value of the gains that the controller
  // can use (MVs that move some CV, CVs that some MV moves, no integrating CV); infinite when
  // they are singular, empty when nothing is left.
  std::optional<double> condition;
  std::vector<std::string> findings;  // one sentence each
};

GainCheck CheckGains(const GainMatrix& g);

// The condition number as the user reads it: a number, "бесконечно" or "не определено".
std::string GainConditionText(const GainCheck& check);

// The relative gain array of the square sub-matrix of rows `mvs` and columns `cvs` (0-based
// positions in g), row by row; empty when the sub-matrix is not square or is singular.
std::vector<double> RelativeGainArray(const GainMatrix& g, const std::vector<size_t>& mvs,
                                      const std::vector<size_t>& cvs);

// The relative gain array of the MVs and CVs a user picks by name, as rows and columns in the
// order picked, or the sentence that says why there is none.
struct PickedRga {
  enum class Kind {
    Array,    // `values` holds the array
    BadPick,  // the pick itself cannot give one: nothing, unequal counts, a name twice or unknown
    None,     // the picked gains give none: singular, or an integrating relation among them
  };
  Kind kind = Kind::BadPick;
  std::vector<std::string> mvs, cvs;
  std::vector<double> values;  // mvs.size() x cvs.size(), row by row
  std::string message;         // the sentence, unless kind is Array
};
PickedRga RelativeGainsOf(const GainMatrix& g, const std::vector<std::string>& mvs,
                          const std::vector<std::string>& cvs);

// An entry of the array as it is shown: 3 significant digits.
std::string RgaText(double x);

}  // namespace vantrel
