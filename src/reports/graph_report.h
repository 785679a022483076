// The graph report's contents: 101 pages of up to ten series each, every series one attribute of
// one variable, holding its archive history and the live values appended after every archive row.
// The window (ui/graph_report_form) draws the page it shows from here and asks these functions
// what to do; nothing here knows of a chart.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/datetime.h"
#include "model/grid_cell.h"
#include "model/status.h"
#include "model/workspace.h"
#include "reports/graph_history.h"

namespace vantrel {

inline constexpr int kGraphPageCount = 101;  // pages 0..100
inline constexpr int kGraphSeriesMax = 10;
inline constexpr int kGraphGridColumns = 6;

// The ten texts of a chosen series, as the series chooser holds them.
enum SeriesChoiceText {
  kChoiceColour = 0,
  kChoiceProcessor,
  kChoiceSet,
  kChoiceType,
  kChoiceVariable,
  kChoiceParameter,
  kChoiceUnit,
  kChoiceComment,
  kChoiceOrder,      // the variable's Order, decimal
  kChoiceProcIndex,  // the processor's 1-based position in the current application, decimal
};
using SeriesChoiceRow = std::array<std::string, 10>;

// One series as drawn: its title, colour text and points.
struct GraphSeries {
  std::string Title;
  std::string Colour;
  GraphPoints Points;
};

// One page. Series k (1..SeriesN) sits at index k - 1 of the arrays; GridText row 0 holds the
// grid's column titles and row k series k: colour, name, type, value, unit, comment.
struct TDataToGraph {
  int SeriesN = 0;
  std::array<SeriesChoiceRow, kGraphSeriesMax> SeriesChoice{};
  std::array<std::array<std::string, kGraphGridColumns>, kGraphSeriesMax + 1> GridText{};
  std::array<double, kGraphSeriesMax> SeriesScale{};
  std::array<double, kGraphSeriesMax> SeriesRange{};
  std::array<double, kGraphSeriesMax> SeriesOffset{};
  std::array<GraphSeries, kGraphSeriesMax> SeriesData{};
};

// The whole report. Only the page that is drawn can be relative; `RelativePage` says which one it
// is, so that returning to real values always uses that page's own factors.
struct GraphReport {
  GraphReport();
  std::array<TDataToGraph, kGraphPageCount> Pages;
  int CurrentPage = 0;     // the page drawn
  int RelativePage = -1;   // the page in relative mode, or -1: every page holds real values
  int SelectedSeries = 0;  // 0-based index of the emphasised series of the page drawn

  bool AbsoluteMode() const { return RelativePage < 0; }
  TDataToGraph& Shown() { return Pages[static_cast<size_t>(CurrentPage)]; }
  const TDataToGraph& Shown() const { return Pages[static_cast<size_t>(CurrentPage)]; }
};

// The colour of a series as its choice stores it ("#rrggbb"), and back (black when unreadable).
std::string GraphColourText(Rgb c);
Rgb GraphColourFromText(std::string_view text);

// The archive column a chosen series reads: "Processor" + position + ".PV" + Order + "." + key.
std::string GraphColumnName(const SeriesChoiceRow& row);
// The series' title on the chart: variable name + "." + parameter.
std::string GraphSeriesTitle(const SeriesChoiceRow& row);
// The series' name in the grid: processor.set.variable.parameter with every blank removed.
std::string GraphGridName(const SeriesChoiceRow& row);
// A value as the grid shows it.
std::string GraphValueText(double v);

// The checks before the chooser opens: the message to show, or nothing when the choice may go on.
std::optional<std::string> GraphChoiceRefusal(const Workspace& ws, bool archiveReady);

// "Сохранить" of the chooser: the rows (at most ten are taken) become the series of the page drawn,
// in absolute mode, with their history from the archive. An archive that cannot be read, or a row
// that is no date and time, gives the message to show; the points read before it stay.
Status GraphChooseSeries(GraphReport& report, const std::vector<SeriesChoiceRow>& rows,
                         const std::filesystem::path& archive, const DateTimeFormat& format);

// The page drawn becomes `page` (held to 0..100), its predecessor back in real values.
void GraphShowPage(GraphReport& report, int page);

// Relative mode for the page drawn: every series scaled to span -80..80 (a flat or empty one lies
// on 0 with scale 1). False, and nothing changes, when the page has no series or is relative
// already.
bool GraphEnterRelative(GraphReport& report);
// Back to real values; false when no page was relative.
bool GraphLeaveRelative(GraphReport& report);

// The emphasised series of the page drawn: SelectedSeries when it names one of its series, else 0;
// -1 when the page has none.
int GraphEmphasised(const GraphReport& report);

// The live update after an archive row: every series of every page gets the current value of its
// attribute at `t`; the relative page's new points are scaled with its factors. A series whose
// processor or variable is gone from the current application gets no point.
void GraphReportOnline(GraphReport& report, const Workspace& ws, const ArchiveDateTime& t);

// The attribute `key` (letter case aside) of the variable with `order` in processor `procIndex`
// of application `app`, as a real; 0 for a key that has no numeric value; nothing when the
// variable does not exist.
std::optional<double> GraphAttrValue(const Workspace& ws, int app, int procIndex, int order,
                                     std::string_view key);

// The real value behind a point of series k of the page drawn (undoing relative scaling).
double GraphRealValue(const GraphReport& report, int k, double y);
// A value-axis label in relative mode: the real value of the emphasised series at axis value L,
// in fixed notation with 2 decimals; the plain value when no series is emphasised.
std::string GraphRelativeLabel(const GraphReport& report, double axisValue);

// The cursor readout at time `x` (GraphSeconds): line 0 the date and time, then for each active
// series (index in `active`) that has a point later than x and one at or before it, its title
// and the value of the last point at or before x.
std::vector<std::string> GraphCursorLines(const GraphReport& report, double x,
                                          const std::vector<int>& active,
                                          const DateTimeFormat& format);

// What the report grid shows of the page drawn: SeriesN + 1 rows of 6 cells; column 0 of rows
// 1.. carries the series' colour.
GridCell GraphGridCell(const GraphReport& report, int row, int column);

// The smallest and largest X and Y over the points of the given series of the page drawn.
struct GraphBounds {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};
std::optional<GraphBounds> GraphDataBounds(const GraphReport& report,
                                           const std::vector<int>& series);

}  // namespace vantrel
