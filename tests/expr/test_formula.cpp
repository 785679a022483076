// Formulas bound to a processor's variables: names, compilation, locale separators, checks and
// failures.

#include "expr/formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr/evaluator.h"
#include "expr/expr_tree.h"
#include "model/text.h"

namespace vantrel {
namespace {

// One variable for AddVars: its name, its current corrected value and its steady value, which
// defaults to 0.
struct Var {
  std::string name;
  double corr;
  double steady = 0;
};

// Every test starts and ends with a point as the decimal separator, so a test that switches to a
// comma leaves nothing behind for the next.
class Formula : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  void TearDown() override { SetDecimalSeparator('.'); }

  // Appends each variable to proc.PVs, where the tests count the first one as index 1. Order is
  // 100 plus the count after appending, so the first gets 101 and the second 102, the values
  // VarOrder is checked against.
  void AddVars(const std::vector<Var>& vars) {
    for (const Var& v : vars) {
      TPV* pv = proc.PVs.Append();
      pv->name = v.name;
      pv->CorrValue = v.corr;
      pv->SSvalue = v.steady;
      pv->Order = 100 + proc.PVN();
    }
  }

  // Sets the source and returns FormulaCheck's message; the checks that follow read the Template,
  // Count, VarIndex and Checked that it leaves in f.
  std::string Check(const std::string& source) {
    f.Source = source;
    return FormulaCheck(f, proc);
  }

  // What the formula gives when evaluated as text, with the current values.
  double ByText() const {
    // VarIndex is 1-based with slot 0 unused, so k runs from 1 to Count and the values follow the
    // placeholders of Template in order. The value is taken whether or not the evaluation
    // succeeded.
    std::vector<double> values;
    for (int k = 1; k <= f.Count; ++k) values.push_back(proc.PVs[f.VarIndex[k]].CorrValue);
    return static_cast<double>(ExprEvaluate(ExprSubstitute(f.Template, values)).value);
  }

  TProcessor proc;
  TFormula f;
};

TEST_F(Formula, BindsNamesCaseSensitively) {
  AddVars({{"X1", 2}, {"Y", -3}});
  // Names are matched with case, so lowercase x1 is missing. Each missing name is listed followed
  // by ", ", and after a failed check the evaluation gives 0.
  EXPECT_EQ(Check("x1*2"), "Не найдены переменные: x1, ");
  EXPECT_FALSE(f.Checked);
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 0);

  EXPECT_EQ(Check("X1*2+Y"), "Проверка OK!");
  EXPECT_TRUE(f.Checked);
  EXPECT_EQ(f.Template, "$*2+$");
  EXPECT_EQ(f.Count, 2);
  // Slot 0 is a filler, and slots 1 and 2 are the PVs indices of X1 and Y in the order they
  // appear.
  EXPECT_EQ(f.VarIndex, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(f.VarOrder, (std::vector<int>{0, 101, 102}));
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 1);  // 2*2+(-3)

  EXPECT_EQ(Check("X1 * 2 + Y"), "Проверка OK!");
  EXPECT_EQ(f.Template, "$ * 2 + $");  // blanks stay

  EXPECT_EQ(Check("A + X1 + B"), "Не найдены переменные: A, B, ");
  // Unknown names keep index 0 in their slots, while X1 still gets 1.
  EXPECT_EQ(f.VarIndex, (std::vector<int>{0, 0, 1, 0}));
}

TEST_F(Formula, LookupTakesTheLastOfEqualNamesAndThirtyCharacters) {
  const std::string longName(30, 'L');
  AddVars({{"X", 1}, {"X", 7}, {longName, 4}});
  EXPECT_EQ(Check("X"), "Проверка OK!");
  // Of the two variables named X, the later one, at index 2, is bound.
  EXPECT_EQ(f.VarIndex[1], 2);
  // A 34-character name in the source binds to the 30-character variable, so only the first 30
  // characters take part in the match.
  EXPECT_EQ(Check(longName + "TAIL"), "Проверка OK!");
  EXPECT_EQ(f.VarIndex[1], 3);
}

