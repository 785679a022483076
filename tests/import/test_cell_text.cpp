// Workbook cell texts: numbers to fifteen digits, dates of both systems, XML escapes.

#include <gtest/gtest.h>

#include "import/cell_text.h"

namespace vantrel {
namespace {

// Each case pairs a double with its text at fifteen significant digits: 1.0/3 keeps fifteen threes
// after the point, and 999999999999999.9 rounds up to 1000000000000000, which is written 1E+15.
// Fixed form holds down to 0.0001, but 0.00001 already takes the exponent form, whose exponent has
// at least two digits.
TEST(CellText, NumbersHaveFifteenSignificantDigits) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-12.5, "-12.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {123456789012345, "123456789012345"},
      {999999999999999.4, "999999999999999"},
      {999999999999999.9, "1E+15"},
      {1e15, "1E+15"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {1e100, "1E+100"},
      {2.5e-308, "2.5E-308"},
      {100, "100"},
      {1234567.125, "1234567.125"},
      // Up to 15 digits the shortest text is kept; longer ones, and subnormal numbers whose
      // shortest text says less than their 15 digits, are rounded.
      {0.123456789012345, "0.123456789012345"},
      {1.2345678901234567, "1.23456789012346"},
      {9.999999999999995e-5, "0.0001"},
      {99999.99999999999, "100000"},
      {2.2250738585072014e-308, "2.2250738585072E-308"},
      {5e-324, "4.94065645841247E-324"},
      {-5e-324, "-4.94065645841247E-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorkbookNumberText(c.x, '.'), c.text) << c.text;
  }
  // The separator argument takes the place of the decimal point in both forms, the exponent form
  // included.
  EXPECT_EQ(WorkbookNumberText(-1.25e-5, ','), "-1,25E-05");
  EXPECT_EQ(WorkbookNumberText(1234.5, ','), "1234,5");
}

// Serial 43538 in the 1904 system is the same day as 45000 in the 1900 system, 1462 days apart. A
// fraction within a tiny margin of midnight rolls over to the next day and drops the time part,
// while 0.999999 still shows 23:59:59.
TEST(CellText, DateSerialsOfBothSystems) {
  const DateTimeFormat f;
  const struct {
    double serial;
    bool date1904;
    const char* text;  // nullptr: no date
  } cases[] = {
      {1, false, "01.01.1900"},
      {59, false, "28.02.1900"},
      {60, false, nullptr},  // 29.02.1900 exists only in the 1900 system's count
      {61, false, "01.03.1900"},
      {45000, false, "15.03.2023"},
      {45000.25, false, "15.03.2023 6:00:00"},
      {45000.999999, false, "15.03.2023 23:59:59"},
      {45000.9999999999, false, "16.03.2023"},
      {0.5, false, "12:00:00"},
      {0, false, "0:00:00"},
      {0, true, "0:00:00"},
      {1, true, "02.01.1904"},
      {43538, true, "15.03.2023"},
      {-1, false, nullptr},
      {2958465.5, false, "31.12.9999 12:00:00"},
      {2958466, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    const auto text = WorkbookDateText(c.serial, c.date1904, f);
    // A null expected text marks serials that have no date: negatives, day 60 of the 1900 system,
    // and anything after 31.12.9999.
    if (c.text == nullptr) {
      EXPECT_FALSE(text) << *text;
    } else {
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, c.text);
    }
  }
}

// A date letter does not make a date when it sits inside quotes, after a backslash, in a colour
// bracket or in a later section. An elapsed-hours bracket or a locale bracket does not hide the
// date letters around it.
TEST(CellText, DateFormatsAreToldFromNumberFormats) {
  const struct {
    const char* code;
    bool date;
  } cases[] = {
      {"General", false},         {"0.00", false},       {"0.00E+00", false},
      {"dd/mm/yyyy", true},       {"h:mm AM/PM", true},  {"[h]:mm:ss", true},
      {"[Red]0.00", false},       {"\"days\" 0", false}, {"0\\d", false},
      {"#,##0_);(#,##0)", false}, {"0;[Red]d", false},   {"[$-409]mmm d", true},
      {"yyyy-mm-dd", true},       {"", false},           {"\"unterminated", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDateFormatCode(c.code), c.date) << c.code;
  EXPECT_TRUE(IsBuiltinDateFormat(14));
  EXPECT_TRUE(IsBuiltinDateFormat(22));
  EXPECT_TRUE(IsBuiltinDateFormat(47));
  EXPECT_FALSE(IsBuiltinDateFormat(0));
  EXPECT_FALSE(IsBuiltinDateFormat(49));
}

// An escape needs an underscore, x, four hex digits and a closing underscore, or it stays as
// written. _x005F_ gives a literal underscore, so the escape after it is not decoded. A surrogate
// pair joins into one four-byte UTF-8 character, and a lone first half becomes a three-byte
// substitute.
TEST(CellText, XmlEscapesAreDecoded) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},           {"a_x000D__x000A_b", "a\r\nb"},
      {"_x005F_x0041_", "_x0041_"}, {"_x0041", "_x0041"},
      {"_xZZZZ_", "_xZZZZ_"},       {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
      {"_xD83D_", "\xEF\xBF\xBD"},  {"_x0416_", "Ж"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeXmlEscapes(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vantrel
