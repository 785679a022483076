// The expression tree: it gives what evaluating the text gives, at every value and depth.

#include "expr/expr_tree.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "expr/evaluator.h"
#include "expr/expr_core.h"

namespace vantrel {
namespace {

// Values that are no number; through kValues and the substitution cases they check the written
// forms (NAN), (INF) and (-INF) and that both evaluation paths agree on them.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Values that exercise every way a value is written: zero, the 1e-8 floor, plain and exponent
// forms, 15-digit rounding, negatives in parentheses, and values that are no number.
const std::vector<double> kValues = {0,
                                     -0.0,
                                     1,
                                     -1,
                                     2.5,
                                     -3,
                                     5,
                                     0.5,
                                     0.1,
                                     1.0 / 3,
                                     -2.0 / 3,
                                     0.000000005,
                                     -0.000000005,
                                     0.000005,
                                     -0.000005,
                                     1e-8,
                                     9.99999999999e-9,
                                     123456.789,
                                     999999999999999.9,
                                     1e15,
                                     1.5e20,
                                     12345678901234567.0,
                                     -1e300,
                                     std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::denorm_min(),
                                     120,
                                     1754,
                                     kNan,
                                     kInf,
                                     -kInf};

// Concatenates n copies of s; n of zero or less gives an empty string. It builds nestings about a
// thousand levels deep.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Evaluates the template two ways: the values are written into the text and the text is evaluated,
// and the template is compiled to a tree that takes the values directly. Both the ok flag and the
// value must match, including the value of a failed evaluation. The tree is compiled again on
// every call.
void ExpectSame(const std::string& tmpl, const std::vector<double>& values) {
  const ExprResult viaText = ExprEvaluate(ExprSubstitute(tmpl, values));
  const ExprResult viaTree = ExprTree::Compile(tmpl)->Evaluate(values);
  // Only the first 80 characters of the written text and 60 of the template go into a failure
  // message, so the thousand-level nestings do not flood the output.
  std::string shown = ExprSubstitute(tmpl, values).substr(0, 80);
  EXPECT_EQ(viaTree.ok, viaText.ok) << tmpl.substr(0, 60) << " as " << shown;
  EXPECT_EQ(viaTree.value, viaText.value) << tmpl.substr(0, 60) << " as " << shown;
}

TEST(ExprSubstitute, WritesValuesTheEvaluatorReads) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {0.000000005, "0"},
      {-0.000000005, "0"},
      {1e-8, "0.00000001"},
      {0.000005, "0.000005"},
      {-0.000005, "(-0.000005)"},
      {1.5, "1.5"},
      {-2.5, "(-2.5)"},
      {1500, "1500"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.6, "123456789012346"},
      {999999999999999.9, "1E15"},
      {1.5e20, "1.5E20"},
      {-123456789012345678.0, "(-1.23456789012346E17)"},
      {kNan, "(NAN)"},
      {kInf, "(INF)"},
      {-kInf, "(-INF)"},
  };
  // Each value fills a lone "$". Magnitudes below 1e-8 are written as 0 while 1e-8 itself keeps
  // its digits, and negatives and non-numbers get parentheses. Writing rounds to 15 significant
  // digits: 123456789012345.6 becomes 123456789012346, and 999999999999999.9 carries up to 1e15,
  // which switches to the exponent form "1E15".
  for (const auto& c : cases) {
    const std::vector<double> v{c.value};
    EXPECT_EQ(ExprSubstitute("$", v), c.text) << c.value;
  }
  const std::vector<double> two{2, -3};
  // Each "$" takes the next value in order, and the negative one is written with its parentheses.
  EXPECT_EQ(ExprSubstitute("$*2+$", two), "2*2+(-3)");
  EXPECT_EQ(ExprSubstitute("1,5*$+$", std::vector<double>{2}), "1.5*2+0");  // missing: 0
}

