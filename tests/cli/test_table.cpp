// vantrel-cli table: an imported workbook printed as the table window holds it, and the refusals.

#include <fstream>

#include <gtest/gtest.h>

#include "support/cli_run.h"

namespace vantrel {
namespace {

using testing::RunCli;
using testing::ShellQuote;
using testing::TempDir;

// A text table with a title row and a data row comes out as tab-separated lines: an empty top
// line, the Var1/Var2 column line, then a Title: and a Data: line. The decimal comma in "1,5" is
// printed unchanged.
TEST(CliTable, PrintsTheGridAsTheTableWindowHoldsIt) {
  TempDir dir;
  const auto txt = dir.path() / "t.txt";
  std::ofstream(txt) << "Flow Temp\n1,5 2\n";
  auto r = RunCli("table " + ShellQuote(txt.string()) + " --title-row 1 --data-row 2");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "\t\t\n\tVar1\tVar2\nTitle:\tFlow\tTemp\nData:\t1,5\t2\n");

  // For the workbook fixture only one row is checked, as a substring: row number 2 with a text, a
  // number, a date, a time and a trailing empty cell.
  const std::string xls = std::string(VANTREL_SOURCE_DIR) + "/tests/import/fixtures/table.xls";
  r = RunCli("table " + ShellQuote(xls));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n2\tflow\t1234.5\t15.03.2023\t12:30:00\t\n"), std::string::npos) << r.out;
}

TEST(CliTable, RefusalsGiveTheirMessageAndStatusTwo) {
  TempDir dir;
  const auto upper = dir.path() / "data.XLSX";
  std::ofstream(upper) << "x";
  const auto missing = dir.path() / "missing.xlsx";
  // Each case must exit with status 2, and its output must contain the message as a substring. The
  // cases are a missing file, an upper-case .XLSX holding junk, no file, an option without a
  // value, an unknown option, and the same refusal for the run command.
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"table " + ShellQuote(missing.string()),
       "Файла " + missing.string() + " на указанном месте не обнаружено!"},
      {"table " + ShellQuote(upper.string()), "data.XLSX не загружен"},
      {"table", "FILE is required"},
      {"table x.txt --title-row", "--title-row"},
      {"table x.txt --no-such-option", "--no-such-option"},
      {"run --steps", "--steps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace vantrel
