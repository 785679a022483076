// The formula evaluator: a table of expressions and their values, straight and through the tree,
// and the normalisation of the text.

#include "expr/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr/expr_tree.h"

namespace vantrel {
namespace {

constexpr long double kAny = NAN;  // the value is not looked at

struct Case {
  std::string text;
  bool ok;
  long double value;
  bool raw = false;  // handed to ExprEvaluate as it stands instead of normalised first
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<Case> Cases() {
  return {
      // Precedence and associativity.
      {"2 + 3 * 4", true, 14},
      {"10-4-3", true, 3},
      {"2^3^2", true, 64},
      {"1+2>2", true, 1},
      {"(1+2)>2", true, 1},
      {"8/4/2", true, 1},
      {"2*3^2", true, 18},
      // Unary minus and missing operands.
      {"-5 * 2", true, -10},
      {"2 * -3", false, 0},
      {"-(-3)", true, 3},
      {"(+5)", true, 5},
      {"1+", false, 0},
      {"*2", false, 0},
      {"2*", false, 0},
      {"OR 1", true, 1},
      {"1 OR", false, 0},
      // Parentheses.
      {"(((7)))", true, 7},
      {"(1+2)*(3+4)", true, 21},
      // Leading '+' signs, then enclosing parentheses, come off with nothing trimmed in between;
      // the blanks are trimmed once, afterwards. What is left then is not unwrapped again, so
      // "(1)" left that way reads as a call without a name.
      {"((1))", true, 1},
      {"(1)", true, 1},
      {" (1) ", true, 1},         // normalising trims first
      {" (1) ", false, 0, true},  // as it stands, the blank keeps the parentheses
      {"( 1 )", true, 1},
      {"(( 1 ))", true, 1},
      {"( (1) )", false, 0},
      {"( ( 1 ) )", false, 0},
      {"((1) )", false, 0},
      {"( (1))", false, 0},
      {"+(5)", true, 5},
      {"+ (5)", false, 0},
      {"+ 5", true, 5},
      {"(+ (5))", true, 5},  // this '+' is an operator: its right side is trimmed
      {"-(5)", true, -5},
      {"- (5)", true, -5},
      {"2*(3)", true, 6},
      {"2*( (3) )", false, 0},
      {"SIN( (0) )", true, 0},  // the argument is trimmed before it is evaluated
      {"SIN(( (0) ))", false, 0},
      {"( )", false, 0},
      {"()", false, 0},
      {"(1+2", false, 0},
      {"1+2)", false, 0},
      // Factorial.
      {"5!", true, 120},
      {"0!", true, 0},
      {"1!", true, 1},
      {"2.5!", false, 0},
      {"5!2", false, 0},
      {"(0-3)!", false, 0},
      {"3!+1", true, 7},
      // Tolerances: 0.01 for < and >, 0.0001 for the rest.
      {"1.005>1", true, 0},
      {"1.005>=1", true, 1},
      {"0.99995==1", true, 1},
      {"1<>1.00001", true, 0},
      {"1 != 1.00011", true, 1},
      {"1.0099>1", true, 0},
      {"1.0101>1", true, 1},
      {"0.9901<1", true, 0},
      {"0.9899<1", true, 1},
      {"1.00009==1", true, 1},
      {"1.00011==1", true, 0},
      {"1.00009<=1", true, 1},
      {"1.00011<=1", true, 0},
      {"0.99991>=1", true, 1},
      {"0.99989>=1", true, 0},
      {"2 >= 1", true, 1},
      // Arithmetic failures.
      {"4/0", false, 0},
      {"SQRT(-1)", false, 0},
      {"SQRT(0-1)", false, 0},
      {"LN(0)", false, 0},
      {"LOG(0)", false, 0},
      {"LN(0-1)", false, 0},
      // Functions and logic.
      {"NOT(0.5)", true, 1},
      {"NOT(0.6)", true, 0},
      {"0.5 AND 1", true, 0},
      {"0.6 and 1", true, 1},
      {"0.5 XOR 0", true, 0},
      {"1 XOR 0", true, 1},
      {"1 XOR 1", true, 0},
      {"0 OR 0.6", true, 1},
      {"SQR(3)", true, 9},
      {"SQRT(16)", true, 4},
      {"ABS(0-2.5)", true, 2.5},
      {"SIN(0)", true, 0},
      {"COS(0)", true, 1},
      {"EXP(0)", true, 1},
      {"LOG(1000)", true, 3},
      {"sqrt (4)", true, 2},
      {"FOO(1)", false, 0},
      {"SIN()", false, 0},
      {"SIN(1,2)", false, 0},
      // Radix literals.
      {"0FFH", true, 255},
      {"0X1F", true, 31},
      {"17O", true, 15},
      {"17Q", true, 15},
      {"0O17", true, 15},
      {"101B", true, 5},
      {"0B101", true, 5},
      {"2B", false, 0},
      {"8O", false, 0},
      {"0X1.8", true, 1.5},
      {"1.1B", true, 1.5},
      {"FFFFFFFFFFFFFFFH", true, 1152921504606846975.0L},
      {"FFFFFFFFFFFFFFFFH", false, 0},
      {Repeat("1", 64) + "B", true, 18446744073709551615.0L},
      {Repeat("1", 65) + "B", false, 0},
      {Repeat("7", 21) + "O", true, 9223372036854775807.0L},
      {Repeat("7", 22) + "O", false, 0},
      // Decimal literals; a signed exponent cannot be read.
      {"1E3", true, 1000},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"5E-5", false, 0},
      {"1E5000", false, 0},
      // A lone malformed decimal literal leaves its digits read so far as the value.
      {"12X", false, 12},
      {"1.5X", false, 15},
      {"(12X)", false, 12},
      {"1.2.3", false, 12},
      {"5E", false, 5},
      {"1E5X", false, 1},
      {"1+12X", false, 0},
      {"SIN(12X)", false, 0},
      // Empty texts.
      {"", true, 0},
      {"   ", false, 0, true},
      {"+", false, 0},
      {"+++", false, 0},
      {" 2 and 3", false, 2, true},     // the top text is taken as it stands
      {" 1 + 2 and 3", true, 2, true},  // its sub-texts are normalised
      // Floating-point faults fail instead of trapping.
      {"10^5000", false, 0},
      {"(0-8)^(1/3)", false, 0},
      {"0^(0-1)", false, 0},
      {"4^0.5", true, 2},
      {"(0-2)^3", true, -8},
      {"EXP(12000)", false, 0},
      {"1E4000*1E4000", false, 0},
      {"1E4931/0.01", false, 0},
      {"1754!", true, kAny},
      {"1755!", false, 0},
      {"1000000000000!", false, 0},
      // Parentheses balanced in count but not in order.
      {")(", false, 0},
      {"1)+(2", false, 0},
      {"(1))+((2)", false, 0},
      {"SIN(1)(2)", false, 0},
      {"A)(B(1)", false, 0},
      {"(1)(2)", false, 0},
      // Depth: enclosing parentheses cost nothing, nested operations are limited.
      {Repeat("(", 100000) + "1" + Repeat(")", 100000), true, 1},
      {Repeat("1+", 999) + "1", true, 1000},
      {Repeat("1+", 100000) + "1", false, 0},
      {Repeat("-(", 100000) + "1" + Repeat(")", 100000), false, 0},
      {Repeat("SIN(", 5000) + "1" + Repeat(")", 5000), false, 0},
      // A long chain in a text that is not normalised may yet be cut short by a word operator.
      {Repeat("1*", 600) + "1 or " + Repeat("1*", 600) + "1", true, 1, true},
      // The comparison codes are single characters in a multi-byte text.
      {"2 \u041F 1", true, 1},
      {"1 \u041B 1.00005", true, 1},
      {"1 \u0420 1", true, 1},
      {"1 \u041D 1", true, 0},
      {"1 \u043F 1", false, 1},  // a lower-case letter is no code
  };
}

void ExpectResult(const Case& c, const ExprResult& r, const char* path) {
  EXPECT_EQ(r.ok, c.ok) << path << ": " << c.text.substr(0, 60);
  if (!std::isnan(c.value)) {
    EXPECT_EQ(r.value, c.value) << path << ": " << c.text.substr(0, 60);
  }
}

TEST(ExprEvaluate, Table) {
  for (const Case& c : Cases()) {
    const std::string text = c.raw ? c.text : ExprNormalize(c.text);
    ExpectResult(c, ExprEvaluate(text), "text");
  }
}

// Read as a template without placeholders, every text gives the same through the compiled tree
// as through substitution and the evaluator (a template's commas are decimal commas).
TEST(ExprEvaluate, TableThroughTree) {
  for (const Case& c : Cases()) {
    const std::string text = c.raw ? c.text : ExprNormalize(c.text);
    const ExprResult viaText = ExprEvaluate(ExprSubstitute(text, {}));
    const ExprResult viaTree = ExprTree::Compile(text)->Evaluate({});
    EXPECT_EQ(viaTree.ok, viaText.ok) << c.text.substr(0, 60);
    EXPECT_EQ(viaTree.value, viaText.value) << c.text.substr(0, 60);
    if (c.text.find(',') == std::string::npos) ExpectResult(c, viaTree, "tree");
  }
}

TEST(ExprNormalize, Replacements) {
  EXPECT_EQ(ExprNormalize("  a and b or c xor d  "), "A & B | C ; D");
  EXPECT_EQ(ExprNormalize("a>=b<=c<>d!=e==f"), "A\u041FB\u041BC\u041DD\u041DE\u0420F");
  EXPECT_EQ(ExprNormalize("XOR"), ";");          // not X followed by OR
  EXPECT_EQ(ExprNormalize("FORM"), "F|M");       // plain substrings, no word boundaries
  EXPECT_EQ(ExprNormalize("ф and Ф"), "ф & Ф");  // only ASCII letters change case
  const std::string once = ExprNormalize(" x>=1 and not(y) ");
  EXPECT_EQ(ExprNormalize(once), once);
  const std::string junk = "1\xff+\xc3";  // bytes that are no UTF-8 pass through unchanged
  EXPECT_EQ(ExprNormalize(junk), junk);
}

}  // namespace
}  // namespace vantrel
