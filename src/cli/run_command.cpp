// run: an application file driven through the run control as the buttons and timers would.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "archive/archive.h"
#include "archive/columns.h"
#include "cli/commands.h"
#include "engine/cycle.h"
#include "files/app_file.h"
#include "model/text.h"
#include "opc/client.h"
#include "opc/ua_adapter.h"
#include "sim/run_control.h"
#include "sim/scenario_file.h"
#include "sim/simulated_clock.h"

namespace vantrel {

int CmdRun(const RunOptions& options) {
  Workspace ws;
  if (Status s = AppOpen(ws, options.app); !s) {
    std::cerr << "vantrel-cli: " << options.app << ": " << s.message() << '\n';
    return kExitError;
  }
  TApp& app = *ws.CurrentApp();
  if (!app.Procs.Valid(options.processor)) {
    std::cerr << "vantrel-cli: " << options.app << " has no processor " << options.processor
              << '\n';
    return kExitError;
  }
  ws.CurProc = options.processor;

  RunState state;
  state.archiveField = options.archive.value_or("");
  SimulatedClock clock;
  RunHooks hooks;
  hooks.now = [&clock] { return clock.Now(); };
  // The OPC client's memos and debug lines all go to standard error.
  const auto toStderr = [](const std::string& line) { std::cerr << line << '\n'; };
  BridgeProcess bridge(BridgeProcess::DefaultCommand(), toStderr);
  UaOpcAdapter ua(bridge);
  OpcClient opc(ua, OpcLog{toStderr, nullptr, toStderr, toStderr, nullptr, nullptr, nullptr});
  if (options.opc) {
    hooks.engine = opc.Hooks();
    hooks.opcInitLinks = opc.InitLinksHook(ws);
    hooks.opcConnect = opc.ConnectHook();
  }
  RunController run(ws, state, hooks);
  const auto pause = [&] {
    if (options.intervalMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(options.intervalMs));
  };

  if (options.scenario) {
    if (Status s = ScenarioOpen(ws, state.scenario, *options.scenario); !s) {
      std::cerr << "vantrel-cli: " << s.message() << '\n';
      return kExitError;
    }
  }
  if (options.opc) opc.OpcSwitch(ws, true);
  if (options.manual) {
    for (int i = 0; i < options.steps; ++i) {
      if (i > 0) pause();
      run.StepOnce();
    }
  } else {
    run.Start();
    for (int i = 0; i < options.steps; ++i) {
      if (i > 0) pause();
      // The window's one-second timer ticks through the period before each run tick; in a
      // real-time run it rebuilds and reconnects the plant links 4 and 2 s before the exchange,
      // so that a plant that was down comes into the run once it is back.
      for (int s = 0; s < state.runInterval / 1000; ++s) run.CountdownTick();
      clock.Advance(state.runInterval);
      run.RunTick();
      if (!state.lastArchiveStatus) {
        std::cerr << "vantrel-cli: " << state.lastArchiveStatus.message() << '\n';
        return kExitError;
      }
    }
  }
  if (!ws.OptimizerMemo.empty() && options.dump) std::cerr << ws.OptimizerMemo;

  if (options.save) {
    if (Status s = AppFileWrite(app, *options.save); !s) {
      std::cerr << "vantrel-cli: " << s.message() << '\n';
      return kExitError;
    }
  }
  if (!options.get.empty() || options.dump) {
    const DateTimeFormat format = DateTimeFormatFromLocale();
    const auto cells = ArchiveModelCells(ws, FormatArchiveStamp(clock.Now(), format));
    if (options.dump) {
      for (const auto& [name, text] : cells) std::cout << name << '=' << text << '\n';
    }
    for (const std::string& want : options.get) {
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
