// The commands of vantrel-cli. Each takes its arguments (after the command word) and returns the
// process exit status: 0 success, 1 a formula that failed, 2 bad usage or unreadable input.
#pragma once

#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitError = 2;

using CliArgs = std::vector<std::string_view>;

int CmdEval(const CliArgs& args);
int CmdResave(const CliArgs& args);
int CmdRun(const CliArgs& args);
int CmdArchiveValue(const CliArgs& args);
int CmdArchiveFilter(const CliArgs& args);

}  // namespace vantrel
