// check: the gain checks of every relation matrix of an application, as sentences, and the
// relative gain array of the MVs and CVs picked with --rga.
#include <algorithm>
#include <iostream>

#include "cli/commands.h"
#include "engine/cycle.h"
#include "gains/gain_checks.h"

namespace vantrel {

namespace {

int Usage(const std::string& message) {
  std::cerr << "vantrel-cli: " << message << '\n';
  return kExitError;
}

// The names of a comma-separated list, blanks around each dropped; an empty piece stays empty.
std::vector<std::string> Names(const std::string& list) {
  std::vector<std::string> names;
  size_t from = 0;
  while (true) {
    const size_t comma = list.find(',', from);
    std::string name = list.substr(from, comma == std::string::npos ? comma : comma - from);
    const size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos
               ? ""
               : name.substr(first, name.find_last_not_of(" \t") + 1 - first);
    names.push_back(name);
    if (comma == std::string::npos) return names;
    from = comma + 1;
  }
}

// Characters, not bytes, so that Cyrillic names line up too.
size_t Width(const std::string& s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The array as a table: MVs down the left, CVs across the top, numbers right-aligned.
void PrintRga(const PickedRga& rga) {
  std::cout << "  ОМУ (MV по строкам, CV по столбцам):\n";
  if (rga.kind != PickedRga::Kind::Array) {
    std::cout << "    " << rga.message << '\n';
    return;
  }
  const size_t n = rga.cvs.size();
  size_t first = 0;
  for (const std::string& mv : rga.mvs) first = std::max(first, Width(mv));
  std::vector<size_t> widths(n);
  for (size_t c = 0; c < n; ++c) {
    widths[c] = Width(rga.cvs[c]);
    for (size_t r = 0; r < rga.mvs.size(); ++r) {
      widths[c] = std::max(widths[c], Width(RgaText(rga.values[r * n + c])));
    }
  }
  const auto cell = [](const std::string& text, size_t width) {
    return "  " + std::string(width - Width(text), ' ') + text;
  };
  std::cout << "    " << std::string(first, ' ');
  for (size_t c = 0; c < n; ++c) std::cout << cell(rga.cvs[c], widths[c]);
  std::cout << '\n';
  for (size_t r = 0; r < rga.mvs.size(); ++r) {
    std::cout << "    " << rga.mvs[r] << std::string(first - Width(rga.mvs[r]), ' ');
    for (size_t c = 0; c < n; ++c) std::cout << cell(RgaText(rga.values[r * n + c]), widths[c]);
    std::cout << '\n';
  }
}

}  // namespace

int CmdCheck(const CheckOptions& o) {
  std::vector<std::string> mvs, cvs;
  if (!o.rga.empty()) {
    if (o.rga.size() != 2) return Usage("--rga takes two lists: --rga MV1,MV2 CV1,CV2");
    mvs = Names(o.rga[0]);
    cvs = Names(o.rga[1]);
    if (mvs.size() != cvs.size()) {
      return Usage("--rga: " + std::to_string(mvs.size()) + " MVs and " +
                   std::to_string(cvs.size()) +
                   " CVs; the relative gain array needs as many MVs as CVs");
    }
    for (const std::string& name : mvs) {
      if (name.empty()) return Usage("--rga: an empty name in \"" + o.rga[0] + "\"");
    }
    for (const std::string& name : cvs) {
      if (name.empty()) return Usage("--rga: an empty name in \"" + o.rga[1] + "\"");
    }
  }
  // Opened as the workbench opens it, so that every relation's gain is the one the optimizer
  // starts with.
  Workspace ws;
  if (Status s = AppOpen(ws, o.file); !s) {
    std::cerr << "vantrel-cli: " << o.file << ": " << s.message() << '\n';
    return kExitFailed;
  }
  // Each matrix's checks, and under it the array when it has the picked MVs and CVs; a pick
  // that no matrix has is a mistyped command line.
  struct Checked {
    std::string title;
    GainCheck check;
    PickedRga rga;
  };
  std::vector<Checked> matrices;
  std::string refusals;
  bool picked = false;
  for (const TProcessor& proc : ws.CurrentApp()->Procs) {
    for (const TTun& tun : proc.Tuns) {
      const GainMatrix gains = GainMatrixOf(tun, proc);
      Checked& m = matrices.emplace_back(Checked{proc.name + ", " + tun.name, CheckGains(gains),
                                                 RelativeGainsOf(gains, mvs, cvs)});
      if (m.rga.kind == PickedRga::Kind::BadPick) {
        refusals += "  " + m.title + ": " + m.rga.message + '\n';
      } else {
        picked = true;
      }
    }
  }
  if (!mvs.empty() && !picked) {
    std::cerr << "vantrel-cli: --rga: no relation matrix has these MVs and CVs\n" << refusals;
    return kExitError;
  }
  for (const Checked& m : matrices) {
    std::cout << m.title << ": число обусловленности " << GainConditionText(m.check) << '\n';
    for (const std::string& finding : m.check.findings) std::cout << "  " << finding << '\n';
    if (!mvs.empty() && m.rga.kind != PickedRga::Kind::BadPick) PrintRga(m.rga);
  }
  return kExitOk;
}

}  // namespace vantrel
