// identify: the relations from input columns to an output column of a value table, fitted.
#include <cmath>
#include <iostream>

#include "cli/commands.h"
#include "ident/ident.h"
#include "import/xls_table.h"
#include "model/human_numbers.h"
#include "model/text.h"
#include "sim/table_calibration.h"

namespace vantrel {

namespace {

// Strips blanks and tabs from both ends: first the trailing ones one at a time, then the leading
// ones, which are cut in a single substr.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t k = 0;
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  return s.substr(k);
}

// Exit 2 covers bad options, unreadable tables and missing columns alike, keeping exit 1 for a
// refused fit.
int Usage(const std::string& message) {
  std::cerr << "vantrel-cli: " << message << '\n';
  return kExitError;
}

}  // namespace

int CmdIdentify(const IdentifyOptions& o) {
  // Written as !(step > 0) so that a NaN step is refused as well as zero and negative steps.
  if (!(o.step > 0)) return Usage("--step must be above 0");
  const int titleRow = o.titleRow > 0 ? o.titleRow : 1;
  // The defaults are title row 1 with data on the next row. For example, --title-row 3 alone makes
  // the data start at row 4.
  const int dataRow = o.dataRow > 0 ? o.dataRow : titleRow + 1;
  TProcessor proc;
  proc.xls.XLSfileName = o.file;
  proc.xls.XLStitlerow = titleRow;
  proc.xls.XLSDataRow = dataRow;
  CellTextOptions text;
  text.separator = DecimalSeparator();
  text.dates = DateTimeFormatFromLocale();
  XlsTable table;
  // A table that cannot be loaded counts as bad usage (exit 2), not as a failed fit.
  if (Status s = XlsLoadTable(1, proc, table, text); !s) return Usage(s.message());
  const int rows = table.XLSrows();
  // Without --rows, the fit runs from the data row through the table's last row.
  int from = dataRow, to = rows;
  if (o.rows) {
    const size_t colon = o.rows->find(':');
    // Text with no colon leaves both ends empty, so it is refused. Each end must be an integer
    // from 1 to 2^30.
    const std::optional<int> a = colon == std::string::npos
                                     ? std::nullopt
                                     : TryParseInt(o.rows->substr(0, colon), 1, 1 << 30);
    const std::optional<int> b = colon == std::string::npos
                                     ? std::nullopt
                                     : TryParseInt(o.rows->substr(colon + 1), 1, 1 << 30);
    if (!a || !b || *a > *b) return Usage("--rows must be FROM:TO, table rows with FROM <= TO");
    from = *a;
    // The upper end is clamped to the table. For example, --rows 5:1000 on a 200-row table fits
    // rows 5 through 200.
    to = std::min(*b, rows);
  }
  // This also catches a data row below the table's last row.
  if (from > to) return Usage("no table rows to fit");
  // Finds the first column whose title cell, once trimmed, equals the name, so when titles repeat
  // the leftmost wins. Both the title row and the data rows are passed to Cell shifted by one.
  const auto column = [&](const std::string& name) -> std::optional<std::vector<double>> {
    for (int c = 1; c <= table.XLScols(); ++c) {
      if (Trimmed(table.Cell(c, titleRow + 1)) != name) continue;
      std::vector<double> v;
      for (int r = from; r <= to; ++r) {
        // A cell that is not a number becomes NaN instead of being dropped, so every column keeps
        // one entry per table row and the rows stay aligned.
        v.push_back(CalibCellNumber(table.Cell(c, r + 1)).value_or(NAN));
      }
      return v;
    }
    return std::nullopt;
  };
  IdentProblem p;
  p.outputName = o.output;
  p.step = o.step;
  // The drift word is checked before any column is looked up.
  if (!ParseIdentDrift(o.drift, p.drift)) return Usage("--drift must be none, bias or drift");
  const auto output = column(o.output);
  if (!output)
    return Usage("no column titled \"" + o.output + "\" in row " + std::to_string(titleRow));
  p.output = *output;
  for (const std::string& name : o.inputs) {
    const auto values = column(name);
    if (!values)
      return Usage("no column titled \"" + name + "\" in row " + std::to_string(titleRow));
    // Every input starts as Auto; --structure may change it below.
    p.inputs.push_back({name, *values, IdentStructure::Auto});
  }
  for (const std::string& s : o.structures) {
    // Only the last '=' splits name from form, so a name may itself contain '='. Text without '='
    // matches no input and is reported as naming none.
    const size_t eq = s.rfind('=');
    bool found = false;
    for (IdentInput& in : p.inputs) {
      // Every input with that name takes the structure, so an input listed twice gets it on both
      // entries.
      if (eq != std::string::npos && in.name == s.substr(0, eq)) {
        if (!ParseIdentStructure(s.substr(eq + 1), in.structure)) {
          return Usage("--structure must be NAME=auto|first|second|integrating");
        }
        found = true;
      }
    }
    if (!found) return Usage("--structure names no --input: " + s);
  }
  if (o.dead) {
    const size_t colon = o.dead->find(':');
    const std::optional<double> a =
        colon == std::string::npos ? std::nullopt : TryParseReal(o.dead->substr(0, colon));
    const std::optional<double> b =
        colon == std::string::npos ? std::nullopt : TryParseReal(o.dead->substr(colon + 1));
    // The dead-time bounds are reals in the time unit and must satisfy 0 <= FROM <= TO.
    if (!a || !b || *a < 0 || *a > *b) return Usage("--dead must be FROM:TO, 0 <= FROM <= TO");
    p.deadMin = *a;
    p.deadMax = *b;
  }
  // Only a refusal from Identify itself exits 1, with its message.
  const Result<IdentResult> r = Identify(p);
  if (!r) {
    std::cerr << "vantrel-cli: " << r.message() << '\n';
    return kExitFailed;
  }
  for (const IdentRelation& rel : r->relations) {
    // Prints one line per fitted relation, with every number passed through FormatReadable.
    std::cout << rel.name << " kind=" << IdentKindWord(rel.kind)
              << " gain=" << FormatReadable(rel.gain) << " t1=" << FormatReadable(rel.t1)
              << " t2=" << FormatReadable(rel.t2) << " dead=" << FormatReadable(rel.dead)
              << " gain_se=" << FormatReadable(rel.gainSE) << '\n';
  }
  std::cout << "fit=" << FormatReadable(r->fit) << '\n';
  return kExitOk;
}

}  // namespace vantrel
