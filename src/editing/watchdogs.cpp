/*
 * Serves the watchdog tabs of a processor: the cells of both grids, the MV watchdog and processor
 * watchdog dialogs, the deletion of an MV watchdog, and the report checked before saving. Each
 * dialog records its DialogTarget and the processor's source aliases when it opens. On
 * "Применить", the change runs through RunOnTarget and is refused if the alias list differs,
 * because the chosen source is an index into that list. Edit mode finds its watchdog again by
 * record address together with VarOrder, and add mode finds its variable by order. The processor
 * dialog parses the waiting time only when its text differs from the one shown.
 */
#include "editing/watchdogs.h"

#include <algorithm>

#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

// Lengths passed to ModelText for the report's processor line and variable line.
constexpr size_t kProcessorLineLength = 43;
constexpr size_t kVariableLineLength = 58;

// A header cell of the watchdog grids; data cells are white.
GridCell Header(std::string_view text) {
  GridCell cell;
  cell.text = text;
  cell.background = kColourWatchdogHeader;
  return cell;
}

// Positions are 1-based; a position naming no source gives empty text.
std::string SourceName(const TProcessor& proc, int pos) {
  const TServer* s = proc.Servers.Find(pos);
  return s ? s->name : std::string();
}

std::string SourceAlias(const TProcessor& proc, int pos) {
  const TServer* s = proc.Servers.Find(pos);
  return s ? s->alias : std::string();
}

std::vector<std::string> SourceAliases(const TProcessor& proc) {
  std::vector<std::string> aliases;
  for (const TServer& s : proc.Servers) aliases.push_back(s.alias);
  return aliases;
}

// The selected index of a list for a 1-based position, -1 when it names no item.
int IndexOf(int pos, int count) {
  // With count 5, position 3 selects index 2; position 0 or 6 gives -1.
  return pos >= 1 && pos <= count ? pos - 1 : -1;
}

bool HasWatchdog(const TProcessor& proc, int varPos) {
  for (const TWDLink& wd : proc.WDLinks) {
    if (wd.VarID == varPos) return true;
  }
  return false;
}

// The tag of the variable's last link, or none when it has no link.
std::optional<std::string> LastLinkTag(const TProcessor& proc, int varPos) {
  // Each match overwrites the last, so the last link in list order wins. The optional tells no
  // link apart from a link with an empty tag.
  std::optional<std::string> tag;
  for (const TLink& link : proc.Links) {
    if (link.VarID == varPos) tag = link.Tag;
  }
  return tag;
}

// The watchdog the dialog was opened for, or null when it is gone.
TWDLink* FindWatchdog(TProcessor& proc, const WatchdogForm& form) {
  for (TWDLink& wd : proc.WDLinks) {
    // The address alone could match a later record in the same slot, so its VarOrder must match as
    // well.
    if (reinterpret_cast<uintptr_t>(&wd) == form.record && wd.VarOrder == form.recordVar) {
      return &wd;
    }
  }
  return nullptr;
}

TargetRun Refuse(TargetState state, Kind kind, std::string_view text) {
  return {state, Say(kind, std::string(text))};
}

}  // namespace

int MVWatchdogRows(const TProcessor& proc) {
  // There is always at least one data row: with no watchdogs this gives 2 (header plus an empty
  // row), and with 3 watchdogs it gives 4.
  return std::max(proc.WDNum(), 1) + 1;
}

GridCell MVWatchdogCell(const TProcessor& proc, int row, int column) {
  if (column < 0 || column >= static_cast<int>(kMVWatchdogHeaders.size()) || row < 0 ||
      row >= MVWatchdogRows(proc)) {
    return {};
  }
  if (row == 0) return Header(kMVWatchdogHeaders[column]);
  GridCell cell;
  cell.background = kColourWhite;
  // The grid row is used directly as the 1-based watchdog position; a row with no watchdog stays a
  // blank white cell.
  const TWDLink* wd = proc.WDLinks.Find(row);
  if (!wd) return cell;
  const TPV* pv = proc.PVs.Find(wd->VarID);
  switch (column) {
    case 0:
      cell.text = SourceName(proc, wd->ServerID);
      break;
    case 1:
      cell.text = pv ? pv->name : std::string();
      break;
    case 2:
      cell.text = pv ? pv->comment : std::string();
      break;
    case 3:
      cell.text = wd->Tag;
      break;
    case 4:
      cell.text = wd->TagReqMode;
      break;
    default:
      cell.text = EnumText(AttrEnum::WDAction, wd->Action);
      break;
  }
  return cell;
}

