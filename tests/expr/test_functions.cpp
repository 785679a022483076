// The functions and the power of formulas give the same bits on every processor. The expected
// values are the exact results rounded to the nearest extended value, worked out beforehand in
// multiple precision, so a result that moves with the processor's x87 microcode (as the C
// library's extended logarithm, exponential and power do) differs from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "expr/evaluator.h"
#include "expr/expr_tree.h"

namespace vantrel {
namespace {

// Through the text and through the tree compiled from the same text.
void ExpectValue(const std::string& text, long double expected) {
  const std::string normalised = ExprNormalize(text);
  const ExprResult viaText = ExprEvaluate(normalised);
  const ExprResult viaTree = ExprTree::Compile(normalised)->Evaluate({});
  EXPECT_TRUE(viaText.ok) << text;
  EXPECT_EQ(viaText.value, expected) << text;
  EXPECT_TRUE(viaTree.ok) << text;
  EXPECT_EQ(viaTree.value, expected) << text;
}

TEST(ExprFunctions, NearestExtendedValue) {
  const struct {
    const char* text;
    long double value;
  } cases[] = {
      {"LN(2)", 0xb.17217f7d1cf79acp-4L},
      {"LN(10)", 0x9.35d8dddaaa8ac17p-2L},
      {"LN(1000)", 0xd.d0c54cc7ffd0222p-1L},
      {"LN(0.5)", -0xb.17217f7d1cf79acp-4L},
      {"LN(1.5)", 0xc.f991f65fcc25f96p-5L},
      {"LN(123456.789)", 0xb.b940e56c5421dffp+0L},
      {"LN(0.001)", -0xd.d0c54cc7ffd0222p-1L},
      {"LOG(2)", 0x9.a209a84fbcff799p-5L},
      {"LOG(3.7)", 0x9.175ab0e660800e8p-4L},
      {"LOG(0.5)", -0x9.a209a84fbcff799p-5L},
      {"EXP(1)", 0xa.df85458a2bb4a9bp-2L},
      {"EXP(-1)", 0xb.c5ab1b16779be35p-5L},
      {"EXP(0.5)", 0xd.3094c70f034de4cp-3L},
      {"EXP(10)", 0xa.c14ee7ca82afcf8p+11L},
      {"EXP(100)", 0x9.a4a54d8b8dfa566p+141L},
      {"EXP(-700)", 0x8.a79587dc983f856p-1013L},
      {"EXP(LN(2))", 2},
      {"SIN(1)", 0xd.76aa47848677021p-4L},
      {"COS(1)", 0x8.a51407da8345c92p-4L},
      {"SIN(0.5)", 0xf.57743a2582f7f44p-5L},
      {"COS(100)", 0xd.cc0edfb32fefb2p-4L},
      {"SIN(1E10)", -0xf.99a63c4b5271a66p-5L},
      {"COS(3.14159)", -0xf.ffffffffc20fdd4p-4L},
      {"2^0.5", 0xb.504f333f9de6484p-3L},
      {"2^(-0.5)", 0xb.504f333f9de6484p-4L},
      {"10^0.3", 0xf.f64c16addc57b2bp-3L},
      {"1.5^2.5", 0xb.05cfeb4522aa265p-2L},
      {"0.9^100", 0xd.ed02b76a49fe203p-19L},
      {"1.0001^10000", 0xa.df61a555e13befep-2L},
      {"3^41", 0xf.d150e7b3dafdc32p+61L},  // one bit more than the significand holds
      {"7^(-3)", 0xb.f112a8ad278e8ddp-12L},
  };
  for (const auto& c : cases) ExpectValue(c.text, c.value);
}

// Where the result is exact, it is given exactly.
TEST(ExprFunctions, ExactResults) {
  const struct {
    const char* text;
    long double value;
  } cases[] = {
      {"LN(1)", 0},
      {"EXP(0)", 1},
      {"SIN(0)", 0},
      {"COS(0)", 1},
      {"LOG(1)", 0},
      {"LOG(10)", 1},
      {"LOG(1000)", 3},
      {"LOG(0.1)", -1},
      {"LOG(0.001)", -3},
      {"LOG(1E300)", 300},
      {"4^0.5", 2},
      {"2^10", 1024},
      {"1.5^2", 2.25L},
      {"(0-2.5)^3", -15.625L},
      {"0.5^(0-3)", 8},
      {"(0-2)^(0-1)", -0.5L},
      {"2^(0-16445)", std::numeric_limits<long double>::denorm_min()},
      {"1^1E4000", 1},
      {"(0-1)^1E4000", 1},
      {"0^0", 1},
      {"0^3", 0},
  };
  for (const auto& c : cases) ExpectValue(c.text, c.value);
  // A negative power of ten is the nearest value to it, as its literal is read.
  const struct {
    const char* power;
    const char* literal;
  } tenths[] = {{"10^(0-2)", "0.01"},
                {"100^(0-3)", "0.000001"},
                {"10^(0-27)", "0.000000000000000000000000001"}};
  for (const auto& c : tenths) ExpectValue(c.power, ExprEvaluate(c.literal).value);
}

// LOG of every power of ten the extended type reaches, as the evaluator reads it, is the whole
// exponent: 1E27 is exact, 1E28 and beyond are the nearest values, 1/1E5 is rounded once more.
TEST(ExprFunctions, LogOfPowersOfTenIsWhole) {
  for (int k = 0; k <= 4931; ++k) {
    const std::string power = "1E" + std::to_string(k);
    const ExprResult up = ExprEvaluate(ExprNormalize("LOG(" + power + ")"));
    const ExprResult down = ExprEvaluate(ExprNormalize("LOG(1/" + power + ")"));
    ASSERT_TRUE(up.ok && down.ok) << k;
    ASSERT_EQ(up.value, k) << k;
    ASSERT_EQ(down.value, -k) << k;
  }
}

// Every whole power of a whole number that the 64-bit significand holds is exact, for either
// sign of the base and of the exponent (a negative one rounds once, as 1 / a^n does).
TEST(ExprFunctions, WholePowersAreExact) {
  for (uint64_t a = 2; a <= 40; ++a) {
    unsigned __int128 power = 1;
    for (int n = 0; (power >> 64) == 0; ++n, power *= a) {
      const auto exact = static_cast<long double>(static_cast<uint64_t>(power));
      const std::string base = std::to_string(a);
      const std::string exponent = std::to_string(n);
      ExpectValue(base + "^" + exponent, exact);
      ExpectValue("(0-" + base + ")^" + exponent, n % 2 == 0 ? exact : -exact);
      if (n > 0) ExpectValue(base + "^(0-" + exponent + ")", 1 / exact);
    }
  }
}

TEST(ExprFunctions, Failures) {
  for (const char* text : {"LN(0)", "LN(0-1)", "LOG(0)", "LOG(0-0.001)", "EXP(11357)", "2^16384",
                           "10^5000", "0^(0-1)", "(0-8)^(1/3)", "(0-1)^0.5", "0.5^(0-16446)"}) {
    const ExprResult r = ExprEvaluate(ExprNormalize(text));
    EXPECT_FALSE(r.ok) << text;
    EXPECT_FALSE(ExprTree::Compile(ExprNormalize(text))->Evaluate({}).ok) << text;
  }
}

}  // namespace
}  // namespace vantrel
