// The OPC client of a workbench: the connection objects of a processor (one TServerOpc per source,
// its TOpcGroup, one TOpcVar per tag link) and the exchange that the processor cycle and the run
// control call. The objects are run-time state, never saved; each processor keeps its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cycle.h"
#include "model/records.h"
#include "model/workspace.h"
#include "opc/adapter.h"

namespace vantrel {

// Where the client's lines go: the connection log (a connection's lines), the item log (an
// item's lines), the debug log (every exchange), the OPC state text and the "Значение" column of
// the link grid. Empty functions drop their lines.
struct OpcLog {
  std::function<void(const std::string&)> connectionLog;
  std::function<void()> connectionLogClear;
  std::function<void(const std::string&)> itemLog;
  std::function<void(const std::string&)> debug;
  std::function<void(const std::string&)> stateText;
  std::function<void(const TProcessor&)> showLinkValues;  // OpcShowLinkValues
  // The wall-clock time that starts the lines telling a connection's loss and return; the
  // local time of day when empty.
  std::function<std::string()> clock;

  void ConnectionLog(const std::string& s) const {
    if (connectionLog) connectionLog(s);
  }
  void ItemLog(const std::string& s) const {
    if (itemLog) itemLog(s);
  }
  void Debug(const std::string& s) const {
    if (debug) debug(s);
  }
};

// One item, made for one tag link of direction 0 or 1. The variable is held by its identity and
// looked up at every exchange, so a deleted variable is skipped rather than reached.
struct TOpcVar {
  uint8_t kind = 0;
  int VarOrder = 0;
  std::string AttrName;
  std::string ItemID;
  std::string ValueText;
  uint8_t Direction = 1;
  uint32_t ItemHandle = 0;
  uint16_t CanonicalType = kVtEmpty;
  uint16_t Quality = kOpcQualityBad;
  std::shared_ptr<OpcServerItf> GroupItf;  // set when the item was added
  uint32_t GroupHandle = 0;
  int32_t AddResult = kOpcEFail;  // of the last attempt to add the item
  int LinkPos = 0;                // the tag link the item was made for
};

struct TOpcGroup {
  std::string name;
  std::vector<std::unique_ptr<TOpcVar>> items;
  std::vector<TOpcVar*> writeList;
  std::vector<TOpcVar*> readList;
  std::shared_ptr<OpcServerItf> ItemMgt;
  uint32_t serverGroupHandle = 0;

  TOpcVar& AddVar(int varOrder, const std::string& tag, uint8_t direction, const std::string& attr);
  void Connect(std::shared_ptr<OpcServerItf> itf, uint32_t handle, const OpcLog& log);
  // Adds again, with the same log lines, the items whose add failed for want of a connection.
  void ConnectMissing(const OpcLog& log);
  bool MissesItems() const;
};

struct TServerOpc {
  std::string ProgID;
  std::string GroupName;
  int UpdateRate = 500;
  std::shared_ptr<OpcServerItf> server;
  TOpcGroup group;

  // True when the server object was made and the group added.
  bool Connect(OpcAdapter& adapter, const OpcLog& log);
  // After a connection that was down came back (or never came up): the server object, group
  // and items that are missing are made, with the log lines of a first connection. Quiet while
  // the server cannot be reached.
  void Retry(OpcAdapter& adapter, const OpcLog& log);
  bool NeedsRetry() const;
  // Whether the connection is live now, and why not.
  OpcLinkState LinkState() const;

  std::string lastError;  // why the last connection attempt failed

