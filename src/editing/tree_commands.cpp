/*
 * Carries out the tree and page commands on the workspace's current selection (CurApp, CurProc,
 * CurItem, CurVar). Each answers with an EditReply that tells the window which page to open,
 * whether to rebuild the tree and what to say. The adding commands create the object through the
 * table helpers, make it current and open its page. Deletion is split in two: Ask only builds the
 * question or the refusing message, and Apply deletes and resets the selection to positions that
 * still exist. The processor page's OK checks the period before it stores any field, then derives
 * the run timing through ApplyProcTiming.
 */
#include "editing/tree_commands.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "editing/cascade.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

using Kind = EditReply::Kind;

// Every navigating reply rebuilds the tree, so the tree matches the model after the change.
EditReply GoTo(int page, std::optional<int> mode = std::nullopt) {
  EditReply r;
  r.page = page;
  r.mode = mode;
  r.rebuildTree = true;
  return r;
}

// The deleting commands clear the memos of the start page and rebuild the tree whatever the
// user answers.
EditReply DeleteReply(EditReply r) {
  r.rebuildTree = true;
  r.clearMemos = true;
  return r;
}

TVarSet* CurrentSet(Workspace& ws) {
  TProcessor* proc = ws.CurrentProc();
  return proc ? proc->VSs.Find(ws.CurItem) : nullptr;
}

void ClearSelection(Workspace& ws) {
  // Zero means no current object. This is used after deleting the application, when no position
  // under it is left valid.
  ws.CurApp = 0;
  ws.CurProc = 0;
  ws.CurItem = 0;
  ws.CurVar = 0;
}

}  // namespace

EditReply EditAddApp(Workspace& ws) {
  if (ws.Apps.Full()) return {};
  const int pos = AppAddWithProcessor(ws);
  // A zero position means the add failed, and the selection is left as it was; on success the new
  // application's first processor becomes current.
  if (!pos) return {};
  ws.CurApp = pos;
  ws.CurProc = 1;
  ws.CurItem = 0;
  ws.CurVar = 0;
  ws.TimerLock = false;
  return GoTo(kPageApp);
}

EditReply EditAddProc(Workspace& ws) {
  TApp* app = ws.CurrentApp();
  if (!app) return {};
  if (app->Procs.Full())
    return Say(Kind::Message, "Достигнуто максимальное количество процессоров!");
  const int pos = ProcAddFull(*app);
  if (!pos) return {};
  ws.CurProc = pos;
  ws.CurItem = 0;
  ws.CurVar = 0;
  return GoTo(kPageProc);
}

EditReply EditAddVarSet(Workspace& ws) {
  TProcessor* proc = ws.CurrentProc();
  if (!proc) return {};
  if (proc->VSs.Full()) {
    return Say(Kind::Message, "Достигнуто максимальное количество наборов переменных!");
  }
  // The new set's position becomes the current item, and its page opens in kEditNewSet mode.
  ws.CurItem = VSAdd(*proc);
  return GoTo(kPageSet, kEditNewSet);
}

EditReply EditAddTun(Workspace& ws) {
  TProcessor* proc = ws.CurrentProc();
  if (!proc) return {};
  if (proc->Tuns.Full()) {
    return Say(Kind::Message, "Достигнуто максимальное количество моделей управления!");
  }
  ws.CurItem = TunAdd(*proc);
  return GoTo(kPageTun, kEditNewTun);
}

EditReply EditAddEF(Workspace& ws) {
  TProcessor* proc = ws.CurrentProc();
  if (!proc) return {};
  if (proc->EFs.Full()) {
    return Say(Kind::Message, "Достигнуто максимальное количество косвенных измерений!");
  }
  ws.CurItem = EFAdd(*proc);
  return GoTo(kPageEF, kEditNewEF);
}

EditReply EditDeleteAsk(Workspace& ws, int page) {
  TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  switch (page) {
    case kPageApp:
      if (!app) break;
      return DeleteReply(Say(Kind::Confirm, "Удалить приложение " + app->name + "?"));
    case kPageProc:
      if (!proc) break;
      return DeleteReply(Say(Kind::Confirm, "Удалить процессор " + proc->name + "?"));
    case kPageSet: {
      if (!proc) break;
      // The last set of a processor cannot be deleted. The refusal is a plain message, but it is
      // still wrapped by DeleteReply, so the tree is rebuilt.
      if (proc->VSN() <= 1) {
        return DeleteReply(Say(Kind::Message, "Необходим хотя бы один набор переменных!"));
      }
      const TVarSet* set = proc->VSs.Find(ws.CurItem);
      if (!set) break;
      return DeleteReply(Say(Kind::Confirm, "Удалить " + set->name + "?"));
    }
    case kPageEF: {
      const TEF* ef = proc ? proc->EFs.Find(ws.CurItem) : nullptr;
      if (!ef) break;
      return DeleteReply(Say(Kind::Confirm, "Удалить " + ef->name + "?"));
    }
    case kPageTun: {
      const TTun* tun = proc ? proc->Tuns.Find(ws.CurItem) : nullptr;
      if (!tun) break;
      return DeleteReply(Say(Kind::Confirm, "Удалить " + tun->name + "?"));
    }
    default:
      break;
  }
  // An unknown page or a missing object still gets a DeleteReply, because the window rebuilds the
  // tree and clears the memos whatever the outcome.
  return DeleteReply({});
}

