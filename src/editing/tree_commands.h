// Commands of the navigation tree and of the application, processor and set pages: adding and
// deleting applications, processors, variable sets, relation matrices and estimators, closing an
// application, and the pages' "OK" buttons. Each acts on the current application, processor and
// item of the workspace and tells the window what to show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

EditReply EditAddApp(Workspace& ws);
EditReply EditAddProc(Workspace& ws);
EditReply EditAddVarSet(Workspace& ws);
EditReply EditAddTun(Workspace& ws);
EditReply EditAddEF(Workspace& ws);

// "Удалить" on the object of page state `page` (1, 2, 3, 21 or 24). Ask gives the confirmation,
// or the message of a failed guard; Apply deletes after OK and leaves the current positions
// naming something that exists, or 0. The window rebuilds the tree and clears the start page's
// memos whatever the answer.
EditReply EditDeleteAsk(Workspace& ws, int page);
EditReply EditDeleteApply(Workspace& ws, int page);

// "Закрыть приложение": as deleting the current application, with its own question, which names
// the application's file ("Закрыть приложение Печь (/home/u/plant.flt)?") and, when the
// application has changes its file does not hold (`unsaved`), says that they will be lost.
EditReply EditCloseAppAsk(Workspace& ws, bool unsaved = false);
EditReply EditCloseAppApply(Workspace& ws);

// "OK" of the application page and "Подтвердить изменения" of the set page.
EditReply EditAppPageOk(Workspace& ws, std::string_view name, std::string_view comment);
EditReply EditSetPageOk(Workspace& ws, std::string_view name, std::string_view comment);
// The set page's box "Значимость набора ...": stored at the click, nothing to show.
EditReply EditSetEssential(Workspace& ws, bool ticked);

struct ProcPageFields {
  std::string name;
  std::string comment;
  std::string period;   // "Период работы процессора", minutes
  bool simMode = true;  // "Режим отладки (ускоренная работа)"
  bool initInnoToZero = false;  // "Обнулять смещения при сбросе на нач. условия"
  // The period field still shows what the page filled it with: ProcPeriod stays exactly as it
  // is rather than being read back from its 4-digit text.
  bool periodUntouched = false;
};

// The period field's caption. A period must be above 0: it is the step of every relation.
inline constexpr std::string_view kPeriodField = "Период работы процессора";

// "OK" of the processor page, with the run timing; the reply carries the run timer's interval.
// A period that is not a number above 0 is refused (badField 0) and nothing is stored.
EditReply EditProcPageOk(Workspace& ws, const ProcPageFields& fields);

// The run timing of an application from its processor's period: in simulation mode one step a
// second; otherwise one step a period. Sets timeStep, timeCounter and ProcPeriodSteps (and
// InitRequired when the step changed) and returns the run timer's interval in milliseconds,
// 0 when it computes to zero or less: the run timer then stops. A period whose interval does not
// fit is refused: nothing changes and the result is empty.
std::optional<int> ApplyProcTiming(TApp& app, TProcessor& proc);

inline constexpr int kSimIntervalMs = 1000;
// The model time of one step in simulation mode.
inline constexpr double kSimTimeStep = 1;

// The step a run of `app` discretises its relations with: the simulation step in simulation
// mode, otherwise the application's timeStep. Views that show how a relation behaves in a run
// use it rather than the step of the last initialisation.
inline double RunStepLength(const TApp& app) {
  return app.SimMode ? kSimTimeStep : app.timeStep;
}
inline constexpr std::string_view kPeriodTooLongMessage =
    "Слишком большой период работы процессора";

}  // namespace vantrel
