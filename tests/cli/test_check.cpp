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

TEST(CliCheck, PrintsTheFindingsOfEveryMatrixAndSucceeds) {
  TempDir dir;
  const auto file = dir.path() / "collinear.flt";
  Workspace ws;
  // FIC101 and FIC102 act on both CVs alike; FIC103 acts on nothing.
  const TApp& app = testing::AddGainPlant(ws, {"FIC101", "FIC102", "FIC103"}, {"TI301", "AI302"},
                                          {1, 2, 2, 4, 0, 0});
  ASSERT_TRUE(AppFileWrite(app, file));
  const auto r = RunCli("check " + ShellQuote(file.string()));
  EXPECT_EQ(r.exitCode, 0) << r.out;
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

TEST(CliCheck, UnreadableFileIsOneAndBadUsageTwo) {
  TempDir dir;
  const auto missing = dir.path() / "missing.flt";
  const auto r = RunCli("check " + ShellQuote(missing.string()));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find(missing.string()), std::string::npos) << r.out;
  EXPECT_EQ(RunCli("check").exitCode, 2);
  EXPECT_EQ(RunCli("check a.flt b.flt").exitCode, 2);
}

}  // namespace
}  // namespace vantrel
