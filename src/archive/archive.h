// The run's archive: one CSV file that records the whole model once per timed step, with a
// header line naming every column. When the model's structure changes, the file is rotated: the
// old file is kept under an "_old" name and its rows are carried over into the new layout.
//
// The archive keeps its history: the first row after a program start (or after another file is
// chosen) appends to the existing file when its header fits the model, and rotates it otherwise.
// Rows are appended whole or not at all, and never before the file's last row in time (look-ups
// take the rows as ordered by time): a row earlier than that starts the archive afresh, and the
// old file is kept under an "_old" name as rotation keeps it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/row_cache.h"
#include "files/atomic_file.h"
#include "model/datetime.h"
#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

// The archive state of one workbench; it lives with the run state, never in a global.
struct ArchiveState {
  std::string ArchiveFileName;  // path of the archive file
  bool ArchiveReady = false;    // a file name has been fixed; rows may be written
  // The file has been checked against the model (or created) since it was chosen, since the
  // program started, or since a write failed; until then the next row checks it first.
  bool HeaderWritten = false;
  std::string HeaderHash;  // MD5 of the header line of the file, 32 lower-case hex digits
  DateTimeFormat Format;   // dates and times of the first cell
  // The time of the file's last row, while known (the file has been checked and its last row
  // reads as a time): the next row may not be earlier.
  std::optional<ArchiveDateTime> lastRowTime;

  // ArchiveLayoutKey of the model that HeaderHash describes. While the model gives the same key,
  // the header is known to be unchanged and is neither rebuilt nor hashed.
  std::vector<int> HeaderLayout;
  // Working storage reused from row to row.
  std::vector<int> layoutScratch;
  // The previous row and what its cells held, so that a row formats only what moved. It is
  // forgotten whenever the file is created, checked or rotated and whenever the layout changes.
  ArchiveRowCache rowCache;
};

// Fixes the file name from the processor page's field, unless one is fixed already.
void ArchivePrepare(ArchiveState& state, std::string_view fieldText);
// The "..." button: the chosen file waits for the next ArchivePrepare.
void ArchiveChooseFile(ArchiveState& state, std::string path);
// "Выбрать архив" of the filter dialog: the chosen file is the one the run appends to.
void ArchiveUseFile(ArchiveState& state, std::string path);

// Step 4 of the run timer: when a file is fixed and the run's application `app` runs, one row
// (checking the file first when needed). This, not ArchiveWriteHeader, is what the timer calls.
Status ArchiveRunStep(ArchiveState& state, const Workspace& ws, const TApp& app,
                      const ArchiveDateTime& now, FileSystem& fs = RealFileSystem());

// Creates the file with the model's header line (an existing file is replaced); sets HeaderHash.
Status ArchiveWriteHeader(ArchiveState& state, const Workspace& ws,
                          FileSystem& fs = RealFileSystem());

// Checks the header (rotating when the model's structure changed) and appends one row stamped
// with `now`; a `now` earlier than the file's last row starts the file afresh first. A failure is
// reported with the file's name and the system's error; the file then holds every earlier row and
// no part of this one, and the next row checks the file again.
Status ArchiveWriteRow(ArchiveState& state, const Workspace& ws, const ArchiveDateTime& now,
                       FileSystem& fs = RealFileSystem());

// MD5 of the header line the model gives now, 32 lower-case hex digits.
std::string ArchiveHeaderHash(const Workspace& ws);
std::string ArchiveDigest(std::string_view text);

// Keeps the file whole under the next free "_old" name and starts it again with the model's
// header, followed by the old rows re-laid under the new columns (matched by name). The rows
// are not re-laid when a positional column (an application, processor, estimator, set, matrix or
// relation by its number) now names another object than it did in the old rows: the new file
// then starts with the header alone, and the old rows stay in the "_old" copy. A row whose first
// cell is no date and time is not carried over either.
Status ArchiveRotate(ArchiveState& state, const Workspace& ws, FileSystem& fs = RealFileSystem());

// The "_old" name of an archive: the file name cut at its first "." (a leading dot of a hidden
// file does not count) with "_old" appended, in the same folder: "data.v2/arc.csv" gives
// "data.v2/arc_old".
std::string ArchiveOldName(std::string_view path);
// The first of ArchiveOldName, then "...2", "...3" and so on that names no file yet.
std::string ArchiveNextOldName(std::string_view path);

}  // namespace vantrel
