// Texts and numbers: FormatReal and ParseReal with either decimal separator, and the small parsers.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/codepage.h"
#include "model/text.h"

namespace vantrel {
namespace {

// Runs a body under each decimal separator and restores the point afterwards.
class Separators : public ::testing::TestWithParam<char> {
 protected:
  // The parameter becomes the decimal separator before each body runs, so every TEST_P below runs
  // once with '.' and once with ','.
  void SetUp() override { SetDecimalSeparator(GetParam()); }
  // The separator outlives the test, as DecimalSeparatorIsPointOrComma shows. Putting '.' back
  // keeps the non-parameterized tests that follow from reading under ','.
  void TearDown() override { SetDecimalSeparator('.'); }
  // A text written with '.' as it appears under the current separator.
  static std::string Local(std::string s) {
    // Every '.' is replaced, so an expected text such as "-12.35" becomes "-12,35" under the Comma
    // instance. Expected texts therefore use '.' only as the decimal separator. "NAN", "INF" and
    // exponent letters pass through unchanged.
    for (char& c : s) {
      if (c == '.') c = DecimalSeparator();
    }
    return s;
  }
};

// The name generator labels the two instances Point and Comma in test listings instead of numeric
// indices.
INSTANTIATE_TEST_SUITE_P(Text, Separators, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "Point" : "Comma"; });

bool SameBits(double a, double b) {
  // A byte comparison tells -0.0 from 0.0, which == treats as equal. The round-trip test needs
  // this so the sign of zero and denormal bit patterns must come back exactly.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The cases pin four significant digits, rounding half away from zero, and dropped trailing zeros
// ("1E04", not "1.000E04"). Notation switches to an exponent at 10000 and below 0.0001, the
// exponent padded to two digits. The switch is decided after rounding: 0.000099996 rounds to
// 0.0001 and stays fixed, while 0.00009999 keeps four digits and becomes "9.999E-05". -0.0 prints
// as "0".
TEST_P(Separators, FormatRealKeepsFourSignificantDigits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.2, "0.2"},
      {0.5, "0.5"},
      {100, "100"},
      {1000, "1000"},
      {-12.3456, "-12.35"},
      {1.23456, "1.235"},
      {2.0 / 3, "0.6667"},
      {0.125, "0.125"},
      {1234.5, "1235"},  // an exact half rounds away from zero
      {12345, "1.235E04"},
      {-12345, "-1.235E04"},
      {10000, "1E04"},
      {9999.4, "9999"},
      {9999.5, "1E04"},  // rounding carries into the next power of ten
      {0.0001, "0.0001"},
      {0.000099996, "0.0001"},
      {0.00009999, "9.999E-05"},
      {0.00001, "1E-05"},
      {123456789, "1.235E08"},
      {1e100, "1E100"},
      {-1.5e-300, "-1.5E-300"},
      {nan, "NAN"},
      {inf, "INF"},
      {-inf, "-INF"},
  };
  // Streaming c.x names the failing value, because the case table has no names.
  for (const auto& c : cases) EXPECT_EQ(FormatReal(c.x), Local(c.text)) << c.x;
}

// The cases show that ParseReal reads either separator whatever the current one is and skips
// blanks inside a number ("1 000,5"). It also skips leading noise ("t = 25 C") and keeps only the
// first separator ("1.2.3" gives 1.23). A text with no digits ("abc", "", "-", "NAN") reads as 0,
// and an underflowing "1e-400" reads as 0 rather than failing.
TEST_P(Separators, ParseRealReadsBothAndSkipsNoise) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1,5", 1.5},        {"1.5", 1.5},    {"12 345", 12345}, {"1,235E04", 12350},
      {"1.235E04", 12350}, {"1E04", 10000}, {"1E-05", 1e-5},   {"1e+3", 1000},
      {"abc", 0},          {"", 0},         {"-", 0},          {"5-", 5},
      {"-3.25", -3.25},    {"+7", 7},       {"1.2.3", 1.23},   {"1,2.3", 1.23},
      {"t = 25 C", 25},    {"1E", 1},       {"NAN", 0},        {"1 000,5", 1000.5},
      {"- 4", -4},         {"1e-400", 0},   {".5", 0.5},       {"5.", 5},
  };
  for (const auto& c : cases) {
    // Both entry points must give the same value on every accepted text. Only the refusals below
    // tell them apart.
    EXPECT_EQ(ParseReal(c.text), c.value) << c.text;
    EXPECT_EQ(TryParseReal(c.text), c.value) << c.text;
  }
}

