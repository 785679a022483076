/*
 * Turns the raw columns of one identification into the series the fit runs on, and refuses data
 * from which the gains cannot be found. IdentPrepare checks the inputs and the step and fixes the
 * range of table rows. It bridges each input's short gaps with Bridged, and CutPieces then splits
 * the range into runs where every input has a value and collects the output samples inside them.
 * The sample count is checked before CheckInputsMove, which works on those pieces. Range rows
 * count from s.first: a table row is s.first plus a range row.
 */
#include "ident/series.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vantrel {

namespace {

std::string Quoted(const std::string& name) {
  return "«" + name + "»";
}

// Only rows below both `to` and the column's length are read, so a column shorter than the range
// counts only its own rows; NaN and infinities are not numbers.
bool HasNumber(const std::vector<double>& v, size_t from, size_t to) {
  for (size_t r = from; r < to && r < v.size(); ++r) {
    if (std::isfinite(v[r])) return true;
  }
  return false;
}

// The input over the range with gaps of at most maxGap rows bridged by a straight line; rows of
// longer gaps, and those before the first or after the last sample, stay NaN.
std::vector<double> Bridged(const std::vector<double>& v, size_t from, size_t rows, int maxGap) {
  std::vector<double> out(rows, NAN);
  for (size_t r = 0; r < rows; ++r) {
    if (from + r < v.size() && std::isfinite(v[from + r])) out[r] = v[from + r];
  }
  // `last` equal to rows means no sample has been met yet, so the first sample bridges nothing
  // behind it.
  size_t last = rows;  // the last row with a sample
  for (size_t r = 0; r < rows; ++r) {
    if (std::isnan(out[r])) continue;
    // A gap of r-last-1 rows is bridged only when it is from 1 to maxGap rows long; a negative
    // maxGap bridges nothing. Example: 1 at row 2 and 4 at row 5 with maxGap 2 fill rows 3 and 4
    // with 2 and 3.
    if (last != rows && r - last > 1 && r - last - 1 <= static_cast<size_t>(std::max(maxGap, 0))) {
      const double a = out[last], b = out[r];
      for (size_t k = last + 1; k < r; ++k) {
        out[k] = a + (b - a) * static_cast<double>(k - last) / static_cast<double>(r - last);
      }
    }
    last = r;
  }
  return out;
}

// Pieces: runs of rows where every input has a value; the output's samples inside them.
void CutPieces(const IdentProblem& p, IdentSeries& s) {
  for (size_t r = 0; r < s.rows;) {
    const auto complete = [&](size_t row) {
      return std::all_of(s.inputs.begin(), s.inputs.end(),
                         [row](const std::vector<double>& u) { return !std::isnan(u[row]); });
    };
    if (!complete(r)) {
      ++r;
      continue;
    }
    size_t e = r;
    while (e < s.rows && complete(e)) ++e;
    // Runs of a single row are dropped, so every piece has at least two rows; r jumps past the run
    // just read.
    if (e - r >= 2) s.pieces.emplace_back(r, e);
    r = e;
  }
  for (size_t k = 0; k < s.pieces.size(); ++k) {
    for (size_t r = s.pieces[k].first; r < s.pieces[k].second; ++r) {
      const size_t row = s.first + r;
      // Output rows past the end of its column or without a finite value are left out; pieceOf
      // keeps each sample's piece, in row order.
      if (row < p.output.size() && std::isfinite(p.output[row])) {
        s.rowsUsed.push_back(r);
        s.pieceOf.push_back(k);
        s.y.push_back(p.output[row]);
      }
    }
  }
}

// Each input must move over the rows used, and no two may move in step: their gains could not
// be told apart. Both are judged on the inputs centred within their pieces.
Status CheckInputsMove(const IdentProblem& p, const IdentSeries& s) {
  const size_t m = s.inputs.size();
  std::vector<std::vector<double>> centred(m);
  for (size_t i = 0; i < m; ++i) {
    std::vector<double>& c = centred[i];
    for (const auto& [b, e] : s.pieces) {
      double mean = 0;
      for (size_t r = b; r < e; ++r) mean += s.inputs[i][r];
      mean /= static_cast<double>(e - b);
      for (size_t r = b; r < e; ++r) c.push_back(s.inputs[i][r] - mean);
    }
    double lo = INFINITY, hi = -INFINITY, scale = 0;
    for (const auto& [b, e] : s.pieces) {
      for (size_t r = b; r < e; ++r) {
        lo = std::min(lo, s.inputs[i][r]);
        hi = std::max(hi, s.inputs[i][r]);
        scale = std::max(scale, std::fabs(s.inputs[i][r]));
      }
    }
    // The spread is judged against the largest magnitude over the raw values of all pieces: a
    // column near 1000 that varies by only 1e-7 is refused. The negated test also refuses NaN.
    if (!(hi - lo > 1e-9 * std::max(scale, 1e-300))) {
      return Status::Error("Вход " + Quoted(p.inputs[i].name) +
                           " не меняется на выбранных строках: его усиление не найти");
    }
  }
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = i + 1; j < m; ++j) {
      double ab = 0, aa = 0, bb = 0;
      for (size_t r = 0; r < centred[i].size(); ++r) {
        ab += centred[i][r] * centred[j][r];
        aa += centred[i][r] * centred[i][r];
        bb += centred[j][r] * centred[j][r];
      }
      // This is a correlation of the centred inputs of 0.999 or more in magnitude; where an
      // input's centred values are all zero, both sides are zero and the pair is refused.
      if (std::fabs(ab) >= 0.999 * std::sqrt(aa * bb)) {
        return Status::Error("Входы " + Quoted(p.inputs[i].name) + " и " +
                             Quoted(p.inputs[j].name) +
                             " всегда меняются вместе: их усиления не разделить");
      }
    }
  }
  return Status::Ok();
}

}  // namespace

