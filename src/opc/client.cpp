#include "opc/client.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>

#include "model/catalogue.h"
#include "model/positions.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

constexpr int kClientUpdateRateMs = 500;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A plain decimal number: an optional minus, digits with at most one separator, an optional
// exponent. ParseReal alone would read "abc" or "NaN" as 0.
bool IsPlainNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  bool digits = false, sep = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if ((c == '.' || c == ',') && !sep) {
      sep = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    bool exp = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) exp = true;
    if (!exp) return false;
  }
  return i == t.size();
}

// An item refused for want of a connection (rather than for what it names) is added again once
// the connection is back.
bool ForWantOfConnection(int32_t code) {
  return code == kOpcEFail || code == kOpcETimeout;
}

void AddItemTo(TOpcGroup& group, TOpcVar& item, const OpcLog& log) {
  OpcAddedItem added;
  if (group.ItemMgt) added = group.ItemMgt->AddItem(group.serverGroupHandle, item.ItemID);
  item.AddResult = added.result;
  log.ItemLog("Group.connect attempt " + item.ItemID + " " + std::to_string(added.result));
  if (OpcSucceeded(added.result) && added.handle != 0) {
    log.ItemLog("Group.connect");
    item.ItemHandle = added.handle;
    item.CanonicalType = added.canonicalType;
    item.GroupItf = group.ItemMgt;
    item.GroupHandle = group.serverGroupHandle;
  } else {
    log.ItemLog("Group.notconnect");
    // Why, when the server says: an array or a structure is refused by what it holds.
    if (!added.why.empty()) log.ItemLog(added.why);
  }
}

// The link an item was made for, while it still is that link.
TLink* LinkOf(TProcessor& proc, const TOpcVar& item) {
  TLink* link = proc.Links.Find(item.LinkPos);
  return link && link->Tag == item.ItemID && link->LinkDir == item.Direction ? link : nullptr;
}

// The link's health as the archive records it: the quality of its last exchange (0xC0 a live
// value read or written, 0x40 uncertain, 0 bad, failed or not connected).
void SetLinkHealth(TProcessor& proc, const TOpcVar& item, uint16_t quality) {
  if (TLink* link = LinkOf(proc, item)) link->LinkHealth = static_cast<uint8_t>(quality & 0xFF);
}

std::string LocalTimeOfDay() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

}  // namespace

TOpcVar& TOpcGroup::AddVar(int varOrder, const std::string& tag, uint8_t direction,
                           const std::string& attr) {
  auto item = std::make_unique<TOpcVar>();
  item->VarOrder = varOrder;
  item->ItemID = tag;
  item->Direction = direction;
  item->AttrName = attr;
  if (direction == 0) writeList.push_back(item.get());
  if (direction == 1) readList.push_back(item.get());
  items.push_back(std::move(item));
  return *items.back();
}

void TOpcGroup::Connect(std::shared_ptr<OpcServerItf> itf, uint32_t handle, const OpcLog& log) {
  ItemMgt = std::move(itf);
  serverGroupHandle = handle;
  for (auto& item : items) AddItemTo(*this, *item, log);
}

void TOpcGroup::ConnectMissing(const OpcLog& log) {
  for (auto& item : items) {
    if (item->ItemHandle == 0 && ForWantOfConnection(item->AddResult)) AddItemTo(*this, *item, log);
  }
}

bool TOpcGroup::MissesItems() const {
  return std::any_of(items.begin(), items.end(), [](const auto& item) {
    return item->ItemHandle == 0 && ForWantOfConnection(item->AddResult);
  });
}

bool TServerOpc::Connect(OpcAdapter& adapter, const OpcLog& log) {
  // A rebuilt connection starts from nothing: the old server object and its items go first, so
  // the adapter closes the old session before it opens the new one.
  server.reset();
  group.ItemMgt.reset();
  for (auto& item : group.items) {
    item->GroupItf.reset();
    item->ItemHandle = 0;
    item->AddResult = kOpcEFail;
  }
  server = adapter.CreateServer(ProgID);
  if (!server) {
    lastError = adapter.LastError();
    log.Debug("Error in connect to OPC server");
    log.ConnectionLog("Error in connect to OPC server " + ProgID);
    return false;
  }
  return Attach(log);
}

