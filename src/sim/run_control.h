// Run control: what the run buttons of the simulation page and the two timers of the main window
// do, without the window. The window connects its QTimers and buttons to a RunController and
// fills the hooks with its own parts (grids, trends, graph report, labels, OPC connections);
// vantrel-cli drives the same controller without any of them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "engine/cycle.h"
#include "model/status.h"
#include "model/workspace.h"
#include "sim/scenario.h"

namespace vantrel {

// The program-wide run state that is never saved with an application.
struct RunState {
  TScenario scenario;
  ArchiveState archive;
  std::string archiveField = "arc.csv";  // the processor page's "Файл архива"
  bool TrendRefresh = false;             // the run timer updates the trends after each tick
  bool TrendsCreated = false;            // the trend charts exist
  int runInterval = kRunTimerStartMs;    // run timer interval, ms
  bool runTimerEnabled = true;           // false once an interval computed to zero or less
  bool stopShown = false;                // "Стоп" shown in the place of "Старт"
  std::string countdownText = " ";       // the countdown label
  // The application and processor the timed run follows: the last ones started while they run,
  // whatever the window shows. The timing, the countdown, the archive and the scenario are
  // theirs; 0 while nothing runs.
  uint64_t runApp = 0;  // TApp::Serial
  int runProc = 0;      // TProcessor::Order
  Status lastArchiveStatus = Status::Ok();

  static constexpr int kRunTimerStartMs = 1000;
};

// The window's parts that run control drives. Empty functions do nothing.
struct RunHooks {
  std::function<void()> controlGridRefresh;
  std::function<void()> simPageFill;
  std::function<void()> treeRebuild;
  std::function<void()> trendsUpdate;
  std::function<void()> trendsClear;
  std::function<void()> trendsSetup;
  std::function<void()> messageLogClear;
  std::function<void(const ArchiveDateTime&)> graphReportOnline;
  std::function<void(const Status&)> archiveFailed;  // a row could not be written
  std::function<void(TProcessor&)> opcInitLinks;     // 4 s before a real-time exchange
  std::function<void(TProcessor&)> opcConnect;       // 2 s before it
  std::function<ArchiveDateTime()> now;              // the clock of archive rows
  EngineHooks engine;                                // the plant exchange of the cycle
};

// The step count field of "Параметры" and what it accepts: the steps run at once, on the window
// (0 makes no step and only refreshes the grid).
inline constexpr std::string_view kRunNField = "Возможность просчета на N шагов";
inline constexpr int kMaxRunN = 1000000;

// The fields of the "Параметры" tab.
struct RunParameters {
  std::string runN;     // "Возможность просчета на" ... "шагов"
  bool simMode = true;  // "Режим отладки (ускоренная работа)"
  int controlMode = 0;  // "Режим управления:" 0 "ручной  (MAN)", 1 "автоматический (AUT)"
  int reqMode = 0;      // "Зад. режим" 0 Active, 1 Inactive, 2 Simulate
  int setPos = 0;       // "Набор переменных", 0 when none is chosen
};

// The buttons act on the current application and processor. The timers act on the run's
// (RunState::runApp, runProc), so that a run goes on while the window shows other pages.
class RunController {
 public:
  RunController(Workspace& ws, RunState& state, RunHooks hooks = {});

  void Start();                                         // "Старт"
  void Stop();                                          // "Стоп"
  void StepOnce();                                      // " На 1 шаг"
  void StepN();                                         // "  На N шагов"
  void Accelerate();                                    // "Ускорить"
  void BackToStart();                                   // "На начало"
  Status ApplyParameters(const RunParameters& params);  // "OK" of "Параметры"
  void ModeChange(int controlMode);                     // "Режим управления:"
  void RunTick();                                       // the run timer
  void CountdownTick();                                 // the one-second timer
  // Derives the run timer's interval and the step length from the current processor's period.
  void SetTiming();

 private:
  TApp* App();
  TProcessor* Proc();
  // The run's application and processor, or nullptr when nothing runs.
  TApp* RunApp();
  TProcessor* RunProc();
  // Keeps the run on a running application and processor after a stop or a close: the one it
  // follows while it runs, else another running processor of its application, else the first
  // running application's.
  void FollowTheRun();
  void ManualSteps(int count);
  void Call(const std::function<void()>& f) {
    if (f) f();
  }

  Workspace& ws_;
  RunState& st_;
  RunHooks hooks_;
};

}  // namespace vantrel
