#include "archive/archive.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <unordered_map>

#include "archive/append.h"
#include "archive/columns.h"
#include "archive/lines.h"
#include "archive/rewrite.h"

namespace vantrel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void ResetHeaderState(ArchiveState& state) {
  state.HeaderWritten = false;
  state.HeaderHash.clear();
  state.HeaderLayout.clear();
  state.lastRowTime.reset();
  state.rowCache.Reset();
}

// The time in the first cell of a row, if it reads as one.
std::optional<ArchiveDateTime> RowTime(std::string_view line, const DateTimeFormat& format) {
  const size_t end = line.find(';');
  if (end == std::string_view::npos) return std::nullopt;
  return ParseArchiveStamp(line.substr(0, end), format);
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Columns whose cells tell which object stands behind a positional name: the names of
// applications and processors (they have no identity number in the archive), the identity
// numbers of estimators, sets and matrices (with the estimator's name, since estimators read
// from a file all have identity 0), and a matrix's input and output identities, which tell the
// object behind each relation column TF(i-o).
enum class IdentityKind { kNone, kCell, kList };

IdentityKind IdentityOf(std::string_view name) {
  if (EndsWith(name, ".order") || EndsWith(name, ".name ")) return IdentityKind::kCell;
  if (EndsWith(name, ".HVOrder") || EndsWith(name, ".VVOrder")) return IdentityKind::kList;
  if (EndsWith(name, ".name")) {
    const auto dots = std::count(name.begin(), name.end(), '.');
    if (dots <= 2) return IdentityKind::kCell;  // App1.name, App1.Processor1.name
  }
  return IdentityKind::kNone;
}

// Identity lists agree on the elements both have: a row or column added at the end changes no
// existing relation, a removed one in the middle shifts the others.
bool SameListPrefix(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const size_t ea = a.find(',');
    const size_t eb = b.find(',');
    if (ea == std::string_view::npos || eb == std::string_view::npos) break;
    if (a.substr(0, ea) != b.substr(0, eb)) return false;
    a.remove_prefix(ea + 1);
    b.remove_prefix(eb + 1);
  }
  return true;
}

// First column of each name in a header, as rotation matches them.
std::unordered_map<std::string_view, size_t> ColumnIndex(
    const std::vector<std::string_view>& names) {
  std::unordered_map<std::string_view, size_t> index;
  index.reserve(names.size() * 2);
  for (size_t i = 0; i < names.size(); ++i) index.emplace(names[i], i);
  return index;
}

// Whether every positional column that both headers have names the same object in the old
// row as in the model now.
bool SameObjectsBehindNames(const std::vector<std::string_view>& oldNames,
                            const std::vector<std::string_view>& oldCells,
                            const std::vector<std::string_view>& newNames,
                            const std::vector<std::string_view>& newCells) {
  const auto oldIndex = ColumnIndex(oldNames);
  for (size_t j = 0; j < newNames.size() && j < newCells.size(); ++j) {
    const IdentityKind kind = IdentityOf(newNames[j]);
    if (kind == IdentityKind::kNone) continue;
    const auto it = oldIndex.find(newNames[j]);
    if (it == oldIndex.end()) continue;
    if (it->second >= oldCells.size()) continue;  // a row cut short tells nothing
    const std::string_view was = oldCells[it->second];
    // Estimators get identity 0 when read from a file (theirs is not saved), so 0 on either
    // side says nothing; their name still does.
    if (EndsWith(newNames[j], ".order") && (was == "0" || newCells[j] == "0")) continue;
    const bool same =
        kind == IdentityKind::kList ? SameListPrefix(was, newCells[j]) : was == newCells[j];
    if (!same) return false;
  }
  return true;
}

bool SameObjectsBehindNames(std::string_view oldHeader, std::string_view oldRow,
                            std::string_view newHeader, std::string_view newRow) {
  std::vector<std::string_view> oldNames, oldCells, newNames, newCells;
  SplitCells(oldHeader, oldNames);
  SplitCells(oldRow, oldCells);
  SplitCells(newHeader, newNames);
  SplitCells(newRow, newCells);
  return SameObjectsBehindNames(oldNames, oldCells, newNames, newCells);
}

std::string ModelRow(const Workspace& ws) {
  std::string row;
  AppendArchiveRow(ws, "", row);
  return row;
}

