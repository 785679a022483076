// Filtering an archive: column masks, a date range with a daily time window, and the refusals.

#include "archive/filter.h"

#include "support/archive_fixture.h"

namespace vantrel {
namespace {

using testing::FileLines;
using testing::WriteFile;

// The fixture archive has CRLF line ends, a semicolon after every cell, and a third data row with
// its last cell missing.
class ArchiveFiltering : public testing::ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    arc = Path("arc.csv");
    mask = Path("mask.txt");
    out = Path("out.csv");
    WriteFile(arc,
              "SystemTime;App1.name;App1.Processor1.PV3.ProcValue;App1.Processor1.PV12.ProcValue;"
              "App1.Processor1.PV3.CalcValue;App1.Processor2.PV3.ProcValue;\r\n"
              "11.03.2023/12:00:00;a;1;2;3;4;\r\n"
              "12.03.2023/11:59:59;a;5;6;7;8;\r\n"
              "12.03.2023/12:00:00;a;9;10;11;\r\n"  // short: its last cell is missing
              "14.03.2023/12:00:00;a;13;14;15;16;\r\n");
  }
  // Writes the masks to a fresh mask file each time and filters the fixture archive into out with
  // the default date and time format.
  Status Run(const std::string& masks, std::optional<ArchivePeriod> period = std::nullopt) {
    WriteFile(mask, masks);
    return ArchiveFilter(arc, mask, out, period, DateTimeFormat{});
  }
  std::string arc, mask, out;
};

// A mask is compared with the column names without their numbers, ignoring case and surrounding
// spaces, so pv.procvalue takes PV3 and PV12 of both processors; an unknown mask adds nothing, and
// the list with an empty line keeps every column.
TEST_F(ArchiveFiltering, MasksSelectColumnsWithoutTheirNumbers) {
  const struct {
    const char* masks;
    const char* header;
  } cases[] = {
      {"pv.procvalue\n",
       "App1.Processor1.PV3.ProcValue;App1.Processor1.PV12.ProcValue;App1.Processor2.PV3."
       "ProcValue;"},
      {"  PV.ProcValue \r\n",
       "App1.Processor1.PV3.ProcValue;App1.Processor1.PV12.ProcValue;App1.Processor2.PV3."
       "ProcValue;"},
      {"systemtime\r\napp.name\r\n", "SystemTime;App1.name;"},
      {"calcvalue\nnosuch\n", "App1.Processor1.PV3.CalcValue;"},
      {"systemtime\n\nx\n",
       "SystemTime;App1.name;App1.Processor1.PV3.ProcValue;App1.Processor1.PV12.ProcValue;"
       "App1.Processor1.PV3.CalcValue;App1.Processor2.PV3.ProcValue;"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Run(c.masks).ok()) << c.masks;
    const auto lines = FileLines(out);
    // With no period given, every case keeps all four data rows under the header.
    ASSERT_EQ(lines.size(), 5u) << c.masks;
    EXPECT_EQ(lines[0], c.header) << c.masks;
  }
  ASSERT_TRUE(Run("pv.procvalue").ok());
  // lines[3] is the short row: its missing cell is written empty, so the row keeps the selected
  // cell count.
  EXPECT_EQ(FileLines(out)[3], "9;10;;");  // a missing cell stays an empty one
}

TEST_F(ArchiveFiltering, PeriodIsADateRangeWithADailyTimeWindow) {
  // Both ends at 12:00:00 make a daily window of that one second over 11 to 12 March: the 11:59:59
  // row falls outside the window and the 14 March row outside the dates.
  ArchivePeriod noon{{2023, 3, 11, 12, 0, 0}, {2023, 3, 12, 12, 0, 0}};
  ASSERT_TRUE(Run("systemtime", noon).ok());
  std::vector<std::string> expected{"SystemTime;", "11.03.2023/12:00:00;", "12.03.2023/12:00:00;"};
  EXPECT_EQ(FileLines(out), expected);

  // A window of the whole day keeps every row from 12 to 14 March and drops the one of 11 March.
  ArchivePeriod days{{2023, 3, 12, 0, 0, 0}, {2023, 3, 14, 23, 59, 59}};
  ASSERT_TRUE(Run("systemtime", days).ok());
  expected = {"SystemTime;", "12.03.2023/11:59:59;", "12.03.2023/12:00:00;",
              "14.03.2023/12:00:00;"};
  EXPECT_EQ(FileLines(out), expected);
}

TEST_F(ArchiveFiltering, RefusesItsOwnInputsAndBadFiles) {
  WriteFile(mask, "systemtime\n");
  const std::string before = testing::ReadFile(arc);
  // The target may not be the archive, the archive reached through sub/.., or the mask file; sub
  // is created so that the second path exists.
  for (const std::string& target : {arc, Path("sub/../arc.csv"), mask}) {
    std::filesystem::create_directories(Path("sub"));
    const Status s = ArchiveFilter(arc, mask, target, std::nullopt, DateTimeFormat{});
    EXPECT_FALSE(s.ok()) << target;
  }
  EXPECT_EQ(testing::ReadFile(arc), before);
  // An empty or missing mask file is refused as well.
  EXPECT_FALSE(ArchiveFilter(arc, "", out, std::nullopt, DateTimeFormat{}).ok());
  EXPECT_FALSE(ArchiveFilter(arc, Path("none.txt"), out, std::nullopt, DateTimeFormat{}).ok());

  // A stamp that cannot be read stops the run with that text in the message, and no output file is
  // left.
  WriteFile(arc, "SystemTime;A;\r\n12.03.2023/12:00:00;1;\r\nnot a date;2;\r\n");
  const Status bad = Run("a");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.message().find("not a date"), std::string::npos) << bad.message();
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ArchiveFilterNames, OutputNameAndMessage) {
  // .csv is appended unless the name already ends in lower-case .csv, so out.CSV gets a second
  // extension; the message names only the file, not its folder.
  EXPECT_EQ(ArchiveFilterOutputName("out"), "out.csv");
  EXPECT_EQ(ArchiveFilterOutputName("out.csv"), "out.csv");
  EXPECT_EQ(ArchiveFilterOutputName("outcsv"), "outcsv");
  EXPECT_EQ(ArchiveFilterOutputName("out.CSV"), "out.CSV.csv");
  EXPECT_EQ(ArchiveFilterDoneMessage("/tmp/dir/part.csv"), "Файл \"part.csv\" успешно сохранен");
}

}  // namespace
}  // namespace vantrel
