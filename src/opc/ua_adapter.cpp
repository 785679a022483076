#include "opc/ua_adapter.h"

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

constexpr const char* kBridgeNoAnswer = "the OPC UA bridge gave no answer in time";

// One session in the bridge, named by this side. When the bridge was started again since the
// session was made, the session, its group and its items are made again under the same names
// before the next operation.
class UaServerObject : public OpcServerItf {
 public:
  UaServerObject(BridgeProcess& bridge, std::string key, std::string url)
      : bridge_(bridge), key_(std::move(key)), url_(std::move(url)) {}
  ~UaServerObject() override {
    if (generation_ == bridge_.Generation()) {
      bridge_.Post([this](int64_t id) { return BridgeCloseRequest(id, key_); });
    }
  }

  std::optional<BridgeLine> Open() {
    auto r = bridge_.Call(
        [this](int64_t id) { return BridgeConnectRequest(id, key_, url_, kUaConnectTimeout); },
        kUaConnectTimeout + kUaBridgeSlack);
    if (r && r->ok) generation_ = bridge_.Generation();
    // A bridge that answers too late may still make the session: it is closed after the connect.
    if (!r) bridge_.Post([this](int64_t id) { return BridgeCloseRequest(id, key_); });
    return r;
  }

  int32_t AddGroup(std::string_view, int, uint32_t& groupHandle) override {
    if (!Current()) return kOpcEFail;
    const int32_t code = CallAddGroup();
    if (OpcSucceeded(code)) {
      group_ = kGroup;
      groupHandle = kGroup;
    }
    return code;
  }

  OpcAddedItem AddItem(uint32_t groupHandle, std::string_view itemId) override {
    if (groupHandle != kGroup || group_ != kGroup || !Current()) return {};
    const uint32_t handle = nextItem_++;
    const auto r = bridge_.Call(
        [&](int64_t id) { return BridgeAddItemRequest(id, key_, kGroup, handle, itemId); },
        kUaAddItemTimeout);
    if (!r) return {kOpcETimeout, 0, kVtEmpty, {}};
    if (!r->ok) return {r->Result(), 0, kVtEmpty, r->message};
    items_.emplace_back(handle, std::string(itemId));
    return {r->Result(), handle, r->type.value_or(kVtEmpty), {}};
  }

  OpcReadResult ReadItem(uint32_t groupHandle, uint32_t itemHandle) override {
    return ReadItems(groupHandle, {itemHandle}).front();
  }

  // All the reads in one request: the bridge answers each from its cache.
  std::vector<OpcReadResult> ReadItems(uint32_t groupHandle,
                                       const std::vector<uint32_t>& itemHandles) override {
    std::vector<OpcReadResult> out(itemHandles.size());
    std::vector<size_t> asked;
    std::vector<uint32_t> handles;
    for (size_t i = 0; groupHandle == kGroup && i < itemHandles.size(); ++i) {
      if (!Known(itemHandles[i])) continue;
      asked.push_back(i);
      handles.push_back(itemHandles[i]);
    }
    if (asked.empty() || !Current()) return out;
    const auto r = bridge_.Call([&](int64_t id) { return BridgeReadRequest(id, key_, handles); },
                                kUaCallTimeout);
    Note(r);
    for (size_t k = 0; k < asked.size(); ++k) {
      OpcReadResult& res = out[asked[k]];
      if (!r) {
        res = {kOpcETimeout, "", kOpcQualityBad};
        continue;
      }
      const BridgeItemResult* got = k < r->results.size() ? &r->results[k] : nullptr;
      if (!got || !OpcSucceeded(got->code) || !got->value || !got->quality) {
        res = {got && got->code < 0 ? got->code : kOpcEFail, "", kOpcQualityBad};
      } else {
        res = {got->code, *got->value, *got->quality};
      }
    }
    return out;
  }

  // All the writes in one request; the bridge writes them one after another and answers once.
  std::vector<int32_t> WriteItems(
      uint32_t groupHandle, const std::vector<std::pair<uint32_t, std::string>>& items) override {
    std::vector<int32_t> out(items.size(), kOpcEFail);
    std::vector<size_t> asked;
    std::vector<std::pair<uint32_t, std::string>> batch;
    for (size_t i = 0; groupHandle == kGroup && i < items.size(); ++i) {
      if (!Known(items[i].first)) continue;
      asked.push_back(i);
      batch.push_back(items[i]);
    }
    if (asked.empty() || !Current()) return out;
    const auto r =
        bridge_.Call([&](int64_t id) { return BridgeWriteRequest(id, key_, batch); },
                     kUaCallTimeout + kUaWriteAllowance * static_cast<int>(batch.size()));
    Note(r);
    for (size_t k = 0; k < asked.size(); ++k) {
      if (!r) {
        out[asked[k]] = kOpcETimeout;
      } else if (k < r->results.size()) {
        out[asked[k]] = r->results[k].code;
      }
    }
    return out;
  }