bool TServerOpc::Attach(const OpcLog& log) {
  lastError.clear();
  log.Debug("Connected to OPC server");
  log.ConnectionLog("Connected to OPC server " + ProgID);
  uint32_t handle = 0;
  if (!OpcSucceeded(server->AddGroup(GroupName, UpdateRate, handle))) {
    lastError = "the server refused the group";
    log.Debug("Unable to add group to server");
    log.ConnectionLog("Unable to add group to server " + ProgID);
    return false;
  }
  log.Debug("Added group to server");
  log.ConnectionLog("Added group to server " + ProgID);
  group.Connect(server, handle, log);
  return true;
}

void TServerOpc::Retry(OpcAdapter& adapter, const OpcLog& log) {
  if (!server) {
    std::shared_ptr<OpcServerItf> made = adapter.CreateServer(ProgID);
    if (!made) {
      lastError = adapter.LastError();
      return;
    }
    server = std::move(made);
    Attach(log);
  } else if (!group.ItemMgt) {
    Attach(log);
  } else {
    group.ConnectMissing(log);
  }
}

bool TServerOpc::NeedsRetry() const {
  return !server || !group.ItemMgt || group.MissesItems();
}

OpcLinkState TServerOpc::LinkState() const {
  if (!server) return {false, lastError.empty() ? "the server cannot be reached" : lastError};
  return server->LinkState();
}

OpcReadResult OpcReadItem(const TOpcVar& item) {
  if (!item.GroupItf || item.ItemHandle == 0) return {};
  return item.GroupItf->ReadItem(item.GroupHandle, item.ItemHandle);
}

int32_t OpcWriteItem(const TOpcVar& item, std::string_view text) {
  if (!item.GroupItf || item.ItemHandle == 0) return kOpcEFail;
  return item.GroupItf->WriteItem(item.GroupHandle, item.ItemHandle, text);
}

bool OpcValueAcceptable(std::string_view attr, std::string_view text) {
  const TAttrDef* def = FindAttr(attr);
  if (!def || EqualNoCase(def->Name, "Order")) return false;
  if (AttrStoredAsText(attr)) return true;
  if (def->Kind == "b") return text == "true" || text == "false" || text == "1" || text == "0";
  if (def->Kind == "r" || def->Kind == "i" || def->Kind == "c") {
    if (!IsPlainNumber(text)) return false;
    const std::optional<double> v = TryParseReal(text);
    return v && std::isfinite(*v);
  }
  return false;
}

std::optional<std::string> OpcValueToWrite(const TPV& pv, std::string_view attr) {
  const TAttrDef* def = FindAttr(attr);
  if (!def) return std::nullopt;
  if (def->Kind != "r" || AttrStoredAsText(attr)) {
    std::string text = GetAttrCode(pv, attr);
    if (text == "null") return std::nullopt;
    return text;
  }
  std::string text = GetAttrTextExact(pv, attr);
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  if (!IsPlainNumber(text)) return std::nullopt;  // "NAN", "INF", "-INF"
  return text;
}

OpcClient::ProcConnections* OpcClient::Find(const TProcessor& proc) {
  auto it = procs_.find(&proc);
  if (it == procs_.end() || it->second.procOrder != proc.Order) return nullptr;
  return &it->second;
}

const OpcClient::ProcConnections* OpcClient::Find(const TProcessor& proc) const {
  auto it = procs_.find(&proc);
  if (it == procs_.end() || it->second.procOrder != proc.Order) return nullptr;
  return &it->second;
}

bool OpcClient::OpcConnectPending(const TProcessor& proc) const {
  const ProcConnections* pc = Find(proc);
  return pc && pc->connectPending;
}

const std::vector<std::unique_ptr<TServerOpc>>& OpcClient::Connections(
    const TProcessor& proc) const {
  static const std::vector<std::unique_ptr<TServerOpc>> kNone;
  const ProcConnections* pc = Find(proc);
  return pc ? pc->servers : kNone;
}

void OpcClient::Prune(Workspace& ws) {
  std::erase_if(procs_, [&ws](const auto& entry) {
    for (TApp& app : ws.Apps) {
      for (TProcessor& p : app.Procs) {
        if (&p == entry.first && p.Order == entry.second.procOrder) return false;
      }
    }
    return true;
  });
}

