/*
 * Builds the integration tab's two grids cell by cell and the link grid's rows, and sorts or
 * filters those rows. FillLinkGrid turns each link of the processor into a LinkRow of texts
 * through RowOf, then hands the grid to OrderLinkGrid. LinkGridCell reads only those stored texts,
 * so the grid stays as it was filled until it is filled again. A sort swaps whole rows among the
 * first `shown`, and a filter moves the matching rows to the top and lowers `shown`.
 * ShowLinkValues rewrites only column 4, finding each row's link again by its number.
 */
#include "editing/integration_grids.h"

#include <algorithm>
#include <utility>

#include "model/codepage.h"
#include "model/positions.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr int kVisibleColumns = static_cast<int>(kLinksHeaders.size());

// Column 4 starts as "-". A variable that is gone leaves the name empty, so column 0 becomes
// ".Attr". For a link from another processor, ServerID is used as that processor's order. If that
// processor or its input variable is gone, columns 1 and 2 stay empty but the direction text is
// still set. Any other direction leaves columns 1 to 3 empty.
LinkRow RowOf(const TApp& app, const TProcessor& proc, const TLink& link, int number) {
  LinkRow row;
  row.dir = link.LinkDir;
  row.link = number;
  const TPV* pv = LinkedVar(proc, link);
  row.text[0] = (pv ? pv->name : std::string()) + "." + link.Attr;
  row.text[4] = "-";
  if (link.LinkDir == kLinkWrite || link.LinkDir == kLinkRead) {
    // A source that cannot be found leaves the server column empty while the tag and direction are
    // still filled.
    if (const TServer* source = proc.Servers.Find(link.ServerID)) row.text[1] = source->alias;
    row.text[2] = link.Tag;
    row.text[3] = kLinkDirTexts[link.LinkDir];
  } else if (link.LinkDir == kLinkFromProcessor) {
    const TProcessor* other = app.Procs.Find(ProcPosByOrder(app, link.ServerID));
    const TPV* input =
        other ? other->PVs.Find(PVPosFor(*other, link.InputVarID, link.InputVarOrder)) : nullptr;
    if (other && input) {
      row.text[1] = other->name;
      row.text[2] = input->name + "." + link.InputAttr;
    }
    row.text[3] = kLinkDirTexts[kLinkFromProcessor];
  }
  return row;
}

// Primary weight of a character in the sorts: case folded, "ё" between "е" and "ж".
uint64_t Primary(char32_t cp) {
  // Weights are doubled so that "ё" can take 2·е+1. Example: е (1077) gives 2154, ё gives 2155 and
  // ж (1078) gives 2156. Only Latin A–Z and Cyrillic А–Я fold by +32. "Ё" needs its own line
  // because it is not 32 below "ё".
  if (cp >= U'A' && cp <= U'Z') cp += 32;
  if (cp >= U'А' && cp <= U'Я') cp += 32;
  if (cp == U'Ё') cp = U'ё';
  if (cp == U'ё') return 2 * uint64_t{U'е'} + 1;
  return 2 * uint64_t{cp};
}

bool IsUpper(char32_t cp) {
  return (cp >= U'A' && cp <= U'Z') || (cp >= U'А' && cp <= U'Я') || cp == U'Ё';
}

std::u32string Decode(std::string_view text) {
  std::u32string out;
  // The text is split into code points by NextCodePoint, so the comparison works character by
  // character rather than byte by byte.
  for (size_t pos = 0; pos < text.size();) out.push_back(NextCodePoint(text, pos));
  return out;
}

template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The key of a sort: a text column, or the direction as a number.
int CompareRows(const LinkRow& a, const LinkRow& b, LinkOrder order) {
  // The default case covers ByDirection and compares the direction numbers: write 0, read 1, from
  // processor 2.
  switch (order) {
    case LinkOrder::ByName:
      return CompareLinkTexts(a.text[0], b.text[0]);
    case LinkOrder::ByServer:
      return CompareLinkTexts(a.text[1], b.text[1]);
    case LinkOrder::ByTag:
      return CompareLinkTexts(a.text[2], b.text[2]);
    default:
      return Sign(a.dir, b.dir);
  }
}

// An exchange sort of the shown rows: each row is compared with every later one and the two
// change places whole when the earlier one's key is greater.
void SortShown(LinkGrid& grid, LinkOrder order) {
  // After pass d, row d holds a least key of rows d onward. Only the first `shown` rows take part,
  // so hidden rows keep their places. The sort is not stable. Example: keys 2a, 2b, 1 end as 1,
  // 2b, 2a.
  for (int d = 0; d < grid.shown; ++d) {
    for (int f = d + 1; f < grid.shown; ++f) {
      if (CompareRows(grid.rows[d], grid.rows[f], order) > 0) {
        std::swap(grid.rows[d], grid.rows[f]);
      }
    }
  }
}

// The shown rows of direction `dir` move to the top in their order; only they stay shown.
void FilterShown(LinkGrid& grid, int dir) {
  int matches = 0;
  // Each match is swapped into slot `matches`, so the matches keep their relative order while the
  // others may be reordered. Example: dirs 1,0,1 filtered by 1 become 1,1,0 with shown 2. A later
  // filter sees only those two rows.
  for (int r = 0; r < grid.shown; ++r) {
    if (grid.rows[r].dir == dir) std::swap(grid.rows[matches++], grid.rows[r]);
  }
  grid.shown = matches;
}

}  // namespace

