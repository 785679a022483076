/*
 * Holds the graph report's pages and every change made to them. GraphChooseSeries fills the shown
 * page's choices, grid texts and archive points, and GraphReportOnline appends current attribute
 * values to every page. Relative mode rescales one page's Y values in place and keeps the factors
 * that undo it, with RelativePage naming that page. Choosing series and GraphShowPage both return
 * that page to real values first. The window reads results through the grid, cursor, label and
 * bounds functions, which undo the scaling where a real value is shown.
 */
#include "reports/graph_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "archive/cell_text.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr std::array<std::string_view, kGraphGridColumns> kGridTitles{
    "", "Имя", "Тип", "Значение", "Unit", "Description"};

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// The whole text must be a decimal integer: "3" gives 3, while "3 ", "+3", "" or a value beyond
// int give 0.
int DecimalOr0(std::string_view text) {
  int v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return (ec == std::errc() && p == text.data() + text.size()) ? v : 0;
}

// The numeric attributes the live update knows, each read from its field.
struct NumericAttr {
  std::string_view key;
  double (*get)(const TPV&);
};
// Each lambda captures nothing, so it converts to the plain function pointer in NumericAttr;
// integer and enumeration fields are cast to double alike.
#define VANTREL_ATTR(key, expr)                                 \
  NumericAttr {                                                 \
    key, [](const TPV& p) { return static_cast<double>(expr); } \
  }
// Searched in order with letter case ignored, so the first equal key wins; "value" and "average"
// are further names for ProcValue and ProcAverage.
const std::array kNumericAttrs{
    // reals
    VANTREL_ATTR("value", p.ProcValue), VANTREL_ATTR("ProcValue", p.ProcValue),
    VANTREL_ATTR("CalcValue", p.CalcValue), VANTREL_ATTR("OldValue", p.OldValue),
    VANTREL_ATTR("CorrValue", p.CorrValue), VANTREL_ATTR("SSvalue", p.SSvalue),
    VANTREL_ATTR("SV", p.SV), VANTREL_ATTR("EV", p.EV), VANTREL_ATTR("LimitMin", p.LimitMin),
    VANTREL_ATTR("LimitMax", p.LimitMax), VANTREL_ATTR("TrendMin", p.TrendMin),
    VANTREL_ATTR("TrendMax", p.TrendMax), VANTREL_ATTR("ControlMin", p.ControlMin),
    VANTREL_ATTR("ControlMax", p.ControlMax), VANTREL_ATTR("move", p.move),
    VANTREL_ATTR("MaxMoveUp", p.MaxMoveUp), VANTREL_ATTR("MaxMoveDown", p.MaxMoveDown),
    VANTREL_ATTR("MinMove", p.MinMove), VANTREL_ATTR("timeLimit", p.timeLimit),
    VANTREL_ATTR("timeLimitLeft", p.timeLimitLeft),
    VANTREL_ATTR("predictionValue", p.predictionValue),
    VANTREL_ATTR("predictionError", p.predictionError),
    VANTREL_ATTR("predictionRaw", p.predictionRaw), VANTREL_ATTR("innovation", p.innovation),
    VANTREL_ATTR("calibrationHiLimit", p.calibrationHiLimit),
    VANTREL_ATTR("calibrationLoLimit", p.calibrationLoLimit),
    VANTREL_ATTR("maxInnovationSize", p.maxInnovationSize), VANTREL_ATTR("average", p.ProcAverage),
    VANTREL_ATTR("averageTime", p.averageTime), VANTREL_ATTR("xfactor", p.xfactor),
    VANTREL_ATTR("deviationHi", p.deviationHi), VANTREL_ATTR("deviationLow", p.deviationLow),
    VANTREL_ATTR("validateTime", p.validateTime), VANTREL_ATTR("LabPeriod", p.LabPeriod),
    VANTREL_ATTR("LabLeft", p.LabLeft), VANTREL_ATTR("LabLastValue", p.LabLastValue),
    VANTREL_ATTR("CalibrationMaxLimit", p.CalibrationMaxLimit), VANTREL_ATTR("Kalman", p.Kalman),
    VANTREL_ATTR("MVOutput", p.MVOutput), VANTREL_ATTR("OutputError", p.OutputError),
    VANTREL_ATTR("LabHiLimit", p.LabHiLimit), VANTREL_ATTR("LabLoLimit", p.LabLoLimit),
    VANTREL_ATTR("LabValue", p.LabValue), VANTREL_ATTR("OldCorrValue", p.OldCorrValue),
    VANTREL_ATTR("ProcAverage", p.ProcAverage), VANTREL_ATTR("CalcAverage", p.CalcAverage),
    VANTREL_ATTR("CorrAverage", p.CorrAverage), VANTREL_ATTR("OldProcAverage", p.OldProcAverage),
    VANTREL_ATTR("OldCalcAverage", p.OldCalcAverage),
    VANTREL_ATTR("OldCorrAverage", p.OldCorrAverage),
    // integers
    VANTREL_ATTR("priority", p.priority), VANTREL_ATTR("priorityCV", p.priorityCV),
    VANTREL_ATTR("TimeFilter", p.TimeFilter),
    // enumeration codes
    VANTREL_ATTR("io", p.io), VANTREL_ATTR("role", p.role), VANTREL_ATTR("EventType", p.EventType),
    VANTREL_ATTR("ValueStatus", p.ValueStatus), VANTREL_ATTR("ActMode", p.ActMode),
    VANTREL_ATTR("ReqMode", p.ReqMode), VANTREL_ATTR("CalibrationStatus", p.CalibrationStatus),
    VANTREL_ATTR("LimitStatus", p.LimitStatus), VANTREL_ATTR("WDStatus", p.WDStatus),
    VANTREL_ATTR("OutputErrorAction", p.OutputErrorAction), VANTREL_ATTR("varStatus", p.varStatus),
    VANTREL_ATTR("LabUpdateStatus", p.LabUpdateStatus),
    VANTREL_ATTR("LabValidationStatus", p.LabValidationStatus),
    VANTREL_ATTR("LabUpdateRequest", p.LabUpdateRequest)};
