/*
 * Keeps the recent file list as a string list under one key in the user-scope settings. Adding and
 * removing each read the stored list, transform it through the editing helpers and write the whole
 * list back.
 */
#include "ui/recent_files.h"

#include <QSettings>
#include <QStringList>

#include "editing/app_file_names.h"

namespace vantrel::ui {

namespace {

constexpr const char* kKey = "recentFiles";

QSettings Settings() {
  return QSettings(QSettings::UserScope, "vantrel", "vantrel");
}

void Store(const std::vector<std::string>& recent) {
  QStringList list;
  for (const std::string& path : recent) list << QString::fromStdString(path);
  Settings().setValue(kKey, list);
}

}  // namespace

std::vector<std::string> RecentFiles() {
  std::vector<std::string> recent;
  // Empty entries are skipped and at most kRecentFiles are kept, whatever the settings hold.
  for (const QString& path : Settings().value(kKey).toStringList()) {
    if (!path.isEmpty() && recent.size() < kRecentFiles) recent.push_back(path.toStdString());
  }
  return recent;
}

void AddRecentFile(const std::string& path) {
  Store(WithRecentFile(RecentFiles(), path));
}

void RemoveRecentFile(std::string_view path) {
  Store(WithoutRecentFile(RecentFiles(), path));
}

}  // namespace vantrel::ui
