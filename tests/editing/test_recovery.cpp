// Recovery copies of unsaved applications: kept, offered again at start with their files, and
// damaged copies refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editing/recovery.h"
#include "editing/tree_commands.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named from the process id and the test name, so parallel runs and
// tests do not share copies.
class Recovery : public ::testing::Test {
 protected:
  Recovery()
      : dir_(fs::temp_directory_path() /
             ("vantrel-recovery-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  // The error_code overload keeps cleanup from throwing when the folder was never created.
  ~Recovery() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The folder does not exist until something is kept.
  fs::path dir_;
};

// Copies list back in the order they were kept; the second app shows its default name and an empty
// file name.
TEST_F(Recovery, KeptCopiesReopenWithTheirNamesAndFiles) {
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
  // Each opened copy is appended to the workspace and the last one becomes current, hence CurApp
  // 2.
  for (const RecoveryCopy& c : copies) ASSERT_TRUE(RecoveryOpen(next, c));
  ASSERT_EQ(next.AppN(), 2);
  EXPECT_EQ(next.CurApp, 2);
  EXPECT_EQ(next.Apps[1].FileName, "/home/u/plant.flt");
  EXPECT_EQ(next.Apps[2].FileName, "");
  EXPECT_EQ(next.Apps[1].name, "Печь");
  EXPECT_EQ(next.Apps[1].ProcN(), 1);
  EXPECT_EQ(next.Apps[2].comment, "не сохранено");
}

// A foreign file in the folder is not listed, and a keep with no apps deletes none of the earlier
// copies.
TEST_F(Recovery, NewCopiesFollowOldOnesAndOnlyGivenAreDiscarded) {
  Workspace ws;
  for (int i = 0; i < 3; ++i) EditAddApp(ws);
  std::vector<RecoveryCopy> first, second;
  ASSERT_TRUE(RecoveryKeep(dir_, {&ws.Apps[1], &ws.Apps[2]}, &first));
  ASSERT_EQ(first.size(), 2u);
  std::ofstream(dir_ / "notes.txt") << "the user's own file";
  // Copies declined at a start stay when the next closing keeps others.
  ASSERT_TRUE(RecoveryKeep(dir_, {&ws.Apps[3]}, &second));
  ASSERT_TRUE(RecoveryKeep(dir_, {}));
  auto copies = RecoveryList(dir_);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0], first[0]);
  EXPECT_EQ(copies[1], first[1]);
  EXPECT_EQ(copies[2], second[0]);
  EXPECT_EQ(copies[2].name, "Приложение 3");

  // Discard removes only the copies it is given, each with its .txt note, and leaves other copies
  // and foreign files.
  RecoveryDiscard(first);
  copies = RecoveryList(dir_);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].name, "Приложение 3");
  EXPECT_FALSE(fs::exists(dir_ / "app-01.txt"));  // the note goes with its copy
  EXPECT_TRUE(fs::exists(dir_ / "notes.txt"));
  // A folder that does not exist lists as empty rather than failing.
  EXPECT_TRUE(RecoveryList(dir_ / "missing").empty());
}

// Existing copies are numbered 7, 99 and 100; "app-x" and "app-" carry no number and are not
// listed. The new copy takes one past the largest, 101, and listing sorts by number, so app-100
// follows app-99 rather than preceding app-7 as text order would.
TEST_F(Recovery, CopiesKeepTheirOrderPastNinetyNine) {
  fs::create_directories(dir_);
  for (const char* stem : {"app-99", "app-100", "app-7", "app-x", "app-"})
    std::ofstream(dir_ / (std::string(stem) + ".flt")) << "";
  Workspace ws;
  EditAddApp(ws);
  std::vector<RecoveryCopy> kept;
  ASSERT_TRUE(RecoveryKeep(dir_, {&ws.Apps[1]}, &kept));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].file.filename(), "app-101.flt");
  std::vector<std::string> names;
  for (const RecoveryCopy& c : RecoveryList(dir_)) names.push_back(c.file.filename().string());
  EXPECT_EQ(names,
            (std::vector<std::string>{"app-7.flt", "app-99.flt", "app-100.flt", "app-101.flt"}));
}

// The question names each copy, adding its file's base name in brackets only when it has a file;
// the answer constants index the three button texts.
TEST_F(Recovery, OfferNamesEachFileAndWhatEachAnswerDoes) {
  const std::vector<RecoveryCopy> copies = {{"a", "Печь", "/home/u/plant.flt"}, {"b", "Новая", ""}};
  EXPECT_EQ(RecoveryQuestion(copies),
            "При прошлом закрытии остались несохранённые изменения приложений: Печь (plant.flt), "
            "Новая.\n\n«Открыть» — открыть их снова; «Позже» — оставить копии и спросить при "
            "следующем запуске; «Удалить» — удалить копии, изменения будут потеряны.");
  const auto answers = RecoveryAnswers();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[kRecoveryOpen], "Открыть");
  EXPECT_EQ(answers[kRecoveryLater], "Позже");
  EXPECT_EQ(answers[kRecoveryDiscard], "Удалить");
}

// A damaged copy is refused with the file's message.
TEST_F(Recovery, DamagedCopyIsRefusedAndAddsNothing) {
  // A copy with no note is listed under its file stem; opening it fails with a non-empty message
  // and adds no app.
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

// A plain file sits where a folder is needed, so the recovery folder beneath it cannot be created
// and keeping returns false.
TEST_F(Recovery, KeepingIntoAFolderThatCannotBeMadeFails) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  Workspace ws;
  EditAddApp(ws);
  EXPECT_FALSE(RecoveryKeep(dir_ / "file" / "recovery", {&ws.Apps[1]}));
}

}  // namespace
}  // namespace vantrel