void OpcClient::Release(const TProcessor& proc) {
  procs_.erase(&proc);
}

void OpcClient::OpcInitLinks(Workspace& ws, TProcessor* proc) {
  // The connections of processors deleted since go now, with their sessions.
  Prune(ws);
  if (!proc || proc->ServerN() == 0 || proc->LinkN() == 0) return;
  // The processor's objects of the last build go first (their sessions close with them); what
  // the log last showed of their connections stays, so that a rebuild tells only changes.
  std::vector<char> shown;
  if (ProcConnections* old = Find(*proc)) shown = std::move(old->shownLive);
  procs_.erase(proc);
  ProcConnections& pc = procs_[proc];
  pc.procOrder = proc->Order;
  for (int k = 1; k <= proc->ServerN(); ++k) {
    auto server = std::make_unique<TServerOpc>();
    server->ProgID = (*proc).Servers[k].name;
    server->GroupName = (*proc).Servers[k].alias;
    server->UpdateRate = kClientUpdateRateMs;
    server->group.name = server->GroupName;
    log_.ConnectionLog("Initing");
    pc.servers.push_back(std::move(server));
    pc.sourcePos.push_back(k);
  }
  const size_t n = pc.servers.size();
  pc.shownLive = shown.size() == n ? std::move(shown) : std::vector<char>(n, 1);
  pc.nextRetry.assign(n, std::chrono::steady_clock::now() + retryFirst);
  pc.retryPause.assign(n, retryFirst);
  for (int j = 1; j <= proc->LinkN(); ++j) {
    const TLink& link = proc->Links[j];
    if (link.LinkDir != 0 && link.LinkDir != 1) continue;
    if (!proc->Servers.Valid(link.ServerID)) continue;
    const int pos = PVPosFor(*proc, link.VarID, link.VarOrder);
    if (pos == 0) continue;
    pc.servers[static_cast<size_t>(link.ServerID - 1)]
        ->group.AddVar(PVOrderAt(*proc, pos), link.Tag, link.LinkDir, link.Attr)
        .LinkPos = j;
  }
  inited_ = true;
  pc.connectPending = true;
}

void OpcClient::ConnectAll(TProcessor& proc) {
  ProcConnections* pc = Find(proc);
  if (!pc) return;
  // The countdown's reconnection of real-time runs: a connection lost or back since the log
  // last said so gets its timed line, as in the exchange.
  bool allLive = true;
  for (size_t k = 0; k < pc->servers.size(); ++k) {
    TServerOpc& server = *pc->servers[k];
    const bool up = server.Connect(adapter_, log_);
    ShowLinkChange(*pc, k, up ? OpcLinkState{} : server.LinkState());
    allLive = allLive && up;
  }
  ShowLabel(allLive);
}

void OpcClient::OpcSwitch(Workspace& ws, bool checked) {
  TProcessor* proc = ws.CurrentProc();
  if (!proc) return;
  if (!checked) {
    proc->OPCmode = false;
    if (log_.stateText) log_.stateText("Связь отключена");
    labelLive_.reset();
    return;
  }
  proc->OPCmode = true;
  OpcInitLinks(ws, proc);
  if (log_.connectionLogClear) log_.connectionLogClear();
  log_.ConnectionLog("Inited");
  ProcConnections* pc = Find(*proc);
  if (pc && pc->connectPending) {
    // "Connected" follows every attempt, as the log has always shown; the state label tells the
    // truth, so that values frozen by a failed connection never look live. Later changes of a
    // connection get lines of their own (Supervise).
    bool allUp = true;
    for (size_t k = 0; k < pc->servers.size(); ++k) {
      const bool up = pc->servers[k]->Connect(adapter_, log_);
      pc->shownLive[k] = up;
      allUp = allUp && up;
      log_.ConnectionLog("Connected");
    }
    if (log_.stateText) log_.stateText(allUp ? kOpcStateUp : kOpcStateFailed);
    labelLive_ = allUp;
    pc->connectPending = false;
  }
}

// Whether the source a connection was built for is still there, unchanged.
bool OpcClient::SourceStands(const TProcessor& proc, const ProcConnections& pc, size_t k) {
  const TServer* source = proc.Servers.Find(pc.sourcePos[k]);
  return source && source->name == pc.servers[k]->ProgID;
}