const TPV* LinkedVar(const TProcessor& proc, const TLink& link) {
  return proc.PVs.Find(PVPosFor(proc, link.VarID, link.VarOrder));
}

int SourcesGridRows(const TProcessor& proc) {
  // The grid always has at least one body row below the header, even when there are no sources.
  return std::max(proc.ServerN(), 1) + 1;
}

GridCell SourcesGridCell(const TProcessor& proc, int row, int column) {
  GridCell cell;
  if (row < 0 || row >= SourcesGridRows(proc) || column < 0 ||
      column >= static_cast<int>(kSourcesHeaders.size())) {
    return cell;
  }
  if (row == 0) {
    cell.background = kColourIntegrationHeader;
    cell.text = kSourcesHeaders[column];
    return cell;
  }
  cell.background = kColourPOV;
  // Grid row r shows the source at position r. A row without a source keeps empty text but still
  // has the data colour.
  if (const TServer* source = proc.Servers.Find(row)) {
    cell.text = column == 0 ? source->alias : source->name;
  }
  return cell;
}

LinkGrid FillLinkGrid(const TApp& app, const TProcessor& proc, LinkOrder order) {
  LinkGrid grid;
  // Links are numbered from 1. The number k travels with the row, so LinkAtRow and ShowLinkValues
  // still find the link after the rows move.
  for (int k = 1; k <= proc.LinkN(); ++k) grid.rows.push_back(RowOf(app, proc, proc.Links[k], k));
  // Every row is shown before ordering, so None keeps link order on a fresh fill.
  grid.shown = static_cast<int>(grid.rows.size());
  OrderLinkGrid(grid, order);
  return grid;
}

void OrderLinkGrid(LinkGrid& grid, LinkOrder order) {
  switch (order) {
    case LinkOrder::None:
      // Nothing is re-sorted here. Every row is shown again, in the order that earlier sorts and
      // filters left them.
      grid.shown = static_cast<int>(grid.rows.size());
      break;
    case LinkOrder::ByName:
    case LinkOrder::ByServer:
    case LinkOrder::ByTag:
    case LinkOrder::ByDirection:
      // Only shown rows are sorted, so a sort after a filter orders the matches and leaves the
      // hidden rows below them.
      SortShown(grid, order);
      break;
    case LinkOrder::OnlyTagRead:
      FilterShown(grid, kLinkRead);
      break;
    case LinkOrder::OnlyTagWrite:
      FilterShown(grid, kLinkWrite);
      break;
    case LinkOrder::OnlyFromProcessor:
      FilterShown(grid, kLinkFromProcessor);
      break;
  }
}

int CompareLinkTexts(std::string_view a, std::string_view b) {
  // There are three passes. The first compares case-folded weights over the common length. The
  // second puts the shorter text first. The third, at the first differing code point, puts lower
  // case before upper case. Example: "ab" is before "Abc" by length. "abc" is before "ABC", giving
  // -1 at 'a' against 'A'. "е…" is before "ё…" in either case.
  const std::u32string x = Decode(a);
  const std::u32string y = Decode(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    if (const int s = Sign(Primary(x[i]), Primary(y[i]))) return s;
  }
  if (const int s = Sign(x.size(), y.size())) return s;
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) {
      if (IsUpper(x[i]) != IsUpper(y[i])) return IsUpper(x[i]) ? 1 : -1;
      return Sign(x[i], y[i]);
    }
  }
  return 0;
}

int LinkGridRows(const LinkGrid& grid) {
  // With no links at all there is one blank body row. With links that a filter fully hides,
  // `shown` is 0 and only the header remains.
  return grid.rows.empty() ? 2 : grid.shown + 1;
}

GridCell LinkGridCell(const LinkGrid& grid, int row, int column) {
  GridCell cell;
  if (row < 0 || row >= LinkGridRows(grid) || column < 0 || column >= kVisibleColumns) {
    return cell;
  }
  if (row == 0) {
    cell.background = kColourIntegrationHeader;
    cell.text = kLinksHeaders[column];
    return cell;
  }
  cell.background = kColourWhite;
  // The blank row of a grid with no links stays white and empty.
  if (grid.rows.empty()) return cell;
  const LinkRow& r = grid.rows[row - 1];
  cell.text = r.text[column];
  // The background follows the row's direction. An unknown direction keeps white.
  switch (r.dir) {
    case kLinkRead:
      cell.background = kColourTagRead;
      break;
    case kLinkWrite:
      cell.background = kColourTagWrite;
      break;
    case kLinkFromProcessor:
      cell.background = kColourFromProcessor;
      break;
    default:
      break;
  }
  return cell;
}

int LinkAtRow(const LinkGrid& grid, int row) {
  // The header row, rows past `shown` (hidden by a filter) and rows out of range all give 0.
  if (row < 1 || row > grid.shown) return 0;
  return grid.rows[row - 1].link;
}

void ShowLinkValues(LinkGrid& grid, const TProcessor& proc) {
  for (LinkRow& row : grid.rows) {
    // The link is found again by its stored number. A link or variable that is gone shows "-".
    // Hidden rows are updated too, so they carry current values when a filter is undone.
    const TLink* link = proc.Links.Find(row.link);
    const TPV* pv = link ? LinkedVar(proc, *link) : nullptr;
    row.text[4] = pv ? FormatReal(pv->ProcValue) : "-";
  }
}

}  // namespace vantrel
