// An in-process simulated OPC server for tests and offline demos: identifiers "sim:NAME" name a
// server whose items, values, qualities and refusals are set from outside. Only the identifiers
// of servers that were declared connect.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "opc/adapter.h"

namespace vantrel {

class SimOpcServer {
 public:
  struct Item {
    std::string value;
    uint16_t quality = kOpcQualityGood;
    uint16_t canonicalType = kVtR8;
    int32_t addResult = kOpcOk;   // a failure code makes AddItem refuse the item
    int32_t readResult = kOpcOk;  // a failure code makes every read fail
  };

  // Declares (or replaces) an item.
  void Set(const std::string& itemId, std::string value, uint16_t quality = kOpcQualityGood,
           uint16_t canonicalType = kVtR8);
  Item& At(const std::string& itemId) { return items_[itemId]; }
  const Item* Find(const std::string& itemId) const;
  // Every write in order, as (item, text).
  const std::vector<std::pair<std::string, std::string>>& Writes() const { return writes_; }
  bool refuseGroups = false;
  // A server that is down: it cannot be connected, and the objects made before it went down
  // fail every call and say why.
  bool down = false;
  std::string downReason = "connection lost";
  int createdObjects = 0;  // server objects made for this server
  int liveObjects = 0;     // of them, not yet released

 private:
  friend class SimServerObject;
  std::map<std::string, Item> items_;
  std::vector<std::pair<std::string, std::string>> writes_;
};

class SimOpcAdapter : public OpcAdapter {
 public:
  SimOpcServer& Server(const std::string& name) { return servers_[name]; }
  std::shared_ptr<OpcServerItf> CreateServer(std::string_view identifier) override;
  std::string LastError() const override { return lastError_; }

 private:
  std::map<std::string, SimOpcServer> servers_;
  std::string lastError_;
};

}  // namespace vantrel
