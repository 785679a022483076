// The archive's time stamps: written and read back in the short date and long time forms.

#include "model/datetime.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The default format pads date, minutes and seconds but not the hour; parsing allows surrounding
// spaces, a one-digit month, a two-digit hour, missing seconds read as 0 and a two-digit year, 23
// read as 2023.
TEST(ArchiveDateTime, WritesAndReadsTheShortDateAndLongTime) {
  const DateTimeFormat f;
  const ArchiveDateTime t{2023, 3, 12, 9, 5, 7};
  EXPECT_EQ(FormatArchiveStamp(t, f), "12.03.2023/9:05:07");
  EXPECT_EQ(ParseArchiveStamp("12.03.2023/9:05:07", f), t);
  EXPECT_EQ(ParseArchiveStamp(" 12.3.2023 / 09:05:07 ", f), t);
  EXPECT_EQ(ParseArchiveTime("9:05", f)->Second, 0);
  EXPECT_EQ(ParseArchiveDate("29.02.2024", f)->Day, 29);
  EXPECT_EQ(ParseArchiveDate("12.03.23", f)->Year, 2023);

  // Refused: empty text, a date alone, 29 February in a non-leap year, 31 April, hour 24, minute
  // 60, trailing text, other separators, an empty seconds part and a five-digit year.
  for (const char* bad : {"", "12.03.2023", "29.02.2023/1:00:00", "31.04.2023/1:00:00",
                          "12.03.2023/24:00:00", "12.03.2023/9:60:00", "12.03.2023/9:05:07x",
                          "12-03-2023/9:05:07", "12.03.2023/9:05:", "12.03.12023/9:05:07"}) {
    EXPECT_FALSE(ParseArchiveStamp(bad, f)) << bad;
  }
}

TEST(ArchiveDateTime, FormatsAreChosenOnceAndChecked) {
  const DateTimeFormat russian = DateTimeFormatFromLocale();
  EXPECT_EQ(russian.ShortDate, "DD.MM.YYYY");
  EXPECT_EQ(russian.LongTime, "H:MM:SS");
  EXPECT_TRUE(IsUsableDateTimeFormat(russian));
  // A short date must include the year and must not contain "/", which joins date and time in a
  // stamp; HH pads the hour to two digits.
  EXPECT_FALSE(IsUsableDateTimeFormat({"MM/DD/YYYY", "H:MM:SS"}));  // "/" splits the stamp
  EXPECT_FALSE(IsUsableDateTimeFormat({"DD.MM", "H:MM:SS"}));

  const DateTimeFormat iso{"YYYY-MM-DD", "HH:MM:SS"};
  ASSERT_TRUE(IsUsableDateTimeFormat(iso));
  const ArchiveDateTime t{2023, 3, 12, 9, 5, 7};
  EXPECT_EQ(FormatArchiveStamp(t, iso), "2023-03-12/09:05:07");
  EXPECT_EQ(ParseArchiveStamp("2023-03-12/09:05:07", iso), t);
}

}  // namespace
}  // namespace vantrel