// The rotated archive: the new header and, when `relay`, every row of the old file (read from
// its copy) with its cells re-laid under the new columns, matched by name. `lastTime` is the
// time of the last row carried over.
Status WriteRotated(const std::string& path, const std::string& oldCopy, std::string_view oldHeader,
                    std::string_view header, bool relay, const DateTimeFormat& format,
                    FileSystem& fs, std::optional<ArchiveDateTime>& lastTime) {
  lastTime.reset();
  FileRewriter out(path, fs);
  if (Status s = out.Open(); !s) return s;
  if (Status s = out.Write(std::string(header) + std::string(kLineEnd)); !s) return s;
  if (relay) {
    std::vector<std::string_view> oldNames, newNames, cells;
    SplitCells(oldHeader, oldNames);
    SplitCells(header, newNames);
    const auto oldIndex = ColumnIndex(oldNames);
    std::vector<size_t> from(newNames.size(), SIZE_MAX);
    for (size_t j = 0; j < newNames.size(); ++j) {
      if (const auto it = oldIndex.find(newNames[j]); it != oldIndex.end()) from[j] = it->second;
    }
    LineReader in;
    if (Status s = in.Open(oldCopy); !s) return s;
    std::string_view line;
    std::string row;
    while (in.Next(line)) {
      if (in.number() == 1 || line.empty()) continue;  // the old header; blank lines are no rows
      SplitCells(line, cells);
      // A damaged row stays in the "_old" copy only, so that look-ups in the new file do not
      // stop at it.
      if (cells.empty()) continue;
      const std::optional<ArchiveDateTime> time = ParseArchiveStamp(cells.front(), format);
      if (!time) continue;
      lastTime = time;
      row.clear();
      for (const size_t i : from) {
        if (i < cells.size()) row += cells[i];
        row += ';';
      }
      row += kLineEnd;
      if (Status s = out.Write(row); !s) return s;
    }
    if (Status s = in.status(); !s) return s;
  }
  return out.Commit();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void Adopt(ArchiveState& state, const Workspace& ws, const std::string& header) {
  state.HeaderHash = ArchiveDigest(header);
  ArchiveLayoutKey(ws, state.HeaderLayout);
  state.rowCache.Reset();
}

// Keeps the file whole under the next free "_old" name and starts it again with the header alone.
Status StartAfresh(ArchiveState& state, const Workspace& ws, FileSystem& fs) {
  const std::string oldName = ArchiveNextOldName(state.ArchiveFileName);
  if (Status s = KeepCopy(state.ArchiveFileName, oldName, fs); !s) return s;
  if (Status s = ArchiveWriteHeader(state, ws, fs); !s) {
    fs.Unlink(oldName.c_str());  // the archive is as it was
    return s;
  }
  return Status::Ok();
}

// The check before the first row into a file: a missing or empty file is created with the
// header; a file whose last row is later than `now` (another run's clock) starts afresh; a file
// whose header and objects fit the model is continued; any other is rotated.
Status CheckFile(ArchiveState& state, const Workspace& ws, const ArchiveDateTime& now,
                 FileSystem& fs) {
  const std::string& path = state.ArchiveFileName;
  if (!Exists(path)) return ArchiveWriteHeader(state, ws, fs);
  Result<FileEnds> ends = ReadFileEnds(path);
  if (!ends) return ends.status();
  if (ends->empty) return ArchiveWriteHeader(state, ws, fs);
  std::optional<ArchiveDateTime> lastTime;
  if (!ends->lastIsFirst) lastTime = RowTime(ends->last, state.Format);
  if (lastTime && now < *lastTime) return StartAfresh(state, ws, fs);
  const std::string header = ArchiveHeaderLine(ws);
  const bool sameHeader = ArchiveDigest(ends->first) == ArchiveDigest(header);
  if (!sameHeader || (!ends->lastIsFirst &&
                      !SameObjectsBehindNames(ends->first, ends->last, header, ModelRow(ws)))) {
    return ArchiveRotate(state, ws, fs);
  }
  // A last line cut short by a crash is closed, so that the next row starts on its own line.
  if (!ends->endsWithLineEnd) {
    if (Status s = AppendWhole(path, kLineEnd, fs); !s) return s;
  }
  Adopt(state, ws, header);
  state.lastRowTime = lastTime;
  return Status::Ok();
}

}  // namespace

void ArchivePrepare(ArchiveState& state, std::string_view fieldText) {
  if (state.ArchiveReady || fieldText.empty()) return;
  if (fieldText != state.ArchiveFileName) ResetHeaderState(state);
  state.ArchiveFileName = std::string(fieldText);
  state.ArchiveReady = true;
}

