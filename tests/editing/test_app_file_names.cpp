// The names under which applications are saved and loaded: the .flt extension, the question
// before replacing a file, one file per open application.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "editing/app_file_names.h"
#include "editing/tree_commands.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The extension is compared case-sensitively. "plant.FLT" gets a second ".flt", "plantflt" has no
// dot and gets one, and a dot in a directory name does not count as an extension.
TEST(AppFileNames, SaveAsAppendsTheExtensionUnlessTheNameHasIt) {
  for (const auto& [chosen, written] : std::initializer_list<std::pair<const char*, const char*>>{
           {"plant", "plant.flt"},
           {"plant.flt", "plant.flt"},
           {"plant.FLT", "plant.FLT.flt"},
           {"plantflt", "plantflt.flt"},  // the load command would refuse "plantflt"
           {"/home/u/my.data/plant", "/home/u/my.data/plant.flt"},
           {"plant.txt", "plant.txt.flt"}}) {
    EXPECT_EQ(SaveAsFileName(chosen), written) << chosen;
  }
}

// Only a final extension of exactly "flt" in any case is accepted, with either path separator.
// "plant.flt.bak" and "plant.flt2" end in something else, and "plantflt" has no dot.
TEST(AppFileNames, LoadTakesOnlyFltFilesInAnyCase) {
  for (const auto& [path, ok] :
       std::initializer_list<std::pair<const char*, bool>>{{"plant.flt", true},
                                                           {"PLANT.FLT", true},
                                                           {"C:\\my.data\\plant.flt", true},
                                                           {"/home/u/my.data/plant.Flt", true},
                                                           {"plant.txt", false},
                                                           {"plant", false},
                                                           {"/home/u/my.data/plant", false},
                                                           {"plant.flt.bak", false},
                                                           {"plant.flt2", false},
                                                           {"plantflt", false}}) {
    EXPECT_EQ(AppFileTypeOk(path), ok) << path;
  }
}

// The table follows ask = exists && (!confirmed || appended). An appended extension means the
// dialog confirmed a different name, so (true, true, true) still asks. A file that does not exist
// never asks.
TEST(AppFileNames, AskBeforeReplacingWhatTheDialogDidNotConfirm) {
  struct Case {
    bool exists, confirmed, appended, ask;
  };
  for (const Case c : {Case{false, false, false, false}, Case{false, false, true, false},
                       Case{true, true, false, false}, Case{true, false, false, true},
                       Case{true, true, true, true}, Case{true, false, true, true}}) {
    EXPECT_EQ(AskBeforeReplacing(c.exists, c.confirmed, c.appended), c.ask)
        << c.exists << c.confirmed << c.appended;
  }
  // The question names only the last path component, not the directory.
  EXPECT_EQ(ReplaceFileQuestion("/tmp/x/plant.flt"), "Файл plant.flt уже существует. Заменить?");
}

TEST(AppFileNames, OneFileBelongsToOneOpenApplication) {
  // The process id makes the directory name differ between test processes running at once.
  const fs::path dir =
      fs::temp_directory_path() / ("vantrel-same-file-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "plant.flt") << "x";
  std::ofstream(dir / "other.flt") << "y";
  // The link lets the test check that a file reached through a symbolic link counts as the file it
  // points to.
  fs::create_symlink(dir / "plant.flt", dir / "link.flt");
  Workspace ws;
  EditAddApp(ws);
  EditAddApp(ws);
  EditAddApp(ws);
  ws.Apps[2].FileName = (dir / "plant.flt").string();
  ws.Apps[3].FileName = (dir / "new.flt").string();  // saved as a name not written yet
  struct Case {
    fs::path path;
    int except, app;
  };
  // AppOfFile returns the application holding the file, or 0 if none. Paths with "..", "." or a
  // link resolve to the same file, while sub/plant.flt is a different path. `except` skips that
  // application: plant.flt with except 2 gives 0, but new.flt with except 2 still finds
  // application 3.
  for (const Case& c : {Case{dir / "plant.flt", 0, 2}, Case{dir / "sub" / ".." / "plant.flt", 0, 2},
                        Case{dir / "link.flt", 0, 2}, Case{dir / "." / "new.flt", 0, 3},
                        Case{dir / "other.flt", 0, 0}, Case{dir / "sub" / "plant.flt", 0, 0},
                        Case{dir / "plant.flt", 2, 0}, Case{dir / "new.flt", 2, 3}}) {
    EXPECT_EQ(AppOfFile(ws, c.path.string(), c.except), c.app) << c.path << " " << c.except;
  }
  // The message uses the name as given (link.flt), not the name of the file the link points to.
  EXPECT_EQ(AlreadyOpenMessage((dir / "link.flt").string(), ws.Apps[2]),
            "Файл link.flt уже открыт как приложение Приложение 2.");
  EXPECT_EQ(SaveOverOpenMessage("/d/plant.flt", ws.Apps[2]),
            "Файл plant.flt уже открыт как приложение Приложение 2. Выберите другое имя.");
  // The directory is removed only if every expectation got this far without a fatal failure.
  fs::remove_all(dir);
}

// The recent files keep the last ten, the latest first, each file once.
TEST(AppFileNames, RecentFilesKeepTheLastTenLatestFirst) {
  // Twelve files are added one by one. Only the last ten survive: f12 first, down to f3 last, with
  // f1 and f2 dropped.
  std::vector<std::string> recent;
  for (int i = 1; i <= 12; ++i)
    recent = WithRecentFile(recent, "/d/f" + std::to_string(i) + ".flt");
  ASSERT_EQ(recent.size(), kRecentFiles);
  EXPECT_EQ(recent.front(), "/d/f12.flt");
  EXPECT_EQ(recent.back(), "/d/f3.flt");
  // f5 under another spelling moves to the front under the new spelling, and its old entry is
  // removed, so the size stays ten.
  recent = WithRecentFile(recent, "/d/sub/../f5.flt");  // the same file by another name
  ASSERT_EQ(recent.size(), kRecentFiles);
  EXPECT_EQ(recent.front(), "/d/sub/../f5.flt");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), "/d/f5.flt"), 0);
  // Removing an entry shortens the list to nine and leaves no copy of it.
  recent = WithoutRecentFile(recent, "/d/f12.flt");
  EXPECT_EQ(recent.size(), kRecentFiles - 1);
  EXPECT_EQ(std::count(recent.begin(), recent.end(), "/d/f12.flt"), 0);
}

}  // namespace
}  // namespace vantrel