// The integer rounding to 15 digits agrees with the library's formatting, ties included.
TEST(ExprSubstitute, RoundsToFifteenDigitsAsPrintfDoes) {
  // The ties ending in .5 check rounding at exactly half a unit of the fifteenth digit, and the
  // extremes run from the smallest denormal to the largest double.
  std::vector<double> values = {0.5,
                                1e-8,
                                123456789012345.5,
                                123456789012344.5,
                                999999999999999.5,
                                9.999999999999995e-5,
                                0.1,
                                1.0 / 3,
                                1e15,
                                2.5e-7,
                                1e300,
                                std::numeric_limits<double>::max(),
                                4.9e-324};
  uint64_t state = 99;
  // 200000 draws from a fixed-seed linear congruential generator, so every run tests the same
  // values.
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Shifting right clears the sign bit, so odd draws are arbitrary non-negative bit patterns,
    // possibly zero, denormal, infinite or NaN; the filter below keeps only finite positive ones.
    uint64_t bits = state >> 1;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // Even draws are built directly: state >> 12 scaled by 2^-52 lies in [0, 1), so the
    // significand lies in [1, 2), and i % 140 - 40 gives exponents from -40 (i = 0) to 98 (i =
    // 138).
    if (i % 2 == 0) v = std::ldexp(1.0 + static_cast<double>(state >> 12) * 0x1p-52, i % 140 - 40);
    if (std::isfinite(v) && v > 0) values.push_back(v);
  }
  for (double v : values) {
    unsigned long long n = 0;
    int exp = 0;
    // Round15 must give a 15-digit integer n and a decimal exponent exp with v close to
    // n·10^(exp-14). For example, 0.5 should give n = 500000000000000 and exp = -1.
    exprcore::Round15(v, n, exp);
    char buf[64];
    // Scientific form with 14 fractional digits, written as printf's %.14e would, e.g.
    // "5.00000000000000e-01".
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string expected(buf, res.ptr);
    std::string digits = std::to_string(n);
    char sign = exp < 0 ? '-' : '+';
    std::string e = std::to_string(exp < 0 ? -exp : exp);
    // printf writes at least two exponent digits, so a one-digit exponent is padded to match.
    if (e.size() < 2) e = "0" + e;
    EXPECT_EQ(digits.substr(0, 1) + "." + digits.substr(1) + "e" + sign + e, expected);
  }
}

// Each value has at most 15 significant digits and a magnitude of at least 1e-8, so writing it
// loses nothing and reading the text back must give the same double.
TEST(ExprSubstitute, SmallValuesEvaluateExactly) {
  for (double v : {0.000005, -0.000005, 1e-8, 3.3e-7, 0.1, 1e20, -123.456}) {
    const ExprResult r = ExprEvaluate(ExprSubstitute("$", std::vector<double>{v}));
    EXPECT_TRUE(r.ok) << v;
    EXPECT_EQ(static_cast<double>(r.value), v);
  }
}

// Templates where the placeholder stands alone, sits in operations and calls, or is glued to
// literal-like text whose meaning depends on the value written into it.
TEST(ExprTree, SameAsTextForEveryValue) {
  const std::vector<std::string> templates = {
      "$",
      "($)",
      "( $ )",
      "-$",
      "+$",
      "(+$)",
      "+ $",
      "+ ($)",
      "(+ ($))",
      "( ($) )",
      "( $)",
      "(( $ ))",
      "- ($)",
      "SIN( ($) )",
      "$*2+$",
      "$-$-$",
      "$^$",
      "$/$",
      "$!",
      "$!2",
      "$+",
      "2 * -$",
      "$>$",
      "$<$",
      "$\u041F$",
      "$\u041B$",
      "$\u0420$",
      "$\u041D$",
      "$ & $",
      "$ | $",
      "$ ; $",
      "SIN($)",
      "SQRT($)",
      "LN($)",
      "NOT($)",
      "EXP($)",
      "LOG(ABS($)+1)",
      "SQR($)^0.5",
      "(($+1)*($-1))/$",
      "((($)))",
      "$.5",
      "1$",
      "$$",
      "SIN $",
      "NOT  $",
      "FOO $",
      "$ 5",
      "$E2",
      "0X$",
      "$H",
      "$B",
      "$(1)",
      "SIN($)($)",
      "$ = 1",
      "1,5*$",
      "$)(",
      "($",
      "$ > 0 & $ < 10",
      "NOT($ > 1) | $",
      "()$",
      "SIN()",
      "$ + (1+)",
      "$/0",
      "$ * FOO(1)",
      "$ * LN(0)",
      "(1)$",
      "$(-1)",
      "2.$",
      "",
      "1+2",
      "12X",
  };
  // The tree's placeholder count sets the number of values; a template with no placeholder gets an
  // empty vector every time.
  for (const std::string& t : templates) {
    const int n = ExprTree::Compile(t)->Placeholders();
    for (double a : kValues) {
      // For each a, three variants: every placeholder gets a, or even positions get a and odd
      // positions get -2 or 0.5. With three placeholders, a = 5 and b = -2, the values are {5, -2,
      // 5}.
      for (double b : {a, -2.0, 0.5}) {
        std::vector<double> values(static_cast<size_t>(n), a);
        for (size_t k = 1; k < values.size(); k += 2) values[k] = b;
        ExpectSame(t, values);
      }
    }
  }
}

