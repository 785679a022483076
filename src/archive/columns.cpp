/*
 * Builds the archive's header line and its data rows from one traversal: Walk drives either
 * HeaderSink, which writes each field's name, or RowSink, which writes its value. Every method of
 * either sink writes exactly one ";" per call, so names and cells line up one to one.
 * ArchiveModelCells runs both and pairs them, and ArchiveLayoutKey sums up the counts that shape
 * the header.
 */
#include "archive/columns.h"

#include <charconv>

#include "archive/cell_text.h"
#include "archive/walk.h"
#include "model/codepage.h"
#include "model/text.h"

namespace vantrel {

namespace {

using namespace archive_walk;

// ---- cell texts -------------------------------------------------------------------------------

void AppendInt(std::string& out, long long v) {
  char buf[kMaxIntCell];
  out.append(buf, WriteArchiveInt(buf, v));
}

// Both integer overloads go through AppendInt, so a uint8_t comes out as digits (7 gives "7") and
// not as a character; only reals use the separator.
void AppendValue(std::string& out, int v, char) {
  AppendInt(out, v);
}
void AppendValue(std::string& out, uint8_t v, char) {
  AppendInt(out, v);
}
void AppendValue(std::string& out, double v, char sep) {
  AppendArchiveReal(out, v, sep);
}

// ---- the sinks --------------------------------------------------------------------------------

// Writes column names: the current prefix ("App1.Processor2.") and the attribute.
struct HeaderSink {
  static constexpr bool kNames = true;
  std::string& out;
  std::string prefix;

  // Every kind of field, lists and matrices included, gives exactly one name, matching the single
  // cell RowSink writes for the same call.
  void Col(std::string_view attr) {
    out += prefix;
    out += attr;
    out += ';';
  }
  void Text(std::string_view a, std::string_view) { Col(a); }
  void Int(std::string_view a, long long) { Col(a); }
  void Bool(std::string_view a, bool) { Col(a); }
  void Real(std::string_view a, double) { Col(a); }
  void Empty(std::string_view a) { Col(a); }
  template <class L>
  void List(std::string_view a, const L&, int) {
    Col(a);
  }
  template <class F>
  void Matrix(std::string_view a, int, int, F&&) {
    Col(a);
  }
};

// Writes cells.
struct RowSink {
  static constexpr bool kNames = false;
  std::string& out;
  char sep;

  void Text(std::string_view, std::string_view v) {
    AppendArchiveText(out, v);
    out += ';';
  }
  void Int(std::string_view, long long v) {
    AppendInt(out, v);
    out += ';';
  }
  void Bool(std::string_view, bool v) { out += v ? "True;" : "False;"; }
  void Real(std::string_view, double v) {
    AppendArchiveReal(out, v, sep);
    out += ';';
  }
  void Empty(std::string_view) { out += ';'; }
  // Elements 1..n of a 1-based list, each followed by ",".
  template <class L>
  void List(std::string_view, const L& list, int n) {
    // The list is indexed from 1, and n of 0 writes just ";". For elements 2 and 5 the cell reads
    // "2,5,;".
    for (int k = 1; k <= n; ++k) {
      AppendValue(out, list[k], sep);
      out += ',';
    }
    out += ';';
  }
  // For each row: "(" + each element followed by "," + "),".
  template <class F>
  void Matrix(std::string_view, int rows, int cols, F&& column) {
    // column(j) is indexed from 0, hence i - 1 for the 1-based row. With rows 2 and cols 2 the
    // cell reads "(a,b,),(c,d,),;".
    for (int i = 1; i <= rows; ++i) {
      out += '(';
      for (int j = 1; j <= cols; ++j) {
        AppendValue(out, column(j)[i - 1], sep);
        out += ',';
      }
      out += "),";
    }
    out += ';';
  }
};

// Splits a line of cells, each ended by ";", into their texts.
std::vector<std::string_view> Cells(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';') {
      out.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

std::string ArchiveHeaderLine(const Workspace& ws) {
  // This first name pairs with the stamp cell that AppendArchiveRow writes before its walk.
  std::string out = "SystemTime;";
  HeaderSink s{out, {}};
  Walk(s, ws);
  return out;
}

void AppendArchiveRow(const Workspace& ws, std::string_view stamp, std::string& out) {
  AppendArchiveText(out, stamp);
  out += ';';
  RowSink s{out, DecimalSeparator()};
  Walk(s, ws);
}

void ArchiveLayoutKey(const Workspace& ws, std::vector<int>& key) {
  key.clear();
  // Each count comes before the entries it governs, so the same counts in a different arrangement
  // give a different key.
  key.push_back(ws.AppN());
  for (const TApp& app : ws.Apps) {
    key.push_back(app.ProcN());
    for (const TProcessor& proc : app.Procs) {
      key.push_back(proc.EFN());
      key.push_back(proc.VSN());
      key.push_back(proc.TunN());
      for (const TTun& tun : proc.Tuns) {
        key.push_back(tun.HVN());
        key.push_back(tun.VVN());
      }
      key.push_back(proc.ServerN());
      key.push_back(proc.LinkN());
      key.push_back(proc.WDNum());
      key.push_back(proc.PVN());
      ForEachInRoleOrder(proc, [&key](const TPV& pv) { key.push_back(pv.Order); });
    }
  }
}

std::vector<std::pair<std::string, std::string>> ArchiveModelCells(const Workspace& ws,
                                                                   std::string_view stamp) {
  const std::string header = ArchiveHeaderLine(ws);
  std::string row;
  AppendArchiveRow(ws, stamp, row);
  const auto names = Cells(header);
  const auto cells = Cells(row);
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(names.size());
  // Pairs stop at the shorter list. The first pair is "SystemTime" with the stamp, and each cell
  // is turned back from Windows-1251 into UTF-8.
  for (size_t i = 0; i < names.size() && i < cells.size(); ++i) {
    out.emplace_back(std::string(names[i]), Cp1251ToUtf8(cells[i]));
  }
  return out;
}

std::string ArchiveRealText(double x) {
  std::string out;
  AppendArchiveReal(out, x, DecimalSeparator());
  return out;
}

void AppendArchiveReal(std::string& out, double x, char separator) {
  // kMaxRealCell leaves room for the bytes the writer may store past its text.
  char buf[kMaxRealCell];
  out.append(buf, WriteArchiveReal(buf, x, separator));
}

void AppendArchiveText(std::string& out, std::string_view utf8) {
  const size_t at = out.size();
  // WriteArchiveText writes at most utf8.size() bytes, so the string is grown by that much and
  // then cut back to the returned end. "a;б" grows by 4 bytes and keeps 3: "a," plus one byte for
  // the letter.
  out.resize(at + utf8.size());
  out.resize(static_cast<size_t>(WriteArchiveText(out.data() + at, utf8) - out.data()));
}

}  // namespace vantrel
