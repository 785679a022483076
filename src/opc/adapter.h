// The four OPC operations the client needs from a server (add group, add item, read an item from
// the cache, write an item), plus creating the server object from its identifier. Adapters put
// real servers behind this: OPC UA through the bridge process, and an in-process simulated server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// Result codes: negative means failure, as the client logs them.
inline constexpr int32_t kOpcOk = 0;
inline constexpr int32_t kOpcEFail = -2147467259;           // E_FAIL
inline constexpr int32_t kOpcEInvalidItemId = -1073479672;  // OPC_E_INVALIDITEMID
inline constexpr int32_t kOpcEUnknownItemId = -1073479673;  // OPC_E_UNKNOWNITEMID
inline constexpr int32_t kOpcEBadType = -1073479676;        // OPC_E_BADTYPE
inline constexpr int32_t kOpcETimeout = -2147023436;        // HRESULT of ERROR_TIMEOUT

// Qualities of a read, in the low byte of the quality word.
inline constexpr uint16_t kOpcQualityGood = 0xC0;
inline constexpr uint16_t kOpcQualityUncertain = 0x40;
inline constexpr uint16_t kOpcQualityBad = 0x00;

// Canonical types of items (VARTYPE codes).
enum : uint16_t {
  kVtEmpty = 0,
  kVtI2 = 2,
  kVtI4 = 3,
  kVtR4 = 4,
  kVtR8 = 5,
  kVtDate = 7,
  kVtBstr = 8,
  kVtBool = 11,
  kVtI1 = 16,
  kVtUi1 = 17,
  kVtUi2 = 18,
  kVtUi4 = 19,
  kVtI8 = 20,
  kVtUi8 = 21
};

inline bool OpcSucceeded(int32_t code) {
  return code >= 0;
}

struct OpcAddedItem {
  int32_t result = kOpcEFail;
  uint32_t handle = 0;
  uint16_t canonicalType = kVtEmpty;
  std::string why;  // a refusal's own words, when the server gives them
};

// Whether a server object's connection is live, and why not when it is not.
struct OpcLinkState {
  bool live = true;
  std::string reason;
};

struct OpcReadResult {
  int32_t result = kOpcEFail;
  std::string text;
  uint16_t quality = kOpcQualityBad;
};

// One created server object. Handles are the server's; 0 is never a valid handle.
class OpcServerItf {
 public:
  virtual ~OpcServerItf() = default;
  // Adds an active group with the requested update rate and a dead band of 0 %.
  virtual int32_t AddGroup(std::string_view name, int updateRateMs, uint32_t& groupHandle) = 0;
  virtual OpcAddedItem AddItem(uint32_t groupHandle, std::string_view itemId) = 0;
  // The value the server keeps for the item, as text, with its quality.
  virtual OpcReadResult ReadItem(uint32_t groupHandle, uint32_t itemHandle) = 0;
  // The server converts the text to the item's canonical type.
  virtual int32_t WriteItem(uint32_t groupHandle, uint32_t itemHandle, std::string_view text) = 0;

  // Several reads or writes of one group, done one after another, the results in the order
  // asked. Here one call per item; an adapter whose calls cross to another process sends them
  // all before it waits for the first answer.
  virtual std::vector<OpcReadResult> ReadItems(uint32_t groupHandle,
                                               const std::vector<uint32_t>& itemHandles) {
    std::vector<OpcReadResult> out;
    out.reserve(itemHandles.size());
    for (uint32_t h : itemHandles) out.push_back(ReadItem(groupHandle, h));
    return out;
  }
  virtual std::vector<int32_t> WriteItems(
      uint32_t groupHandle, const std::vector<std::pair<uint32_t, std::string>>& items) {
    std::vector<int32_t> out;
    out.reserve(items.size());
    for (const auto& [h, text] : items) out.push_back(WriteItem(groupHandle, h, text));
    return out;
  }

  // How the connection stands: as the last read or write found it, or as a call made for the
  // purpose finds it. A server that cannot be lost is always live.
  virtual OpcLinkState LinkState() { return {}; }
};

class OpcAdapter {
 public:
  virtual ~OpcAdapter() = default;
  // The server object for an identifier, or nullptr when this adapter does not serve the
  // identifier or the server cannot be reached.
  virtual std::shared_ptr<OpcServerItf> CreateServer(std::string_view identifier) = 0;
  // Why the last CreateServer that reached this adapter's kind of server gave nothing; empty
  // when it cannot say.
  virtual std::string LastError() const { return {}; }
};

// Tries its adapters in turn; the first that gives a server object wins.
class OpcAdapterChain : public OpcAdapter {
 public:
  explicit OpcAdapterChain(std::vector<OpcAdapter*> adapters) : adapters_(std::move(adapters)) {}
  std::shared_ptr<OpcServerItf> CreateServer(std::string_view identifier) override {
    lastError_.clear();
    for (OpcAdapter* a : adapters_) {
      if (auto s = a->CreateServer(identifier)) return s;
      if (std::string why = a->LastError(); !why.empty()) lastError_ = std::move(why);
    }
    return nullptr;
  }
  std::string LastError() const override { return lastError_; }

 private:
  std::vector<OpcAdapter*> adapters_;
  std::string lastError_;
};

}  // namespace vantrel
