// The tree of the main window as plain nodes: order, pictures, the unsaved mark, finding a page's
// node and the popup menu's offer.

#include <gtest/gtest.h>

#include "editing/tree_commands.h"
#include "editing/tree_nodes.h"
#include "model/tables.h"

namespace vantrel {
namespace {

// Two applications: the first saved as plant.flt with two processors, the first of which has two
// sets, a matrix and an estimator; the second new.
struct TreeFixture {
  TreeFixture() {
    EditAddApp(ws);
    ws.Apps[1].FileName = "/data/my.plants/plant.flt";
    ws.CurProc = 1;
    EditAddVarSet(ws);
    EditAddEF(ws);
    EditAddProc(ws);
    EditAddApp(ws);
  }
  Workspace ws;
};

TEST(TreeNodes, ListEveryObjectInTreeOrderWithItsPositions) {
  TreeFixture f;
  f.ws.Apps[1].Procs[1].EFs[1].name = "КПД";
  const std::vector<TreeNode> expected = {
      {0, kPageApp, 1, 1, 0, 0, "Приложение 1 (plant.flt)"},
      {1, kPageProc, 38, 1, 1, 0, "Процессор 1"},
      {2, kPageSet, 26, 1, 1, 1, "Набор"},
      {2, kPageSet, 26, 1, 1, 2, "Набор"},
      {2, kPageTun, 9, 1, 1, 1, "Конфигурация"},
      {2, kPageEF, 6, 1, 1, 1, "КПД"},
      {2, kPageSim, 31, 1, 1, 0, "Симуляция"},
      {1, kPageProc, 38, 1, 2, 0, "Процессор 2"},
      {2, kPageSet, 26, 1, 2, 1, "Набор"},
      {2, kPageTun, 9, 1, 2, 1, "Конфигурация"},
      {2, kPageSim, 31, 1, 2, 0, "Симуляция"},
      {0, kPageApp, 1, 2, 0, 0, "Приложение 2 ()"},
      {1, kPageProc, 38, 2, 1, 0, "Процессор 1"},
      {2, kPageSet, 26, 2, 1, 1, "Набор"},
      {2, kPageTun, 9, 2, 1, 1, "Конфигурация"},
      {2, kPageSim, 31, 2, 1, 0, "Симуляция"},
  };
  EXPECT_EQ(TreeNodes(f.ws), expected);
}

TEST(TreeNodes, PicturesFollowTheModes) {
  struct Case {
    uint8_t mode;
    int appImage, procImage;
  };
  for (const Case c :
       {Case{kModeActive, 2, 38}, Case{kModeInactive, 3, 39}, Case{kModeSimulate, 1, 37}}) {
    SCOPED_TRACE(int(c.mode));
    Workspace ws;
    EditAddApp(ws);
    ws.Apps[1].ActMode = c.mode;
    ws.Apps[1].Procs[1].ActMode = c.mode;
    const auto nodes = TreeNodes(ws);
    EXPECT_EQ(nodes[0].image, c.appImage);
    EXPECT_EQ(nodes[1].image, c.procImage);
  }
}

TEST(TreeNodes, KeepEveryNodeOfALargeModel) {
  Workspace ws;
  EditAddApp(ws);
  TApp& app = ws.Apps[1];
  while (!app.Procs.Full()) ProcAddFull(app);
  for (TProcessor& proc : app.Procs)
    while (!proc.VSs.Full()) VSAdd(proc);
  const auto nodes = TreeNodes(ws);
  // The application, and per processor itself, its sets, its matrix and its simulation node.
  ASSERT_EQ(nodes.size(), size_t(1 + kMaxProcs * (1 + kMaxSets + 1 + 1)));
  EXPECT_EQ(nodes.back().kind, kPageSim);
  EXPECT_EQ(nodes.back().proc, kMaxProcs);
  EXPECT_EQ(nodes[nodes.size() - 3].item, kMaxSets);
}

// The application's node names its file without the folders.
TEST(TreeNodes, AppNodeNamesItsFileAndMarksUnsavedChanges) {
  TApp app;
  app.name = "Печь";
  struct Case {
    const char* file;
    bool unsaved;
    const char* text;
  };
  for (const Case& c :
       {Case{"", false, "Печь ()"}, Case{"", true, "Печь (*)"},
        Case{"plant.flt", false, "Печь (plant.flt)"}, Case{"plant.flt", true, "Печь (plant.flt*)"},
        Case{"/home/u/a.b/plant.flt", false, "Печь (plant.flt)"}}) {
    app.FileName = c.file;
    EXPECT_EQ(AppNodeText(app, c.unsaved), c.text) << c.file << c.unsaved;
  }
  Workspace ws;
  EditAddApp(ws);
  EditAddApp(ws);
  ws.Apps[1].FileName = ws.Apps[2].FileName = "/d/plant.flt";
  const auto nodes = TreeNodes(ws, [&](const TApp& a) { return &a == &ws.Apps[2]; });
  EXPECT_EQ(nodes[0].text, "Приложение 1 (plant.flt)");
  EXPECT_EQ(nodes[5].text, "Приложение 2 (plant.flt*)");
}

TEST(TreeNodes, FindTheNodeOfAPageOrItsNearestOwner) {
  TreeFixture f;
  const auto nodes = TreeNodes(f.ws);
  struct Case {
    int page, app, proc, item, node;
  };
  const Case cases[] = {
      {kPageApp, 2, 1, 1, 11},  // an application node whatever the processor
      {kPageProc, 1, 2, 0, 7},    {kPageSet, 1, 1, 2, 3},
      {kPageTun, 1, 2, 1, 9},     {kPageEF, 1, 1, 1, 5},
      {kPageSim, 1, 2, 0, 10},    {kPageVar, 1, 2, 3, 7},  // no node of its own: its processor's
      {kPageRelProp, 1, 2, 1, 9},                          // a relation: its matrix's
      {kPageEF, 1, 2, 4, 7},                               // a deleted estimator: its processor's
      {kPageProc, 2, 5, 0, 11},                            // a deleted processor: its application's
      {kPageApp, 3, 0, 0, -1},    {kPageStart, 1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindTreeNode(nodes, c.page, c.app, c.proc, c.item), c.node)
        << c.page << " " << c.app << " " << c.proc << " " << c.item;
  }
}

TEST(TreeNodes, MenuOffersAppCommandsOnlyWhenStoppedAndCurrent) {
  Workspace ws;
  EXPECT_FALSE(TreeMenuAppItemsVisible(ws));  // nothing open
  EditAddApp(ws);
  EXPECT_TRUE(TreeMenuAppItemsVisible(ws));
  ws.Apps[1].GoApp = true;
  EXPECT_FALSE(TreeMenuAppItemsVisible(ws));
  ws.Apps[1].GoApp = false;
  ws.CurApp = 0;  // after the current application was deleted
  EXPECT_FALSE(TreeMenuAppItemsVisible(ws));
}

}  // namespace
}  // namespace vantrel
