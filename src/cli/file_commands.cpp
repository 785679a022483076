// eval and resave.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "expr/evaluator.h"
#include "files/app_file.h"

namespace vantrel {

int CmdEval(const std::string& text) {
  // Normalising trims blanks, and would turn a text of blanks (which fails) into the empty
  // text (which is 0).
  const std::string normal = ExprNormalize(text);
  const ExprResult r = ExprEvaluate(normal.empty() ? text : normal);
  if (!r.ok) {
    std::cout << "fail\n";
    return kExitFailed;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(r.value));
  std::cout << std::string_view(buf, static_cast<size_t>(res.ptr - buf)) << '\n';
  return kExitOk;
}

int CmdResave(const std::string& inName, const std::string& outName) {
  const std::filesystem::path in(inName);
  const std::filesystem::path out(outName);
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
