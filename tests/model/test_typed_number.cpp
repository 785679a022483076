// Reading what a person types into a number field: accepted texts, refusals and their messages.

#include "model/typed_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/text.h"

namespace vantrel {
namespace {

// The bounds are inclusive: "-10" is accepted below, while "-10.5" and "50" are refused.
constexpr NumberRange kKK{-10, 10};

// RealCase holds one typed-text case: the text, its range, the value expected if accepted, and a
// fragment expected in the refusal message.
struct RealCase {
  const char* name;
  const char* text;
  NumberRange range;
  std::optional<double> value;  // none: refused
  // The empty default is found in any message, so accepting cases need not set it.
  const char* says = "";        // a part of the refusal
};

// Names the case in test listings (the default would print the object's bytes, addresses
// included, so the listed names would change from run to run).
void PrintTo(const RealCase& c, std::ostream* os) {
  *os << c.name;
}

// Each case sets ',' itself, so the fixture only has to put '.' back afterwards.
class TypedReal : public ::testing::TestWithParam<RealCase> {
 protected:
  void TearDown() override { SetDecimalSeparator('.'); }
};

// ReadTypedReal is stricter than ParseReal. It trims surrounding blanks but refuses inner blanks,
// letters, a second separator, thousands grouping, a bare exponent letter, INF and NAN. An empty
// or all-blank field gets "не заполнено" instead of "это не число". An overflowing exponent is
// reported as out of range.
const RealCase kRealCases[] = {
    {"Integer", "12", kAnyNumber, 12},
    {"PointSeparator", "1.5", kAnyNumber, 1.5},
    {"CommaSeparator", "1,5", kAnyNumber, 1.5},
    {"BlanksAround", "  -2.25\t", kAnyNumber, -2.25},
    {"PlusSign", "+3", kAnyNumber, 3},
    {"LeadingSeparator", ".5", kAnyNumber, 0.5},
    {"TrailingSeparator", "5.", kAnyNumber, 5},
    {"ShortFormatExponent", "1,235E04", kAnyNumber, 12350},
    {"NegativeExponent", "-1.5E-7", kAnyNumber, -1.5e-7},
    {"MinusZeroIsZero", "-0", kAnyNumber, 0},
    {"Letters", "abc", kAnyNumber, std::nullopt, "\"abc\" - это не число"},
    {"Empty", "", kAnyNumber, std::nullopt, "не заполнено"},
    {"Blanks", "   ", kAnyNumber, std::nullopt, "не заполнено"},
    {"SeparatorAlone", ".", kAnyNumber, std::nullopt, "это не число"},
    {"MinusAlone", "-", kAnyNumber, std::nullopt, "это не число"},
    {"TwoSeparators", "1.2.3", kAnyNumber, std::nullopt, "это не число"},
    {"ThousandsAndDecimal", "1,000.5", kAnyNumber, std::nullopt, "это не число"},
    {"TrailingLetter", "12a", kAnyNumber, std::nullopt, "это не число"},
    {"InnerBlank", "1 000", kAnyNumber, std::nullopt, "это не число"},
    {"ExponentWithoutDigits", "1E", kAnyNumber, std::nullopt, "это не число"},
    {"Infinity", "INF", kAnyNumber, std::nullopt, "это не число"},
    {"NotANumber", "NAN", kAnyNumber, std::nullopt, "это не число"},
    {"TooLarge", "1E400", kAnyNumber, std::nullopt, "вне допустимых значений"},
    {"InsideRange", "-10", kKK, -10},
    {"AboveRange", "50", kKK, std::nullopt,
     "\"50\" - вне допустимых значений. Введите число от -10 до 10"},
    {"BelowRange", "-10.5", kKK, std::nullopt, "вне допустимых значений"},
    {"ZeroWherePositive", "0", kPositive, std::nullopt, "Введите число больше 0."},
    {"SmallPositive", "0.001", kPositive, 0.001},
    {"NegativeWhereNotNegative", "-1", kNotNegative, std::nullopt, "Введите число не меньше 0."},
    {"ZeroWhereNotNegative", "0", kNotNegative, 0},
};

// Whole numbers are read; the rest is refused with a message naming the field.
TEST_P(TypedReal, ReadsOrRefuses) {
  const RealCase& c = GetParam();
  // Each case runs under both separators, so a text is accepted or refused the same way whatever
  // the setting is.
  for (const char separator : {'.', ','}) {
    SetDecimalSeparator(separator);  // either separator is read under either convention
    const Result<double> r = ReadTypedReal(c.text, "Штраф", c.range);
    if (c.value) {
      ASSERT_TRUE(r.ok()) << r.message();
      EXPECT_EQ(*r, *c.value);
    } else {
      // On a wrong acceptance, streaming *r shows the value that got through.
      ASSERT_FALSE(r.ok()) << *r;
      // Every refusal must name the field, quoted, so the user can tell which field is wrong.
      EXPECT_NE(r.message().find("\"Штраф\""), std::string::npos) << r.message();
      EXPECT_NE(r.message().find(c.says), std::string::npos) << r.message();
    }
  }
}

// Listings use each case's own name, in line with PrintTo above.
INSTANTIATE_TEST_SUITE_P(Cases, TypedReal, ::testing::ValuesIn(kRealCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ReadTypedInt trims blanks and allows one sign. A fraction or a doubled sign is "not an integer",
// and the message adds the range. A number beyond int ("99999999999") is reported as out of range,
// not as unreadable.
TEST(TypedInt, ReadsIntegersInRangeAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<int> value;
    const char* says;
  } cases[] = {
      {"3", 3, ""},
      {" -7 ", -7, ""},
      {"+2", 2, ""},
      {"1.5", std::nullopt, "\"1.5\" - это не целое число. Введите целое число от -100 до 100."},
      {"abc", std::nullopt, "это не целое число"},
      {"", std::nullopt, "не заполнено"},
      {"++2", std::nullopt, "это не целое число"},
      {"101", std::nullopt, "вне допустимых значений"},
      {"99999999999", std::nullopt, "вне допустимых значений"},
  };
  for (const auto& c : cases) {
    const Result<int> r = ReadTypedInt(c.text, "Приоритет управления", -100, 100);
    if (c.value) {
      ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
      EXPECT_EQ(*r, *c.value);
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_NE(r.message().find("\"Приоритет управления\""), std::string::npos) << r.message();
      EXPECT_NE(r.message().find(c.says), std::string::npos) << r.message();
    }
  }
}

TEST(TypedRealList, EveryPieceMustBeANumber) {
  const Result<std::vector<double>> ok =
      ReadTypedRealList(" 3,5  1\t0.25 ", "Знаменатель", kAnyNumber);
  ASSERT_TRUE(ok.ok()) << ok.message();
  EXPECT_EQ(*ok, (std::vector<double>{3.5, 1, 0.25}));
  // A single bad piece refuses the whole list, and the message quotes the whole text. An empty
  // list is "не заполнено", and an overflowing piece gives the range message.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"3 x 1",
       "В поле \"Знаменатель\" введено \"3 x 1\" - это не число. Введите числа через пробел."},
      {"", "Поле \"Знаменатель\" не заполнено"},
      {"1 1E400", "вне допустимых значений"},
  };
  for (const auto& c : cases) {
    const Result<std::vector<double>> r = ReadTypedRealList(c.text, "Знаменатель", kAnyNumber);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_NE(r.message().find(c.says), std::string::npos) << r.message();
  }
}

TEST(TypedNumber, RangeTextSaysWhatAFieldAccepts) {
  // The named ranges have their own wording: any number, not negative, and positive.
  EXPECT_EQ(RangeText(kAnyNumber), "любое число");
  EXPECT_EQ(RangeText(kNotNegative), "число не меньше 0");
  EXPECT_EQ(RangeText(kPositive), "число больше 0");
  EXPECT_EQ(RangeText(kKK), "число от -10 до 10");
  SetDecimalSeparator(',');
  // A lower bound of -kLargestTyped is written as "not above" the upper bound alone. The bound is
  // printed with the current separator, so 0.5 appears as "0,5".
  EXPECT_EQ(RangeText({-kLargestTyped, 0.5}), "число не больше 0,5");
  SetDecimalSeparator('.');
}

}  // namespace
}  // namespace vantrel