// Unlike "abc", which reads as 0, a lone separator, with or without a sign or surrounded by
// letters, is refused. An exponent whose magnitude overflows is also refused, even with a huge run
// of exponent digits, while "1e-400" only underflows to 0.
TEST_P(Separators, ParseRealRefusesSeparatorAndOverflow) {
  for (const char* text : {".", ",", "-,", "-.", "a.b", "1E999", "-1e400", "1e99999999999999"}) {
    // ParseReal reports a refusal by throwing ConversionError, where TryParseReal returns nullopt.
    EXPECT_THROW(ParseReal(text), ConversionError) << text;
    EXPECT_EQ(TryParseReal(text), std::nullopt) << text;
  }
}

TEST_P(Separators, FormatRealReadsBackNearTheValue) {
  for (double x : {0.2, 1000.0, 12345.0, 1e-5, -3.25e17, 0.0001}) {
    // Four significant digits allow a relative error of half a unit in the fourth digit. For
    // example 12345 becomes "1.235E04", which reads back as 12350, an error of 5, about 4.05e-4 of
    // x and inside the 5e-4 tolerance.
    EXPECT_NEAR(ParseReal(FormatReal(x)), x, std::fabs(x) * 5e-4) << x;
  }
}

// FormatRealExact gives the shortest exact text, in FormatReal's notation.
TEST_P(Separators, FormatRealExactIsShortest) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {12345.678, "1.2345678E04"},
      {0.012345, "0.012345"},
      {0.2, "0.2"},
      {1e-5, "1E-05"},
      {-3.25e17, "-3.25E17"},
      {1234.5678, "1234.5678"},
      {0, "0"},
      {-0.0, "-0"},
      {10000, "1E04"},
      {5e-324, "5E-324"},
  };
  // FormatRealExact keeps FormatReal's switch to an exponent ("1E04", "1E-05") but prints as many
  // digits as exactness needs. It also keeps the sign of -0.0, unlike FormatReal. The smallest
  // denormal gets a three-digit exponent, "5E-324".
  for (const auto& c : cases) EXPECT_EQ(FormatRealExact(c.x), Local(c.text)) << c.x;
}

// FloatToText shows fifteen digits and short exponents.
TEST_P(Separators, FloatToTextShowsFifteenDigits) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1234.5678, "1234.5678"},
      {0.1 + 0.2, "0.3"},  // 0.30000000000000004: fifteen digits
      {1.0 / 3, "0.333333333333333"},
      {-12.5, "-12.5"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-1.5e-7, "-1.5E-7"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {999999999999999.9, "1E15"},  // rounding to fifteen digits carries into the exponent
      {0, "0"},
      {-0.0, "0"},
  };
  // Unlike FormatReal, FloatToText does not pad the exponent ("1E-6", not "1E-06"). It stays in
  // fixed notation down to 0.00001 and up to fifteen integer digits, and prints -0.0 as "0".
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.x), Local(c.text)) << c.x;
  // NAN and INF contain no separator, so these two checks skip Local.
  EXPECT_EQ(FloatToText(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToText(-std::numeric_limits<double>::infinity()), "-INF");
}

// FormatRealExact round-trips through ParseReal.
TEST_P(Separators, FormatRealExactRoundTrips) {
  // The values cover the ends of the double range, both signed zeros, denormals, and values just
  // under a power of ten. For the last group, a shortest text that rounded up would land on the
  // power itself and fail the bit comparison.
  const double values[] = {12345.678,
                           0.012345,
                           1e-5,
                           -3.25e17,
                           1.0 / 3,
                           -2.0 / 3,
                           0.1 + 0.2,
                           DBL_MAX,
                           -DBL_MAX,
                           DBL_MIN,
                           DBL_MIN / 3,  // denormal
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           0.0,
                           -0.0,
                           9999.999999999998,
                           0.00009999999999999999,
                           123456789012345680.0};
  for (double x : values) {
    const std::string text = FormatRealExact(x);
    // ParseReal is the reader for both separators here, so the Comma instance also proves that the
    // ',' texts read back exactly.
    EXPECT_TRUE(SameBits(ParseReal(text), x)) << text;
  }
}

