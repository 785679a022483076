// The scenario reader over any bytes. A refused file leaves the scenario as it was; an accepted
// one is saved and read back to the same bytes, with either decimal separator.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "sim/scenario_file.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TScenario scn;
  Init(scn);
  scn.Name = "before";
  const std::string before = ScenarioFileBytes(scn);
  if (Status s = ParseScenario(bytes, scn); !s) {
    if (s.message().empty()) fuzz::Fail("a refused file gives no message");
    if (ScenarioFileBytes(scn) != before) fuzz::Fail("a refused file changed the scenario");
    return 0;
  }
  for (const char sep : {'.', ','}) {
    SetDecimalSeparator(sep);
    const std::string saved = ScenarioFileBytes(scn);
    TScenario again;
    Init(again);
    if (Status s = ParseScenario(saved, again); !s)
      fuzz::Fail("the writer's own file does not read", s.message());
    const std::string resaved = ScenarioFileBytes(again);
    if (resaved != saved) fuzz::Fail("a save after a load changes the file", resaved);
  }
  SetDecimalSeparator('.');
  return 0;
}
