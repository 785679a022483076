/*
 * Opens, applies and deletes the OPC sources and the links of the current processor. Opening a
 * dialog records what it shows as identities in an opening: the CurrentTarget, variable and
 * processor Orders, and for sources and edited links the record's address with the fields shown.
 * Each view list runs index for index with its opening list. Apply runs through RunOnTarget and
 * finds every chosen item again by those identities, answering with a Notice when one is gone;
 * `changed` is set only after something was written.
 */
#include "editing/integration_commands.h"

#include "editing/choice.h"
#include "model/catalogue.h"
#include "model/positions.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

EditReply Notice(std::string_view text) {
  return Say(EditReply::Kind::Notice, std::string(text));
}

// The address alone could belong to another source in a reused record, so SourcePos also compares
// name and alias.
SourceRef RefOf(const TServer& source) {
  return {reinterpret_cast<uintptr_t>(&source), source.name, source.alias};
}

// The position of a remembered source, 0 when it is gone.
int SourcePos(const TProcessor& proc, const SourceRef& ref) {
  // Positions run from 1. A source is found only when its address, name and alias all match what
  // was remembered.
  for (int pos = 1; pos <= proc.ServerN(); ++pos) {
    const TServer& s = proc.Servers[pos];
    if (reinterpret_cast<uintptr_t>(&s) == ref.record && s.name == ref.name &&
        s.alias == ref.alias) {
      return pos;
    }
  }
  return 0;
}

// The position of the link the dialog edits, 0 when it is gone. A link is changed only by the
// dialog itself, so one whose fields moved on is another link in a reused record.
int LinkPos(const TProcessor& proc, const LinkDialogOpening& opening) {
  // Besides the address, all five compared fields must equal the copy taken when the dialog
  // opened.
  for (int pos = 1; pos <= proc.LinkN(); ++pos) {
    const TLink& l = proc.Links[pos];
    const TLink& s = opening.shown;
    if (reinterpret_cast<uintptr_t>(&l) == opening.link && l.VarOrder == s.VarOrder &&
        l.LinkDir == s.LinkDir && l.Tag == s.Tag && l.Attr == s.Attr &&
        l.InputVarOrder == s.InputVarOrder) {
      return pos;
    }
  }
  return 0;
}

// The application a dialog was opened in, when it is still the current one.
TApp* TargetApp(Workspace& ws, const DialogTarget& target) {
  TApp* app = ws.CurrentApp();
  // A dialog opened in an application that is no longer current finds no application.
  return app && app->Serial == target.app ? app : nullptr;
}

// Everything both modes of the link dialog show: the variables, sources and processors.
LinkDialogOpen OpenLink(Workspace& ws) {
  LinkDialogOpen out;
  TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  if (!app || !proc) return out;
  // Both notices come before any list is filled, even for a link between processors, which uses no
  // source.
  if (proc->PVN() == 0) {
    out.reply = Notice(kNoVariablesForLink);
    return out;
  }
  if (proc->ServerN() == 0) {
    out.reply = Notice(kNoSourcesForLink);
    return out;
  }
  out.show = true;
  out.opening.target = CurrentTarget(ws, TargetItem::None);
  // Each view text at index i has its identity at index i of the opening, which Apply reads
  // through the index chosen.
  for (const TPV& pv : proc->PVs) {
    out.view.vars.push_back(VarChoiceText(pv));
    out.opening.varOrders.push_back(pv.Order);
  }
  for (const TServer& source : proc->Servers) {
    out.view.sources.push_back(source.alias);
    out.opening.sources.push_back(RefOf(source));
  }
  for (const TProcessor& p : app->Procs) {
    out.view.procs.push_back(p.name);
    out.opening.procOrders.push_back(p.Order);
  }
  return out;
}

// Guards every index the dialog sends, including -1 for nothing chosen.
bool InList(int index, size_t size) {
  return index >= 0 && index < static_cast<int>(size);
}

}  // namespace

SourceDialogOpen OpenSourceAdd(Workspace& ws) {
  SourceDialogOpen out;
  const TProcessor* proc = ws.CurrentProc();
  if (!proc) return out;
  // A full table is refused before the dialog opens; Apply checks again because sources may be
  // added meanwhile.
  if (proc->Servers.Full()) {
    out.reply = Say(EditReply::Kind::Message, std::string(kSourcesFull));
    return out;
  }
  out.show = true;
  out.caption = kSourceAddCaption;
  out.opening.target = CurrentTarget(ws, TargetItem::None);
  return out;
}

