// run: an application file driven through the run control as the buttons and timers would.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/columns.h"
#include "cli/commands.h"
#include "engine/cycle.h"
#include "files/app_file.h"
#include "model/text.h"
#include "sim/run_control.h"
#include "sim/scenario_file.h"

namespace vantrel {

namespace {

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
};

std::optional<RunOptions> ParseRunOptions(const CliArgs& args, std::string& error) {
  RunOptions o;
  auto value = [&](size_t& i) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      error = std::string(args[i]) + " needs a value";
      return std::nullopt;
    }
    return std::string(args[++i]);
  };
  auto number = [&](size_t& i, int lo, int& out) {
    const auto v = value(i);
    if (!v) return false;
    const auto n = TryParseInt(*v, lo, 1 << 30);
    if (!n) {
      error = std::string(args[i - 1]) + " needs a whole number of at least " + std::to_string(lo) +
              ", not \"" + *v + "\"";
      return false;
    }
    out = *n;
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--steps") {
      if (!number(i, 0, o.steps)) return std::nullopt;
    } else if (a == "--processor") {
      if (!number(i, 1, o.processor)) return std::nullopt;
    } else if (a == "--manual") {
      o.manual = true;
    } else if (a == "--dump") {
      o.dump = true;
    } else if (a == "--scenario" || a == "--archive" || a == "--save" || a == "--get") {
      const auto v = value(i);
      if (!v) return std::nullopt;
      if (a == "--scenario") o.scenario = *v;
      if (a == "--archive") o.archive = *v;
      if (a == "--save") o.save = *v;
      if (a == "--get") o.get.push_back(*v);
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + std::string(a);
      return std::nullopt;
    } else if (o.app.empty()) {
      o.app = std::string(a);
    } else {
      error = "more than one application file";
      return std::nullopt;
    }
  }
  if (o.app.empty()) {
    error = "no application file";
    return std::nullopt;
  }
  return o;
}

// The run's clock: the archive stamps of back-to-back ticks advance by the run timer's interval,
// as they would had the timer really waited.
class SimulatedClock {
 public:
  SimulatedClock() {
    const ArchiveDateTime now = LocalNow();
    std::tm tm{};
    tm.tm_year = now.Year - 1900;
    tm.tm_mon = now.Month - 1;
    tm.tm_mday = now.Day;
    tm.tm_hour = now.Hour;
    tm.tm_min = now.Minute;
    tm.tm_sec = now.Second;
    base_ = timegm(&tm);
  }
  void Advance(long long ms) { elapsedMs_ += ms; }
  ArchiveDateTime Now() const {
    const std::time_t t = base_ + static_cast<std::time_t>(elapsedMs_ / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }

 private:
  std::time_t base_ = 0;
  long long elapsedMs_ = 0;
};

}  // namespace

int CmdRun(const CliArgs& args) {
  std::string error;
  const auto opt = ParseRunOptions(args, error);
  if (!opt) {
    std::cerr << "vantrel-cli: run: " << error << " (see --help)\n";
    return kExitError;
  }
  Workspace ws;
  if (Status s = AppOpen(ws, opt->app); !s) {
    std::cerr << "vantrel-cli: " << opt->app << ": " << s.message() << '\n';
    return kExitError;
  }
  TApp& app = *ws.CurrentApp();
  if (!app.Procs.Valid(opt->processor)) {
    std::cerr << "vantrel-cli: " << opt->app << " has no processor " << opt->processor << '\n';
    return kExitError;
  }
  ws.CurProc = opt->processor;

  RunState state;
  state.archiveField = opt->archive.value_or("");
  SimulatedClock clock;
  RunHooks hooks;
  hooks.now = [&clock] { return clock.Now(); };
  RunController run(ws, state, hooks);

  if (opt->scenario) {
    if (Status s = ScenarioOpen(ws, state.scenario, *opt->scenario); !s) {
      std::cerr << "vantrel-cli: " << s.message() << '\n';
      return kExitError;
    }
  }
  if (opt->manual) {
    for (int i = 0; i < opt->steps; ++i) run.StepOnce();
  } else {
    run.Start();
    for (int i = 0; i < opt->steps; ++i) {
      clock.Advance(state.runInterval);
      run.RunTick();
      if (!state.lastArchiveStatus) {
        std::cerr << "vantrel-cli: " << state.lastArchiveStatus.message() << '\n';
        return kExitError;
      }
    }
  }
  if (!ws.OptimizerMemo.empty() && opt->dump) std::cerr << ws.OptimizerMemo;

  if (opt->save) {
    if (Status s = AppFileWrite(app, *opt->save); !s) {
      std::cerr << "vantrel-cli: " << s.message() << '\n';
      return kExitError;
    }
  }
  if (!opt->get.empty() || opt->dump) {
    const DateTimeFormat format = DateTimeFormatFromLocale();
    const auto cells = ArchiveModelCells(ws, FormatArchiveStamp(clock.Now(), format));
    if (opt->dump) {
      for (const auto& [name, text] : cells) std::cout << name << '=' << text << '\n';
    }
    for (const std::string& want : opt->get) {
      const auto it = std::find_if(cells.begin(), cells.end(),
                                   [&](const auto& c) { return EqualsNoCase(c.first, want); });
      if (it == cells.end()) {
        std::cerr << "vantrel-cli: no archive column " << want << '\n';
        return kExitError;
      }
      std::cout << it->first << '=' << it->second << '\n';
    }
  }
  return kExitOk;
}

}  // namespace vantrel