EditReply EditDeleteApply(Workspace& ws, int page) {
  TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  EditReply done;
  switch (page) {
    case kPageApp:
      if (!app) break;
      // Deleting the application leaves no position under it valid, so the whole selection is
      // cleared and the start page opens with its header cleared.
      AppDelete(ws, ws.CurApp);
      ClearSelection(ws);
      done = GoTo(kPageStart);
      done.clearHeader = true;
      return DeleteReply(done);
    case kPageProc:
      if (!proc) break;
      ProcDelete(*app, ws.CurProc);
      // CurApp is kept, so the application page opens once the positions below it are reset.
      ws.CurProc = 0;
      ws.CurItem = 0;
      ws.CurVar = 0;
      return DeleteReply(GoTo(kPageApp));
    case kPageSet:
      // Apply repeats the Ask side's guards and adds Valid(CurItem), because the model may have
      // changed between the question and the OK; a failing guard deletes nothing.
      if (!proc || proc->VSN() <= 1 || !proc->VSs.Valid(ws.CurItem)) break;
      VSDeleteAndRebind(*proc, ws.CurItem);
      ws.CurItem = 0;
      return DeleteReply(GoTo(kPageProc));
    case kPageEF:
      if (!proc || !proc->EFs.Valid(ws.CurItem)) break;
      EFDelete(*proc, ws.CurItem);
      ws.CurItem = 0;
      return DeleteReply(GoTo(kPageProc));
    case kPageTun:
      if (!proc || !proc->Tuns.Valid(ws.CurItem)) break;
      TunDelete(*proc, ws.CurItem);
      ws.CurItem = 0;
      return DeleteReply(GoTo(kPageProc));
    default:
      break;
  }
  return DeleteReply({});
}

EditReply EditCloseAppAsk(Workspace& ws, bool unsaved) {
  TApp* app = ws.CurrentApp();
  if (!app) return {};
  std::string text = "Закрыть приложение " + app->name;
  if (!app->FileName.empty()) text += " (" + app->FileName + ")";
  text += "?";
  if (unsaved) text += " Несохранённые изменения будут потеряны.";
  return DeleteReply(Say(Kind::Confirm, text));
}

EditReply EditCloseAppApply(Workspace& ws) {
  EditReply r = EditDeleteApply(ws, kPageApp);
  // The close adds a header reset to the delete's reply when that reply names a page to open.
  if (r.page) r.resetHeaders = true;
  return r;
}

EditReply EditAppPageOk(Workspace& ws, std::string_view name, std::string_view comment) {
  TApp* app = ws.CurrentApp();
  if (!app) return {};
  app->name = ModelText(name, kShortText);
  app->comment = ModelText(comment, kLongText);
  EditReply r;
  r.rebuildTree = true;
  return r;
}

EditReply EditSetPageOk(Workspace& ws, std::string_view name, std::string_view comment) {
  TVarSet* set = CurrentSet(ws);
  if (!set) return {};
  set->name = ModelText(name, kShortText);
  set->comment = ModelText(comment, kLongText);
  EditReply r;
  r.rebuildTree = true;
  return r;
}

EditReply EditSetEssential(Workspace& ws, bool ticked) {
  // Stored as 1 or 0 at the click; the empty reply means nothing is redrawn.
  if (TVarSet* set = CurrentSet(ws)) set->VSEssential = ticked ? 1 : 0;
  return {};
}

EditReply EditProcPageOk(Workspace& ws, const ProcPageFields& fields) {
  TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  if (!app || !proc) return {};
  double period = proc->ProcPeriod;
  if (!fields.periodUntouched) {  // read before anything is stored: all or nothing
    const Result<double> typed = ReadTypedReal(fields.period, kPeriodField, kPositive);
    if (!typed) return Refused(typed.message(), 0);
    period = *typed;
  }
  // Outside simulation the period becomes a timer interval in milliseconds: 60 minutes gives 3 600
  // 000 ms. A period above about 35 791 minutes exceeds INT_MAX and is refused here, before any
  // field is stored. The negated comparison also refuses a NaN.
  if (!fields.simMode && !(std::fabs(std::nearbyint(period * 60000.0)) <= INT_MAX)) {
    return Say(Kind::Error, std::string(kPeriodTooLongMessage));
  }
  proc->name = ModelText(fields.name, kShortText);
  proc->comment = ModelText(fields.comment, kLongText);
  proc->ProcPeriod = period;
  app->SimMode = fields.simMode;
  proc->InitInnoToZero = fields.initInnoToZero;
  EditReply r;
  // Timing is applied after SimMode and ProcPeriod are stored, because ApplyProcTiming reads both.
  r.timerIntervalMs = ApplyProcTiming(*app, *proc);
  r.rebuildTree = true;
  return r;
}

std::optional<int> ApplyProcTiming(TApp& app, TProcessor& proc) {
  int interval = kSimIntervalMs;
  double timeStep = kSimTimeStep;
  int steps = 1;
  if (!app.SimMode) {
    // The period is in minutes: 0.5 gives a 30 000 ms interval, a timeStep of 0.5 and 30 steps
    // (the period in seconds).
    const double ms = std::nearbyint(proc.ProcPeriod * 60000.0);
    const double sec = std::nearbyint(proc.ProcPeriod * 60.0);
    if (!(std::fabs(ms) <= INT_MAX)) return std::nullopt;  // refused: nothing changes
    interval = static_cast<int>(ms);
    timeStep = proc.ProcPeriod;
    steps = static_cast<int>(sec);
  }
  // The relations are discretised with the step: a new step needs a new initialisation.
  if (app.timeStep != timeStep) app.InitRequired = true;
  app.timeStep = timeStep;
  proc.ProcPeriodSteps = steps;
  // The step counter restarts at the full period count.
  app.timeCounter = proc.ProcPeriodSteps;
  // A timer whose interval is zero or less does not run, rather than firing without pause.
  return std::max(interval, 0);
}

}  // namespace vantrel