SourceDialogOpen OpenSourceEdit(Workspace& ws, int row) {
  SourceDialogOpen out;
  const TProcessor* proc = ws.CurrentProc();
  // `row` is the source's position; a row that finds no source shows nothing.
  const TServer* source = proc ? proc->Servers.Find(row) : nullptr;
  if (!source) return out;
  out.show = true;
  out.caption = kSourceEditCaption;
  out.fields = *source;
  out.opening.target = CurrentTarget(ws, TargetItem::None);
  out.opening.add = false;
  out.opening.source = RefOf(*source);
  return out;
}

IntegrationApply SourceDialogApply(Workspace& ws, const SourceDialogOpening& opening,
                                   std::string_view alias, std::string_view name) {
  IntegrationApply out;
  const TargetRun run = RunOnTarget(ws, opening.target, [&] {
    TProcessor& proc = *ws.CurrentProc();
    TServer* source = nullptr;
    if (opening.add) {
      // Full is checked again at the write, since the table may have filled while the dialog was
      // open.
      if (proc.Servers.Full()) return Notice(kSourcesFull);
      source = &proc.Servers[ServerAdd(proc)];
    } else {
      source = proc.Servers.Find(SourcePos(proc, opening.source));
      if (!source) return Notice(kTargetGoneMessage);
    }
    source->alias = ModelText(alias, kLongText);
    source->name = ModelText(name, kLongText);
    out.changed = true;
    return EditReply{};
  });
  out.reply = run.reply;
  // The dialog closes on every outcome except a ProcessorChanged run, notices included.
  out.close = run.state != TargetState::ProcessorChanged;
  return out;
}

EditReply SourceDeleteAsk(Workspace& ws, int row) {
  const TProcessor* proc = ws.CurrentProc();
  const TServer* source = proc ? proc->Servers.Find(row) : nullptr;
  if (!source) return {};
  return Say(EditReply::Kind::Confirm, "Удалить OPC-источник " + source->name + "?");
}

EditReply SourceDeleteApply(Workspace& ws, int row) {
  if (TProcessor* proc = ws.CurrentProc()) ServerDelete(*proc, row);
  return {};
}

LinkDialogOpen OpenLinkAdd(Workspace& ws) {
  LinkDialogOpen out = OpenLink(ws);
  // This is checked after OpenLink, so a processor with no variables or no sources gets that
  // notice first.
  if (out.show && ws.CurrentProc()->Links.Full()) {
    return {Say(EditReply::Kind::Message, std::string(kLinksFull)), false, {}, {}};
  }
  return out;
}

LinkDialogOpen OpenLinkEdit(Workspace& ws, const LinkGrid& grid, int row) {
  const TProcessor* current = ws.CurrentProc();
  const TLink* found = current ? current->Links.Find(LinkAtRow(grid, row)) : nullptr;
  if (!found) return {};
  LinkDialogOpen out = OpenLink(ws);
  if (!out.show) return out;
  const TLink& link = *found;
  const TProcessor& proc = *current;
  out.opening.add = false;
  // The address and a copy of the link are what LinkPos compares on Apply.
  out.opening.link = reinterpret_cast<uintptr_t>(&link);
  out.opening.shown = link;
  LinkDialogView& v = out.view;
  v.var = PVPosFor(proc, link.VarID, link.VarOrder) - 1;
  v.attr = link.Attr;
  v.tag = link.Tag;
  // For a link between processors, ServerID holds the other processor's Order, as LinkDialogApply
  // writes it. For a source link it holds the source's position.
  if (link.LinkDir == kLinkFromProcessor) {
    const TApp& app = *ws.CurrentApp();
    v.betweenProcessors = true;
    v.proc = ProcPosByOrder(app, link.ServerID) - 1;
    // Also fills opening.otherProc and otherVarOrders, so the other variable can be chosen at
    // once.
    v.otherVars = ChooseLinkProcessor(ws, out.opening, v.proc);
    if (const TProcessor* other = app.Procs.Find(v.proc + 1)) {
      v.otherVar = PVPosFor(*other, link.InputVarID, link.InputVarOrder) - 1;
    }
  } else {
    v.betweenProcessors = false;
    v.read = link.LinkDir == kLinkRead;
    v.source = proc.Servers.Valid(link.ServerID) ? link.ServerID - 1 : -1;
  }
  return out;
}

std::vector<std::string> ChooseLinkProcessor(Workspace& ws, LinkDialogOpening& opening,
                                             int procIndex) {
  std::vector<std::string> texts;
  // Cleared first, so a processor index outside the list, or a processor that is gone, leaves no
  // variables and no otherProc.
  opening.otherProc = 0;
  opening.otherVarOrders.clear();
  const TApp* app = TargetApp(ws, opening.target);
  if (!app || !InList(procIndex, opening.procOrders.size())) return texts;
  const TProcessor* other = app->Procs.Find(ProcPosByOrder(*app, opening.procOrders[procIndex]));
  if (!other) return texts;
  // The Order recorded here lets Apply check that the variable list belongs to the processor
  // chosen.
  opening.otherProc = other->Order;
  for (const TPV& pv : other->PVs) {
    texts.push_back(VarChoiceText(pv));
    opening.otherVarOrders.push_back(pv.Order);
  }
  return texts;
}

