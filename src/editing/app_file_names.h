// The rules of the application file commands that need no window: the dialogs' filter, the
// extension a saved file gets, the extension a loaded file must have, when to ask before
// replacing a file, which open application a file belongs to, and the commands' messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/workspace.h"

namespace vantrel {

inline constexpr std::string_view kAppFileFilter = "Файлы приложений|*.flt|Все файлы|*.*";
inline constexpr std::string_view kStopAppMessage = "Остановите приложение";
inline constexpr std::string_view kWrongFileTypeMessage = "Выбран неверный тип файла!";

// The name "Сохранить приложение как..." writes to: the chosen name, with ".flt" appended unless
// it already ends in ".flt" (in lower case: "plant.FLT" gets one). A name ending in "flt" without
// the dot ("plantflt") gets one too, since the load command would refuse it otherwise.
std::string SaveAsFileName(std::string_view chosen);

// "Загрузить приложение" takes a file whose text from its last "." on reads ".flt" in any case.
bool AppFileTypeOk(std::string_view path);

// Whether to ask before writing over an existing file: when the dialog did not ask itself, or
// when it asked about another name because ".flt" was appended to the one it returned.
bool AskBeforeReplacing(bool fileExists, bool dialogConfirmed, bool extensionAppended);

// "Файл plant.flt уже существует. Заменить?"
std::string ReplaceFileQuestion(std::string_view path);

// Whether two names stand for one file: the same file reached through links or ".." (both
// there), or the same place once links and ".." are resolved (for a file not yet written).
bool SameFile(std::string_view a, std::string_view b);

// The position of the open application, other than `except`, whose file is `path`; 0 when none.
// One file is open as one application only: two would each save over the other's changes.
int AppOfFile(const Workspace& ws, std::string_view path, int except = 0);

// "Файл plant.flt уже открыт как приложение Печь."
std::string AlreadyOpenMessage(std::string_view path, const TApp& open);

// Saving as a file that another open application was loaded from or saved to is refused:
// "Файл plant.flt уже открыт как приложение Печь. Выберите другое имя."
std::string SaveOverOpenMessage(std::string_view path, const TApp& open);

// The recent files of the "Файл" menu: the last kRecentFiles application files opened or saved,
// the latest first. `path` goes first, and an older entry for the same file goes.
inline constexpr size_t kRecentFiles = 10;
std::vector<std::string> WithRecentFile(std::vector<std::string> recent, const std::string& path);
// The list without `path` (a file that could no longer be opened because it is gone).
std::vector<std::string> WithoutRecentFile(std::vector<std::string> recent, std::string_view path);

}  // namespace vantrel
