// vantrel-cli: the engine of the workbench without windows, for batch studies, regression runs
// and scripts.
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "model/datetime.h"
#include "model/text.h"
#include "model/version.h"

namespace vantrel {
namespace {

void PrintHelp(std::ostream& out) {
  const DateTimeFormat f = DateTimeFormatFromLocale();
  out << "Usage: vantrel-cli COMMAND [ARGS]\n"
         "\n"
         "Commands:\n"
         "  eval TEXT\n"
         "      Evaluate a formula without variables. Prints the value, or \"fail\" (exit 1).\n"
         "  resave IN.flt OUT.flt\n"
         "      Read an application file and write it back.\n"
         "  run APP.flt [--steps N] [--manual] [--processor K] [--scenario S.scn]\n"
         "      [--archive A.csv] [--save OUT.flt] [--get COLUMN]... [--dump]\n"
         "      Open the application, make processor K (default 1) current, press \"Старт\" and\n"
         "      perform N run-timer ticks back to back (default 1); with --manual, N presses of\n"
         "      \" На 1 шаг\" instead. --archive names the run's archive file; --scenario loads\n"
         "      a scenario first; --save writes the application after the run. --get prints\n"
         "      COLUMN=VALUE for an archive column (App1.CurTime, App1.Processor1.PV7.CorrValue)\n"
         "      as a row written after the last step would hold it; --dump prints every column.\n"
         "  archive-value ARCHIVE DATE TIME COLUMN\n"
         "      Print the archived value of COLUMN at DATE TIME (\"NaN\" when there is none).\n"
         "  archive-filter ARCHIVE MASKFILE OUT.csv [--from \"DATE TIME\" --to \"DATE TIME\"]\n"
         "      Write the columns selected by the mask file (one line per column ending) to\n"
         "      OUT.csv, optionally only the rows of a period.\n"
         "\n"
         "Dates and times are written and read as DATE "
      << f.ShortDate << " and TIME " << f.LongTime
      << " (D day, M month, Y year, H hour, MM minute, SS second).\n"
         "\n"
         "Options:\n"
         "  --help       show this text\n"
         "  --version    show the program version\n"
         "\n"
         "Exit status: 0 success, 1 evaluation failed, 2 bad usage or unreadable input.\n";
}

int Run(const CliArgs& all) {
  if (all.empty()) {
    PrintHelp(std::cerr);
    return kExitError;
  }
  const std::string_view cmd = all[0];
  const CliArgs args(all.begin() + 1, all.end());
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    PrintHelp(std::cout);
    return kExitOk;
  }
  if (cmd == "--version") {
    std::cout << kVersionText << '\n';
    return kExitOk;
  }
  if (cmd == "eval") return CmdEval(args);
  if (cmd == "resave") return CmdResave(args);
  if (cmd == "run") return CmdRun(args);
  if (cmd == "archive-value") return CmdArchiveValue(args);
  if (cmd == "archive-filter") return CmdArchiveFilter(args);
  std::cerr << "vantrel-cli: unknown command: " << cmd << "\n\n";
  PrintHelp(std::cerr);
  return kExitError;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  vantrel::InitDecimalSeparatorFromLocale();
  return vantrel::Run(vantrel::CliArgs(argv + 1, argv + argc));
}