Result<IdentSeries> IdentPrepare(const IdentProblem& p, int parameters) {
  if (p.inputs.empty()) return Status::Error("Не выбран ни один вход");
  if (p.inputs.size() > static_cast<size_t>(kIdentMaxInputs)) {
    return Status::Error("Входов больше " + std::to_string(kIdentMaxInputs) +
                         ": для одного выхода их не больше " + std::to_string(kIdentMaxInputs));
  }
  // The negated comparison also refuses a NaN step.
  if (!(p.step > 0) || !std::isfinite(p.step)) {
    return Status::Error("Шаг по времени должен быть больше нуля");
  }
  size_t length = p.output.size();
  for (const IdentInput& in : p.inputs) length = std::max(length, in.values.size());
  IdentSeries s;
  s.first = p.firstRow;
  // A lastRow of size_t(-1) means the range runs to the end of the longest column; otherwise it
  // ends one past lastRow, cut at that length.
  const size_t end =
      std::min(length, p.lastRow == static_cast<size_t>(-1) ? length : p.lastRow + 1);
  if (s.first >= end) return Status::Error("В выбранном диапазоне строк нет данных");
  s.rows = end - s.first;

  if (!HasNumber(p.output, s.first, end)) {
    return Status::Error("В столбце " + Quoted(p.outputName) + " нет чисел");
  }
  for (const IdentInput& in : p.inputs) {
    if (!HasNumber(in.values, s.first, end)) {
      return Status::Error("В столбце " + Quoted(in.name) + " нет чисел");
    }
    s.inputs.push_back(Bridged(in.values, s.first, s.rows, p.maxGap));
  }

  CutPieces(p, s);
  // At least 30 output samples and five per unknown: 8 unknowns need 40.
  const size_t needed = static_cast<size_t>(std::max(30, 5 * parameters));
  if (s.y.size() < needed) {
    return Status::Error("Слишком мало отсчётов для расчёта: " + std::to_string(s.y.size()) +
                         ", нужно не меньше " + std::to_string(needed));
  }

  if (Status st = CheckInputsMove(p, s); !st) return st;
  return s;
}

}  // namespace vantrel
