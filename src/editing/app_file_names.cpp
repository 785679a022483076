/*
 * Plain name and path helpers with no window state: the save and load commands call them to fix
 * the extension, spot a file already open in the workspace and keep the recent list free of
 * repeats.
 */
#include "editing/app_file_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "editing/tree_nodes.h"

namespace vantrel {

namespace {

constexpr std::string_view kExtension = ".flt";

}  // namespace

std::string SaveAsFileName(std::string_view chosen) {
  std::string name(chosen);
  // The test is case-sensitive, so "plant.flt" stays as it is while "plant.FLT" becomes
  // "plant.FLT.flt".
  if (!name.ends_with(kExtension)) name += kExtension;
  return name;
}

bool AppFileTypeOk(std::string_view path) {
  const size_t dot = path.rfind('.');
  // A name with no dot is refused. The extension runs from the last dot, so "a.flt.bak" is refused
  // too.
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = path.substr(dot);
  // ASCII case only: the locale's case rules have no say in a file name's extension.
  return std::equal(ext.begin(), ext.end(), kExtension.begin(), kExtension.end(),
                    [](char c, char e) { return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == e; });
}

bool AskBeforeReplacing(bool fileExists, bool dialogConfirmed, bool extensionAppended) {
  return fileExists && (!dialogConfirmed || extensionAppended);
}

std::string ReplaceFileQuestion(std::string_view path) {
  return "Файл " + FileNameOnly(path) + " уже существует. Заменить?";
}

bool SameFile(std::string_view a, std::string_view b) {
  namespace fs = std::filesystem;
  const fs::path pa(a), pb(b);
  std::error_code ec;
  // equivalent succeeds only when both files exist; otherwise the comparison of resolved absolute
  // paths below decides. An error there answers false.
  if (fs::equivalent(pa, pb, ec) && !ec) return true;
  std::error_code eca, ecb;
  const fs::path ca = fs::weakly_canonical(fs::absolute(pa, eca), eca);
  const fs::path cb = fs::weakly_canonical(fs::absolute(pb, ecb), ecb);
  return !eca && !ecb && ca == cb;
}

int AppOfFile(const Workspace& ws, std::string_view path, int except) {
  for (int a = 1; a <= ws.AppN(); ++a) {
    const std::string& file = ws.Apps[a].FileName;
    // Positions run from 1 to AppN. Applications with an empty file name are skipped, so they
    // never match.
    if (a != except && !file.empty() && SameFile(file, path)) return a;
  }
  return 0;
}

std::string AlreadyOpenMessage(std::string_view path, const TApp& open) {
  return "Файл " + FileNameOnly(path) + " уже открыт как приложение " + open.name + ".";
}

std::string SaveOverOpenMessage(std::string_view path, const TApp& open) {
  return AlreadyOpenMessage(path, open) + " Выберите другое имя.";
}

std::vector<std::string> WithRecentFile(std::vector<std::string> recent, const std::string& path) {
  // Removing first keeps one entry per file. For example, ten entries plus a new path make eleven,
  // and the oldest is cut.
  recent = WithoutRecentFile(std::move(recent), path);
  recent.insert(recent.begin(), path);
  if (recent.size() > kRecentFiles) recent.resize(kRecentFiles);
  return recent;
}

std::vector<std::string> WithoutRecentFile(std::vector<std::string> recent, std::string_view path) {
  std::erase_if(recent, [path](const std::string& p) { return p == path || SameFile(p, path); });
  return recent;
}

}  // namespace vantrel
