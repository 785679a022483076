#include "editing/recovery.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "engine/cycle.h"
#include "files/app_file.h"
#include "files/atomic_file.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "app-";
constexpr std::string_view kCopyExt = ".flt";
constexpr std::string_view kNoteExt = ".txt";
constexpr std::string_view kNameKey = "name=";
constexpr std::string_view kFileKey = "FileName=";

// "app-01": the stem of the n-th copy and its note.
std::string Stem(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return std::string(kPrefix) + buf;
}

bool IsOurs(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.starts_with(kPrefix) && (p.extension() == kCopyExt || p.extension() == kNoteExt);
}

// Texts of the note's lines; names and file names hold no line breaks, but a note is read as
// outside input all the same.
std::string NoteText(const TApp& app) {
  auto oneLine = [](std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
  };
  return std::string(kNameKey) + oneLine(app.name) + "\n" + std::string(kFileKey) +
         oneLine(app.FileName) + "\n";
}

void ReadNote(const fs::path& note, RecoveryCopy& copy) {
  std::ifstream in(note, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(kNameKey)) copy.name = line.substr(kNameKey.size());
    if (line.starts_with(kFileKey)) copy.fileName = line.substr(kFileKey.size());
  }
}

}  // namespace

Status RecoveryKeep(const fs::path& dir, const std::vector<const TApp*>& apps) {
  RecoveryDiscard(dir);
  if (apps.empty()) return Status::Ok();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Status::Error(dir.string() + ": " + ec.message());
  Status first = Status::Ok();
  int n = 0;
  for (const TApp* app : apps) {
    const std::string stem = Stem(++n);
    Status s = AppFileWrite(*app, dir / (stem + std::string(kCopyExt)));
    if (s) s = WriteFileAtomically(dir / (stem + std::string(kNoteExt)), NoteText(*app));
    if (!s && first) first = s;
  }
  return first;
}

std::vector<RecoveryCopy> RecoveryList(const fs::path& dir) {
  std::vector<RecoveryCopy> copies;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!IsOurs(p) || p.extension() != kCopyExt) continue;
    RecoveryCopy copy{p, p.stem().string(), {}};
    fs::path note = p;
    ReadNote(note.replace_extension(kNoteExt), copy);
    copies.push_back(std::move(copy));
  }
  std::sort(copies.begin(), copies.end(),
            [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.file < b.file; });
  return copies;
}

Status RecoveryOpen(Workspace& ws, const RecoveryCopy& copy) {
  Status s = AppOpen(ws, copy.file);
  if (s) ws.CurrentApp()->FileName = copy.fileName;
  return s;
}

void RecoveryDiscard(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::path> ours;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (IsOurs(it->path())) ours.push_back(it->path());
  for (const fs::path& p : ours) fs::remove(p, ec);
}

}  // namespace vantrel
