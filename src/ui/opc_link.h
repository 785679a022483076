// The workbench's link to the plant: one OPC client for the processors of every open application,
// over OPC UA servers (through the bridge process, started on first use) and the in-process
// simulated servers ("sim:NAME") of offline demonstrations. Its lines go to the start page's two
// boxes, the state label of the simulation page and the "vantrel.opc" logging category (the
// debug log); a server certificate not yet trusted is shown to the engineer, who may trust it.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "engine/cycle.h"
#include "model/workspace.h"
#include "opc/bridge_process.h"
#include "opc/bridge_protocol.h"
#include "opc/client.h"
#include "opc/sim_adapter.h"
#include "opc/ua_adapter.h"

namespace vantrel::ui {

class Prompter;

class OpcLink : public QObject {
  Q_OBJECT
 public:
  // `log` says where the client's lines go (the debug lines go to the "vantrel.opc" category,
  // whatever `log` says of them).
  OpcLink(Workspace& ws, Prompter& prompter, OpcLog log, QObject* parent = nullptr);
  ~OpcLink() override;

  // "Включить связи по ОРС" and "Обновить ОРС-связи" for the current processor.
  void Switch(bool on);
  // The current processor's sources or links changed: its connections are closed and, while its
  // exchange is on, built again.
  void LinksChanged();
  // Applications were closed or opened, or a processor deleted: connections of processors that
  // are gone are closed.
  void Prune();

  // What the run machinery calls: the exchange of the cycle and the countdown's rebuild and
  // connection.
  EngineHooks Hooks();
  std::function<void(TProcessor&)> InitLinksHook();
  std::function<void(TProcessor&)> ConnectHook();

  OpcClient& Client() { return client_; }
  SimOpcAdapter& Simulated() { return sim_; }

 private:
  void OfferTrust();

  Workspace& ws_;
  Prompter& prompter_;
  BridgeProcess bridge_;
  UaOpcAdapter ua_;
  SimOpcAdapter sim_;
  OpcAdapterChain chain_;
  OpcClient client_;
  std::optional<BridgeCertificate> untrusted_;
};

}  // namespace vantrel::ui
