// The data of one identification as the fit uses them: the rows of the range cut into pieces
// where an input has a long gap, short gaps bridged, the output's samples that count, and the
// checks that refuse data from which no sound answer can come.
#pragma once

#include <utility>
#include <vector>

#include "ident/ident.h"

namespace vantrel {

struct IdentSeries {
  size_t first = 0;  // the table row of range row 0
  size_t rows = 0;   // rows in the range
  // Pieces of the range, [begin, end) in range rows: every input has a value on each row.
  std::vector<std::pair<size_t, size_t>> pieces;
  // The inputs per range row, gaps bridged (NaN outside the pieces).
  std::vector<std::vector<double>> inputs;
  // The rows where the output has a sample inside a piece, their piece and their sample.
  std::vector<size_t> rowsUsed;
  std::vector<size_t> pieceOf;
  std::vector<double> y;
};

// Cuts and bridges the data and checks them: each column has numbers, there are enough output
// samples for `parameters` unknowns, every input moves, no two inputs move together.
Result<IdentSeries> IdentPrepare(const IdentProblem& problem, int parameters);

}  // namespace vantrel
