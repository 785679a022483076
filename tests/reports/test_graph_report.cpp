// The graph report's pages: history read from real archives, relative mode and back, page
// changes, the live update and the cursor readout.
#include <gtest/gtest.h>

#include <cmath>

#include "archive/archive.h"
#include "model/tables.h"
#include "reports/graph_report.h"
#include "support/archive_fixture.h"

namespace vantrel {
namespace {

using testing::ArchiveTest;
using testing::WriteFile;

// Builds a timestamp on one fixed day at hour 10, so rows written as At(0), At(1), At(2) lie 60
// seconds apart, which the X checks below rely on.
ArchiveDateTime At(int minute, int second = 0) {
  return ArchiveDateTime{2024, 5, 17, 10, minute, second};
}

// One application, one processor with two variables; rows written by the real archive writer.
class GraphReportData : public ArchiveTest {
 protected:
  // The base SetUp runs first, and the processor must exist before PVAdd fills it. The two adds
  // give PVs[1] and PVs[2]. The blank in "T 1" lets tests see that titles keep blanks while grid
  // names drop them.
  void SetUp() override {
    ArchiveTest::SetUp();
    AppAddWithProcessor(ws_);
    ws_.Apps[1].GoApp = true;
    PVAdd(Proc());
    PVAdd(Proc());
    Proc().PVs[1].name = "T 1";
    Proc().PVs[2].name = "P2";
    state_.ArchiveFileName = Path("arc.csv");
    state_.ArchiveReady = true;
  }
  // Application 1's processor 1 holds both variables that the rows and the archive refer to.
  TProcessor& Proc() { return ws_.Apps[1].Procs[1]; }
  // Row puts this Order into the order cell, and GraphColumnName turns that into the PVn part of
  // the archive key (order "17" gives "PV17" in ColoursNamesAndGrid).
  int OrderOf(int pos) { return Proc().PVs[pos].Order; }

  // Row i takes PV1's ProcValue and PV2's SV from pair i and is stamped At(i), so it lies at
  // minute i. An ASSERT failure here returns from this helper only, and the calling test goes on.
  void WriteRows(const std::vector<std::pair<double, double>>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      Proc().PVs[1].ProcValue = values[i].first;
      Proc().PVs[2].SV = values[i].second;
      ASSERT_TRUE(ArchiveWriteRow(state_, ws_, At(static_cast<int>(i))).ok());
    }
  }

  // The cells are colour, processor name, set, kind, variable name, parameter, unit, note, order
  // and processor number. The last cell "1" makes the key start with Processor1, as the last cell
  // "2" gives Processor2 in ColoursNamesAndGrid.
  SeriesChoiceRow Row(int pos, const std::string& param, const std::string& colour = "#ff0000") {
    return {colour,
            Proc().name,
            "Набор 1",
            "CV",
            Proc().PVs[pos].name,
            param,
            "ед",
            "прим",
            std::to_string(OrderOf(pos)),
            "1"};
  }

  // Fills the shown page with one series per row, read from the archive file that state_ names and
  // parsed with its date format.
  Status Choose(const std::vector<SeriesChoiceRow>& rows) {
    return GraphChooseSeries(report_, rows, state_.ArchiveFileName, state_.Format);
  }
  // Page is whatever page the report shows now, so after GraphShowPage these helpers look at the
  // new page.
  const TDataToGraph& Page() const { return report_.Shown(); }
  const std::vector<double>& Y(int k) const {
    return Page().SeriesData[static_cast<size_t>(k)].Points.Y;
  }

