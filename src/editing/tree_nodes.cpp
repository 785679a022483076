/*
 * Flattens the workspace into the navigation tree's node list and finds nodes in it again.
 * TreeNodes walks the applications, processors and their sets, matrices and estimators by 1-based
 * position. Each node's app, proc and item are therefore the positions the editing commands use as
 * CurApp, CurProc and CurItem. FindTreeNode searches that list for a page state and falls back to
 * the enclosing processor, then the application, when the exact node is gone.
 */
#include "editing/tree_nodes.h"

#include <filesystem>

#include "editing/edit_reply.h"

namespace vantrel {

namespace {

// Pictures of applications and processors by their ActMode: Active, Inactive, Simulate.
int ModeImage(uint8_t mode, int active, int inactive, int simulate) {
  // Any mode other than kModeActive and kModeInactive shows the simulation picture.
  switch (mode) {
    case kModeActive:
      return active;
    case kModeInactive:
      return inactive;
    default:
      return simulate;
  }
}

enum : int {
  kImageSet = 26,
  kImageTun = 9,
  kImageEF = 6,
  kImageSim = 31,
};

}  // namespace

std::string FileNameOnly(std::string_view path) {
  return std::filesystem::path(path).filename().string();
}

std::string AppNodeText(const TApp& app, bool unsaved) {
  const std::string file = FileNameOnly(app.FileName);
  // An application with no file gives "()" or "(*)", since FileNameOnly of an empty path is empty.
  return app.name + " (" + file + (unsaved ? "*" : "") + ")";
}

std::vector<TreeNode> TreeNodes(const Workspace& ws,
                                const std::function<bool(const TApp&)>& unsaved) {
  std::vector<TreeNode> nodes;
  for (int a = 1; a <= ws.AppN(); ++a) {
    const TApp& app = ws.Apps[a];
    // The unsaved callback is optional: an empty std::function tests false and is never called.
    nodes.push_back({0, kPageApp, ModeImage(app.ActMode, 2, 3, 1), a, 0, 0,
                     AppNodeText(app, unsaved && unsaved(app))});
    for (int p = 1; p <= app.ProcN(); ++p) {
      const TProcessor& proc = app.Procs[p];
      nodes.push_back({1, kPageProc, ModeImage(proc.ActMode, 38, 39, 37), a, p, 0, proc.name});
      for (int i = 1; i <= proc.VSN(); ++i)
        nodes.push_back({2, kPageSet, kImageSet, a, p, i, proc.VSs[i].name});
      for (int i = 1; i <= proc.TunN(); ++i)
        nodes.push_back({2, kPageTun, kImageTun, a, p, i, proc.Tuns[i].name});
      for (int i = 1; i <= proc.EFN(); ++i)
        nodes.push_back({2, kPageEF, kImageEF, a, p, i, proc.EFs[i].name});
      // Each processor ends with one simulation node, whose item is 0.
      nodes.push_back({2, kPageSim, kImageSim, a, p, 0, "Симуляция"});
    }
  }
  return nodes;
}

int FindTreeNode(const std::vector<TreeNode>& nodes, int page, int app, int proc, int item) {
  if (page == kPageStart) return -1;
  // A relation is shown under its matrix, which stays the current item.
  if (page == kPageRelProp) page = kPageTun;
  auto find = [&](auto&& match) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (match(nodes[i])) return static_cast<int>(i);
    return -1;
  };
  // Only set, matrix and estimator nodes are matched by item. An application node is matched by
  // app alone, and processor and simulation nodes by app and proc.
  const bool hasItem = page == kPageSet || page == kPageTun || page == kPageEF;
  int found = find([&](const TreeNode& n) {
    return n.kind == page && n.app == app && (page == kPageApp || n.proc == proc) &&
           (!hasItem || n.item == item);
  });
  // Fallbacks: if the item is gone, the processor's node is used, so a deleted estimator at (1, 2,
  // 5) selects processor 2 of application 1. If that is gone too, the application's node is used,
  // and -1 is returned when even that is missing.
  if (found < 0 && proc > 0) {
    found = find(
        [&](const TreeNode& n) { return n.kind == kPageProc && n.app == app && n.proc == proc; });
  }
  if (found < 0) {
    found = find([&](const TreeNode& n) { return n.kind == kPageApp && n.app == app; });
  }
  return found;
}

bool TreeMenuAppItemsVisible(const Workspace& ws) {
  const TApp* app = ws.Apps.Find(ws.CurApp);
  // Hidden when there is no current application and while its GoApp is set.
  return app && !app->GoApp;
}

}  // namespace vantrel
