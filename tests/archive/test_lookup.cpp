// Looking up the archive row current at a given time, and what hostile files answer.

#include "archive/lookup.h"

#include <tuple>

#include "archive/archive.h"
#include "archive/columns.h"
#include "archive/filter.h"

#include "model/codepage.h"
#include "support/archive_fixture.h"

namespace vantrel {
namespace {

using testing::WriteFile;

class ArchiveLookup : public testing::ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    arc = Path("arc.csv");
    WriteFile(arc,
              "SystemTime;App1.Processor1.PV3.ProcValue;App1.name;\r\n"
              "12.03.2023/9:05:00;1;" +
                  Utf8ToCp1251("Печь") +
                  ";\r\n"
                  "12.03.2023/9:06:00;2;x;\r\n"
                  "12.03.2023/9:07:00;3;\r\n");  // a row short of its last cell
  }
  Result<std::string> At(const char* date, const char* time, const char* column) {
    return ArchiveValueAt(arc, date, time, column, format);
  }
  std::string arc;
  DateTimeFormat format;
};

TEST_F(ArchiveLookup, FindsTheRowCurrentAtTheTime) {
  const struct {
    const char* date;
    const char* time;
    const char* column;
    const char* value;
  } cases[] = {
      {"12.03.2023", "9:06:00", "App1.Processor1.PV3.ProcValue", "2"},    // exactly a row
      {"12.03.2023", "09:06", "app1.processor1.pv3.procvalue", "2"},      // any case, no seconds
      {"12.03.2023", "9:06:59", "App1.Processor1.PV3.ProcValue", "2"},    // between rows
      {"13.03.2023", "0:00:00", "App1.Processor1.PV3.ProcValue", "3"},    // after the last row
      {"12.03.2023", "9:04:59", "App1.Processor1.PV3.ProcValue", "NaN"},  // before the first
      {"12.03.2023", "9:06:00", "App1.Processor1.PV4.ProcValue", "NaN"},  // unknown column
      {"12.03.2023", "9:05:00", "App1.name", "Печь"},                     // texts come as UTF-8
      {"12.03.2023", "9:07:00", "App1.name", "NaN"},                      // the row lacks the cell
      {"12.03.2023", "9:06:00", "SystemTime", "12.03.2023/9:06:00"},
  };
  for (const auto& c : cases) {
    const Result<std::string> r = At(c.date, c.time, c.column);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value(), c.value) << c.date << " " << c.time << " " << c.column;
  }
}

TEST_F(ArchiveLookup, ReportsTextsThatAreNoDatesOrTimes) {
  EXPECT_FALSE(At("31.04.2023", "9:06:00", "App1.name").ok());
  EXPECT_FALSE(At("12.03.2023", "25:00:00", "App1.name").ok());
  EXPECT_FALSE(ArchiveValueAt(Path("missing.csv"), "12.03.2023", "9:06:00", "x", format).ok());

  WriteFile(arc, "SystemTime;A;\r\n12.03.2023/9:05:00;1;\r\n12.03.2023 9:06;2;\r\n");
  EXPECT_EQ(At("12.03.2023", "9:05:00", "A").value(), "1");  // answered before the bad row
  const Result<std::string> bad = At("12.03.2023", "9:05:30", "A");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.message().find("строка 3"), std::string::npos) << bad.message();
  EXPECT_NE(bad.message().find("12.03.2023 9:06"), std::string::npos) << bad.message();

  WriteFile(arc, "SystemTime;A;\r\n");
  EXPECT_EQ(At("12.03.2023", "9:05:00", "A").value(), "NaN");
}

// Archive and mask files come from outside: any bytes give an answer or a message, and a run
// that meets such a file keeps it whole and starts a proper archive.
TEST_F(ArchiveLookup, HostileFilesGiveAnswersOrMessages) {
  std::string junk = "SystemTime;A;\r\n";
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
  const std::string samples[] = {junk + std::string(100000, ';'),
                                 std::string("\0\0;\n\r\n;;", 8),
                                 ";/;",
                                 "\r\r\r",
                                 "SystemTime",
                                 "31.02.2023/1:00:00;1;\n",
                                 std::string(70000, 'x')};
  Workspace ws;
  testing::SmallModel(ws, 1);
  ws.CurApp = 1;
  for (const std::string& bytes : samples) {
    WriteFile(arc, bytes);
    const Result<std::string> r = At("12.03.2023", "9:05:00", "A");
    if (r.ok()) {
      EXPECT_EQ(r.value(), "NaN");
    }
    WriteFile(Path("mask.txt"), bytes);
    std::ignore = ArchiveFilter(arc, Path("mask.txt"), Path("out.csv"), std::nullopt, format);

    ArchiveState state;
    ArchivePrepare(state, arc);
    ASSERT_TRUE(ArchiveRunStep(state, ws, *ws.CurrentApp(), {2023, 3, 12, 9, 5, 0}).ok());
    EXPECT_EQ(testing::ReadFile(Path("arc_old")), bytes);
    const auto lines = testing::FileLines(arc);
    EXPECT_EQ(lines.front(), ArchiveHeaderLine(ws));
    EXPECT_EQ(lines.size(), 2u);  // no damaged row is carried into the new file
    std::filesystem::remove(Path("arc_old"));
  }
}

}  // namespace
}  // namespace vantrel
