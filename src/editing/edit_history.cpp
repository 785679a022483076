#include "editing/edit_history.h"

#include <charconv>
#include <memory>
#include <utility>

#include "editing/app_file_names.h"
#include "files/app_file.h"

namespace vantrel {

namespace {

// What the file does not hold but the user set and sees: whether an estimator takes part in the
// optimisation. It follows the estimator of the same name at the same place.
void CarryOver(const TApp& from, TApp& to) {
  for (int p = 1; p <= to.ProcN(); ++p) {
    const TProcessor* old = from.Procs.Find(p);
    if (!old || old->Order != to.Procs[p].Order) continue;
    TProcessor& proc = to.Procs[p];
    for (int e = 1; e <= proc.EFN(); ++e) {
      const TEF* was = old->EFs.Find(e);
      if (was && was->name == proc.EFs[e].name) proc.EFs[e].OptOn = was->OptOn;
    }
  }
}

// The application takes the state `bytes` in place, so that whatever holds it by its address
// or serial still finds it. It is initialised anew before it runs, as a freshly read file is,
// and the next step solves every processor again; nothing else moves, so that its bytes are
// exactly the state's.
Status Restore(Workspace& ws, TApp& app, std::string_view bytes) {
  Result<std::unique_ptr<TApp>> parsed = AppFileParse(bytes);
  if (!parsed) return parsed.status();
  TApp& state = **parsed;
  state.Serial = app.Serial;
  state.FileName = app.FileName;
  // Reading counts the processors' identities on from the file's counter; the state has the
  // counter it had.
  const std::string orders = AppSectionField(bytes, "OrderN");
  std::from_chars(orders.data(), orders.data() + orders.size(), state.OrderN);
  CarryOver(app, state);
  app = std::move(state);
  app.InitRequired = true;
  ws.OptAllRequest = true;
  return Status::Ok();
}

// A state as the history keeps it: the writer reserves more than a large application takes.
std::string Kept(std::string bytes) {
  bytes.shrink_to_fit();
  return bytes;
}

}  // namespace

bool AppRunning(const TApp& app) {
  if (app.GoApp) return true;
  for (const TProcessor& proc : app.Procs) {
    if (proc.running) return true;
  }
  return false;
}

const std::string& EditHistory::Note(const TApp& app) {
  if (AppRunning(app)) {
    running_ = AppFileBytes(app);
    return running_;
  }
  auto [it, first] = apps_.try_emplace(app.Serial);
  AppHistory& h = it->second;
  std::string now = AppFileBytes(app);
  if (first) {
    h.bytes = Kept(std::move(now));
    return h.bytes;
  }
  std::optional<TextChange> change = CompareAppBytes(h.bytes, now, app);
  if (!change) return h.bytes;
  for (const TextChange& undone : h.redo) h.stepBytes -= undone.Bytes();
  h.redo.clear();
  h.stepBytes += change->Bytes();
  h.undo.push_back(*std::move(change));
  h.bytes = Kept(std::move(now));
  Trim(h);
  return h.bytes;
}

void EditHistory::Trim(AppHistory& h) {
  while (h.undo.size() > kDepth || (h.stepBytes > kBudget && h.undo.size() > 1)) {
    h.stepBytes -= h.undo.front().Bytes();
    h.undo.pop_front();
  }
}

std::string EditHistory::UndoName(const TApp& app) const {
  const auto it = apps_.find(app.Serial);
  return it == apps_.end() || it->second.undo.empty() ? std::string() : it->second.undo.back().name;
}

std::string EditHistory::RedoName(const TApp& app) const {
  const auto it = apps_.find(app.Serial);
  return it == apps_.end() || it->second.redo.empty() ? std::string() : it->second.redo.back().name;
}

Status EditHistory::Undo(Workspace& ws, TApp& app) {
  return Move(ws, app, true);
}

Status EditHistory::Redo(Workspace& ws, TApp& app) {
  return Move(ws, app, false);
}

Status EditHistory::Move(Workspace& ws, TApp& app, bool back) {
  if (AppRunning(app)) return Status::Error(std::string(kStopAppMessage));
  Note(app);  // a change not noted yet is the last step, and leaves nothing to redo
  AppHistory& h = apps_[app.Serial];
  std::deque<TextChange>& from = back ? h.undo : h.redo;
  std::deque<TextChange>& to = back ? h.redo : h.undo;
  if (from.empty()) return Status::Ok();
  std::optional<std::string> state =
      back ? ApplyBack(h.bytes, from.back()) : ApplyForward(h.bytes, from.back());
  if (!state) {
    // The steps no longer fit what the application holds; they are dropped rather than
    // applied to bytes they were not made from.
    h = AppHistory();
    h.bytes = AppFileBytes(app);
    return Status::Error(std::string(kHistoryLostMessage));
  }
  if (Status s = Restore(ws, app, *state); !s) return s;
  to.push_back(std::move(from.back()));
  from.pop_back();
  h.bytes = Kept(AppFileBytes(app));
  return Status::Ok();
}

void EditHistory::Keep(const Workspace& ws) {
  std::erase_if(apps_, [&ws](const auto& entry) {
    for (const TApp& app : ws.Apps) {
      if (app.Serial == entry.first) return false;
    }
    return true;
  });
}

size_t EditHistory::Bytes(const TApp& app) const {
  const auto it = apps_.find(app.Serial);
  return it == apps_.end() ? 0 : it->second.bytes.capacity() + it->second.stepBytes;
}

}  // namespace vantrel