TEST_P(Separators, ParseRealListReadsBlankSeparatedValues) {
  // Pieces are split on blanks, and a trailing blank adds no empty value. The second argument caps
  // how many values are returned.
  EXPECT_EQ(ParseRealList(Local("3 7 12 "), 100), (std::vector<double>{3, 7, 12}));
  // A lone "-" and a word piece give no value at all: the list keeps only 1.5 and -2.5.
  EXPECT_EQ(ParseRealList(Local("1.5  - abc -2.5"), 100), (std::vector<double>{1.5, -2.5}));
  // With a cap of 2 the third value is left unread, and no error is raised.
  EXPECT_EQ(ParseRealList("1 2 3", 2), (std::vector<double>{1, 2}));
  EXPECT_TRUE(ParseRealList("", 5).empty());
  // A lone "." piece throws for the whole list, just as ParseReal refuses ".". Nothing partial is
  // returned.
  EXPECT_THROW(ParseRealList("1 . 2", 5), ConversionError);

  std::string longList;
  // The list holds 1.125 to 100.125 in the current separator's form. Under Comma this also shows
  // that the list reader accepts ','.
  for (int i = 1; i <= 100; ++i) longList += FormatRealExact(i + 0.125) + " ";
  // This guards the premise that the text really is longer than 600 bytes. Otherwise the
  // last-value check would prove nothing about long input.
  ASSERT_GT(longList.size(), 600u);
  const std::vector<double> values = ParseRealList(longList, 100);
  ASSERT_EQ(values.size(), 100u);
  EXPECT_EQ(values[99], 100.125);
}

TEST(Text, ParseWordListSplitsCutsAndDropsTrailingDash) {
  // Blanks and tabs both split words. Runs of them give no empty words, and a "-" at the end is
  // dropped.
  EXPECT_EQ(ParseWordList("a  b\tc -", 10), (std::vector<std::string>{"a", "b", "c"}));
  // Only a trailing dash is dropped; a dash between words is kept as a word.
  EXPECT_EQ(ParseWordList("a - b", 10), (std::vector<std::string>{"a", "-", "b"}));
  EXPECT_EQ(ParseWordList("a b c", 2), (std::vector<std::string>{"a", "b"}));
  // A text holding nothing but blanks and a trailing dash yields no words.
  EXPECT_TRUE(ParseWordList("  - ", 10).empty());
  std::string longWord;
  for (int i = 0; i < 40; ++i) longWord += "ж";
  // Each "ж" is two bytes in UTF-8, so the 40-character word is 80 bytes. The word after it must
  // still come out as its own entry.
  const std::vector<std::string> words = ParseWordList(longWord + " x", 10);
  ASSERT_EQ(words.size(), 2u);
  // The long word is cut to 30 characters, counted as characters rather than bytes, whatever the
  // count cap of 10 is.
  EXPECT_EQ(Utf8Length(words[0]), 30u);
}

// The cases show that truth depends on the first character only: T/t, y/Y, д/Д, '+' or '1'. A
// leading blank is not skipped, so " true" is false, and the empty text is false.
TEST(Text, ParseBoolLooksAtTheFirstCharacter) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"True", true}, {"true", true}, {"yes", true},    {"Y", true},      {"да", true},
               {"Да", true},   {"+", true},    {"1", true},      {"false", false}, {"0", false},
               {"нет", false}, {"", false},    {" true", false}, {"ж", false}};
  for (const auto& c : cases) EXPECT_EQ(ParseBool(c.text), c.value) << c.text;
  EXPECT_EQ(FormatBool(true), "true");
  EXPECT_EQ(FormatBool(false), "false");
}

// The cases show an absolute threshold of 1e-8: -9.9e-9 counts as zero, 1e-8 does not. NaN counts
// as non-zero.
TEST(Text, IsZeroBelowOneHundredMillionth) {
  EXPECT_TRUE(IsZero(0));
  EXPECT_TRUE(IsZero(-9.9e-9));
  EXPECT_FALSE(IsZero(1e-8));
  EXPECT_FALSE(IsZero(std::numeric_limits<double>::quiet_NaN()));
}

// TryParseInt takes one optional sign and leading zeros, and nothing else: no blanks on either
// side and no fraction. Both bounds are inclusive. A value beyond int, even with 23 digits, is
// refused rather than wrapped.
TEST(Text, ParseIntIsStrictAndChecksTheRange) {
  const int kMin = std::numeric_limits<int>::min();
  const int kMax = std::numeric_limits<int>::max();
  const struct {
    const char* text;
    int lo, hi;
    std::optional<int> value;
  } cases[] = {
      {"5", kMin, kMax, 5},
      {"-3", kMin, kMax, -3},
      {"+4", kMin, kMax, 4},
      {"007", kMin, kMax, 7},
      {"2147483647", kMin, kMax, kMax},
      {"-2147483648", kMin, kMax, kMin},
      {"2147483648", kMin, kMax, std::nullopt},
      {"99999999999999999999999", kMin, kMax, std::nullopt},
      {"", kMin, kMax, std::nullopt},
      {"-", kMin, kMax, std::nullopt},
      {" 5", kMin, kMax, std::nullopt},
      {"5 ", kMin, kMax, std::nullopt},
      {"1.0", kMin, kMax, std::nullopt},
      {"x", kMin, kMax, std::nullopt},
      {"255", 0, 255, 255},
      {"256", 0, 255, std::nullopt},
      {"-1", 0, 255, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryParseInt(c.text, c.lo, c.hi), c.value) << c.text;
    // Each accepted case must give the same value through ParseInt, and each refused case must
    // make ParseInt throw.
    if (c.value) {
      EXPECT_EQ(ParseInt(c.text, c.lo, c.hi), *c.value) << c.text;
    } else {
      EXPECT_THROW(ParseInt(c.text, c.lo, c.hi), ConversionError) << c.text;
    }
  }
}