IntegrationApply LinkDialogApply(Workspace& ws, const LinkDialogOpening& opening,
                                 const LinkDialogInput& input) {
  IntegrationApply out;
  const bool between = input.betweenProcessors;
  const TargetRun run = RunOnTarget(ws, opening.target, [&] {
    // Nothing chosen yet: the dialog stays open for the choice.
    std::string_view missing;
    if (!InList(input.var, opening.varOrders.size())) {
      missing = kChooseVariable;
    } else if (!between && !InList(input.source, opening.sources.size())) {
      missing = kChooseSource;
    } else if (between && !InList(input.proc, opening.procOrders.size())) {
      missing = kChooseProcessor;
    } else if (between && (!InList(input.otherVar, opening.otherVarOrders.size()) ||
                           opening.otherProc != opening.procOrders[input.proc])) {
      missing = kChooseOtherVariable;
    }
    if (!missing.empty()) {
      // A missing choice keeps the dialog open, whatever RunOnTarget reports.
      out.close = false;
      return Notice(missing);
    }

    TApp& app = *ws.CurrentApp();
    TProcessor& proc = *ws.CurrentProc();
    const int varPos = PVPosByOrder(proc, opening.varOrders[input.var]);
    if (varPos == 0) return Notice(kVariableGoneMessage);
    const TPV& pv = proc.PVs[varPos];
    const std::string attr = ModelText(input.attr, kShortText);
    // GetAttrText gives the text "null" for an attribute absent from the variable's list, and such
    // a link is refused.
    if (GetAttrText(pv, attr) == "null") {
      return Notice("Параметр " + attr + " в списке параметров для " + pv.name + " отсутствует!");
    }

    int sourcePos = 0;
    const TProcessor* other = nullptr;
    int otherVarPos = 0;
    if (between) {
      // Each chosen item is found again by its identity; if one is gone, the command ends with a
      // Notice and nothing written.
      other = app.Procs.Find(ProcPosByOrder(app, opening.otherProc));
      if (!other) return Notice(kProcessorGone);
      otherVarPos = PVPosByOrder(*other, opening.otherVarOrders[input.otherVar]);
      if (otherVarPos == 0) return Notice(kVariableGoneMessage);
    } else {
      sourcePos = SourcePos(proc, opening.sources[input.source]);
      if (sourcePos == 0) return Notice(kSourceGone);
    }

    TLink* link = nullptr;
    if (opening.add) {
      // Full is checked again at the write, since the table may have filled while the dialog was
      // open.
      if (proc.Links.Full()) return Notice(kLinksFull);
      link = &proc.Links[LinkAdd(proc)];
    } else {
      link = proc.Links.Find(LinkPos(proc, opening));
      if (!link) return Notice(kTargetGoneMessage);
    }
    link->VarID = varPos;
    link->VarOrder = pv.Order;
    link->Attr = attr;
    // A link between processors writes no Tag, and a source link writes no input variable; the
    // other kind's fields are left as they were.
    if (between) {
      link->ServerID = other->Order;
      link->LinkDir = kLinkFromProcessor;
      link->InputAttr = "Value";
      link->InputVarID = otherVarPos;
      link->InputVarOrder = other->PVs[otherVarPos].Order;
    } else {
      link->ServerID = sourcePos;
      link->Tag = ModelText(input.tag, kLongText);
      link->LinkDir = input.read ? kLinkRead : kLinkWrite;
    }
    out.changed = true;
    return EditReply{};
  });
  out.reply = run.reply;
  // Unlike in the source dialog, only ProcessorChanged forces the dialog open here; otherwise
  // `close` keeps what was set above.
  if (run.state == TargetState::ProcessorChanged) out.close = false;
  return out;
}

EditReply LinkDeleteAsk(Workspace& ws, const LinkGrid& grid, int row) {
  const TProcessor* proc = ws.CurrentProc();
  const TLink* link = proc ? proc->Links.Find(LinkAtRow(grid, row)) : nullptr;
  if (!link) return {};
  // LinkedVar may find no variable; the question then names none.
  const TPV* pv = LinkedVar(*proc, *link);
  return Say(EditReply::Kind::Confirm,
             "Удалить выбранную связь с " + (pv ? pv->name : std::string()) + "?");
}

EditReply LinkDeleteApply(Workspace& ws, int link) {
  if (TProcessor* proc = ws.CurrentProc()) LinkDelete(*proc, link);
  return {};
}

}  // namespace vantrel
