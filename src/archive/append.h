// Appending one line to a file so that the file ends either with the whole line or exactly as it
// was: a reader of the file (the graph report between two steps, a later program start) never
// meets half a line, whatever the disk or the folder does.
#pragma once

#include <filesystem>
#include <string_view>

#include "files/atomic_file.h"
#include "model/status.h"

namespace vantrel {

// Appends `bytes` to an existing file. When the write fails part-way (a full disk, a file-size
// limit) the file is cut back to its previous length. A missing file is an error, not created.
// The message names the file and the system's error.
Status AppendWhole(const std::filesystem::path& path, std::string_view bytes,
                   FileSystem& fs = RealFileSystem());

}  // namespace vantrel