GridCell ProcWatchdogCell(const TProcessor& proc, int row, int column) {
  if (column < 0 || column >= static_cast<int>(kProcWatchdogHeaders.size()) || row < 0 ||
      row >= kProcWatchdogRows) {
    return {};
  }
  if (row == 0) return Header(kProcWatchdogHeaders[column]);
  GridCell cell;
  cell.background = kColourWhite;
  switch (column) {
    case 0:
      // This grid shows the source's alias, while the MV grid shows its name.
      cell.text = SourceAlias(proc, proc.WDServerID);
      break;
    case 1:
      cell.text = proc.IsAliveTag;
      break;
    case 2:
      cell.text = proc.ItIsAliveTag;
      break;
    default:
      cell.text = FormatReal(proc.AliveTime);
      break;
  }
  return cell;
}

WatchdogOpen OpenWatchdogDialog(Workspace& ws, bool edit, int row) {
  WatchdogOpen open;
  const TProcessor* proc = ws.CurrentProc();
  if (!proc) return open;
  // Missing variables are reported before missing sources, so only one notice is shown.
  if (proc->PVN() == 0) {
    open.reply = Say(Kind::Notice, "Сначала необходимо добавить переменные в процессор");
    return open;
  }
  if (proc->ServerN() == 0) {
    open.reply = Say(Kind::Notice, "Сначала необходимо добавить источники");
    return open;
  }
  // Candidates: the MVs that some link reads or writes.
  WatchdogForm form;
  bool anyCandidate = false;
  // anyCandidate also counts linked MVs that already have a watchdog. The "no MV in links" notice
  // therefore appears only when no MV has a link at all, and watched MVs are only left off the
  // list.
  for (int pos = 1; pos <= proc->PVN(); ++pos) {
    const TPV& pv = proc->PVs[pos];
    if (pv.role != kRoleMV) continue;
    const std::optional<std::string> tag = LastLinkTag(*proc, pos);
    if (!tag) continue;
    anyCandidate = true;
    if (!HasWatchdog(*proc, pos)) form.variables.push_back({pv.Order, pv.name, *tag});
  }
  if (!anyCandidate) {
    open.reply = Say(Kind::Notice, "Нет переменных MV в списке связей");
    return open;
  }
  form.edit = edit;
  form.target = CurrentTarget(ws, TargetItem::None);
  form.sources = SourceAliases(*proc);
  if (edit) {
    const TWDLink* wd = proc->WDLinks.Find(row);
    // The reply stays empty here, so the caller shows nothing.
    if (!wd) return open;  // the header row, or no watchdogs: nothing opens
    form.record = reinterpret_cast<uintptr_t>(wd);
    form.recordVar = wd->VarOrder;
    const TPV* pv = proc->PVs.Find(wd->VarID);
    form.variableText = pv ? pv->name : std::string();
    form.source = IndexOf(wd->ServerID, proc->ServerN());
    form.tag = wd->Tag;
    form.tagReqMode = wd->TagReqMode;
    // An action code past the offered items, such as 3 with three items, selects nothing.
    form.action = static_cast<size_t>(wd->Action) < kWatchdogActionItems.size() ? wd->Action : -1;
  } else {
    // Only add mode needs an unwatched MV and a free slot; the slot is checked again when the
    // watchdog is added.
    if (form.variables.empty()) {
      open.reply = Say(Kind::Notice, "Сторож есть по всем MV");
      return open;
    }
    if (proc->WDLinks.Full()) {
      open.reply = Say(Kind::Notice, std::string(kWatchdogsFullMessage));
      return open;
    }
  }
  open.form = std::move(form);
  return open;
}

