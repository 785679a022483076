// OPC UA servers through the bridge process: source identifiers "opc.tcp://host:port[/path]",
// item identifiers NodeId texts ("ns=2;s=FIC101.PV", "ns=3;i=1005", "nsu=...", "g=", "b=").
// Every call gives up after its time-out, so a dead server never holds the caller.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "opc/adapter.h"
#include "opc/bridge_process.h"

namespace vantrel {

inline constexpr std::chrono::milliseconds kUaCallTimeout{2000};
// Adding an item asks the server several times (its type, then its value), each within the
// bridge's limit of one request.
inline constexpr std::chrono::milliseconds kUaAddItemTimeout{3000};
// A request that writes several items waits this much longer per item written.
inline constexpr std::chrono::milliseconds kUaWriteAllowance{100};
// A connection asks the server for its endpoints first, then opens the session: five round
// trips when the server is unsecured, eight when it is secured, so that a link of 0.4 s one way
// connects in about 5 s. The bridge answers within this time, closing whatever completes later;
// this side waits that long and kUaBridgeSlack more.
inline constexpr std::chrono::milliseconds kUaConnectTimeout{8000};
inline constexpr std::chrono::milliseconds kUaBridgeSlack{1000};

// True for "opc.tcp://host:port" with an optional path.
bool IsUaEndpointUrl(std::string_view identifier);

class UaOpcAdapter : public OpcAdapter {
 public:
  explicit UaOpcAdapter(BridgeProcess& bridge) : bridge_(bridge) {}
  std::shared_ptr<OpcServerItf> CreateServer(std::string_view identifier) override;

  // Called when a server's certificate is not trusted yet (the window offers to trust it).
  std::function<void(const BridgeCertificate&)> onUntrustedCertificate;
  // Trusts a server certificate refused earlier, by its thumbprint.
  bool Trust(const std::string& thumbprint);
  std::string LastError() const override { return lastError_; }

 private:
  BridgeProcess& bridge_;
  std::string lastError_;
  uint64_t nextSession_ = 1;
};

}  // namespace vantrel
