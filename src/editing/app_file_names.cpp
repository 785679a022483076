#include "editing/app_file_names.h"

#include <algorithm>

#include "editing/tree_nodes.h"

namespace vantrel {

namespace {

constexpr std::string_view kExtension = ".flt";

}  // namespace

std::string SaveAsFileName(std::string_view chosen) {
  std::string name(chosen);
  if (!name.ends_with(kExtension)) name += kExtension;
  return name;
}

bool AppFileTypeOk(std::string_view path) {
  const size_t dot = path.rfind('.');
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

}  // namespace vantrel