// The nesting limit falls on the same side for a placeholder whose negative value adds a level.
TEST(ExprTree, SameAsTextAtTheDepthLimit) {
  for (int n : {997, 998, 999, 1000, 1001}) {
    // With a blank inside, a negative value's parentheses stay and it fails a level deeper.
    for (const char* inner : {"$", "( $ )"}) {
      // For n = 2 and inner "$", the template is "-(-($))". With -2 it is written as "-(-((-2)))",
      // one level deeper than with 2 or 0.
      const std::string t = Repeat("-(", n) + inner + Repeat(")", n);
      for (double v : {2.0, -2.0, 0.0}) ExpectSame(t, {v});
    }
  }
}

// Random sequences of tokens, mostly nonsense, compared on a spread of values.
TEST(ExprTree, SameAsTextOnRandomTemplates) {
  // "$" appears three times, so a placeholder is drawn three times as often as any token listed
  // once.
  const std::vector<std::string> tokens = {
      "$",    "$",     "$", "1", "2.5", "0", "(",      ")",      "(", ")",   "+", "-",
      "*",    "/",     "^", "!", ">",   "<", "\u041F", "\u0420", "&", "|",   ";", "SIN(",
      "NOT(", "SQRT(", " ", ".", "E",   "H", "X",      "B",      "O", "FOO",
  };
  uint64_t state = 12345;
  // One generator step, then the top 31 bits reduced modulo n, giving 0 to n-1; the fixed seed
  // makes the templates repeatable.
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  const std::vector<double> sample = {0, 1, -1, 2.5, -0.000005, 1e20, 3, -7, kNan};
  for (int i = 0; i < 4000; ++i) {
    std::string t;
    // Each template has 1 to 12 tokens.
    const uint64_t len = 1 + next(12);
    for (uint64_t k = 0; k < len; ++k) t += tokens[next(tokens.size())];
    // The same normalised text goes to the tree and, through ExprSubstitute, to the text
    // evaluator.
    t = ExprNormalize(t);
    const int n = ExprTree::Compile(t)->Placeholders();
    for (int j = 0; j < 4; ++j) {
      std::vector<double> values(static_cast<size_t>(n));
      // Values are drawn from a small sample that includes zero, a value that needs parentheses,
      // 1e20 and NaN.
      for (double& v : values) v = sample[next(sample.size())];
      ExpectSame(t, values);
    }
  }
}

// NeverEvaluates must name a fault only when the template fails whatever values fill it. A
// template that fails for some values, or whose meaning depends on the value written into it,
// gives kNone, while "$/0" fails at any value and gives kArithmetic.
TEST(ExprTree, NeverEvaluatesFromStructure) {
  struct {
    const char* tmpl;
    ExprFault fault;
  } cases[] = {
      {"$*2+$", ExprFault::kNone},
      {"1/$", ExprFault::kNone},  // fails only for some values
      {"SQRT($)", ExprFault::kNone},
      {"SIN $", ExprFault::kNone},  // a call when the value is negative
      {"$.5", ExprFault::kNone},    // a literal for some values
      {"", ExprFault::kNone},
      {"($*2", ExprFault::kParens},
      {"$)(", ExprFault::kParens},
      {"$*", ExprFault::kOperand},
      {"$+()", ExprFault::kOperand},
      {"FOO($)", ExprFault::kFunction},
      {"$(1)", ExprFault::kFunction},
      {"$ = 1", ExprFault::kNumber},
      {"$ 5", ExprFault::kNumber},
      {"2X*$", ExprFault::kNumber},
      {"$/0", ExprFault::kArithmetic},
      {"$+LN(0)", ExprFault::kArithmetic},
      {"1/0", ExprFault::kArithmetic},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExprTree::Compile(c.tmpl)->NeverEvaluates(), c.fault) << c.tmpl;
}

}  // namespace
}  // namespace vantrel
