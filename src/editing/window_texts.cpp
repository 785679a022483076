/*
 * Builds the main window's title, memo, status and header strings from the product name and
 * version constants. Each result depends only on its arguments and the workspace it is given.
 */
#include "editing/window_texts.h"

#include "editing/tree_nodes.h"
#include "model/version.h"

namespace vantrel {

std::vector<std::string> StartMemoLines() {
  return {
      "Vantrel Design: среда разработки систем усовершенствованного управления "
      "технологическими процессами",
      "Vantrel Design: advanced process control design workbench",
      std::string(kProductName) + " ver. " + kVersionText,
      std::string(56, '_'),
  };
}

std::string StatusVersionText() {
  return std::string("Версия ") + kVersionText + std::string(6, ' ');
}

std::string HeaderText(std::string_view name, std::string_view comment) {
  return std::string(name) + std::string(4, ' ') + std::string(comment);
}

std::string AppHeaderText(const TApp& app) {
  return HeaderText(app.name, app.comment) + std::string(5, ' ') + app.FileName;
}

std::string WindowTitle(const Workspace& ws, bool unsaved) {
  std::string title;
  // Find gives null when CurApp names no application. With none, or with one neither saved to a
  // file nor changed, the title is the product name alone.
  const TApp* app = ws.Apps.Find(ws.CurApp);
  if (app && !app->FileName.empty()) {
    title = FileNameOnly(app->FileName) + (unsaved ? "* — " : " — ");
  } else if (app && unsaved) {
    title = app->name + "* — ";  // never saved: named by the application itself
  }
  return title + std::string(kProductName);
}

}  // namespace vantrel
