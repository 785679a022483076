// Table operations on the model: allocate, add, delete and look up applications, processors and
// the parts of a processor, with the identity counters, plus the variable-set membership upkeep.
// Adds return the new 1-based position, 0 when the table is full (and change nothing then).
#pragma once

#include <string_view>

#include "model/records.h"
#include "model/workspace.h"

namespace vantrel {

// Applications.
int AppAdd(Workspace& ws);  // new application "Приложение N", becomes current
int AppAddWithProcessor(Workspace& ws);  // AppAdd + ProcAddFull; CurProc := 1
void AppDelete(Workspace& ws, int pos);  // CurApp is the caller's to adjust

// Processors of one application.
TProcessor* ProcAlloc(TApp& app, int pos);  // pos must be ProcN + 1; issues the next Order
int ProcAdd(TApp& app);
int ProcAddFull(TApp& app);  // with its first variable set and relation matrix
void ProcDelete(TApp& app, int pos);
int ProcOrderAt(const TApp& app, int pos);
int ProcPosByOrder(const TApp& app, int order);

// Parts of a processor. The *Alloc forms append without issuing an identity (the file reader
// takes identities from the file); the *Add forms issue the next PVOrderN.
TEF* EFAlloc(TProcessor& proc);
int EFAdd(TProcessor& proc);
TVarSet* VSAlloc(TProcessor& proc);
int VSAdd(TProcessor& proc);
TTun* TunAlloc(TProcessor& proc);
int TunAdd(TProcessor& proc);
int PVAdd(TProcessor& proc);  // a new variable "VarN" with the catalogue defaults
TWDLink* WDAlloc(TProcessor& proc);
int ServerAdd(TProcessor& proc);
int LinkAdd(TProcessor& proc);
int WDAdd(TProcessor& proc);

void EFDelete(TProcessor& proc, int pos);
void VSDelete(TProcessor& proc, int pos);
void TunDelete(TProcessor& proc, int pos);
void LinkDelete(TProcessor& proc, int pos);
void WDDelete(TProcessor& proc, int pos);
// Deletes a source, the tag links that read or write through it, and renumbers the sources
// named by later links, watchdog links and the heartbeat (0 where they named the removed one).
void ServerDelete(TProcessor& proc, int pos);
void LinksDeleteForVar(TProcessor& proc, int pos);
void WDDeleteForVar(TProcessor& proc, int pos);

// Look-ups; 0 means none.
int PVOrderAt(const TProcessor& proc, int pos);
int PVPosByOrder(const TProcessor& proc, int order);
int VSOrderAt(const TProcessor& proc, int pos);
int VSPosByOrder(const TProcessor& proc, int order);
int TunPosByOrder(const TProcessor& proc, int order);
int PVPosByName(const TProcessor& proc, std::string_view name);
int PVOrderByName(const TProcessor& proc, std::string_view name);
void PVSetCalc(TProcessor& proc, int pos, double value);
double PVGetCorr(const TProcessor& proc, int pos);

// Variable-set membership; the members' VarOrder is authoritative.
void VSRenumber(const TProcessor& proc, TVarSet& set);
void VSPrepare(const TProcessor& proc, TVarSet& set);
void VSRebuild(const TProcessor& proc, TVarSet& set);
void VSRemoveVar(const TProcessor& proc, TVarSet& set, int order);
void VSRebuildAll(TProcessor& proc);

}  // namespace vantrel