  int32_t WriteItem(uint32_t groupHandle, uint32_t itemHandle, std::string_view text) override {
    return WriteItems(groupHandle, {{itemHandle, std::string(text)}}).front();
  }

  // As the last read or write found the session; when there was none since the last question,
  // a read of no items asks (and has the bridge make a lost session again).
  OpcLinkState LinkState() override {
    if (!heard_) {
      if (Current()) {
        Note(bridge_.Call([this](int64_t id) { return BridgeReadRequest(id, key_, {}); },
                          kUaCallTimeout));
      } else {
        link_ = {false, "the session could not be made again"};
      }
    }
    heard_ = false;
    return link_;
  }

 private:
  static constexpr uint32_t kGroup = 1;
  static constexpr auto kReplayPause = std::chrono::seconds(5);

  // What a reply says of the session; no reply at all says that the bridge is stuck.
  void Note(const std::optional<BridgeLine>& r) {
    heard_ = true;
    if (!r) {
      link_ = {false, kBridgeNoAnswer};
    } else if (r->live) {
      link_ = {*r->live, *r->live ? std::string() : r->reason};
      if (!link_.live && link_.reason.empty()) link_.reason = "connection lost";
    }
  }

  bool Known(uint32_t item) const {
    for (const auto& [h, id] : items_) {
      if (h == item) return true;
    }
    return false;
  }

  int32_t CallAddGroup() {
    const auto r = bridge_.Call(
        [this](int64_t id) { return BridgeAddGroupRequest(id, key_, kGroup); }, kUaCallTimeout);
    if (!r) return kOpcETimeout;
    return r->Result();
  }

  // Makes the session again in a bridge that was started anew. A failed attempt is not repeated
  // for a while, so that the items of a server that is down cost one time-out, not one each.
  bool Current() {
    if (generation_ == bridge_.Generation() && generation_ != 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (lastReplay_ && now - *lastReplay_ < kReplayPause) return false;
    lastReplay_ = now;
    const auto r = Open();
    if (!r || !r->ok) return false;
    lastReplay_.reset();
    if (group_ == kGroup && !OpcSucceeded(CallAddGroup())) return false;
    for (const auto& item : items_) {
      bridge_.Call(
          [&](int64_t id) {
            return BridgeAddItemRequest(id, key_, kGroup, item.first, item.second);
          },
          kUaAddItemTimeout);
    }
    return generation_ == bridge_.Generation();
  }

  BridgeProcess& bridge_;
  std::string key_;
  std::string url_;
  uint64_t generation_ = 0;
  uint32_t group_ = 0;
  uint32_t nextItem_ = 1;
  std::vector<std::pair<uint32_t, std::string>> items_;
  std::optional<std::chrono::steady_clock::time_point> lastReplay_;
  OpcLinkState link_;
  bool heard_ = false;
};

}  // namespace

bool IsUaEndpointUrl(std::string_view identifier) {
  static const std::regex kFull(
      R"(opc\.tcp://([A-Za-z0-9._\-]+|\[[0-9A-Fa-f:.]+\]):[0-9]{1,5}(/\S*)?)");
  return std::regex_match(identifier.begin(), identifier.end(), kFull);
}

std::shared_ptr<OpcServerItf> UaOpcAdapter::CreateServer(std::string_view identifier) {
  lastError_.clear();
  if (!IsUaEndpointUrl(identifier)) return nullptr;
  auto server = std::make_shared<UaServerObject>(bridge_, "s" + std::to_string(nextSession_++),
                                                 std::string(identifier));
  const auto r = server->Open();
  if (!r) {
    lastError_ = kBridgeNoAnswer;
    return nullptr;
  }
  if (!r->ok) {
    lastError_ = r->message;
    if (r->certificate && onUntrustedCertificate) onUntrustedCertificate(*r->certificate);
    return nullptr;
  }
  return server;
}

bool UaOpcAdapter::Trust(const std::string& thumbprint) {
  const auto r =
      bridge_.Call([&](int64_t id) { return BridgeTrustRequest(id, thumbprint); }, kUaCallTimeout);
  return r && r->ok;
}

}  // namespace vantrel