void ArchiveChooseFile(ArchiveState& state, std::string path) {
  state.ArchiveFileName = std::move(path);
  state.ArchiveReady = false;
  ResetHeaderState(state);
}

void ArchiveUseFile(ArchiveState& state, std::string path) {
  state.ArchiveFileName = std::move(path);
  ResetHeaderState(state);
}

Status ArchiveRunStep(ArchiveState& state, const Workspace& ws, const TApp& app,
                      const ArchiveDateTime& now, FileSystem& fs) {
  if (!state.ArchiveReady || !app.GoApp) return Status::Ok();
  return ArchiveWriteRow(state, ws, now, fs);
}

Status ArchiveWriteHeader(ArchiveState& state, const Workspace& ws, FileSystem& fs) {
  const std::string header = ArchiveHeaderLine(ws);
  std::string bytes = header;
  bytes += kLineEnd;
  if (Status s = WriteFileAtomically(state.ArchiveFileName, bytes, fs); !s) return s;
  Adopt(state, ws, header);
  state.lastRowTime.reset();
  return Status::Ok();
}

Status ArchiveWriteRow(ArchiveState& state, const Workspace& ws, const ArchiveDateTime& now,
                       FileSystem& fs) {
  if (!state.HeaderWritten) {
    if (Status s = CheckFile(state, ws, now, fs); !s) return s;
    state.HeaderWritten = true;
  } else if (state.lastRowTime && now < *state.lastRowTime) {
    // The clock went back (it was set, or the summer time ended).
    if (Status s = StartAfresh(state, ws, fs); !s) {
      state.HeaderWritten = false;
      return s;
    }
  } else {
    ArchiveLayoutKey(ws, state.layoutScratch);
    if (state.layoutScratch != state.HeaderLayout) {
      const std::string hash = ArchiveHeaderHash(ws);
      if (hash.empty() || hash != state.HeaderHash) {
        if (Status s = ArchiveRotate(state, ws, fs); !s) {
          state.HeaderWritten = false;
          return s;
        }
      } else {
        state.HeaderLayout = state.layoutScratch;
        state.rowCache.Reset();
      }
    }
  }
  const std::string_view row =
      state.rowCache.Row(ws, FormatArchiveStamp(now, state.Format), kLineEnd);
  if (Status s = AppendWhole(state.ArchiveFileName, row, fs); !s) {
    state.HeaderWritten = false;
    return s;
  }
  state.lastRowTime = now;
  return Status::Ok();
}

std::string ArchiveHeaderHash(const Workspace& ws) {
  return ArchiveDigest(ArchiveHeaderLine(ws));
}

std::string ArchiveDigest(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // An empty result (no MD5 in this OpenSSL) never equals a digest, so it can only cause an
  // extra rotation, never a row under a foreign header.
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

Status ArchiveRotate(ArchiveState& state, const Workspace& ws, FileSystem& fs) {
  const std::string& path = state.ArchiveFileName;
  if (!Exists(path)) return ArchiveWriteHeader(state, ws, fs);
  Result<FileEnds> ends = ReadFileEnds(path);
  if (!ends) return ends.status();
  const std::string header = ArchiveHeaderLine(ws);

  // The old rows are carried over only from a file of this program whose positional columns
  // still name the same objects; anything else stays in the "_old" copy alone.
  const bool relay =
      ends->first.starts_with("SystemTime;") &&
      (ends->lastIsFirst || SameObjectsBehindNames(ends->first, ends->last, header, ModelRow(ws)));

  const std::string oldName = ArchiveNextOldName(path);
  if (Status s = KeepCopy(path, oldName, fs); !s) return s;
  std::optional<ArchiveDateTime> lastTime;
  Status s = WriteRotated(path, oldName, ends->first, header, relay, state.Format, fs, lastTime);
  if (!s) {
    // The archive is as it was, so the copy would only be a duplicate (or, being a link to
    // the archive, would grow with it).
    fs.Unlink(oldName.c_str());
    return s;
  }
  Adopt(state, ws, header);
  state.lastRowTime = lastTime;
  return Status::Ok();
}

std::string ArchiveOldName(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.find('.', nameStart + 1);
  std::string out(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  out += "_old";
  return out;
}

std::string ArchiveNextOldName(std::string_view path) {
  const std::string base = ArchiveOldName(path);
  if (!Exists(base)) return base;
  for (long long k = 2;; ++k) {
    std::string name = base + std::to_string(k);
    if (!Exists(name)) return name;
  }
}

}  // namespace vantrel
