// vantrel-cli check: the gain findings of every relation matrix printed, and its exit codes.

#include <gtest/gtest.h>

#include "files/app_file.h"
#include "support/cli_run.h"
#include "support/gain_plant.h"

namespace vantrel {
namespace {

using testing::RunCli;
using testing::ShellQuote;
using testing::TempDir;

// The plant's gains give FIC101 the pair (1, 2) and FIC102 the pair (2, 4), which are parallel, so
// the angle between them is 0° and the rank is 1 of 2. The run still exits with 0: findings are
// printed advice, not a failure.
TEST(CliCheck, PrintsTheFindingsOfEveryMatrixAndSucceeds) {
  TempDir dir;
  const auto file = dir.path() / "collinear.flt";
  Workspace ws;
  // FIC101 and FIC102 act on both CVs alike; FIC103 acts on nothing.
  const TApp& app = testing::AddGainPlant(ws, {"FIC101", "FIC102", "FIC103"}, {"TI301", "AI302"},
                                          {1, 2, 2, 4, 0, 0});
  ASSERT_TRUE(AppFileWrite(app, file));
  // The path is shell-quoted so that blanks in the temporary directory cannot split it into
  // several arguments.
  const auto r = RunCli("check " + ShellQuote(file.string()));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The whole output is compared, so the order of the findings matters: the processor and matrix
  // header with the condition number first, then the idle MV, the alike MVs, the alike CVs and the
  // rank.
  EXPECT_EQ(r.out,
            "Процессор 1, Конфигурация: число обусловленности бесконечно\n"
            "  FIC103 не действует ни на одну CV: регулятор не станет двигать FIC103.\n"
            "  FIC101 и FIC102 действуют на TI301, AI302 почти одинаково (угол 0°): регулятор "
            "не сможет развести их.\n"
            "  TI301 и AI302 отвечают на FIC101, FIC102 почти одинаково (угол 0°): регулятор "
            "не сможет вести их порознь.\n"
            "  Матрица коэффициентов вырождена (ранг 1 из 2): регулятор не сможет вести все CV "
            "независимо.\n");
}

// An input file that cannot be read exits with 1, and the message names its path. A missing file
// argument or an extra one is bad usage and exits with 2.
TEST(CliCheck, UnreadableFileIsOneAndBadUsageTwo) {
  TempDir dir;
  const auto missing = dir.path() / "missing.flt";
  const auto r = RunCli("check " + ShellQuote(missing.string()));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find(missing.string()), std::string::npos) << r.out;
  EXPECT_EQ(RunCli("check").exitCode, 2);
  EXPECT_EQ(RunCli("check a.flt b.flt").exitCode, 2);
}

// --rga: the array of the MVs and CVs named, under the matrix; a bad pick is bad usage.
TEST(CliCheck, RelativeGainArrayOfThePickedMVsAndCVs) {
  TempDir dir;
  Workspace ws;
  const auto plant = dir.path() / "plant.flt";
  ASSERT_TRUE(AppFileWrite(testing::AddGainPlant(ws, {"FIC101", "FIC102", "FIC103"},
                                                 {"TI301", "AI302"}, {1, 0.5, 0.5, 1, 1, 2}),
                           plant));
  const auto singular = dir.path() / "singular.flt";
  ASSERT_TRUE(AppFileWrite(
      testing::AddGainPlant(ws, {"FIC101", "FIC102"}, {"TI301", "AI302"}, {1, 2, 2, 4}), singular));
  const std::string findings =
      "Процессор 1, Конфигурация: число обусловленности бесконечно\n"
      "  FIC101 и FIC102 действуют на TI301, AI302 почти одинаково (угол 0°): регулятор не "
      "сможет развести их.\n"
      "  TI301 и AI302 отвечают на FIC101, FIC102 почти одинаково (угол 0°): регулятор не "
      "сможет вести их порознь.\n"
      "  Матрица коэффициентов вырождена (ранг 1 из 2): регулятор не сможет вести все CV "
      "независимо.\n";
  // Each case holds a reference to plant or singular, which outlive the loop below.
  const struct {
    const char* name;
    const std::filesystem::path& file;
    std::string args;
    int exitCode;
    std::string out;  // its end when it succeeds; all of it otherwise (unless empty)
  } cases[] = {
      {"TwoByTwo", plant, "--rga FIC101,FIC102 TI301,AI302", 0,
       "  ОМУ (MV по строкам, CV по столбцам):\n"
       "             TI301   AI302\n"
       "    FIC101    1.33  -0.333\n"
       "    FIC102  -0.333    1.33\n"},
      {"BlanksAndOrder", plant, "--rga 'FIC102, FIC101' 'TI301 ,AI302'", 0,
       "             TI301   AI302\n"
       "    FIC102  -0.333    1.33\n"
       "    FIC101    1.33  -0.333\n"},
      {"Singular", singular, "--rga FIC101,FIC102 TI301,AI302", 0,
       findings +
           "  ОМУ (MV по строкам, CV по столбцам):\n"
           "    Коэффициенты от FIC101, FIC102 к TI301, AI302 образуют вырожденную матрицу: ОМУ "
           "не определена, и регулятор не сможет вести эти CV этими MV независимо.\n"},
      {"UnknownName", plant, "--rga FIC101,FIC109 TI301,AI302", 2,
       "vantrel-cli: --rga: no relation matrix has these MVs and CVs\n"
       "  Процессор 1, Конфигурация: В матрице нет MV FIC109.\n"},
      {"UnequalCounts", plant, "--rga FIC101,FIC102 TI301", 2,
       "vantrel-cli: --rga: 2 MVs and 1 CVs; the relative gain array needs as many MVs as "
       "CVs\n"},
      {"EmptyName", plant, "--rga FIC101, TI301,AI302", 2,
       "vantrel-cli: --rga: an empty name in \"FIC101,\"\n"},
      {"OneList", plant, "--rga FIC101", 2, ""},
  };
  for (const auto& c : cases) {
    // The args are appended unquoted, so their own quotes reach the shell and keep names with
    // blanks, such as 'FIC102, FIC101', in one argument.
    const auto r = RunCli("check " + ShellQuote(c.file.string()) + " " + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out;
    // On success only the end is checked, since the findings come before the array.
    if (c.exitCode == 0) {
      EXPECT_TRUE(r.out.ends_with(c.out)) << c.name << "\n" << r.out;
    } else if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out) << c.name;
    }
  }
}

}  // namespace
}  // namespace vantrel