  // Each test gets a fresh workspace, archive state and report.
  Workspace ws_;
  ArchiveState state_;
  GraphReport report_;
};

// Three rows at minutes 0, 1 and 2 give X steps of 60 seconds, and the last X converts back to
// At(2). Grid row 0 is the header, so series k sits in grid row k+1, and column 3 is its value
// cell.
TEST_F(GraphReportData, HistoryEqualsTheArchiveColumns) {
  WriteRows({{1.5, 10}, {2.25, 20}, {-3, 30}});
  ASSERT_TRUE(Choose({Row(1, "ProcValue"), Row(2, "SV")}).ok());
  EXPECT_EQ(Page().SeriesN, 2);
  EXPECT_EQ(Y(0), (std::vector<double>{1.5, 2.25, -3}));
  EXPECT_EQ(Y(1), (std::vector<double>{10, 20, 30}));
  const auto& x = Page().SeriesData[0].Points.X;
  ASSERT_EQ(x.size(), 3u);
  EXPECT_EQ(x[1] - x[0], 60);
  EXPECT_EQ(GraphDateTime(static_cast<int64_t>(x[2])), At(2));
  // Titles keep the blanks; grid names drop them; the value cell holds the last point.
  EXPECT_EQ(Page().SeriesData[0].Title, "T 1.ProcValue");
  EXPECT_EQ(Page().GridText[1][1], "Процессор1.Набор1.T1.ProcValue");
  EXPECT_EQ(Page().GridText[1][3], "-3");
  EXPECT_EQ(Page().GridText[2][3], "30");
}

// Series 0 (OldValue) finds no column. Series 2 repeats series 1's key and also gets zeros, while
// series 1 gets the column's values.
TEST_F(GraphReportData, KeysWithoutAColumnHoldZeroAndTwinsTheirFirst) {
  WriteRows({{4, 1}, {5, 2}});
  // OldValue is archived as OldProcValue; "average" ends one before "averageA" and matches it.
  ASSERT_TRUE(
      Choose({Row(1, "OldValue"), Row(1, "ProcValue"), Row(1, "ProcValue"), Row(1, "average")})
          .ok());
  EXPECT_EQ(Y(0), (std::vector<double>{0, 0}));
  EXPECT_EQ(Y(1), (std::vector<double>{4, 5}));
  EXPECT_EQ(Y(2), (std::vector<double>{0, 0}));
  ASSERT_EQ(Y(3).size(), 2u);  // the archive keeps 15 digits
  for (const double y : Y(3)) EXPECT_NEAR(y, Proc().PVs[1].Kalman, 1e-12);
  // Both the averageA and the average cells match the key "Processor1.PV3.average".
  const std::vector<int> cols =
      FindGraphColumns("SystemTime;App1.Processor1.PV3.averageA;App1.Processor1.PV3.average;",
                       {"Processor1.PV3.average"});
  EXPECT_EQ(cols, std::vector<int>{3});  // the later matching cell wins
}

// Both columns end in Processor1.PV1.SV and differ only in the application part, which the key
// leaves out. The App2 cell comes later, so the point is 2, not 1.
TEST_F(GraphReportData, TheLaterApplicationsColumnWins) {
  WriteFile(Path("arc.csv"),
            "SystemTime;App1.Processor1.PV1.SV;App2.Processor1.PV1.SV;\r\n"
            "17.05.2024/10:00:00;1;2;\r\n");
  SeriesChoiceRow row = Row(1, "SV");
  // Setting the order cell by hand makes the key name PV1 whatever Order the variable was given.
  row[kChoiceOrder] = "1";
  ASSERT_TRUE(Choose({row}).ok());
  EXPECT_EQ(Y(0), std::vector<double>{2});
}

// name labels the instance, body follows the header, values are the points expected in the single
// series, and ok is whether the read should succeed.
struct HostileCase {
  const char* name;
  std::string body;  // lines after the header "SystemTime;App1.Processor1.PV1.SV;"
  std::vector<double> values;
  bool ok;
};

// Names the case in test listings (the default would print the object's bytes, addresses
// included, so the listed names would change from run to run).
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class GraphHostileArchive : public ArchiveTest,
                            public ::testing::WithParamInterface<HostileCase> {};

// Each hostile archive gives its points and a clear message.
TEST_P(GraphHostileArchive, PointsAndMessage) {
  // Even a failed read must leave one series holding the points read before it stopped. In
  // BadStampStops, the 7 before the bad stamp survives and the 8 after it is never read.
  const HostileCase& c = GetParam();
  WriteFile(Path("arc.csv"), std::string("SystemTime;App1.Processor1.PV1.SV;\r\n") + c.body);
  std::vector<GraphPoints> series;
  const Status s =
      ReadGraphHistory(Path("arc.csv"), {"Processor1.PV1.SV"}, DateTimeFormat{}, series);
  EXPECT_EQ(s.ok(), c.ok) << s.message();
  if (!c.ok) {
    EXPECT_NE(s.message().find("строка"), std::string::npos) << s.message();
  }
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0].Y, c.values);
}