#undef VANTREL_ATTR
static_assert(kNumericAttrs.size() == 67);

// Shows whatever the last Y holds, so on a relative page it is the scaled value; each caller
// refreshes it after changing the points.
void SetLastValueText(TDataToGraph& page, int k) {
  const GraphPoints& pts = page.SeriesData[static_cast<size_t>(k)].Points;
  // A series without points shows no value rather than a made-up one.
  page.GridText[static_cast<size_t>(k) + 1][3] = pts.empty() ? "" : GraphValueText(pts.Y.back());
}

}  // namespace

GraphReport::GraphReport() {
  for (TDataToGraph& page : Pages) {
    for (size_t c = 0; c < kGridTitles.size(); ++c) page.GridText[0][c] = kGridTitles[c];
  }
}

// Eight bytes fit '#', six hex digits and the terminator: {26, 43, 60} gives "#1a2b3c".
std::string GraphColourText(Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

Rgb GraphColourFromText(std::string_view text) {
  unsigned v = 0;
  if (text.size() != 7 || text[0] != '#') return Rgb{0, 0, 0};
  // All six characters must be hex digits with none left over; "#1a2b3c" reads as 0x1a2b3c, and
  // the shifts with uint8_t casts split it into 0x1a, 0x2b and 0x3c.
  const auto [p, ec] = std::from_chars(text.data() + 1, text.data() + 7, v, 16);
  if (ec != std::errc() || p != text.data() + 7) return Rgb{0, 0, 0};
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

std::string GraphColumnName(const SeriesChoiceRow& row) {
  // Position "1", Order "3" and parameter "ProcValue" give "Processor1.PV3.ProcValue", the name
  // FindGraphColumns looks for in the header.
  return "Processor" + row[kChoiceProcIndex] + ".PV" + row[kChoiceOrder] + "." +
         row[kChoiceParameter];
}

std::string GraphSeriesTitle(const SeriesChoiceRow& row) {
  return row[kChoiceVariable] + "." + row[kChoiceParameter];
}

std::string GraphGridName(const SeriesChoiceRow& row) {
  return WithoutBlanks(row[kChoiceProcessor] + "." + row[kChoiceSet] + "." + row[kChoiceVariable] +
                       "." + row[kChoiceParameter]);
}

std::string GraphValueText(double v) {
  char buf[kMaxRealCell];
  return std::string(buf, WriteArchiveReal(buf, v, DecimalSeparator()));
}

std::optional<std::string> GraphChoiceRefusal(const Workspace& ws, bool archiveReady) {
  // Checked in this order, so a missing application is reported even when the archive is missing
  // too.
  if (ws.AppN() == 0) return std::string("Созданных приложений не найдено!");
  if (!archiveReady) return std::string("Архив не найден!");
  return std::nullopt;
}

Status GraphChooseSeries(GraphReport& report, const std::vector<SeriesChoiceRow>& rows,
                         const std::filesystem::path& archive, const DateTimeFormat& format) {
  // The page drawn gets new series holding real values: whatever page was relative is brought
  // back first, so no page is left scaled with factors that no longer describe it.
  GraphLeaveRelative(report);
  TDataToGraph& page = report.Shown();
  const int n = std::min(static_cast<int>(rows.size()), kGraphSeriesMax);
  std::vector<std::string> names;
  // All ten slots are cleared, not only the first n, so series from a longer earlier choice
  // disappear; zero factors mark each slot as holding real values.
  for (int k = 0; k < kGraphSeriesMax; ++k) {
    const auto i = static_cast<size_t>(k);
    page.SeriesData[i] = GraphSeries{};
    page.SeriesChoice[i] = SeriesChoiceRow{};
    page.GridText[i + 1] = {};
    page.SeriesScale[i] = page.SeriesRange[i] = page.SeriesOffset[i] = 0;
    if (k >= n) continue;
    const SeriesChoiceRow& row = rows[i];
    page.SeriesChoice[i] = row;
    page.GridText[i + 1] = {row[kChoiceColour], GraphGridName(row), row[kChoiceType], "",
                            row[kChoiceUnit],   row[kChoiceComment]};
    page.SeriesData[i].Title = GraphSeriesTitle(row);
    page.SeriesData[i].Colour = row[kChoiceColour];
    names.push_back(GraphColumnName(row));
  }
  page.SeriesN = n;
  if (n == 0) return Status::Ok();  // nothing to read: an emptied page needs no archive
  std::vector<GraphPoints> points;
  // On a read error the points gathered before the bad row are still moved into the page, and the
  // status is returned only afterwards.
  const Status status = ReadGraphHistory(archive, names, format, points);
  for (int k = 0; k < n && k < static_cast<int>(points.size()); ++k) {
    page.SeriesData[static_cast<size_t>(k)].Points = std::move(points[static_cast<size_t>(k)]);
    SetLastValueText(page, k);
  }
  return status;
}

void GraphShowPage(GraphReport& report, int page) {
  GraphLeaveRelative(report);
  // Leaving relative mode before switching keeps a relative page always the drawn one.
  report.CurrentPage = std::clamp(page, 0, kGraphPageCount - 1);
}

bool GraphEnterRelative(GraphReport& report) {
  TDataToGraph& page = report.Shown();
  if (page.SeriesN <= 0 || !report.AbsoluteMode()) return false;
  for (int k = 0; k < page.SeriesN; ++k) {
    const auto i = static_cast<size_t>(k);
    std::vector<double>& y = page.SeriesData[i].Points.Y;
    double scale = 1;
    double offset = 0;
    double range = 0;
    if (!y.empty()) {
      const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
      range = std::fabs(*hi - *lo);
      if (range != 0) {
        // 160 / range maps lo..hi onto -80..80: Y from 10 to 30 gives range 20, scale 8 and offset
        // -(240 + 80) / 2 = -160, so 10 becomes -80 and 30 becomes 80.
        scale = 160 / range;
        offset = -(*hi * scale + *lo * scale) / 2;
      } else {
        // A flat series keeps scale 1 and is shifted onto 0, and an empty one keeps scale 1 and
        // offset 0, so every series gets a nonzero scale that GraphLeaveRelative can undo.
        offset = -*hi;
      }
    }
    page.SeriesRange[i] = range;
    page.SeriesScale[i] = scale;
    page.SeriesOffset[i] = offset;
    for (double& v : y) v = v * scale + offset;
    SetLastValueText(page, k);
  }
  report.RelativePage = report.CurrentPage;
  return true;
}

bool GraphLeaveRelative(GraphReport& report) {
  if (report.AbsoluteMode()) return false;
  // Taken from RelativePage, not CurrentPage, so the factors undone are those of the page they
  // were made for.
  TDataToGraph& page = report.Pages[static_cast<size_t>(report.RelativePage)];
  for (int k = 0; k < page.SeriesN; ++k) {
    const auto i = static_cast<size_t>(k);
    const double scale = page.SeriesScale[i];
    if (scale == 0) continue;  // factors never set: the points are real already
    for (double& v : page.SeriesData[i].Points.Y) v = (v - page.SeriesOffset[i]) / scale;
    SetLastValueText(page, k);
  }
  report.RelativePage = -1;
  return true;
}

int GraphEmphasised(const GraphReport& report) {
  const int n = report.Shown().SeriesN;
  if (n <= 0) return -1;
  return (report.SelectedSeries >= 0 && report.SelectedSeries < n) ? report.SelectedSeries : 0;
}

std::optional<double> GraphAttrValue(const Workspace& ws, int app, int procIndex, int order,
                                     std::string_view key) {
  const TApp* a = ws.Apps.Find(app);
  const TProcessor* proc = a ? a->Procs.Find(procIndex) : nullptr;
  // Order 0, which DecimalOr0 also gives for unreadable text, finds no variable.
  if (proc == nullptr || order <= 0) return std::nullopt;
  const TPV* pv = proc->PVs.Find(PVPosByOrder(*proc, order));
  if (pv == nullptr) return std::nullopt;
  for (const NumericAttr& attr : kNumericAttrs) {
    if (EqualsNoCase(attr.key, key)) return attr.get(*pv);
  }
  // An existing variable with a key outside the table gives 0, so such a series still gets points,
  // all 0.
  return 0.0;
}

void GraphReportOnline(GraphReport& report, const Workspace& ws, const ArchiveDateTime& t) {
  const auto x = static_cast<double>(GraphSeconds(t));
  for (int p = 0; p < kGraphPageCount; ++p) {
    TDataToGraph& page = report.Pages[static_cast<size_t>(p)];
    for (int k = 0; k < page.SeriesN; ++k) {
      const auto i = static_cast<size_t>(k);
      const SeriesChoiceRow& row = page.SeriesChoice[i];
      // Always looked up in the current application, whatever application the series was chosen
      // from.
      std::optional<double> v =
          GraphAttrValue(ws, ws.CurApp, DecimalOr0(row[kChoiceProcIndex]),
                         DecimalOr0(row[kChoiceOrder]), row[kChoiceParameter]);
      if (!v) continue;
      if (p == report.RelativePage) {
        // Scaled with the page's stored factors so the new point matches those already rescaled; a
        // zero scale puts it at 0.
        v = page.SeriesScale[i] == 0 ? 0.0 : page.SeriesScale[i] * *v + page.SeriesOffset[i];
      }
      page.SeriesData[i].Points.Append(x, *v);
      SetLastValueText(page, k);
    }
  }
}

double GraphRealValue(const GraphReport& report, int k, double y) {
  // When the drawn page is not relative, or k names no slot (such as -1 from GraphEmphasised), y
  // is real already and returned unchanged.
  if (report.RelativePage != report.CurrentPage || k < 0 || k >= kGraphSeriesMax) return y;
  const TDataToGraph& page = report.Shown();
  const double scale = page.SeriesScale[static_cast<size_t>(k)];
  return scale == 0 ? y : (y - page.SeriesOffset[static_cast<size_t>(k)]) / scale;
}

std::string GraphRelativeLabel(const GraphReport& report, double axisValue) {
  const double v = GraphRealValue(report, GraphEmphasised(report), axisValue);
  char buf[64];
  // Fixed notation, then '.' swapped for the decimal separator: 3.14159 gives "3.14", or "3,14"
  // with ','.
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string text = buf;
  if (DecimalSeparator() != '.') std::replace(text.begin(), text.end(), '.', DecimalSeparator());
  return text;
}

std::vector<std::string> GraphCursorLines(const GraphReport& report, double x,
                                          const std::vector<int>& active,
                                          const DateTimeFormat& format) {
  // Flooring rather than a cast keeps a time before 1970 on the earlier second instead of rounding
  // it up.
  const ArchiveDateTime t = GraphDateTime(static_cast<int64_t>(std::floor(x)));
  std::vector<std::string> lines{FormatArchiveDate(t, format) + " " + FormatArchiveTime(t, format)};
  const TDataToGraph& page = report.Shown();
  for (const int k : active) {
    if (k < 0 || k >= page.SeriesN) continue;
    const GraphSeries& s = page.SeriesData[static_cast<size_t>(k)];
    const std::vector<double>& xs = s.Points.X;
    // A linear search that expects X ascending: with X {10, 20, 30} and x = 25 the first later
    // point is 30, so the value at 20 is shown; x = 30 or x = 5 show nothing for that series.
    const auto later = std::find_if(xs.begin(), xs.end(), [x](double px) { return px > x; });
    // No point later than the cursor, or none at or before it: the series says nothing there.
    if (later == xs.end() || later == xs.begin()) continue;
    const size_t i = static_cast<size_t>(later - xs.begin()) - 1;
    lines.push_back(s.Title + ": " + FormatReal(GraphRealValue(report, k, s.Points.Y[i])));
  }
  return lines;
}

GridCell GraphGridCell(const GraphReport& report, int row, int column) {
  const TDataToGraph& page = report.Shown();
  GridCell cell;
  // Rows past SeriesN and columns past 5 give an empty default cell; column 0 of series rows
  // carries colour only, never text.
  if (row < 0 || row > page.SeriesN || column < 0 || column >= kGraphGridColumns) return cell;
  if (row >= 1 && column == 0) {
    cell.background = GraphColourFromText(page.GridText[static_cast<size_t>(row)][0]);
    return cell;
  }
  cell.text = page.GridText[static_cast<size_t>(row)][static_cast<size_t>(column)];
  if (row == 0) cell.background = kColourSkyBlue;
  return cell;
}

std::optional<GraphBounds> GraphDataBounds(const GraphReport& report,
                                           const std::vector<int>& series) {
  const TDataToGraph& page = report.Shown();
  std::optional<GraphBounds> b;
  for (const int k : series) {
    if (k < 0 || k >= page.SeriesN) continue;
    const GraphPoints& pts = page.SeriesData[static_cast<size_t>(k)].Points;
    if (pts.empty()) continue;
    const auto [ylo, yhi] = std::minmax_element(pts.Y.begin(), pts.Y.end());
    // Points arrive in time order, but an archive edited by hand need not be.
    const auto [xlo, xhi] = std::minmax_element(pts.X.begin(), pts.X.end());
    // The first series with points seeds the bounds; X and Y extremes are taken separately, and on
    // a relative page Y is in scaled units. No listed series with points gives nothing.
    if (!b) b = GraphBounds{*xlo, *xhi, *ylo, *yhi};
    b->minX = std::min(b->minX, *xlo);
    b->maxX = std::max(b->maxX, *xhi);
    b->minY = std::min(b->minY, *ylo);
    b->maxY = std::max(b->maxY, *yhi);
  }
  return b;
}

}  // namespace vantrel