 private:
  bool Attach(const OpcLog& log);
};

// The OPC state label when a switch-on could not bring up every connection, or one was lost.
inline constexpr const char* kOpcStateFailed = "Нет связи с сервером ОРС";
inline constexpr const char* kOpcStateUp = "Связь установлена";
// A connection that is down is tried again after a pause that doubles up to the longest.
inline constexpr std::chrono::milliseconds kOpcRetryFirst{2000};
inline constexpr std::chrono::milliseconds kOpcRetryLongest{30000};

// The wrappers over an item's server: an item without a handle or a server gets E_FAIL and the
// server is not called.
OpcReadResult OpcReadItem(const TOpcVar& item);
int32_t OpcWriteItem(const TOpcVar& item, std::string_view text);
// The same for several items, in order: the items of one group go to its server in one batch.
std::vector<OpcReadResult> OpcReadItems(const std::vector<const TOpcVar*>& items);
std::vector<int32_t> OpcWriteItems(const std::vector<const TOpcVar*>& items,
                                   const std::vector<std::string>& texts);

// The text a read must carry to be stored in an attribute: numeric attributes take finite
// numbers only, truth values "true"/"false"/"1"/"0"; the identity is never written.
bool OpcValueAcceptable(std::string_view attr, std::string_view text);
// The text written for an attribute, or nothing when the value must not travel (an unknown
// attribute, a value that is not finite). Reals go with full precision and a "." separator.
std::optional<std::string> OpcValueToWrite(const TPV& pv, std::string_view attr);

class OpcClient {
 public:
  OpcClient(OpcAdapter& adapter, OpcLog log) : adapter_(adapter), log_(std::move(log)) {}

  // Builds the connection objects of `proc` (the current processor, or the run's before a
  // real-time exchange), after closing those of processors that are gone.
  void OpcInitLinks(Workspace& ws, TProcessor* proc);
  // TServerOpc.Connect for every connection of `proc`.
  void ConnectAll(TProcessor& proc);
  // The check box "Включить связи по ОРС" (and the menu item "Обновить ОРС-связи").
  void OpcSwitch(Workspace& ws, bool checked);
  void OpcReadInputs(TProcessor& proc);
  void OpcWriteOutputs(TProcessor& proc);

  // Closes the connections of processors that are gone (deleted, or their application closed).
  void Prune(Workspace& ws);
  // Closes a processor's connections; its exchange finds nothing until they are built again.
  void Release(const TProcessor& proc);

  bool OpcInited() const { return inited_; }
  bool OpcConnectPending(const TProcessor& proc) const;
  // The connections of a processor in source order; empty when none were built for it.
  const std::vector<std::unique_ptr<TServerOpc>>& Connections(const TProcessor& proc) const;

  // The plant exchange of the processor cycle.
  EngineHooks Hooks();
  // The countdown's rebuild (at 4) and connection (at 2) of real-time runs, for the run's
  // processor.
  std::function<void(TProcessor&)> InitLinksHook(Workspace& ws);
  std::function<void(TProcessor&)> ConnectHook();

  // The first pause before a connection that is down is tried again (tests shorten it).
  std::chrono::milliseconds retryFirst = kOpcRetryFirst;

 private:
  struct ProcConnections {
    int procOrder = 0;
    bool connectPending = false;
    std::vector<std::unique_ptr<TServerOpc>> servers;
    std::vector<int> sourcePos;  // the source each connection was built for
    // Per connection: the state the log and the label last showed, kept across the rebuilds of
    // real-time runs, and when a connection that is down is tried next.
    std::vector<char> shownLive;
    std::vector<std::chrono::steady_clock::time_point> nextRetry;
    std::vector<std::chrono::milliseconds> retryPause;
  };
  ProcConnections* Find(const TProcessor& proc);
  const ProcConnections* Find(const TProcessor& proc) const;
  struct LiveItem {
    TOpcVar* item;
    TPV* pv;
  };
  template <typename F>
  void ForLiveItems(TProcessor& proc, bool reads, F&& f);
  // Tries connections that are down again when their pause is over, and shows every change of a
  // connection's state: a timed line with the reason in the connection log and the state text.
  void Supervise(TProcessor& proc, ProcConnections& pc);
  static bool SourceStands(const TProcessor& proc, const ProcConnections& pc, size_t k);
  void ShowLinkChange(ProcConnections& pc, size_t k, const OpcLinkState& state);
  void ShowLabel(bool allLive);
  std::string Clock() const;

  OpcAdapter& adapter_;
  OpcLog log_;
  bool inited_ = false;
  std::map<const TProcessor*, ProcConnections> procs_;
  std::optional<bool> labelLive_;  // what the state label last said
};

}  // namespace vantrel