// The cases in order: text cells read as 0. A row missing its cell repeats the last value. A bad
// stamp stops the read with an error. A row with no cell at all fails with no points. Blank lines
// are skipped and the comma decimal "3,5" reads as 3.5. In the last case, the explicit length 26
// (20 characters up to the semicolon, 3 bytes, then ";\r\n") keeps the bytes after the embedded
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, GraphHostileArchive,
    ::testing::Values(
        HostileCase{"TextsReadAsZero",
                    "17.05.2024/10:00:00;True;\r\n"
                    "17.05.2024/10:00:01;abc;\r\n"
                    "17.05.2024/10:00:02;;\r\n"
                    "17.05.2024/10:00:03;NAN;\r\n",
                    {0, 0, 0, 0},
                    true},
        HostileCase{"ShortRowKeepsLast",
                    "17.05.2024/10:00:00;7;\r\n"
                    "17.05.2024/10:00:01;\r\n"
                    "17.05.2024/10:00:02;8",
                    {7, 7, 7},
                    true},
        HostileCase{"BadStampStops",
                    "17.05.2024/10:00:00;7;\r\n"
                    "garbage;9;\r\n"
                    "17.05.2024/10:00:02;8;\r\n",
                    {7},
                    false},
        HostileCase{"NoCellStops", "17.05.2024/10:00:00\r\n", {}, false},
        HostileCase{"BlankLinesAreNoRows", "\r\n17.05.2024/10:00:00;3,5;\r\n\r\n", {3.5}, true},
        HostileCase{
            "BinaryBytes", std::string("17.05.2024/10:00:00;\x01\xff\x00;\r\n", 26), {0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file fails with its name in the message, but the chosen series stays on the page with
// no points and an empty value cell.
TEST_F(GraphReportData, MissingArchiveSaysSoAndKeepsTheSeries) {
  state_.ArchiveFileName = Path("none.csv");
  const Status s = Choose({Row(1, "SV")});
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("none.csv"), std::string::npos);
  EXPECT_EQ(Page().SeriesN, 1);
  EXPECT_TRUE(Y(0).empty());
  EXPECT_EQ(Page().GridText[1][3], "");
}

// Values 0, 10 and 40 span 40 around a middle of 20, so the scale is 80/20 = 4 and y' = (y - 20) *
// 4. For example, 10 gives -40, and the label for -40 maps back to 10.00. Leaving the mode
// restores the exact values.
TEST_F(GraphReportData, RelativeModeSpansEightyAndComesBackExactly) {
  WriteRows({{0, 5}, {10, 5}, {40, 5}});
  ASSERT_TRUE(Choose({Row(1, "ProcValue"), Row(2, "SV")}).ok());
  ASSERT_TRUE(GraphEnterRelative(report_));
  EXPECT_FALSE(report_.AbsoluteMode());
  EXPECT_EQ(Y(0), (std::vector<double>{-80, -40, 80}));
  EXPECT_EQ(Y(1), (std::vector<double>{0, 0, 0}));  // a flat series lies on 0, scale 1
  EXPECT_EQ(Page().SeriesScale[1], 1);
  EXPECT_EQ(Page().GridText[1][3], "80");     // the value cell shows the scaled last point
  EXPECT_FALSE(GraphEnterRelative(report_));  // entering twice scales nothing twice
  EXPECT_EQ(GraphRelativeLabel(report_, -40), "10.00");
  ASSERT_TRUE(GraphLeaveRelative(report_));
  EXPECT_EQ(Y(0), (std::vector<double>{0, 10, 40}));
  EXPECT_EQ(Y(1), (std::vector<double>{5, 5, 5}));
  EXPECT_FALSE(GraphLeaveRelative(report_));
}

// Choose fails without an archive yet still makes an empty series, which relative mode accepts
// with scale 1 and offset 0. The cursor then gives only its time line.
TEST_F(GraphReportData, EmptyPagesAndSeriesAreRefusedOrHarmless) {
  EXPECT_FALSE(GraphEnterRelative(report_));  // no series
  ASSERT_FALSE(Choose({Row(1, "SV")}).ok());  // no archive yet: a series without points
  ASSERT_TRUE(GraphEnterRelative(report_));
  EXPECT_EQ(Page().SeriesScale[0], 1);
  EXPECT_EQ(Page().SeriesOffset[0], 0);
  EXPECT_EQ(GraphCursorLines(report_, 0, {0, 5, -1}, state_.Format).size(), 1u);
  // Every row removed in the chooser: the page empties without asking the archive.
  ASSERT_TRUE(Choose({}).ok());
  EXPECT_EQ(Page().SeriesN, 0);
  EXPECT_TRUE(report_.AbsoluteMode());
}

// Page 0 holds PV1's ProcValue and page 3 holds PV2's SV, made relative. Showing another page
// returns to absolute mode and puts page 3's own values back. Page numbers clamp to 0..100.
TEST_F(GraphReportData, PageChangeRestoresRelativeFactors) {
  WriteRows({{0, 1}, {20, 3}});
  ASSERT_TRUE(Choose({Row(1, "ProcValue")}).ok());
  GraphShowPage(report_, 3);
  ASSERT_TRUE(Choose({Row(2, "SV")}).ok());
  ASSERT_TRUE(GraphEnterRelative(report_));
  EXPECT_EQ(report_.RelativePage, 3);
  // Showing page 0 again brings page 3 back with page 3's factors, and page 0 is untouched.
  GraphShowPage(report_, 0);
  EXPECT_TRUE(report_.AbsoluteMode());
  EXPECT_EQ(Y(0), (std::vector<double>{0, 20}));
  EXPECT_EQ(report_.Pages[3].SeriesData[0].Points.Y, (std::vector<double>{1, 3}));
  GraphShowPage(report_, 500);
  EXPECT_EQ(report_.CurrentPage, 100);
  GraphShowPage(report_, -1);
  EXPECT_EQ(report_.CurrentPage, 0);
}

// On page 7, SV's single point 2 is flat, so it gets offset -2 and scale 1. The live SV 9 lands
// there as 9 - 2 = 7, while page 0 gets the raw 6 and 9, and ValidHL gets 0.
TEST_F(GraphReportData, OnlineAppendsToEveryChosenPageOnly) {
  WriteRows({{1, 2}});
  ASSERT_TRUE(Choose({Row(1, "ProcValue"), Row(2, "sv"), Row(1, "ValidHL")}).ok());
  GraphShowPage(report_, 7);
  ASSERT_TRUE(Choose({Row(2, "SV")}).ok());
  ASSERT_TRUE(GraphEnterRelative(report_));  // flat: scale 1, offset -2
  Proc().PVs[1].ProcValue = 6;
  Proc().PVs[2].SV = 9;
  GraphReportOnline(report_, ws_, At(5, 30));
  EXPECT_EQ(report_.Pages[0].SeriesData[0].Points.Y, (std::vector<double>{1, 6}));
  EXPECT_EQ(report_.Pages[0].SeriesData[1].Points.Y, (std::vector<double>{2, 9}));
  EXPECT_EQ(report_.Pages[0].SeriesData[2].Points.Y,
            (std::vector<double>{0, 0}));  // no numeric value
  EXPECT_EQ(report_.Pages[0].GridText[1][3], "6");
  EXPECT_EQ(report_.Pages[7].SeriesData[0].Points.Y, (std::vector<double>{0, 7}));  // scaled
  EXPECT_EQ(report_.Pages[0].SeriesData[0].Points.X.back(), GraphSeconds(At(5, 30)));
  for (int p : {1, 2, 50, 100}) EXPECT_EQ(report_.Pages[static_cast<size_t>(p)].SeriesN, 0);
  // A variable deleted after the choice gets no more points.
  Proc().PVs.Remove(1);
  GraphReportOnline(report_, ws_, At(6));
  EXPECT_EQ(report_.Pages[0].SeriesData[0].Points.size(), 2u);
  EXPECT_EQ(report_.Pages[0].SeriesData[1].Points.size(), 3u);
}

// Points lie at t0, t0+60 and t0+120. The cursor at t0+90 falls after the minute-1 point, so it
// reads 2 and 20, shown with the cursor's time as the first line.
TEST_F(GraphReportData, CursorReadsTheLastPointAtOrBeforeIt) {
  WriteRows({{1, 10}, {2, 20}, {3, 30}});
  ASSERT_TRUE(Choose({Row(1, "ProcValue"), Row(2, "SV")}).ok());
  const double t0 = static_cast<double>(GraphSeconds(At(0)));
  const auto lines = GraphCursorLines(report_, t0 + 90, {0, 1}, state_.Format);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"17.05.2024 10:01:30", "T 1.ProcValue: 2", "P2.SV: 20"}));
  // Before the first point and after the last one a series says nothing.
  EXPECT_EQ(GraphCursorLines(report_, t0 - 1, {0, 1}, state_.Format).size(), 1u);
  EXPECT_EQ(GraphCursorLines(report_, t0 + 120, {0, 1}, state_.Format).size(), 1u);
  // Only the active series are listed; in relative mode values are the real ones.
  ASSERT_TRUE(GraphEnterRelative(report_));
  // Series 1 is the only active one, and its value is reported as 20 even though relative mode
  // stores it scaled.
  EXPECT_EQ(GraphCursorLines(report_, t0 + 60, {1}, state_.Format),
            (std::vector<std::string>{"17.05.2024 10:01:00", "P2.SV: 20"}));
}

