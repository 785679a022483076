// The client's reader of the OPC UA bridge's output over any bytes, line by line as they arrive
// from the bridge: truncated JSON, huge numbers, wrong types and unknown replies read as invalid
// lines or as replies whose fields keep their ranges, and never crash or hang; a reply that failed
// always has a negative code, and one that succeeded none. A value read from a reply, sent back
// in a write request, still makes a well-formed request line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "opc/bridge_protocol.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    const BridgeLine r = ParseBridgeLine(line);
    if (r.kind != BridgeLine::Kind::kReply) {
      if (r.code || r.value || r.quality || r.type || !r.results.empty())
        fuzz::Fail("a line that is no reply has fields");
      continue;
    }
    if (r.id < 1) fuzz::Fail("a reply without a valid id");
    if (r.ok == (r.code && *r.code < 0)) fuzz::Fail("a failure without a negative code");
    if (r.Result() != (r.ok ? 0 : *r.code)) fuzz::Fail("a reply's result is not its code");
    if (r.quality && *r.quality > 0xFF) fuzz::Fail("a quality out of range");
    std::vector<std::pair<uint32_t, std::string>> writes{{1, r.value.value_or("")}};
    for (const BridgeItemResult& item : r.results) {
      if (item.quality && *item.quality > 0xFF) fuzz::Fail("an item's quality out of range");
      writes.emplace_back(2, item.value.value_or(""));
    }
    const std::string request = BridgeWriteRequest(r.id, "s1", writes);
    if (request.find('\n') != std::string::npos) fuzz::Fail("a request spans lines", request);
    const BridgeLine echo = ParseBridgeLine(request);
    if (echo.kind != BridgeLine::Kind::kInvalid) fuzz::Fail("a request reads as a reply", request);
  }
  return 0;
}
