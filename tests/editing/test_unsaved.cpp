// The unsaved mark: an application counts as changed when saving it would write other bytes.

#include <gtest/gtest.h>

#include "editing/tree_commands.h"
#include "editing/unsaved.h"
#include "model/tables.h"

namespace vantrel {
namespace {

TEST(SavedStates, AnApplicationIsChangedWhenItWouldSaveOtherBytes) {
  Workspace ws;
  EditAddApp(ws);
  EditAddApp(ws);
  TApp& app = ws.Apps[1];
  SavedStates saved;
  EXPECT_TRUE(saved.Changed(app));  // nothing remembered: a reopened recovery copy
  saved.Remember(app);
  EXPECT_FALSE(saved.Changed(app));
  EXPECT_TRUE(saved.Changed(ws.Apps[2]));  // remembered by application, not by position

  app.comment = "нагрев";
  EXPECT_TRUE(saved.Changed(app));
  app.comment.clear();  // back to what the file holds
  EXPECT_FALSE(saved.Changed(app));
  app.FileName = "/d/other.flt";  // not part of the file
  EXPECT_FALSE(saved.Changed(app));
  app.Procs[1].PVs[PVAdd(app.Procs[1])].name = "TI101";
  EXPECT_TRUE(saved.Changed(app));
  saved.Remember(app);
  EXPECT_FALSE(saved.Changed(app));
}

}  // namespace
}  // namespace vantrel
