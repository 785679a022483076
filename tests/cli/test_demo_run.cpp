// The demo heater run end to end through vantrel-cli: a feed-flow disturbance and a tightened
// oxygen limit, both of which the optimizer must absorb.
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "model/text.h"
#include "support/cli_run.h"

namespace vantrel {
namespace {

using testing::RunCli;
using testing::ShellQuote;
using testing::TempDir;

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ';')) cells.push_back(cell);
  return cells;
}

struct Archive {
  std::map<std::string, size_t> column;
  std::vector<std::vector<std::string>> rows;

  double Value(size_t row, const std::string& name) const {
    const auto it = column.find(name);
    if (it == column.end()) ADD_FAILURE() << "no column " << name;
    return it == column.end() ? 0 : ParseReal(rows.at(row).at(it->second));
  }
};

Archive ReadArchive(const std::filesystem::path& path) {
  Archive a;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto cells = Split(line);
    if (header) {
      for (size_t i = 0; i < cells.size(); ++i) a.column[cells[i]] = i;
      header = false;
    } else {
      a.rows.push_back(std::move(cells));
    }
  }
  return a;
}

TEST(DemoRun, TheOptimizerBringsEveryCVBackIntoItsRange) {
  SetDecimalSeparator('.');
  TempDir dir;
  const std::string src = VANTREL_SOURCE_DIR;
  const auto archive = dir.path() / "heater.csv";
  const auto r = RunCli("run " + ShellQuote(src + "/examples/heater.flt") +
                        " --steps 300 --scenario " + ShellQuote(src + "/examples/heater.scn") +
                        " --archive " + ShellQuote(archive.string()));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const Archive a = ReadArchive(archive);
  ASSERT_EQ(a.rows.size(), 300u);
  EXPECT_EQ(a.Value(299, "App1.CurTime"), 300);

  const std::string pv = "App1.Processor1.PV";
  std::vector<std::string> cvs;
  for (int order = 1; order <= 20; ++order) {
    const std::string prefix = pv + std::to_string(order) + ".";
    if (a.column.count(prefix + "role") && a.Value(0, prefix + "role") == 1) cvs.push_back(prefix);
  }
  ASSERT_EQ(cvs.size(), 4u);

  // The disturbance takes the outlet temperature below its range...
  const std::string outlet = cvs[0];
  double lowest = 1e9;
  for (size_t row = 30; row < 60; ++row)
    lowest = std::min(lowest, a.Value(row, outlet + "CorrValue"));
  EXPECT_LT(lowest, a.Value(40, outlet + "ControlMin"));

  // ...and at the end every CV is back within its control range (the oxygen one within the
  // range the scenario tightened).
  const size_t last = a.rows.size() - 1;
  for (const std::string& cv : cvs) {
    SCOPED_TRACE(cv);
    const double v = a.Value(last, cv + "CorrValue");
    EXPECT_GE(v, a.Value(last, cv + "ControlMin"));
    EXPECT_LE(v, a.Value(last, cv + "ControlMax"));
  }
  EXPECT_EQ(a.Value(last, cvs[1] + "ControlMin"), 2.9);
}

TEST(DemoRun, GetPrintsCellsAndRefusesUnknownColumns) {
  const std::string demo = ShellQuote(std::string(VANTREL_SOURCE_DIR) + "/examples/heater.flt");
  auto r = RunCli("run " + demo + " --steps 3 --get App1.CurTime");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "App1.CurTime=3\n");
  r = RunCli("run " + demo + " --manual --steps 2 --get app1.curtime");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "App1.CurTime=2\n");
  r = RunCli("run " + demo + " --get App1.NoSuchColumn");
  EXPECT_EQ(r.exitCode, 2);
  r = RunCli("run " + demo + " --processor 2");
  EXPECT_EQ(r.exitCode, 2);
  r = RunCli("run " + demo + " --steps x");
  EXPECT_EQ(r.exitCode, 2);
}

// Each run's clock starts at the wall clock and steps ahead of it, so a second run into the same
// archive starts earlier than the first one's last row: it starts the archive afresh and keeps
// the first run's rows in the "_old" copy, so that look-ups by time find the right row.
TEST(DemoRun, SecondRunAppendsAfterTheFirstRows) {
  TempDir dir;
  const std::string demo = ShellQuote(std::string(VANTREL_SOURCE_DIR) + "/examples/heater.flt");
  const auto archive = dir.path() / "arc.csv";
  const std::string into = " --archive " + ShellQuote(archive.string());
  ASSERT_EQ(RunCli("run " + demo + " --steps 120" + into).exitCode, 0);
  ASSERT_EQ(RunCli("run " + demo + " --steps 3" + into).exitCode, 0);
  EXPECT_EQ(ReadArchive(dir.path() / "arc_old").rows.size(), 120u);
  const Archive a = ReadArchive(archive);
  ASSERT_EQ(a.rows.size(), 3u);
  const std::string stamp = a.rows[1][0];
  const auto slash = stamp.find('/');
  const auto r = RunCli("archive-value " + ShellQuote(archive.string()) + " " +
                        ShellQuote(stamp.substr(0, slash)) + " " +
                        ShellQuote(stamp.substr(slash + 1)) + " App1.CurTime");
  EXPECT_EQ(r.out, "2\n");
}

