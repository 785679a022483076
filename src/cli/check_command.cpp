// check: the gain checks of every relation matrix of an application, as sentences.
#include <iostream>

#include "cli/commands.h"
#include "engine/cycle.h"
#include "gains/gain_checks.h"

namespace vantrel {

int CmdCheck(const std::string& file) {
  // Opened as the workbench opens it, so that every relation's gain is the one the optimizer
  // starts with.
  Workspace ws;
  if (Status s = AppOpen(ws, file); !s) {
    std::cerr << "vantrel-cli: " << file << ": " << s.message() << '\n';
    return kExitFailed;
  }
  for (const TProcessor& proc : ws.CurrentApp()->Procs) {
    for (const TTun& tun : proc.Tuns) {
      const GainCheck check = CheckGains(GainMatrixOf(tun, proc));
      std::cout << proc.name << ", " << tun.name << ": число обусловленности "
                << GainConditionText(check) << '\n';
      for (const std::string& finding : check.findings) std::cout << "  " << finding << '\n';
    }
  }
  return kExitOk;
}

}  // namespace vantrel