std::optional<WatchdogTags> WatchdogDefaultTags(const WatchdogForm& form, int index) {
  if (index < 0 || index >= static_cast<int>(form.variables.size())) return std::nullopt;
  const std::string& tag = form.variables[static_cast<size_t>(index)].linkTag;
  // A link tag "T" proposes "T.WD" and "T.ReqMode".
  return WatchdogTags{tag + ".WD", tag + ".ReqMode"};
}

TargetRun ApplyWatchdogDialog(Workspace& ws, const WatchdogForm& form, const WatchdogInput& in) {
  // This check runs before RunOnTarget, so the reply carries state Ok and the dialog stays open
  // for a choice.
  if (!form.edit && (in.variable < 0 || in.variable >= static_cast<int>(form.variables.size()))) {
    return Refuse(TargetState::Ok, Kind::Error, kChooseWatchdogVariableMessage);
  }
  return RunOnTarget(ws, form.target, [&]() -> EditReply {
    TProcessor& proc = *ws.CurrentProc();
    if (SourceAliases(proc) != form.sources) {
      return Say(Kind::Notice, std::string(kSourcesChangedMessage));
    }
    TWDLink* wd = nullptr;
    if (form.edit) {
      wd = FindWatchdog(proc, form);
      if (!wd) return Say(Kind::Notice, std::string(kTargetGoneMessage));
    } else {
      // The variable is found again by its order, since its position may have shifted while the
      // dialog was open.
      const int order = form.variables[static_cast<size_t>(in.variable)].order;
      const int varPos = PVPosByOrder(proc, order);
      if (!varPos) return Say(Kind::Notice, std::string(kVariableGoneMessage));
      // When the store is full, the position WDAdd returns names no record, and the add is refused
      // here.
      wd = proc.WDLinks.Find(WDAdd(proc));
      if (!wd) return Say(Kind::Notice, std::string(kWatchdogsFullMessage));
      wd->VarID = varPos;
      wd->VarOrder = order;
    }
    // The list index becomes a 1-based source position; -1 stores 0, which leaves the watchdog
    // unbound.
    wd->ServerID = in.source >= 0 ? in.source + 1 : 0;
    wd->Tag = ModelText(in.tag, kLongText);
    wd->TagReqMode = ModelText(in.tagReqMode, kLongText);
    // When no action is chosen (-1), the watchdog keeps its current action.
    if (in.action >= 0 && in.action < static_cast<int>(kWatchdogActionItems.size())) {
      wd->Action = static_cast<uint8_t>(in.action);
    }
    return {};
  });
}

EditReply DeleteWatchdogAsk(Workspace& ws, int row) {
  const TProcessor* proc = ws.CurrentProc();
  const TWDLink* wd = proc ? proc->WDLinks.Find(row) : nullptr;
  // The header row, or a row with no watchdog, asks nothing.
  if (!wd) return {};
  const TPV* pv = proc->PVs.Find(wd->VarID);
  return Say(Kind::Confirm, "Удалить сторож " + (pv ? pv->name : std::string()) + "?");
}

EditReply DeleteWatchdogApply(Workspace& ws, int row) {
  if (TProcessor* proc = ws.CurrentProc()) WDDelete(*proc, row);
  return {};
}

std::optional<ProcWatchdogForm> OpenProcWatchdogDialog(Workspace& ws) {
  const TProcessor* proc = ws.CurrentProc();
  if (!proc) return std::nullopt;
  ProcWatchdogForm form;
  form.target = CurrentTarget(ws, TargetItem::None);
  form.sources = SourceAliases(*proc);
  form.source = IndexOf(proc->WDServerID, proc->ServerN());
  form.isAliveTag = proc->IsAliveTag;
  form.itIsAliveTag = proc->ItIsAliveTag;
  // The text shown here is what the apply step compares against to decide whether the time was
  // edited.
  form.aliveTime = FormatReal(proc->AliveTime);
  return form;
}

