#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editing/recovery.h"
#include "editing/tree_commands.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class RecoveryTest : public ::testing::Test {
 protected:
  RecoveryTest()
      : dir_(fs::temp_directory_path() /
             ("vantrel-recovery-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  ~RecoveryTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The folder does not exist until something is kept.
  fs::path dir_;
};

TEST_F(RecoveryTest, KeptCopiesReopenWithTheirNamesAndFiles) {
  Workspace ws;
  EditAddApp(ws);
  EditAddApp(ws);
  ws.Apps[1].name = "Печь";
  ws.Apps[1].FileName = "/home/u/plant.flt";
  ws.Apps[2].comment = "не сохранено";
  ASSERT_TRUE(RecoveryKeep(dir_, {&ws.Apps[1], &ws.Apps[2]}));

  const auto copies = RecoveryList(dir_);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].name, "Печь");
  EXPECT_EQ(copies[0].fileName, "/home/u/plant.flt");
  EXPECT_EQ(copies[1].name, "Приложение 2");
  EXPECT_EQ(copies[1].fileName, "");

  Workspace next;
  for (const RecoveryCopy& c : copies) ASSERT_TRUE(RecoveryOpen(next, c));
  ASSERT_EQ(next.AppN(), 2);
  EXPECT_EQ(next.CurApp, 2);
  EXPECT_EQ(next.Apps[1].FileName, "/home/u/plant.flt");
  EXPECT_EQ(next.Apps[2].FileName, "");
  EXPECT_EQ(next.Apps[1].name, "Печь");
  EXPECT_EQ(next.Apps[1].ProcN(), 1);
  EXPECT_EQ(next.Apps[2].comment, "не сохранено");
}

TEST_F(RecoveryTest, ANewSetReplacesTheOldAndDiscardingLeavesOtherFiles) {
  Workspace ws;
  EditAddApp(ws);
  EditAddApp(ws);
  ASSERT_TRUE(RecoveryKeep(dir_, {&ws.Apps[1], &ws.Apps[2]}));
  std::ofstream(dir_ / "notes.txt") << "the user's own file";
  ASSERT_TRUE(RecoveryKeep(dir_, {&ws.Apps[2]}));
  ASSERT_EQ(RecoveryList(dir_).size(), 1u);
  EXPECT_EQ(RecoveryList(dir_)[0].name, "Приложение 2");

  ASSERT_TRUE(RecoveryKeep(dir_, {}));
  EXPECT_TRUE(RecoveryList(dir_).empty());
  RecoveryDiscard(dir_);
  EXPECT_TRUE(fs::exists(dir_ / "notes.txt"));
  EXPECT_TRUE(RecoveryList(dir_ / "missing").empty());
}

TEST_F(RecoveryTest, ADamagedCopyIsRefusedWithTheFileMessageAndAddsNothing) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "app-01.flt") << "\r\n*=proc\r\nname=x\r\n";
  const auto copies = RecoveryList(dir_);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].name, "app-01");  // no note: the copy's own name
  Workspace ws;
  const Status s = RecoveryOpen(ws, copies[0]);
  EXPECT_FALSE(s);
  EXPECT_FALSE(s.message().empty());
  EXPECT_EQ(ws.AppN(), 0);
}

TEST_F(RecoveryTest, KeepingIntoAFolderThatCannotBeMadeFails) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  Workspace ws;
  EditAddApp(ws);
  EXPECT_FALSE(RecoveryKeep(dir_ / "file" / "recovery", {&ws.Apps[1]}));
}

}  // namespace
}  // namespace vantrel
