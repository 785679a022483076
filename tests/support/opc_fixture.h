// A workspace with one processor, its variables, sources and tag links, and an OPC client whose
// log lines are collected per sink.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/tables.h"
#include "opc/client.h"

namespace vantrel::testing {

// The certificate store the real-server tests share, set up once per test program.
inline std::filesystem::path& Pki() {
  static std::filesystem::path dir;
  return dir;
}

// Whether any of `lines` holds `part`.
inline bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

struct OpcLines {
  std::vector<std::string> connectionLog, itemLog, debug;
  std::string stateText = "ОРС выкл.";
  int shown = 0;

  OpcLog Log() {
    OpcLog log;
    log.connectionLog = [this](const std::string& s) { connectionLog.push_back(s); };
    log.connectionLogClear = [this] { connectionLog.clear(); };
    log.itemLog = [this](const std::string& s) { itemLog.push_back(s); };
    log.debug = [this](const std::string& s) { debug.push_back(s); };
    log.stateText = [this](const std::string& s) { stateText = s; };
    log.showLinkValues = [this](const TProcessor&) { ++shown; };
    return log;
  }
  void Clear() {
    connectionLog.clear();
    itemLog.clear();
    debug.clear();
  }
};

struct OpcWorld {
  Workspace ws;
  OpcLines lines;

  OpcWorld() {
    AppAddWithProcessor(ws);
    ws.Apps[1].Procs[1].Order = 1;
  }
  TProcessor& Proc(int pos = 1) { return ws.Apps[1].Procs[pos]; }
  int AddProc() {
    const int pos = ProcAddFull(ws.Apps[1]);
    Proc(pos).Order = pos;
    return pos;
  }
  // A variable named `name`; returns its position.
  int Var(const std::string& name, int proc = 1) {
    const int pos = PVAdd(Proc(proc));
    Proc(proc).PVs[pos].name = name;
    return pos;
  }
  int Source(const std::string& identifier, const std::string& alias, int proc = 1) {
    TServer* s = Proc(proc).Servers.Append();
    s->name = identifier;
    s->alias = alias;
    return Proc(proc).ServerN();
  }
  void Link(int var, int source, const std::string& tag, uint8_t dir,
            const std::string& attr = "Value", int proc = 1) {
    TLink* l = Proc(proc).Links.Append();
    l->VarID = var;
    l->VarOrder = Proc(proc).PVs[var].Order;
    l->ServerID = source;
    l->Tag = tag;
    l->LinkDir = dir;
    l->Attr = attr;
  }
};

}  // namespace vantrel::testing