TargetRun ApplyProcWatchdogDialog(Workspace& ws, const ProcWatchdogForm& form,
                                  const ProcWatchdogInput& in) {
  // The waiting time is read first: a text that is not a number of minutes stores nothing at
  // all. Left as shown, it stays exactly as it is.
  std::optional<double> aliveTime;
  // An unchanged field stores nothing, so a value with more digits than the field shows is never
  // replaced by its rounded text.
  if (in.aliveTime != form.aliveTime) {
    const Result<double> typed = ReadTypedReal(in.aliveTime, kAliveTimeField, kNotNegative);
    // This is refused before RunOnTarget, so a bad or negative time changes none of the other
    // fields either.
    if (!typed) return {TargetState::Ok, Refused(typed.message(), 0)};
    aliveTime = *typed;
  }
  return RunOnTarget(ws, form.target, [&]() -> EditReply {
    TProcessor& proc = *ws.CurrentProc();
    if (SourceAliases(proc) != form.sources) {
      return Say(Kind::Notice, std::string(kSourcesChangedMessage));
    }
    proc.WDServerID = in.source >= 0 ? in.source + 1 : 0;
    proc.IsAliveTag = ModelText(in.isAliveTag, kLongText);
    proc.ItIsAliveTag = ModelText(in.itIsAliveTag, kLongText);
    if (aliveTime) proc.AliveTime = *aliveTime;
    return {};
  });
}

WatchdogReport CheckWatchdogs(const Workspace& ws) {
  WatchdogReport report;
  const TApp* app = ws.Apps.Find(ws.CurApp);
  // With no application or no processors, checked stays false and nothing is reported.
  if (!app || app->ProcN() == 0) return report;
  report.checked = true;
  std::vector<std::string>& lines = report.lines;
  for (const TProcessor& proc : app->Procs) {
    lines.push_back(ModelText("Процессор \"" + proc.name + "\":", kProcessorLineLength));
    bool ok = true;
    if (proc.WDNum() == 0) {
      lines.push_back("Не сконфигурирован сторож");
      ok = false;
    }
    if (proc.PVN() == 0) {
      lines.push_back("Нет переменных");
      ok = false;
    }
    // When either count is zero, the lines above already explain why, and the per-watchdog checks
    // are skipped.
    if (proc.WDNum() > 0 && proc.PVN() > 0) {
      // The vector is indexed by 1-based variable position, so it has PVN + 1 slots and slot 0 is
      // unused.
      std::vector<bool> watched(static_cast<size_t>(proc.PVN()) + 1, false);
      for (int k = 1; k <= proc.WDNum(); ++k) {
        const TWDLink& wd = proc.WDLinks[k];
        const std::string number = std::to_string(k);
        // A source or variable position that names nothing (a damaged file) is as unbound as 0.
        if (!proc.Servers.Valid(wd.ServerID)) {
          lines.push_back("Сторож " + number + " не привязан к серверу");
          ok = false;
        }
        if (!proc.PVs.Valid(wd.VarID)) {
          lines.push_back("Сторож " + number + " не привязан к переменной");
          ok = false;
        } else {
          // Only a watchdog whose variable position is valid counts that variable as watched.
          watched[static_cast<size_t>(wd.VarID)] = true;
        }
      }
      for (int pos = 1; pos <= proc.PVN(); ++pos) {
        const TPV& pv = proc.PVs[pos];
        // Only MVs must have a watchdog; a watched variable of another role raises nothing.
        if (watched[static_cast<size_t>(pos)] || pv.role != kRoleMV) continue;
        lines.push_back(
            ModelText("Переменная " + pv.name + " не имеет сторожа", kVariableLineLength));
        ok = false;
      }
    }
    // "OK" is written only for a processor with no findings, and any finding in any processor
    // clears report.ok.
    if (ok) {
      lines.push_back("OK");
    } else {
      report.ok = false;
    }
  }
  return report;
}

}  // namespace vantrel
