// vantrel-cli as a user runs it: version and help, evaluating a formula, re-saving a file.

#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/cli_run.h"

namespace vantrel {
namespace {

using testing::RunCli;
using testing::ShellQuote;
using testing::TempDir;

// The file is read in binary mode so that "\r\n" line ends reach the byte-for-byte comparisons
// unchanged.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Cli, VersionAndHelp) {
  const auto v = RunCli("--version");
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_EQ(v.out, "1.02.246E\n");
  const auto h = RunCli("--help");
  EXPECT_EQ(h.exitCode, 0);
  EXPECT_NE(h.out.find("eval TEXT"), std::string::npos);
  // An empty command line and an unknown command are both bad usage.
  EXPECT_EQ(RunCli("").exitCode, 2);
  EXPECT_EQ(RunCli("frobnicate").exitCode, 2);
}

TEST(Cli, EvalPrintsTheShortestExactValueOrFail) {
  struct Case {
    const char* text;
    int exit;
    const char* out;
  };
  // "10-4-3" gives 3 and "2^3^2" gives (2^3)^2 = 64, so both operators group from the left. "0FFH"
  // reads as hexadecimal 255. A minus straight after an operator, as in "2 * -3", fails.
  const Case cases[] = {
      {"2 + 3 * 4", 0, "14\n"},
      {"10-4-3", 0, "3\n"},
      {"2^3^2", 0, "64\n"},
      {"1 AND 1", 0, "1\n"},
      {"0FFH", 0, "255\n"},
      {"1/4", 0, "0.25\n"},
      {"1.005>=1", 0, "1\n"},
      {"2 * -3", 1, "fail\n"},
      {"4/0", 1, "fail\n"},
      {"(1+2", 1, "fail\n"},
      {"", 0, "0\n"},
      {"sqrt(2)", 0, "1.4142135623730951\n"},
      // A text that starts with "-" is the formula, not an option; blanks alone are no formula.
      {"-(5)", 0, "-5\n"},
      {"-(2+1)*2", 0, "-6\n"},
      {"-x", 1, "fail\n"},
      {" ", 1, "fail\n"},
      {"  ", 1, "fail\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = RunCli("eval " + ShellQuote(c.text));
    EXPECT_EQ(r.exitCode, c.exit);
    EXPECT_EQ(r.out, c.out);
  }
  const auto help = RunCli("eval --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("TEXT"), std::string::npos) << help.out;
  // "--" ends the options, so the text after it is taken as the formula.
  EXPECT_EQ(RunCli("eval -- '-(5)'").out, "-5\n");
  // Two texts are one too many: usage error.
  EXPECT_EQ(RunCli("eval 1 2").exitCode, 2);
}

TEST(Cli, ResaveRoundTripsTheDemoExactly) {
  TempDir dir;
  const auto first = dir.path() / "first.flt";
  const auto second = dir.path() / "second.flt";
  const std::string demo = std::string(VANTREL_SOURCE_DIR) + "/examples/heater.flt";
  auto r = RunCli("resave " + ShellQuote(demo) + " " + ShellQuote(first.string()));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  r = RunCli("resave " + ShellQuote(first.string()) + " " + ShellQuote(second.string()));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Loading issues each processor a new identity above the saved counter, so OrderN is the one
  // line that moves; everything else, every real included, comes back byte for byte.
  auto withoutOrderN = [](std::string text) {
    const size_t at = text.find("\r\nOrderN=");
    const size_t end = text.find("\r\n", at + 2);
    return text.erase(at, end - at);
  };
  const std::string a = ReadAll(first);
  const std::string b = ReadAll(second);
  EXPECT_EQ(withoutOrderN(a), withoutOrderN(b));
  // The files must still differ, which shows that OrderN did move.
  EXPECT_NE(a, b);
  // rfind with position 0 tests for a prefix: the saved file opens with a blank line and then the
  // app section's name.
  EXPECT_EQ(a.rfind("\r\n*=app\r\nname=", 0), 0u);
}

TEST(Cli, ResaveRefusesADamagedFileAndCreatesNothing) {
  TempDir dir;
  const auto bad = dir.path() / "bad.flt";
  const auto out = dir.path() / "out.flt";
  // The file declares ProcN=3, yet no processor section follows before the end marker.
  std::ofstream(bad, std::ios::binary) << "\r\n*=app\r\nProcN=3\r\n\r\n*=end\r\n";
  auto r = RunCli("resave " + ShellQuote(bad.string()) + " " + ShellQuote(out.string()));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("bad.flt"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(out));

  r = RunCli("resave " + ShellQuote((dir.path() / "missing.flt").string()) + " " +
             ShellQuote(out.string()));
  // A missing input is also exit 2 here, unlike check, which gives 1.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace vantrel