TEST_F(Formula, CompilesTokens) {
  AddVars({{"X", 2}, {"XY", 5}, {"PI", 3}});
  struct {
    const char* source;
    const char* tmpl;
  } cases[] = {
      {"1,5*X", "1.5*$"},
      {"1.5*X", "1.5*$"},
      {"1,5,2", "1.52"},
      {"sin(X)", "SIN($)"},
      {"X and not(X) or X xor X", "$ & NOT($) | $ ; $"},
      {"X>=1", "$\u041F1"},
      {"X%Y", "$"},      // '%' is dropped and joins the names
      {"X\u0444", "$"},  // so is every non-ASCII character
      {"$X", "$"},
      {"0FFH+X", "0FFH+$"},  // digits start a number that letters continue
      {" X ", "$"},
      {"PI*X", "$*$"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Check(c.source), "Проверка OK!") << c.source;
    EXPECT_EQ(f.Template, c.tmpl) << c.source;
  }
  // Evaluates the last case, "PI*X", with PI = 3 and X = 2.
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 6);
}

TEST_F(Formula, DecimalCommaOfTheLocaleEvaluatesAlike) {
  AddVars({{"X", 2}});
  SetDecimalSeparator(',');
  EXPECT_EQ(Check("1.5*X"), "Проверка OK!");
  // Under a comma locale the template is written with a comma, and the evaluation still gives
  // 1.5·2 = 3.
  EXPECT_EQ(f.Template, "1,5*$");
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 3);
}

TEST_F(Formula, WritesValuesAsTheEvaluatorReadsThem) {
  AddVars({{"X", 0}});
  EXPECT_EQ(Check("X"), "Проверка OK!");
  for (double v : {0.000000005, 0.000005, -0.000005, 1e20, -123.456}) {
    proc.PVs[1].CorrValue = v;
    // Values below 1e-8 in magnitude are written as 0, so they come back as 0; the others come
    // back exactly.
    EXPECT_EQ(FormulaEvalCurrent(f, proc), std::fabs(v) < 1e-8 ? 0 : v) << v;
  }
}

TEST_F(Formula, SteadyAndZeroRead) {
  AddVars({{"X", 2, 10}, {"Y", 3, 20}});
  EXPECT_EQ(Check("X*Y+5"), "Проверка OK!");
  // Current values give 2·3+5 = 11, steady values 10·20+5 = 205, and the zero evaluation puts 0
  // for every variable, giving 5.
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 11);
  EXPECT_EQ(FormulaEvalSteady(f, proc), 205);
  EXPECT_EQ(FormulaEvalZero(f, proc), 5);
}

TEST_F(Formula, FailedEvaluationYieldsZero) {
  AddVars({{"X", 1}, {"Y", 0}});
  EXPECT_EQ(Check("X/Y"), "Проверка OK!");  // fails only for some values
  // With Y = 0 the division fails, and a failed evaluation gives 0.
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 0);
  proc.PVs[2].CorrValue = 4;
  // With Y = 4 it succeeds: 1/4.
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 0.25);
  EXPECT_EQ(Check("LN(X)"), "Проверка OK!");
  // Evaluating at zero takes LN(0), which fails and gives 0.
  EXPECT_EQ(FormulaEvalZero(f, proc), 0);
  EXPECT_EQ(Check("X*1E300*1E300"), "Проверка OK!");  // beyond a double: a failure too
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 0);
}

TEST_F(Formula, EmptySourceClearsTheCheck) {
  AddVars({{"X", 2}});
  EXPECT_EQ(Check("X*2"), "Проверка OK!");
  EXPECT_EQ(Check(""), "Нет выражения");
  EXPECT_FALSE(f.Checked);
  EXPECT_EQ(f.Template, "");
  EXPECT_EQ(f.Count, 0);
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 0);
}

TEST_F(Formula, TemplateThatCanNeverEvaluateFailsTheCheck) {
  AddVars({{"X", 2}});
  struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"(X+1", "Ошибка в выражении: непарные скобки"},
      {"X)*(2", "Ошибка в выражении: непарные скобки"},
      {"X*", "Ошибка в выражении: пропущен операнд"},
      {"X+()", "Ошибка в выражении: пропущен операнд"},
      {"X(1)", "Ошибка в выражении: неизвестная функция"},
      {"X = 1", "Ошибка в выражении: неверная запись числа или операции"},
      {"2X", "Ошибка в выражении: неверная запись числа или операции"},
      {"X/0", "Ошибка в выражении: ошибка вычисления"},
      {"X+LN(0)", "Ошибка в выражении: ошибка вычисления"},
  };
  // Each of these fails whatever the values, so the check refuses it, leaves Checked false, and
  // the evaluation gives 0.
  for (const auto& c : cases) {
    EXPECT_EQ(Check(c.source), c.message) << c.source;
    EXPECT_FALSE(f.Checked) << c.source;
    EXPECT_EQ(FormulaEvalCurrent(f, proc), 0) << c.source;
  }
  // Missing names are reported first.
  EXPECT_EQ(Check("(Z+1"), "Не найдены переменные: Z, ");
}

