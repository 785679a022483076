// vantrel-cli: the engine of the workbench without windows, for batch studies, regression runs
// and scripts. One subcommand per command; the command line is parsed by CLI11, which gives the
// help and the messages for unknown or malformed options.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "model/datetime.h"
#include "model/text.h"
#include "model/version.h"

namespace vantrel {
namespace {

// The command list shows each command with its arguments ("resave IN.flt OUT.flt") and its
// description indented below, as a command reference reads.
class CommandListFormatter : public CLI::Formatter {
 public:
  // Builds the command's line from its name and its positionals in declaration order. A positional
  // taking more than one item gets "...", and " [OPTIONS]" is added when any named option exists.
  // For example, "resave IN.flt OUT.flt" and "check APP.flt [OPTIONS]".
  std::string make_subcommand(const CLI::App* sub) const override {
    std::string line = "  " + sub->get_name();
    bool options = false;
    for (const CLI::Option* o : sub->get_options()) {
      if (o->get_positional()) {
        line += " " + o->get_name();
        if (o->get_items_expected_max() > 1) line += "...";
      } else if (o->get_name() != "--help") {
        options = true;
      }
    }
    if (options) line += " [OPTIONS]";
    return line + "\n      " + sub->get_description() + "\n";
  }
};

std::string Footer() {
  const DateTimeFormat f = DateTimeFormatFromLocale();
  // The format is read from the locale when help is built, so the footer shows the same DATE and
  // TIME forms that the archive commands parse.
  return "Dates and times are written and read as DATE " + f.ShortDate + " and TIME " + f.LongTime +
         " (D day, M month, Y year, H hour, MM minute, SS second).\n"
         "\n"
         "Run \"vantrel-cli COMMAND --help\" for a command's options.\n"
         "Exit status: 0 success, 1 evaluation failed, 2 bad usage or unreadable input.";
}

// The formula of eval is its one argument whatever it starts with: "-(5)" or "-X" is a formula,
// not an option, so a "--" goes before it (help aside).
std::vector<const char*> EvalTextAsPositional(int argc, char** argv) {
  // Copies argv so that the "--" can be inserted; the inserted literal has static storage, so the
  // pointers stay valid for parse.
  std::vector<const char*> args(argv, argv + argc);
  if (argc >= 3 && std::string_view(argv[1]) == "eval") {
    const std::string_view next = argv[2];
    // For example, "eval -(5)" becomes "eval -- -(5)". With no third argument nothing is inserted,
    // and the parser reports the missing TEXT.
    if (next != "--" && next != "-h" && next != "--help") args.insert(args.begin() + 2, "--");
  }
  return args;
}

// The values of every command's arguments, and the commands, as the parser fills them.
struct CommandLine {
  // The Add functions bind options to these fields by reference, so this object must stay in place
  // from the first Add call until RunCommand has read it.
  std::string text;     // eval
  std::string in, out;  // resave
  RunOptions run;
  std::string archive, date, time, column;  // archive-value
  ArchiveFilterOptions filter;
  TableOptions table;
  IdentifyOptions ident;
  CheckOptions check;
  // These stay null until their Add function runs. RunCommand dereferences all but the table
  // command's, so every Add call must come before it.
  CLI::App* eval = nullptr;
  CLI::App* resave = nullptr;
  CLI::App* runCmd = nullptr;
  CLI::App* value = nullptr;
  CLI::App* filterCmd = nullptr;
  CLI::App* tableCmd = nullptr;
  CLI::App* identCmd = nullptr;
  CLI::App* checkCmd = nullptr;
};

void AddFileCommands(CLI::App& cli, CommandLine& c) {
  c.eval = cli.add_subcommand(
      "eval", "Evaluate a formula without variables. Prints the value, or \"fail\" (exit 1).");
  c.eval->add_option("TEXT", c.text, "the formula")->required();

  c.resave = cli.add_subcommand("resave", "Read an application file and write it back.");
  c.resave->add_option("IN.flt", c.in, "the application file")->required();
  c.resave->add_option("OUT.flt", c.out, "the file to write")->required();
}

void AddRunCommand(CLI::App& cli, CommandLine& c) {
  RunOptions& run = c.run;
  // The newline followed by six spaces inside the description matches the indentation that
  // CommandListFormatter puts before the first line.
  CLI::App* runCmd = c.runCmd = cli.add_subcommand(
      "run",
      "Open the application, make processor K current, press \"Старт\" and perform N run-timer\n"
      "      ticks back to back; with --manual, N presses of \" На 1 шаг\" instead.");
  runCmd->add_option("APP.flt", run.app, "the application file")->required();
  // The range starts at 0, so --steps 0 is accepted.
  runCmd->add_option("--steps", run.steps, "number of ticks or steps (default 1)")
      ->check(CLI::Range(0, 1 << 30))
      ->type_name("N");
  runCmd->add_flag("--manual", run.manual, "manual steps instead of timer ticks");
  runCmd->add_option("--processor", run.processor, "the processor to make current (default 1)")
      ->check(CLI::Range(1, 1 << 30))
      ->type_name("K");
  runCmd->add_option("--scenario", run.scenario, "load this scenario first")->type_name("S.scn");
  runCmd->add_option("--archive", run.archive, "the run's archive file")->type_name("A.csv");
  runCmd->add_option("--save", run.save, "write the application after the run")
      ->type_name("OUT.flt");
  runCmd
      ->add_option("--get", run.get,
                   "print COLUMN=VALUE for an archive column (App1.CurTime,\n"
                   "App1.Processor1.PV7.CorrValue) as a row written after the last step would "
                   "hold it")
      ->type_name("COLUMN")
      ->allow_extra_args(false);
  // --dump and --get are independent flags here; both may be given.
  runCmd->add_flag("--dump", run.dump, "print every archive column");
  runCmd->add_flag("--opc", run.opc,
                   "switch the processor's OPC exchange on before \"Старт\" (its lines go to "
                   "standard error)");
  // The interval defaults to 0, giving back-to-back ticks.
  runCmd->add_option("--interval", run.intervalMs, "wait MS milliseconds between ticks")
      ->check(CLI::Range(0, 1 << 30))
      ->type_name("MS");
}

void AddArchiveCommands(CLI::App& cli, CommandLine& c) {
  c.value = cli.add_subcommand(
      "archive-value",
      "Print the archived value of COLUMN at DATE TIME (\"NaN\" when there is none).");
  c.value->add_option("ARCHIVE", c.archive, "the archive file")->required();
  c.value->add_option("DATE", c.date)->required();
  c.value->add_option("TIME", c.time)->required();
  c.value->add_option("COLUMN", c.column)->required();

  ArchiveFilterOptions& filter = c.filter;
  CLI::App* filterCmd = c.filterCmd = cli.add_subcommand(
      "archive-filter",
      "Write the columns selected by the mask file (one line per column ending) to OUT.csv,\n"
      "      optionally only the rows of a period (--from \"DATE TIME\" --to \"DATE TIME\").");
  filterCmd->add_option("ARCHIVE", filter.archive, "the archive file")->required();
  filterCmd->add_option("MASKFILE", filter.mask, "the column endings, one per line")->required();
  filterCmd->add_option("OUT.csv", filter.out, "the file to write")->required();
  CLI::Option* from = filterCmd->add_option("--from", filter.from, "the period's first row")
                          ->type_name("\"DATE TIME\"");
  CLI::Option* to =
      filterCmd->add_option("--to", filter.to, "the period's last row")->type_name("\"DATE TIME\"");
  // The requirement runs both ways, so --from or --to given alone is a parse error (exit 2).
  // CmdArchiveFilter relies on this when it reads `to` once `from` is set.
  from->needs(to);
  to->needs(from);
}

void AddTableCommand(CLI::App& cli, CommandLine& c) {
  TableOptions& table = c.table;
  CLI::App* tableCmd = c.tableCmd = cli.add_subcommand(
      "table",
      "Print the value table of a workbook (.xlsx, .xls, .ods) or text table (.txt) as the\n"
      "      table window holds it: one line per grid row, cells separated by a tab.");
  tableCmd->add_option("FILE", table.file, "the workbook or text table")->required();
  // The range starts at 0, so 0 is an accepted value here, whereas identify's row options start at
  // 1.
  tableCmd->add_option("--title-row", table.titleRow, "mark this table row \"Title:\"")
      ->check(CLI::Range(0, 1 << 30))
      ->type_name("R");
  tableCmd->add_option("--data-row", table.dataRow, "mark this table row \"Data:\"")
      ->check(CLI::Range(0, 1 << 30))
      ->type_name("R");
}

void AddIdentifyCommand(CLI::App& cli, CommandLine& c) {
  IdentifyOptions& ident = c.ident;
  CLI::App* identCmd = c.identCmd = cli.add_subcommand(
      "identify",
      "Fit the relations from the --input columns to the --output column of a value table\n"
      "      (columns named by their title-row cell). Prints per input\n"
      "      \"NAME kind=first|second|integrating gain=G t1=T1 t2=T2 dead=D gain_se=S\", then\n"
      "      \"fit=P\" (per cent of the output's variation explained); exit 1 when refused.");
  identCmd->add_option("TABLE", ident.file, "the workbook or text table")->required();
  identCmd->add_option("--output", ident.output, "the output (CV) column")->required();
  // --input may be repeated, and each occurrence adds one column name.
  identCmd->add_option("--input", ident.inputs, "an input (MV, DV) column; up to 10")->required();
  identCmd->add_option("--step", ident.step, "the sample time in the time unit")->required();
  // When omitted, the option keeps the 0 default, which CmdIdentify turns into row 1.
  identCmd->add_option("--title-row", ident.titleRow, "the table row of the titles (1)")
      ->check(CLI::Range(1, 1 << 30))
      ->type_name("R");
  identCmd->add_option("--data-row", ident.dataRow, "the first data row (the next)")
      ->check(CLI::Range(1, 1 << 30))
      ->type_name("R");
  identCmd->add_option("--rows", ident.rows, "the table rows fitted")->type_name("FROM:TO");
  identCmd->add_option("--structure", ident.structures, "an input's form (auto)")
      ->type_name("NAME=auto|first|second|integrating");
  identCmd->add_option("--drift", ident.drift, "the output's level handling (bias)")
      ->type_name("none|bias|drift");
  identCmd->add_option("--dead", ident.dead, "the dead times searched")->type_name("FROM:TO");
}

// --rga is declared with expected(2), so it takes exactly two list words. Their lengths and names
// are checked in CmdCheck, not here.
void AddCheckCommand(CLI::App& cli, CommandLine& c) {
  c.checkCmd = cli.add_subcommand(
      "check",
      "Print, for each relation matrix, the condition number of its MV -> CV gains and what\n"
      "      the controller cannot do with them (collinear MVs or CVs, CVs no MV moves, MVs\n"
      "      that move no CV), one sentence per line; with --rga, the relative gain array of\n"
      "      the MVs and CVs named, under each matrix that has them; exit 1 when the file\n"
      "      cannot be read, 2 when the --rga lists differ in length or no matrix has them.");
  c.checkCmd->add_option("APP.flt", c.check.file, "the application file")->required();
  c.checkCmd
      ->add_option("--rga", c.check.rga,
                   "the relative gain array of the MVs (rows) and CVs (columns) of two\n"
                   "comma-separated lists, as many of each: --rga FIC101,FIC102 TI301,AI302")
      ->expected(2)
      ->type_name("LIST");
}

// Parses the command line. Returns the exit status when the program is done with it (help,
// version, bad usage), nothing when a command is to run.
std::optional<int> Parse(CLI::App& cli, int argc, char** argv) {
  // With no command at all, help goes to standard error with exit 2, as for any bad usage.
  if (argc < 2) {
    std::cerr << cli.help();
    return kExitError;
  }
  const std::string first = argv[1];
  // The bare word "help" prints help to standard output and exits 0.
  if (first == "help") {  // has always meant --help
    std::cout << cli.help();
    return kExitOk;
  }
  // An unknown first word is caught before parsing, so the message names it and the command list
  // follows. Words starting with '-', such as --version, are left to the parser.
  if (!first.starts_with('-') &&
      cli.get_subcommands([&](const CLI::App* sub) { return sub->check_name(first); }).empty()) {
    std::cerr << "vantrel-cli: unknown command: " << first << "\n\n" << cli.help();
    return kExitError;
  }
  const std::vector<const char*> args = EvalTextAsPositional(argc, argv);
  try {
    // Help and version requests arrive as exceptions, and cli.exit prints them and returns their
    // code. Every other ParseError, such as a missing required argument, a failed Range check or a
    // missing subcommand, exits 2 with a pointer to --help.
    cli.parse(static_cast<int>(args.size()), args.data());
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "vantrel-cli: " << e.what() << "\nRun \"vantrel-cli --help\" for the commands.\n";
    return kExitError;
  }
  return std::nullopt;
}

int RunCommand(const CommandLine& c) {
  // A subcommand converts to true only when it was the one parsed. require_subcommand(1) ensures
  // exactly one was, so the table command is the case that remains.
  if (*c.eval) return CmdEval(c.text);
  if (*c.resave) return CmdResave(c.in, c.out);
  if (*c.runCmd) return CmdRun(c.run);
  if (*c.value) return CmdArchiveValue(c.archive, c.date, c.time, c.column);
  if (*c.filterCmd) return CmdArchiveFilter(c.filter);
  if (*c.identCmd) return CmdIdentify(c.ident);
  if (*c.checkCmd) return CmdCheck(c.check);
  return CmdTable(c.table);
}

int Run(int argc, char** argv) {
  CLI::App cli("The Vantrel Design engine without windows.", "vantrel-cli");
  // The formatter, version flag and footer are set on the top-level app before the subcommands are
  // added.
  cli.formatter(std::make_shared<CommandListFormatter>());
  cli.set_version_flag("--version", std::string(kVersionText));
  cli.footer(Footer());
  // Exactly one command must be given; zero or two is a parse error.
  cli.require_subcommand(1);

  CommandLine c;
  AddFileCommands(cli, c);
  AddRunCommand(cli, c);
  AddArchiveCommands(cli, c);
  AddTableCommand(cli, c);
  AddIdentifyCommand(cli, c);
  AddCheckCommand(cli, c);
  // A returned status ends the program (help, version, bad usage); nothing returned means a
  // command is to run.
  if (const std::optional<int> done = Parse(cli, argc, argv)) return *done;
  return RunCommand(c);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  // Done before Run, so that the commands that read DecimalSeparator, as identify does for table
  // cells, see the locale's separator.
  vantrel::InitDecimalSeparatorFromLocale();
  return vantrel::Run(argc, argv);
}
