/*
 * Simulates OPC servers in process. SimOpcServer holds named items and a record of writes, and
 * SimOpcAdapter makes a SimServerObject for each "sim:NAME" connection. Each object keeps its own
 * group counter and item table, and reads and writes go through to the shared server. Every call
 * checks the server's down flag, so objects made before the server went down start failing and
 * give downReason.
 */
#include "opc/sim_adapter.h"

namespace vantrel {

void SimOpcServer::Set(const std::string& itemId, std::string value, uint16_t quality,
                       uint16_t canonicalType) {
  // The subscript operator creates a missing item. An existing item keeps its addResult and
  // readResult, because only value, quality and type are replaced.
  Item& item = items_[itemId];
  item.value = std::move(value);
  item.quality = quality;
  item.canonicalType = canonicalType;
}

const SimOpcServer::Item* SimOpcServer::Find(const std::string& itemId) const {
  auto it = items_.find(itemId);
  return it == items_.end() ? nullptr : &it->second;
}

// One server object: its group handles and item handles index into its own tables.
class SimServerObject : public OpcServerItf {
 public:
  explicit SimServerObject(SimOpcServer& server) : server_(server) {
    ++server_.createdObjects;
    ++server_.liveObjects;
  }
  ~SimServerObject() override { --server_.liveObjects; }

  int32_t AddGroup(std::string_view, int, uint32_t& groupHandle) override {
    if (server_.refuseGroups || server_.down) return kOpcEFail;
    // Group handles run 1, 2, … per object. Handle 0 is never issued, and AddItem rejects it.
    groupHandle = ++groups_;
    return kOpcOk;
  }
  OpcAddedItem AddItem(uint32_t groupHandle, std::string_view itemId) override {
    if (groupHandle == 0 || groupHandle > groups_ || server_.down) return {};
    const SimOpcServer::Item* item = server_.Find(std::string(itemId));
    if (!item) return {kOpcEUnknownItemId, 0, kVtEmpty, {}};
    if (!OpcSucceeded(item->addResult)) return {item->addResult, 0, kVtEmpty, {}};
    // The item handle is its 1-based position in itemIds_, and Lookup subtracts 1. Adding the same
    // ID twice gives two handles.
    itemIds_.emplace_back(itemId);
    return {kOpcOk, static_cast<uint32_t>(itemIds_.size()), item->canonicalType, {}};
  }
  OpcReadResult ReadItem(uint32_t, uint32_t itemHandle) override {
    const SimOpcServer::Item* item = server_.down ? nullptr : Lookup(itemHandle);
    if (!item || !OpcSucceeded(item->readResult)) {
      // An unknown handle or a down server gives E_FAIL. An item whose readResult fails gives that
      // code. Both come with empty text and bad quality.
      return {item ? item->readResult : kOpcEFail, "", kOpcQualityBad};
    }
    return {kOpcOk, item->value, item->quality};
  }
  int32_t WriteItem(uint32_t, uint32_t itemHandle, std::string_view text) override {
    if (server_.down || !Lookup(itemHandle)) return kOpcEFail;
    const std::string& id = itemIds_[itemHandle - 1];
    server_.writes_.emplace_back(id, std::string(text));
    // The written text becomes the item's value, so a later read returns it.
    server_.items_[id].value = std::string(text);
    return kOpcOk;
  }
  OpcLinkState LinkState() override {
    if (server_.down) return {false, server_.downReason};
    return {};
  }

 private:
  const SimOpcServer::Item* Lookup(uint32_t itemHandle) const {
    if (itemHandle == 0 || itemHandle > itemIds_.size()) return nullptr;
    return server_.Find(itemIds_[itemHandle - 1]);
  }

  SimOpcServer& server_;
  uint32_t groups_ = 0;
  std::vector<std::string> itemIds_;
};

std::shared_ptr<OpcServerItf> SimOpcAdapter::CreateServer(std::string_view identifier) {
  constexpr std::string_view kPrefix = "sim:";
  lastError_.clear();
  // A missing prefix or an undeclared server returns null with lastError_ left empty. Only a down
  // server sets it.
  if (identifier.substr(0, kPrefix.size()) != kPrefix) return nullptr;
  auto it = servers_.find(std::string(identifier.substr(kPrefix.size())));
  if (it == servers_.end()) return nullptr;
  if (it->second.down) {
    lastError_ = it->second.downReason;
    return nullptr;
  }
  return std::make_shared<SimServerObject>(it->second);
}

}  // namespace vantrel