TEST_F(Formula, AtMostOneHundredReferences) {
  AddVars({{"X", 1.5}});
  std::string source = "X";
  // Builds exactly 100 references to X.
  for (int i = 1; i < 100; ++i) source += "+X";
  EXPECT_EQ(Check(source), "Проверка OK!");
  EXPECT_EQ(f.Count, 100);
  // 100 · 1.5 = 150.
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 150);
  // The 101st reference fails the check and resets Count to 0.
  EXPECT_EQ(Check(source + "+X"), "Ошибка в выражении: больше 100 ссылок на переменные");
  EXPECT_FALSE(f.Checked);
  EXPECT_EQ(f.Count, 0);
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 0);
}

TEST_F(Formula, SlopeIsTheForwardDifference) {
  AddVars({{"X", 3}, {"Y", 1}});
  EXPECT_EQ(Check("X*X+2*Y"), "Проверка OK!");
  // ((3+h)² - 9)/h = 6 + h, so 6.0001 shows a forward step of h = 0.0001; the 2·Y term adds
  // nothing for X.
  EXPECT_NEAR(FormulaSlope(f, proc, 1), 6.0001, 1e-6);  // both references move
  EXPECT_NEAR(FormulaSlope(f, proc, 2), 2, 1e-6);
  EXPECT_NEAR(FormulaSlope(f, proc, 0), 6.0001, 1e-6);  // 0: the first referenced variable
  EXPECT_EQ(proc.PVs[1].CorrValue, 3);                  // left as it was
  EXPECT_EQ(Check("5"), "Проверка OK!");
  // A formula with no variable has slope 0.
  EXPECT_EQ(FormulaSlope(f, proc, 0), 0);
  // Near 1e13 the spacing of doubles is about 0.002, so adding 0.0001 rounds back to X and the
  // difference is 0.
  proc.PVs[1].CorrValue = 1e13;  // the step is lost against the value
  EXPECT_EQ(Check("X"), "Проверка OK!");
  EXPECT_EQ(FormulaSlope(f, proc, 1), 0);
}

TEST_F(Formula, TreeGivesWhatTheTextGives) {
  AddVars({{"X", 0}, {"Y", 0}});
  for (const char* source : {"SIN X", "X*2+Y", "(X-Y)^2/Y", "NOT(X > Y) OR Y", "X! + Y"}) {
    ASSERT_EQ(Check(source), "Проверка OK!") << source;
    for (double x : {-2.0, -0.5, 0.0, 0.000005, 3.0, 1e15}) {
      proc.PVs[1].CorrValue = x;
      // Y = -X/3 makes Y negative, fractional or tiny as X varies.
      proc.PVs[2].CorrValue = -x / 3;
      EXPECT_EQ(FormulaEvalCurrent(f, proc), ByText()) << source << " " << x;
    }
  }
  // A template changed behind the check's back is evaluated as it now stands.
  EXPECT_EQ(Check("X*2"), "Проверка OK!");
  proc.PVs[1].CorrValue = 2;
  f.Template = "$*3";
  // The evaluation follows the edited template, "$*3", so with X = 2 it gives 6.
  EXPECT_EQ(FormulaEvalCurrent(f, proc), 6);
}

TEST_F(Formula, InitClearsEverything) {
  AddVars({{"X", 2}});
  EXPECT_EQ(Check("X"), "Проверка OK!");
  // FormulaInit must clear the source, template, count and check, and release the compiled tree.
  FormulaInit(f);
  EXPECT_EQ(f.Source, "");
  EXPECT_EQ(f.Template, "");
  EXPECT_EQ(f.Count, 0);
  EXPECT_FALSE(f.Checked);
  EXPECT_EQ(f.Tree, nullptr);
}

}  // namespace
}  // namespace vantrel
