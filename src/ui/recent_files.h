// The recent application files of the "Файл" menu, kept in the user's settings (QSettings of
// the organisation and program "vantrel") so that they outlive the window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::ui {

std::vector<std::string> RecentFiles();
// `path` goes first (WithRecentFile), or leaves the list (WithoutRecentFile).
void AddRecentFile(const std::string& path);
void RemoveRecentFile(std::string_view path);

}  // namespace vantrel::ui
