// Undo and redo of the open applications. The window notes an application after every command
// and whenever it moves on; what changed since the last note becomes one step, named after what
// it changed ("изменение связи FIC101 → TI301"), that Undo takes back and Redo makes again.
// Each application has a history of its own, kept as its file bytes and the differences between
// them, so that every page and dialog is covered without a command of its own to take back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "editing/app_text_diff.h"
#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

// Whether a run holds the application: its timed run, or a processor of it in a cycle.
bool AppRunning(const TApp& app);

inline constexpr std::string_view kHistoryLostMessage =
    "История правки не совпадает с приложением и начата заново";

class EditHistory {
 public:
  // The steps an application keeps: the last kDepth, fewer when their differences take more
  // than kBudget bytes (the last step stays whatever its size).
  static constexpr size_t kDepth = 100;
  static constexpr size_t kBudget = size_t{64} << 20;

  // Notes the application as it stands and returns its bytes (AppFileBytes), for the changed
  // mark to compare. The first note starts its history. While the application runs nothing is
  // noted: what the run changed becomes one step once it stops.
  const std::string& Note(const TApp& app);

  // The names of the steps Undo and Redo would take, "" when there is none.
  std::string UndoName(const TApp& app) const;
  std::string RedoName(const TApp& app) const;

  // Takes the last step back, or makes the last step taken back again: the application gets
  // the state it had, to be initialised before it runs as an application read from its file.
  // A change not yet noted is noted first. Refused while the application runs.
  Status Undo(Workspace& ws, TApp& app);
  Status Redo(Workspace& ws, TApp& app);

  // Forgets the histories of applications no longer open.
  void Keep(const Workspace& ws);

  // The bytes a history holds: the application's last state and its steps.
  size_t Bytes(const TApp& app) const;

 private:
  struct AppHistory {
    std::string bytes;  // the state noted last
    std::deque<TextChange> undo;
    std::deque<TextChange> redo;
    size_t stepBytes = 0;  // of undo and redo
  };

  Status Move(Workspace& ws, TApp& app, bool back);
  void Trim(AppHistory& h);

  std::unordered_map<uint64_t, AppHistory> apps_;  // by TApp::Serial
  std::string running_;                            // the bytes of a running application
};

}  // namespace vantrel
