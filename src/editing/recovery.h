// Recovery copies: when the window closes with unsaved changes, each changed application is kept
// as an application file in a folder of the user's data, with a note of its name and of the file
// it came from; the next start offers to open them again, to keep them for a later start or to
// discard them. Copies stay until they are discarded on purpose: a copy that was reopened goes
// once its application has been kept again (or saved) at the next closing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

struct RecoveryCopy {
  std::filesystem::path file;  // the kept application file
  std::string name;            // the application's name when it was kept
  std::string fileName;        // the file it was loaded from or saved to, "" when none
  friend bool operator==(const RecoveryCopy&, const RecoveryCopy&) = default;
};

// Adds copies of `apps` to `dir`, after the copies already there, and appends those written to
// `kept`. Writes every copy it can; the first failure is returned.
Status RecoveryKeep(const std::filesystem::path& dir, const std::vector<const TApp*>& apps,
                    std::vector<RecoveryCopy>* kept = nullptr);

// The copies in `dir`, in the order they were kept.
std::vector<RecoveryCopy> RecoveryList(const std::filesystem::path& dir);

// Opens a copy as "Загрузить приложение" opens a file; the application gets back the file name
// it had, so that "Сохранить приложение" writes where the user saved it last.
Status RecoveryOpen(Workspace& ws, const RecoveryCopy& copy);

// Removes the copies and their notes; other files of their folder are left alone.
void RecoveryDiscard(const std::vector<RecoveryCopy>& copies);

// The offer at start: its answers, in the order of their buttons, and its text, which names
// each application (with its file) and says what each answer does.
enum RecoveryAnswer : int { kRecoveryOpen = 0, kRecoveryLater = 1, kRecoveryDiscard = 2 };
std::vector<std::string> RecoveryAnswers();
std::string RecoveryQuestion(const std::vector<RecoveryCopy>& copies);
// Asked before "Удалить" removes the copies.
inline constexpr std::string_view kRecoveryDiscardQuestion =
    "Удалить копии несохранённых изменений? Восстановить их будет нельзя.";

}  // namespace vantrel
