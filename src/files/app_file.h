// The application file (*.flt): one application with all its processors as Windows-1251 text,
// "key=value" lines in sections headed "*=name". Writing is lossless for every saved field and
// never destroys the previous file; reading treats every byte as hostile and builds a detached
// application, so a damaged file changes nothing in the workspace.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "model/records.h"
#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

// The whole file as UTF-8 text with CR LF line ends (the form tests and the CLI compare).
std::string AppFileText(const TApp& app);

// The bytes of the file as saved: AppFileText in Windows-1251.
std::string AppFileBytes(const TApp& app);

// Replaces the file at `path` with AppFileBytes atomically, through `fs` (a seam for tests that
// make the disk fill up or the folder vanish half-way).
Status AppFileWrite(const TApp& app, const std::filesystem::path& path,
                    FileSystem& fs = RealFileSystem());

// Reads an application from the bytes of a file (Windows-1251; CR LF or LF line ends). The
// result belongs to no workspace. A damaged file gives a message that names the line
// ("строка N: ...").
Result<std::unique_ptr<TApp>> AppFileParse(std::string_view cp1251Bytes);

// AppFileParse over the content of `path`; messages name the file.
Result<std::unique_ptr<TApp>> AppFileRead(const std::filesystem::path& path);

// Text of the refusal to open a 21st application.
inline constexpr std::string_view kTooManyAppsMessage =
    "Открыто максимальное количество приложений";

// The model's part of opening an application file: refuses when the workspace holds the
// maximum number of applications, reads the file detached, and only after a complete read adds
// the application to the workspace as the current one (FileName set, CurProc and CurItem 1,
// InitRequired set). On failure the workspace is untouched.
//
// The engine's part of loading is not here, because the engine sits above this layer: the engine
// wraps AppFileLoad and, after it succeeds, runs AppInit on the current application with the
// optimise-all request cleared and the relations seated from the variables' values, sets the
// request again, and runs ProcessorReset on processor 1.
Status AppFileLoad(Workspace& ws, const std::filesystem::path& path);

}  // namespace vantrel
