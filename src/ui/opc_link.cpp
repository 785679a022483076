#include "ui/opc_link.h"

#include <QLoggingCategory>
#include <QTimer>

#include "ui/prompter.h"

// The debug log of every exchange, off unless asked for: QT_LOGGING_RULES="vantrel.opc.debug=true".
Q_LOGGING_CATEGORY(lcOpc, "vantrel.opc", QtInfoMsg)

namespace vantrel::ui {

namespace {

void ToDebugLog(const std::string& line) {
  qCDebug(lcOpc).noquote() << QString::fromStdString(line);
}

OpcLog WithDebugLog(OpcLog log) {
  log.debug = ToDebugLog;
  return log;
}

}  // namespace

OpcLink::OpcLink(Workspace& ws, Prompter& prompter, OpcLog log, QObject* parent)
    : QObject(parent),
      ws_(ws),
      prompter_(prompter),
      bridge_(BridgeProcess::DefaultCommand(), ToDebugLog),
      ua_(bridge_),
      chain_({&sim_, &ua_}),
      client_(chain_, WithDebugLog(std::move(log))) {
  // The refusal comes in the middle of a connection; the question waits until it is over.
  ua_.onUntrustedCertificate = [this](const BridgeCertificate& cert) { untrusted_ = cert; };
}

OpcLink::~OpcLink() = default;

void OpcLink::Switch(bool on) {
  untrusted_.reset();
  client_.OpcSwitch(ws_, on);
  if (untrusted_) QTimer::singleShot(0, this, [this] { OfferTrust(); });
}

void OpcLink::LinksChanged() {
  TProcessor* proc = ws_.CurrentProc();
  if (!proc) return;
  client_.Release(*proc);
  if (proc->OPCmode) Switch(true);
}

void OpcLink::Prune() {
  client_.Prune(ws_);
}

EngineHooks OpcLink::Hooks() {
  return client_.Hooks();
}

std::function<void(TProcessor&)> OpcLink::InitLinksHook() {
  return client_.InitLinksHook(ws_);
}

std::function<void(TProcessor&)> OpcLink::ConnectHook() {
  return client_.ConnectHook();
}

// The certificate is shown as OPC UA clients show it, and trusted only on the engineer's word;
// the connection is then built again.
void OpcLink::OfferTrust() {
  if (!untrusted_) return;
  const BridgeCertificate cert = *untrusted_;
  untrusted_.reset();
  const std::string text =
      "Сервер ОРС предъявил сертификат, которому ещё нет доверия.\n\n"
      "Субъект: " +
      cert.subject + "\nОтпечаток: " + cert.thumbprint + "\nДействителен с " + cert.validFrom +
      " по " + cert.validTo + "\n\nДоверять этому сертификату?";
  if (!prompter_.Ask(text)) return;
  if (!ua_.Trust(cert.thumbprint)) {
    prompter_.Warn("Сертификат сервера не удалось внести в список доверенных.");
    return;
  }
  const TProcessor* proc = ws_.CurrentProc();
  if (proc && proc->OPCmode) Switch(true);
}

}  // namespace vantrel::ui
