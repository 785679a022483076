/*
 * Keeps unsaved applications as numbered copy files, each with a text note holding the
 * application's name and file name, and reads them back at the next start. Copies finds the
 * numbered copies in a folder and orders them. RecoveryKeep numbers new copies after the highest
 * one found, and RecoveryList pairs each copy with its note. RecoveryOpen and RecoveryDiscard then
 * act on those listed copies, and the question and answers build the offer made at start.
 */
#include "editing/recovery.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "editing/tree_nodes.h"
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
  // Two digits at least: 1 gives "app-01", and 123 gives "app-123" without truncation.
  std::snprintf(buf, sizeof buf, "%02d", n);
  return std::string(kPrefix) + buf;
}

// The number of a copy named as Stem names it; 0 for any other file.
int CopyNumber(const fs::path& p) {
  const std::string stem = p.stem().string();
  // Both the prefix and the copy extension must match, so a note or a foreign file counts as 0.
  if (!stem.starts_with(kPrefix) || p.extension() != kCopyExt) return 0;
  int n = 0;
  const char* first = stem.data() + kPrefix.size();
  const char* last = stem.data() + stem.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  // The whole rest of the stem must parse to a positive number: "app-07" gives 7, while "app-7x",
  // "app-00" and "app--3" give 0.
  return ec == std::errc() && end == last && n > 0 ? n : 0;
}

// The copies in `dir` with their numbers, in the order they were kept.
std::vector<std::pair<int, fs::path>> Copies(const fs::path& dir) {
  std::vector<std::pair<int, fs::path>> copies;
  std::error_code ec;
  // A folder that cannot be read, or an error partway through, ends the listing with what was
  // found so far; a missing folder gives an empty list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (const int n = CopyNumber(it->path())) copies.emplace_back(n, it->path());
  // Pairs sort by number first, so copy 9 comes before copy 10 even though "app-10" sorts first as
  // text.
  std::sort(copies.begin(), copies.end());
  return copies;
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
    // A later line with the same key overrides an earlier one; a missing or unreadable note leaves
    // the copy's fields untouched.
    if (line.starts_with(kFileKey)) copy.fileName = line.substr(kFileKey.size());
  }
}

}  // namespace

Status RecoveryKeep(const fs::path& dir, const std::vector<const TApp*>& apps,
                    std::vector<RecoveryCopy>* kept) {
  if (apps.empty()) return Status::Ok();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Status::Error(dir.string() + ": " + ec.message());
  Status first = Status::Ok();
  const auto there = Copies(dir);
  // New numbers continue after the highest copy: with copies 1, 2 and 5 present, the next copy is
  // 6, and gaps are not reused.
  int n = there.empty() ? 0 : there.back().first;
  for (const TApp* app : apps) {
    // A number no file has, also should another window have kept copies since the listing.
    fs::path copy, note;
    do {
      const std::string stem = Stem(++n);
      copy = dir / (stem + std::string(kCopyExt));
      note = dir / (stem + std::string(kNoteExt));
    } while (fs::exists(copy, ec) || fs::exists(note, ec));
    Status s = AppFileWrite(*app, copy);
    // The note is written only after the copy succeeds, and a copy is reported in `kept` only when
    // both files were written.
    if (s) s = WriteFileAtomically(note, NoteText(*app));
    if (s && kept) kept->push_back({copy, app->name, app->FileName});
    // Later applications are still written after a failure; only the first failing status is kept.
    if (!s && first) first = s;
  }
  return first;
}

std::vector<RecoveryCopy> RecoveryList(const fs::path& dir) {
  std::vector<RecoveryCopy> copies;
  for (const auto& [n, p] : Copies(dir)) {
    // Without a note, the stem (e.g. "app-03") stands as the name and the file name stays empty.
    RecoveryCopy copy{p, p.stem().string(), {}};
    fs::path note = p;
    ReadNote(note.replace_extension(kNoteExt), copy);
    copies.push_back(std::move(copy));
  }
  return copies;
}

Status RecoveryOpen(Workspace& ws, const RecoveryCopy& copy) {
  Status s = AppOpen(ws, copy.file);
  // The file name from the note replaces the one the open gave, so a later save does not go into
  // the recovery folder.
  if (s) ws.CurrentApp()->FileName = copy.fileName;
  return s;
}

void RecoveryDiscard(const std::vector<RecoveryCopy>& copies) {
  std::error_code ec;
  for (const RecoveryCopy& copy : copies) {
    fs::path note = copy.file;
    // Errors are ignored, so each copy is tried even if an earlier removal failed.
    fs::remove(note.replace_extension(kNoteExt), ec);
    fs::remove(copy.file, ec);
  }
}

std::vector<std::string> RecoveryAnswers() {
  // The order matches RecoveryAnswer: 0 open, 1 later, 2 discard.
  return {"Открыть", "Позже", "Удалить"};
}

std::string RecoveryQuestion(const std::vector<RecoveryCopy>& copies) {
  std::string names;
  for (const RecoveryCopy& copy : copies) {
    if (!names.empty()) names += ", ";
    names += copy.name;
    // Only the file part of the original path is shown, and only when the application had a file.
    if (!copy.fileName.empty()) names += " (" + FileNameOnly(copy.fileName) + ")";
  }
  return "При прошлом закрытии остались несохранённые изменения приложений: " + names +
         ".\n\n«Открыть» — открыть их снова; «Позже» — оставить копии и спросить при следующем "
         "запуске; «Удалить» — удалить копии, изменения будут потеряны.";
}

}  // namespace vantrel