TEST(DemoRun, ArchiveCommandsReadWhatTheRunWrote) {
  TempDir dir;
  const std::string src = VANTREL_SOURCE_DIR;
  const auto archive = dir.path() / "arc.csv";
  ASSERT_EQ(RunCli("run " + ShellQuote(src + "/examples/heater.flt") + " --steps 5 --archive " +
                   ShellQuote(archive.string()))
                .exitCode,
            0);
  const Archive a = ReadArchive(archive);
  ASSERT_EQ(a.rows.size(), 5u);
  const std::string stamp = a.rows[2][0];  // "date/time"
  const auto slash = stamp.find('/');
  auto r = RunCli("archive-value " + ShellQuote(archive.string()) + " " +
                  ShellQuote(stamp.substr(0, slash)) + " " + ShellQuote(stamp.substr(slash + 1)) +
                  " App1.CurTime");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "3\n");

  const auto mask = dir.path() / "mask.txt";
  std::ofstream(mask) << "curtime\n";
  const auto out = dir.path() / "filtered.csv";
  r = RunCli("archive-filter " + ShellQuote(archive.string()) + " " + ShellQuote(mask.string()) +
             " " + ShellQuote(out.string()));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const Archive f = ReadArchive(out);
  EXPECT_EQ(f.rows.size(), 5u);
  EXPECT_TRUE(f.column.count("App1.CurTime"));
  r = RunCli("archive-filter " + ShellQuote(archive.string()) + " " + ShellQuote(mask.string()) +
             " " + ShellQuote(archive.string()));
  EXPECT_EQ(r.exitCode, 2);

  // A period's bounds in the form the help shows ("DATE TIME") and in the archive's own
  // (DATE/TIME) select the same rows; anything else names both forms.
  const std::string from = a.rows[1][0], to = a.rows[3][0];
  auto spaced = [](std::string s) { return s.replace(s.find('/'), 1, " "); };
  for (const auto& [f1, t1] : {std::pair{spaced(from), spaced(to)}, std::pair{from, to}}) {
    SCOPED_TRACE(f1);
    r = RunCli("archive-filter " + ShellQuote(archive.string()) + " " + ShellQuote(mask.string()) +
               " " + ShellQuote(out.string()) + " --from " + ShellQuote(f1) + " --to " +
               ShellQuote(t1));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadArchive(out).rows.size(), 3u);
  }
  r = RunCli("archive-filter " + ShellQuote(archive.string()) + " " + ShellQuote(mask.string()) +
             " " + ShellQuote(out.string()) + " --from yesterday --to " + ShellQuote(to));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("DD.MM.YYYY H:MM:SS\" or DD.MM.YYYY/H:MM:SS"), std::string::npos) << r.out;
}

// The demo's recorded step test of the simulated heater gives back the plant's own gains of the
// valves (examples/opc_plant/heater.js): within a tenth, as the README tells.
TEST(DemoRun, TheHeaterStepTestGivesThePlantsGains) {
  struct Case {
    const char* output;
    std::vector<std::pair<std::string, double>> gains;  // the plant's, per MV
    std::vector<std::string> disturbances;  // the DVs that move the output, fitted with it
  };
  const Case cases[] = {
      {"TI301", {{"FIC101", 13.2}, {"FIC102", -0.15}}, {"FI201", "TI202"}},
      {"AI302", {{"FIC101", -0.5}, {"FIC102", 0.08}, {"HIC103", 0.03}}, {}},
      {"PI303", {{"FIC101", -1.5}, {"FIC102", 0.2}, {"HIC103", -0.8}}, {}},
  };
  const std::string table =
      ShellQuote(std::string(VANTREL_SOURCE_DIR) + "/examples/heater_step_test.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::string args = "identify " + table + " --output " + c.output + " --step 1";
    for (const auto& [input, gain] : c.gains) args += " --input " + input;
    for (const std::string& input : c.disturbances) args += " --input " + input;
    const auto r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const auto& [input, gain] : c.gains) {
      const size_t line = r.out.find(input + " kind=");
      ASSERT_NE(line, std::string::npos) << r.out;
      const size_t at = r.out.find(" gain=", line) + 6;
      const double found = ParseReal(r.out.substr(at, r.out.find(' ', at) - at));
      EXPECT_NEAR(found, gain, 0.1 * std::abs(gain)) << input;
    }
  }
}

}  // namespace
}  // namespace vantrel