std::string OpcClient::Clock() const {
  return log_.clock ? log_.clock() : LocalTimeOfDay();
}

void OpcClient::ShowLinkChange(ProcConnections& pc, size_t k, const OpcLinkState& state) {
  if ((pc.shownLive[k] != 0) == state.live) return;
  pc.shownLive[k] = state.live;
  const std::string line = Clock() + " Connection to OPC server " + pc.servers[k]->ProgID +
                           (state.live ? " restored" : " lost: " + state.reason);
  log_.ConnectionLog(line);
}

void OpcClient::ShowLabel(bool allLive) {
  if (labelLive_ == allLive) return;
  labelLive_ = allLive;
  if (log_.stateText) log_.stateText(allLive ? kOpcStateUp : kOpcStateFailed);
}

void OpcClient::Supervise(TProcessor& proc, ProcConnections& pc) {
  const auto now = std::chrono::steady_clock::now();
  bool allLive = true;
  for (size_t k = 0; k < pc.servers.size(); ++k) {
    if (!SourceStands(proc, pc, k)) continue;
    TServerOpc& server = *pc.servers[k];
    OpcLinkState state = server.LinkState();
    // A connection that never came up is tried again whenever its pause is over; one whose
    // session the adapter makes again by itself, once it is back.
    if (server.NeedsRetry() && (state.live || !server.server) && now >= pc.nextRetry[k]) {
      server.Retry(adapter_, log_);
      pc.retryPause[k] =
          server.NeedsRetry() ? std::min(pc.retryPause[k] * 2, kOpcRetryLongest) : retryFirst;
      pc.nextRetry[k] = now + pc.retryPause[k];
      state = server.LinkState();
    }
    ShowLinkChange(pc, k, state);
    allLive = allLive && state.live;
  }
  ShowLabel(allLive);
}

// Calls f(items) for each connection with the items of its read or write list whose source and
// variable still exist, in list order; a source deleted or replaced since the build takes its
// items out of the exchange.
template <typename F>
void OpcClient::ForLiveItems(TProcessor& proc, bool reads, F&& f) {
  ProcConnections* pc = Find(proc);
  if (!pc) return;
  std::vector<LiveItem> live;
  for (size_t k = 0; k < pc->servers.size(); ++k) {
    TServerOpc& server = *pc->servers[k];
    if (!SourceStands(proc, *pc, k)) continue;
    live.clear();
    for (TOpcVar* item : reads ? server.group.readList : server.group.writeList) {
      if (TPV* pv = proc.PVs.Find(PVPosByOrder(proc, item->VarOrder))) live.push_back({item, pv});
    }
    f(live);
  }
}

std::vector<OpcReadResult> OpcReadItems(const std::vector<const TOpcVar*>& items) {
  std::vector<OpcReadResult> out(items.size());
  // The items of one group go to its server together; an item without a handle gets E_FAIL.
  const TOpcVar* first = nullptr;
  std::vector<uint32_t> handles;
  std::vector<size_t> asked;
  for (size_t i = 0; i < items.size(); ++i) {
    const TOpcVar& item = *items[i];
    if (!item.GroupItf || item.ItemHandle == 0) continue;
    if (!first) first = &item;
    if (item.GroupItf != first->GroupItf || item.GroupHandle != first->GroupHandle) {
      out[i] = OpcReadItem(item);
      continue;
    }
    handles.push_back(item.ItemHandle);
    asked.push_back(i);
  }
  if (first) {
    auto results = first->GroupItf->ReadItems(first->GroupHandle, handles);
    for (size_t k = 0; k < asked.size() && k < results.size(); ++k) {
      out[asked[k]] = std::move(results[k]);
    }
  }
  return out;
}

std::vector<int32_t> OpcWriteItems(const std::vector<const TOpcVar*>& items,
                                   const std::vector<std::string>& texts) {
  std::vector<int32_t> out(items.size(), kOpcEFail);
  const TOpcVar* first = nullptr;
  std::vector<std::pair<uint32_t, std::string>> batch;
  std::vector<size_t> asked;
  for (size_t i = 0; i < items.size() && i < texts.size(); ++i) {
    const TOpcVar& item = *items[i];
    if (!item.GroupItf || item.ItemHandle == 0) continue;
    if (!first) first = &item;
    if (item.GroupItf != first->GroupItf || item.GroupHandle != first->GroupHandle) {
      out[i] = OpcWriteItem(item, texts[i]);
      continue;
    }
    batch.emplace_back(item.ItemHandle, texts[i]);
    asked.push_back(i);
  }
  if (first) {
    const auto codes = first->GroupItf->WriteItems(first->GroupHandle, batch);
    for (size_t k = 0; k < asked.size() && k < codes.size(); ++k) out[asked[k]] = codes[k];
  }
  return out;
}