// Colours print as lowercase hex, and any text that is not exactly # plus six hex digits reads as
// black. The column name takes the processor and order cells and keeps blanks, the grid name drops
// blanks from every part, and the title keeps them.
TEST(GraphReportTexts, ColoursNamesAndGrid) {
  EXPECT_EQ(GraphColourText(Rgb{255, 0, 16}), "#ff0010");
  EXPECT_EQ(GraphColourFromText("#ff0010"), (Rgb{255, 0, 16}));
  for (const char* bad : {"", "red", "#ff00", "#gg0000", "#ff00100"}) {
    EXPECT_EQ(GraphColourFromText(bad), (Rgb{0, 0, 0})) << bad;
  }
  SeriesChoiceRow row{"#00ff00", "Pr oc", "S  et", "MV", "V ar", "Proc Value", "", "", "17", "2"};
  EXPECT_EQ(GraphColumnName(row), "Processor2.PV17.Proc Value");
  EXPECT_EQ(GraphGridName(row), "Proc.Set.Var.ProcValue");
  EXPECT_EQ(GraphSeriesTitle(row), "V ar.Proc Value");
  GraphReport report;
  EXPECT_EQ(GraphGridCell(report, 0, 1).text, "Имя");
  EXPECT_EQ(GraphGridCell(report, 0, 5).text, "Description");
  EXPECT_EQ(GraphGridCell(report, 1, 1).text, "");  // beyond SeriesN
}