TEST(Text, ConversionErrorNamesTheText) {
  try {
    ParseInt("12x");
    // FAIL() is reached only if ParseInt("12x") returned instead of throwing.
    FAIL();
  } catch (const ConversionError& e) {
    // The message must quote the offending text in double quotes.
    EXPECT_NE(std::string(e.what()).find("\"12x\""), std::string::npos);
  }
}

// The cases show the cleaning rules. CR, LF, tab, DEL and C1 controls each become one blank, so
// "\r\n" gives two. A character outside Windows-1251 becomes one '?'. Each byte of a malformed
// UTF-8 sequence, including overlong and surrogate forms, becomes its own '?'. The result is cut
// to capacity characters.
TEST(Text, ModelTextCleansAndCutsByCharacters) {
  const struct {
    const char* in;
    size_t capacity;
    const char* out;
  } cases[] = {
      {"a\r\nb\tc", 30, "a  b c"},
      {"x\x7Fy", 30, "x y"},
      {"x\u0085y", 30, "x y"},  // C1 control
      {"x😀y", 30, "x?y"},       // outside Windows-1251
      {"Ω", 30, "?"},
      {"€ № «ё»", 30, "€ № «ё»"},   // all in Windows-1251
      {"\xFF\xC3", 30, "??"},       // invalid bytes, one "?" each
      {"\xE0\x80\xAF", 30, "???"},  // overlong form
      {"\xED\xA0\x80", 30, "???"},  // surrogate
      {"abcdef", 3, "abc"},
      {"", 30, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ModelText(c.in, c.capacity), c.out) << c.in;

  std::string cyrillic;
  for (int i = 0; i < 40; ++i) cyrillic += "Щ";
  const std::string cut = ModelText(cyrillic, 30);
  EXPECT_EQ(Utf8Length(cut), 30u);
  // Thirty two-byte characters make 60 bytes. The cut falls on a character boundary, and the
  // capacity counts characters, not bytes.
  EXPECT_EQ(cut.size(), 60u);
}

TEST(Text, DecimalSeparatorIsPointOrComma) {
  // Any separator other than '.' or ',' falls back to '.'. The last line of the test restores '.'
  // for the tests that follow.
  SetDecimalSeparator(';');
  EXPECT_EQ(DecimalSeparator(), '.');
  SetDecimalSeparator(',');
  EXPECT_EQ(DecimalSeparator(), ',');
  SetDecimalSeparator('.');
}

TEST(Text, KeysCompareWithoutAsciiCase) {
  // Only ASCII letters are lowered; "Ж" is left as it is.
  EXPECT_EQ(AsciiLower("ProcValue Ж"), "procvalue Ж");
  EXPECT_TRUE(EqualsNoCase("VALUE", "value"));
  // Texts of different lengths are never equal, even when one is a prefix of the other.
  EXPECT_FALSE(EqualsNoCase("value", "values"));
}

TEST(Codepage, EveryDefinedByteRoundTrips) {
  // Byte 0 is left out. Every other single Windows-1251 byte must survive the trip to UTF-8 and
  // back.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(one);
    // 0x98 is the one byte this test expects to come out as "?", so it cannot round-trip.
    if (b == 0x98) {
      EXPECT_EQ(utf8, "?");
    } else {
      EXPECT_EQ(Utf8ToCp1251(utf8), one) << b;
      // Bytes below 0x20 and 0x7F are controls that ModelText turns into blanks. Every other
      // mapped character must pass through ModelText unchanged.
      if (b >= 0x20 && b != 0x7F) {
        EXPECT_EQ(ModelText(utf8, 30), utf8) << b;
      }
    }
  }
}

TEST(Codepage, KnownTextsAndUnmappable) {
  EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
  EXPECT_EQ(Utf8ToCp1251("Ёё№€"), "\xA8\xB8\xB9\x88");
  // The emoji and the invalid byte 0xFF each become a single '?', and the ASCII letters around
  // them are kept.
  EXPECT_EQ(Utf8ToCp1251("a😀b\xFF"), "a?b?");
}

}  // namespace
}  // namespace vantrel
