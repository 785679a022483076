// Recovery copies: when the window closes with unsaved changes, each changed application is kept
// as an application file in a folder of the user's data, with a note of its name and of the file
// it came from; the next start offers to open them again. The folder holds only these copies: a
// new set replaces the old one, and offering them discards them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

struct RecoveryCopy {
  std::filesystem::path file;  // the kept application file
  std::string name;            // the application's name when it was kept
  std::string fileName;        // the file it was loaded from or saved to, "" when none
};

// Replaces the copies in `dir` by copies of `apps` (none: the folder is left empty). Writes every
// copy it can; the first failure is returned.
Status RecoveryKeep(const std::filesystem::path& dir, const std::vector<const TApp*>& apps);

// The copies in `dir`, in the order they were kept.
std::vector<RecoveryCopy> RecoveryList(const std::filesystem::path& dir);

// Opens a copy as "Загрузить приложение" opens a file; the application gets back the file name
// it had, so that "Сохранить приложение" writes where the user saved it last.
Status RecoveryOpen(Workspace& ws, const RecoveryCopy& copy);

// Removes the copies from `dir`; other files there are left alone.
void RecoveryDiscard(const std::filesystem::path& dir);

}  // namespace vantrel