// With no applications the first refusal comes whatever the flag says. Once one exists, false
// gives the archive refusal and true lets the chooser open.
TEST(GraphReportTexts, RefusalsBeforeTheChooser) {
  Workspace ws;
  EXPECT_EQ(GraphChoiceRefusal(ws, true), "Созданных приложений не найдено!");
  AppAddWithProcessor(ws);
  EXPECT_EQ(GraphChoiceRefusal(ws, false), "Архив не найден!");
  EXPECT_EQ(GraphChoiceRefusal(ws, true), std::nullopt);
}

// One day after the epoch start is 86400, so GraphSeconds counts from the Unix epoch. The stamp
// before it must also come back unchanged, which takes negative seconds.
TEST(GraphReportTexts, TimeSecondsRoundTrip) {
  for (const ArchiveDateTime t :
       {ArchiveDateTime{1970, 1, 1, 0, 0, 0}, ArchiveDateTime{2024, 2, 29, 23, 59, 59},
        ArchiveDateTime{1899, 12, 30, 12, 0, 0}}) {
    EXPECT_EQ(GraphDateTime(GraphSeconds(t)), t);
  }
  EXPECT_EQ(GraphSeconds({1970, 1, 2, 0, 0, 0}), 86400);
}

}  // namespace
}  // namespace vantrel
