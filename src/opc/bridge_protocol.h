// The lines that pass between the OPC client and the OPC UA bridge process: requests built here,
// replies and events read here. A reply line is untrusted input: anything malformed, of the
// wrong type or out of range reads as an invalid line and never reaches the client. A failed
// request is answered in one shape: "ok" false with a negative "code" and, where there is
// something to say, a "message"; a reply that succeeded carries no negative code.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

struct BridgeCertificate {
  std::string subject, thumbprint, validFrom, validTo;
};

// One item's answer in the reply to a read or write of several items.
struct BridgeItemResult {
  int32_t code = 0;
  std::optional<std::string> value;
  std::optional<uint16_t> quality;  // 0..255
};

struct BridgeLine {
  enum class Kind { kInvalid, kReply, kLog, kReady, kOtherEvent };
  Kind kind = Kind::kInvalid;
  int64_t id = 0;
  bool ok = false;
  std::optional<int32_t> code;   // negative in every failed reply
  std::optional<uint16_t> type;  // canonical type of an added item
  std::optional<std::string> value;
  std::optional<uint16_t> quality;  // 0..255
  std::string message;              // failure text of a reply, or the text of a log event
  std::string security;             // the security mode a connect chose
  std::optional<BridgeCertificate> certificate;
  std::vector<BridgeItemResult> results;  // per item asked, in the order asked
  // A read's or write's word on its session: live, or lost and why.
  std::optional<bool> live;
  std::string reason;

  // The request's result code: 0 when it succeeded, else the failure's code.
  int32_t Result() const { return ok ? 0 : *code; }
};

BridgeLine ParseBridgeLine(std::string_view line);

// Request lines (without the newline).
// The bridge answers a connect within `limit`, closing whatever completes later.
std::string BridgeConnectRequest(int64_t id, std::string_view session, std::string_view url,
                                 std::chrono::milliseconds limit);
std::string BridgeCloseRequest(int64_t id, std::string_view session);
std::string BridgeAddGroupRequest(int64_t id, std::string_view session, uint32_t group);
std::string BridgeAddItemRequest(int64_t id, std::string_view session, uint32_t group,
                                 uint32_t item, std::string_view nodeId);
// The reads and writes of several items of a session travel in one line each way.
std::string BridgeReadRequest(int64_t id, std::string_view session,
                              const std::vector<uint32_t>& items);
std::string BridgeWriteRequest(int64_t id, std::string_view session,
                               const std::vector<std::pair<uint32_t, std::string>>& items);
std::string BridgeTrustRequest(int64_t id, std::string_view thumbprint);

}  // namespace vantrel
