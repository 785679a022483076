// vantrel-cli identify: the fitted relations it prints, its refusals and its exit codes.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "support/cli_run.h"

namespace vantrel {
namespace {

using testing::RunCli;
using testing::TempDir;

// A step test as a text table: U moves every 40 rows, V every 70, Y answers U through a lag of
// 5 steps with gain 2 and V at once with gain -0.5, around a level of 10. A cell of Y is empty
// and one holds a text: both are missing samples.
std::string WriteStepTest(const TempDir& dir, bool frozenV = false) {
  const std::string path = (dir.path() / "step.txt").string();
  std::ofstream out(path);
  out << "U\tV\tY\n";
  double u = 0, y = 0;
  unsigned seed = 7;
  for (int r = 0; r < 400; ++r) {
    seed = seed * 1103515245u + 12345u;
    if (r % 40 == 20) u = static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1;
    const double v = frozenV ? 0 : (r / 70) % 2;
    y = 5.0 / 6 * y + 1.0 / 6 * 2 * u;
    out << u << '\t' << v << '\t';
    if (r == 100) {
    } else if (r == 200) {
      out << "n/a";
    } else {
      out << y + 10 - 0.5 * v;
    }
    out << '\n';
  }
  return path;
}

TEST(CliIdentify, PrintsOneLinePerInputAndTheFit) {
  TempDir dir;
  const std::string table = WriteStepTest(dir);
  const auto r = RunCli("identify " + table + " --output Y --input U --input V --step 1" +
                        " --structure U=first --drift bias");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::regex line(
      "U kind=first gain=(\\S+) t1=(\\S+) t2=0 dead=0 gain_se=\\S+\n"
      "V kind=(first|second|integrating) gain=(\\S+) t1=\\S+ t2=\\S+ dead=\\S+ gain_se=\\S+\n"
      "fit=(\\S+)\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, line)) << r.out;
  EXPECT_NEAR(std::stod(m[1]), 2, 0.01);
  EXPECT_NEAR(std::stod(m[2]), 5, 0.05);
  EXPECT_NEAR(std::stod(m[4]), -0.5, 0.01);
  EXPECT_GT(std::stod(m[5]), 99.9);
}

TEST(CliIdentify, RefusedFitExitsOneWithItsMessage) {
  TempDir dir;
  const std::string table = WriteStepTest(dir, true);
  const auto r = RunCli("identify " + table + " --output Y --input U --input V --step 1");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "vantrel-cli: Вход «V» не меняется на выбранных строках: его усиление не найти\n");
}

TEST(CliIdentify, BadUsageExitsTwo) {
  TempDir dir;
  const std::string table = WriteStepTest(dir);
  for (const std::string args :
       {"--output Y --input U", "--output Y --input U --step 0", "--output Y --input Q --step 1",
        "--output Y --input U --step 1 --rows 9",
        "--output Y --input U --step 1 --structure U=cubic",
        "--output Y --input U --step 1 --drift wild"}) {
    const auto r = RunCli("identify " + table + " " + args);
    EXPECT_EQ(r.exitCode, 2) << args << ": " << r.out;
    EXPECT_NE(r.out.find("vantrel-cli:"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace vantrel
