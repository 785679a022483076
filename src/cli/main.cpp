// vantrel-cli: the engine of the workbench without windows, for batch studies, regression runs
// and scripts.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "expr/evaluator.h"
#include "files/app_file.h"
#include "model/text.h"
#include "model/version.h"

namespace vantrel {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitError = 2;

void PrintHelp(std::ostream& out) {
  out << "Usage: vantrel-cli COMMAND [ARGS]\n"
         "\n"
         "Commands:\n"
         "  eval TEXT            evaluate a formula without variables; prints the value, or\n"
         "                       \"fail\" (exit 1) when the formula cannot be evaluated\n"
         "  resave IN.flt OUT.flt read an application file and write it back\n"
         "\n"
         "Options:\n"
         "  --help               show this text\n"
         "  --version            show the program version\n"
         "\n"
         "Exit status: 0 success, 1 evaluation failed, 2 bad usage or unreadable input.\n";
}

int Eval(std::string_view text) {
  const ExprResult r = ExprEvaluate(ExprNormalize(text));
  if (!r.ok) {
    std::cout << "fail\n";
    return kExitFailed;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(r.value));
  std::cout << std::string_view(buf, static_cast<size_t>(res.ptr - buf)) << '\n';
  return kExitOk;
}

int Resave(const std::filesystem::path& in, const std::filesystem::path& out) {
  auto app = AppFileRead(in);
  if (!app) {
    std::cerr << "vantrel-cli: " << in.string() << ": " << app.message() << '\n';
    return kExitError;
  }
  if (Status s = AppFileWrite(**app, out); !s) {
    std::cerr << "vantrel-cli: " << out.string() << ": " << s.message() << '\n';
    return kExitError;
  }
  return kExitOk;
}

int Run(const std::vector<std::string_view>& args) {
  if (args.empty()) {
    PrintHelp(std::cerr);
    return kExitError;
  }
  const std::string_view cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    PrintHelp(std::cout);
    return kExitOk;
  }
  if (cmd == "--version") {
    std::cout << kVersionText << '\n';
    return kExitOk;
  }
  if (cmd == "eval" && args.size() == 2) return Eval(args[1]);
  if (cmd == "resave" && args.size() == 3) return Resave(args[1], args[2]);
  std::cerr << "vantrel-cli: unknown command or wrong arguments: " << cmd << "\n\n";
  PrintHelp(std::cerr);
  return kExitError;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  vantrel::InitDecimalSeparatorFromLocale();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return vantrel::Run(args);
}