// The reads of a connection go to its server together; each value is then checked and stored
// in turn, with its own debug line, as if read one by one.
void OpcClient::OpcReadInputs(TProcessor& proc) {
  if (!proc.OPCmode) return;
  ForLiveItems(proc, true, [this, &proc](const std::vector<LiveItem>& live) {
    std::vector<const TOpcVar*> items;
    for (const LiveItem& l : live) items.push_back(l.item);
    const std::vector<OpcReadResult> results = OpcReadItems(items);
    for (size_t i = 0; i < live.size(); ++i) {
      TOpcVar& item = *live[i].item;
      TPV& pv = *live[i].pv;
      const OpcReadResult& r = results[i];
      item.ValueText = r.text;
      item.Quality = r.quality;
      SetLinkHealth(proc, item, kOpcQualityBad);
      if (!OpcSucceeded(r.result) || !OpcValueAcceptable(item.AttrName, r.text)) {
        log_.Debug("Failed to read item value synchronously");
        continue;
      }
      if ((r.quality & 0xC0) != 0xC0) {
        SetLinkHealth(proc, item, r.quality);
        log_.Debug("Item value was read synchronously, but quality was not good");
        continue;
      }
      try {
        SetAttrCode(pv, item.AttrName, r.text);
      } catch (const ConversionError&) {
        log_.Debug("Failed to read item value synchronously");
        continue;
      }
      SetLinkHealth(proc, item, kOpcQualityGood);
      log_.Debug("Item value read synchronously");
    }
  });
  if (ProcConnections* pc = Find(proc)) Supervise(proc, *pc);
  if (log_.showLinkValues) log_.showLinkValues(proc);
}

void OpcClient::OpcWriteOutputs(TProcessor& proc) {
  if (!proc.OPCmode) return;
  ForLiveItems(proc, false, [this, &proc](const std::vector<LiveItem>& live) {
    // Values that must not travel are left out of the batch and logged as failed.
    std::vector<const TOpcVar*> items;
    std::vector<std::string> texts;
    std::vector<size_t> sent;
    for (size_t i = 0; i < live.size(); ++i) {
      TOpcVar& item = *live[i].item;
      const std::optional<std::string> text = OpcValueToWrite(*live[i].pv, item.AttrName);
      item.ValueText = text.value_or(GetAttrCode(*live[i].pv, item.AttrName));
      if (!text) continue;
      items.push_back(&item);
      texts.push_back(*text);
      sent.push_back(i);
    }
    const std::vector<int32_t> codes = OpcWriteItems(items, texts);
    std::vector<bool> written(live.size(), false);
    for (size_t k = 0; k < sent.size(); ++k) written[sent[k]] = OpcSucceeded(codes[k]);
    for (size_t i = 0; i < live.size(); ++i) {
      SetLinkHealth(proc, *live[i].item, written[i] ? kOpcQualityGood : kOpcQualityBad);
      log_.Debug(written[i] ? "Item  value written synchronously"
                            : "Failed to write item  value synchronously");
    }
  });
  if (log_.showLinkValues) log_.showLinkValues(proc);
}

EngineHooks OpcClient::Hooks() {
  EngineHooks h;
  h.opcRead = [this](TApp&, TProcessor& proc) { OpcReadInputs(proc); };
  h.opcWrite = [this](TApp&, TProcessor& proc) { OpcWriteOutputs(proc); };
  return h;
}

std::function<void(TProcessor&)> OpcClient::InitLinksHook(Workspace& ws) {
  return [this, &ws](TProcessor& proc) { OpcInitLinks(ws, &proc); };
}

std::function<void(TProcessor&)> OpcClient::ConnectHook() {
  return [this](TProcessor& proc) { ConnectAll(proc); };
}

}  // namespace vantrel
