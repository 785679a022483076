// The scenario file (*.scn): Windows-1251 text, one value per CR LF line: the name, the comment,
// the number of steps, then twelve lines per step ending in a separator line. Reading treats
// every byte as hostile and replaces the scenario only when the whole file read; saving never
// leaves a half-written file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "model/status.h"
#include "model/workspace.h"
#include "sim/scenario.h"

namespace vantrel {

// The open and save dialogs' file filter.
inline constexpr std::string_view kScenarioFileFilter = "Файлы приложений|*.scn|Все файлы|*.*";

// Reads the bytes of a scenario file into Name, Comment, Count and Actions[1..Count] of scn.
// A file that does not read whole (a missing line, an integer line that is not an integer, more
// than 100 steps, step numbers that are not 1..Count) leaves scn untouched and gives a message
// naming the line.
Status ParseScenario(std::string_view bytes, TScenario& scn);
// The bytes SaveScenario writes.
std::string ScenarioFileBytes(const TScenario& scn);

// ParseScenario of a file's content; the message also names the file.
Status LoadScenario(TScenario& scn, const std::string& path);
// Writes Name, Comment, Count and Actions[1..Count] through a temporary file renamed over the
// target, so the old file survives a failed save. `fs` is the seam tests use to inject faults.
Status SaveScenario(const TScenario& scn, const std::string& path,
                    FileSystem& fs = RealFileSystem());

// The name a scenario is saved under: ".scn" is appended unless the chosen name already ends in
// the (case-sensitive) letters "scn".
std::string ScenarioSaveName(const std::string& picked);

// The question asked before a save replaces a file that the save dialog did not confirm: the
// dialog only asks about the name it returned, and ".scn" appended afterwards can name another,
// existing file. Empty when nothing needs asking: the name it is saved under (ScenarioSaveName)
// names no file, or the dialog confirmed that very name.
std::string ScenarioOverwriteQuestion(const std::string& picked, bool confirmedOverwrite);

// The open button: `picked` is the file chosen in the dialog, nothing when it was cancelled.
// A chosen file becomes ScenarioFileName and is loaded; the tab is enabled and the table and
// NextAction are recomputed. A file that cannot be read returns its message and changes nothing
// else.
Status ScenarioOpen(const Workspace& ws, TScenario& scn, const std::optional<std::string>& picked);
// The save button: a chosen name (see ScenarioSaveName) becomes ScenarioFileName and the
// scenario is written there; the table is recomputed. A failed write returns its message.
Status ScenarioSave(const Workspace& ws, TScenario& scn, const std::optional<std::string>& picked);

}  // namespace vantrel
