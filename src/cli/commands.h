// The commands of vantrel-cli. Each takes its parsed arguments and returns the process exit
// status: 0 success, 1 a formula that failed, 2 bad usage or unreadable input.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitError = 2;

struct RunOptions {
  std::string app;
  int steps = 1;
  bool manual = false;
  int processor = 1;
  std::optional<std::string> scenario;
  std::optional<std::string> archive;
  std::optional<std::string> save;
  std::vector<std::string> get;
  bool dump = false;
  bool opc = false;  // the OPC exchange on before "Старт", as "Включить связи по ОРС"
  int intervalMs = 0;  // a wait between ticks, for runs against a live plant
};

struct ArchiveFilterOptions {
  std::string archive;
  std::string mask;
  std::string out;
  std::optional<std::string> from;  // "DATE TIME" or DATE/TIME; given with `to`
  std::optional<std::string> to;
};

struct TableOptions {
  std::string file;
  int titleRow = 0;
  int dataRow = 0;
};

int CmdEval(const std::string& text);
int CmdResave(const std::string& in, const std::string& out);
int CmdRun(const RunOptions& options);
int CmdArchiveValue(const std::string& archive, const std::string& date, const std::string& time,
                    const std::string& column);
int CmdArchiveFilter(const ArchiveFilterOptions& options);
int CmdTable(const TableOptions& options);
struct CheckOptions {
  std::string file;
  std::vector<std::string> rga;  // --rga: the MVs' and the CVs' comma-separated lists
};
// 1 when the application cannot be read; findings are no failure; 2 when --rga names MVs and
// CVs in unequal counts, or ones that no relation matrix has.
int CmdCheck(const CheckOptions& options);

struct IdentifyOptions {
  std::string file;
  std::string output;
  std::vector<std::string> inputs;
  double step = 0;
  int titleRow = 0;                     // 0: row 1
  int dataRow = 0;                      // 0: the row after the title row
  std::optional<std::string> rows;      // "FROM:TO", table rows
  std::vector<std::string> structures;  // "NAME=auto|first|second|integrating"
  std::string drift = "bias";
  std::optional<std::string> dead;  // "FROM:TO" in the time unit
};
// 1 when the fit is refused, with its message.
int CmdIdentify(const IdentifyOptions& options);

}  // namespace vantrel
