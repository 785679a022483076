// What one application step does: the order in which the processors of an application run, and
// within one processor its plant exchange, relation matrices, estimators, variable
// post-processing and optimizer; how the modes of applications, processors, sets and variables
// gate that work; and the initialisation and reset that prepare a run. Nothing here waits or
// runs by itself: the run control calls these operations.
#pragma once

#include <filesystem>
#include <functional>

#include "model/records.h"
#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

// The plant exchange of a processor, provided by the OPC layer; called only while the
// processor's OPCmode is on. Empty functions do nothing.
struct EngineHooks {
  std::function<void(TApp&, TProcessor&)> opcRead;
  std::function<void(TApp&, TProcessor&)> opcWrite;
};

// Prepares an application for running when its InitRequired is set: the step length, every
// processor's current set, set lists, estimator bindings and matrix set-up, and identities for
// processors without one. seatFromValues also seats every relation's state from the variables'
// current values (after an application file was loaded).
void AppInit(Workspace& ws, TApp& app, bool seatFromValues = false);

// The preparation of one processor that initialisation performs (and "OK" of the run
// parameters performs for the current processor alone): the current set, the sets' lists, the
// estimators' bindings and the matrices' set-up.
void ProcessorPrepare(Workspace& ws, TProcessor& proc, bool seatFromValues = false);

// One step under the run timer. Returns true when the step reached its end, where the caller
// hands the application's rounded CurTime to the scenario player; false when the application is
// not running or is Inactive.
bool AppTimerStep(Workspace& ws, TApp& app, const EngineHooks& hooks = {});

// One step of the buttons " На 1 шаг" and "  На N шагов": every processor's cycle, without the
// links between processors and without the optimizer. The caller then hands the rounded CurTime
// to the scenario player.
void AppManualStep(Workspace& ws, TApp& app, const EngineHooks& hooks = {});

// One cycle of one processor (only while it is running).
void ProcessorCycle(Workspace& ws, TApp& app, TProcessor& proc, const EngineHooks& hooks = {});

// "На начало": the processor stops, the variables of its current set take their start values
// and its relation matrices are seated at them.
void ProcessorReset(Workspace& ws, TProcessor& proc);

// Runs the optimizer (automatic mode) or the steady-state prediction (manual mode) of a running
// processor, then clears the optimise-all request.
void OptDispatch(Workspace& ws, const TApp& app, TProcessor& proc);
void OptAll(Workspace& ws, TApp& app);

// Opens an application file as "Загрузить приложение" does: reads it into a new application
// (nothing is added when the read fails), makes it current, initialises it with its relations
// seated from the values, resets its first processor and raises the optimise-all request.
Status AppOpen(Workspace& ws, const std::filesystem::path& path);

}  // namespace vantrel
