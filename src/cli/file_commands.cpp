// eval and resave.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "expr/evaluator.h"
#include "files/app_file.h"

namespace vantrel {

int CmdEval(const CliArgs& args) {
  if (args.size() != 1) {
    std::cerr << "vantrel-cli: usage: eval TEXT\n";
    return kExitError;
  }
  const ExprResult r = ExprEvaluate(ExprNormalize(args[0]));
  if (!r.ok) {
    std::cout << "fail\n";
    return kExitFailed;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(r.value));
  std::cout << std::string_view(buf, static_cast<size_t>(res.ptr - buf)) << '\n';
  return kExitOk;
}

int CmdResave(const CliArgs& args) {
  if (args.size() != 2) {
    std::cerr << "vantrel-cli: usage: resave IN.flt OUT.flt\n";
    return kExitError;
  }
  const std::filesystem::path in(args[0]);
  const std::filesystem::path out(args[1]);
  auto app = AppFileRead(in);
  if (!app) {
    std::cerr << "vantrel-cli: " << in.string() << ": " << app.message() << '\n';
    return kExitError;
  }
  if (Status s = AppFileWrite(**app, out); !s) {
    std::cerr << "vantrel-cli: " << s.message() << '\n';
    return kExitError;
  }
  return kExitOk;
}

}  // namespace vantrel
