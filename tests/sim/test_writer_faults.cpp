// The writers of a run session (the application file, the scenario file, the archive row with
// and without a rotation) meeting a full disk or a vanished folder half-way. Whatever happens,
// the message names the file and the system's error; an application or scenario file keeps its
// previous content and the archive every earlier row and no part of the failed one; no temporary
// file or stray copy is left; and the next try after the fault is cleared succeeds. They are
// tested together, at the layer that links them all, because they share the FileSystem seam and
// these promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "archive/archive.h"
#include "archive/columns.h"
#include "files/app_file.h"
#include "model/tables.h"
#include "sim/scenario_file.h"
#include "support/archive_fixture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::At;
using testing::FileLines;
using testing::ReadFile;

enum class Fault { kDiskFull, kFolderRemovedHalfWay, kFolderRemovedBefore };
enum class Writer { kAppFile, kScenario, kArchiveRow, kArchiveRotation };

// The system's calls, except that the first write carrying data stops after half its bytes. Then
// a full disk refuses every later write with ENOSPC, while a removed folder is deleted with all
// it holds and the calls go on for real, so that the system itself decides what fails next.
class FaultInjector : public FileSystem {
 public:
  FaultInjector(Fault fault, fs::path folder) : fault_(fault), folder_(std::move(folder)) {}
  bool armed = true;

  int Open(const char* path, int flags, mode_t mode) override {
    return real_.Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (!armed || size == 0 || fault_ == Fault::kFolderRemovedBefore) {
      return real_.Write(fd, data, size);
    }
    if (struck_) {
      if (fault_ == Fault::kDiskFull) {
        errno = ENOSPC;
        return -1;
      }
      return real_.Write(fd, data, size);
    }
    struck_ = true;
    const ssize_t n = real_.Write(fd, data, std::max<size_t>(size / 2, 1));
    if (fault_ == Fault::kFolderRemovedHalfWay) fs::remove_all(folder_);
    return n;
  }
  int Fsync(int fd) override { return real_.Fsync(fd); }
  int Close(int fd) override { return real_.Close(fd); }
  int Rename(const char* from, const char* to) override { return real_.Rename(from, to); }
  int Unlink(const char* path) override { return real_.Unlink(path); }

 private:
  Fault fault_;
  fs::path folder_;
  bool struck_ = false;
  FileSystem& real_ = RealFileSystem();
};

class WriterFaults : public testing::ArchiveTest,
                     public ::testing::WithParamInterface<std::tuple<Writer, Fault>> {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    folder_ = dir_ / "data";
    fs::create_directories(folder_);
    testing::SmallModel(ws_, 3);
    ws_.CurApp = 1;
    ws_.CurProc = 1;
    scn_.Name = "Скачок расхода";
    scn_.Comment = "До сбоя";
    scn_.Count = 2;
    for (int k = 1; k <= 2; ++k) {
      TAction& a = scn_.Actions[k];
      a.ID = a.Num = k;
      a.VSName = "Набор";
      a.VarType = "CV";
      a.VarName = "Т-10" + std::to_string(k);
      a.Param = "ReqMode";
      a.ParamValue = 1.0 / 3;
    }
  }

  Writer writer() const { return std::get<0>(GetParam()); }
  Fault fault() const { return std::get<1>(GetParam()); }

  std::string Target() const {
    switch (writer()) {
      case Writer::kAppFile:
        return (folder_ / "установка.flt").string();
      case Writer::kScenario:
        return (folder_ / "скачок.scn").string();
      default:
        return (folder_ / "arc.csv").string();
    }
  }

  Status Save(FileSystem& fs, int second) {
    switch (writer()) {
      case Writer::kAppFile:
        return AppFileWrite(ws_.Apps[1], Target(), fs);
      case Writer::kScenario:
        return SaveScenario(scn_, Target(), fs);
      default:
        return ArchiveRunStep(archive_, ws_, *ws_.CurrentApp(), At(12, 9, 5, second), fs);
    }
  }

  // The state before the fault, written without one, and the change that the next save writes.
  void WritePrevious() {
    if (writer() == Writer::kArchiveRow || writer() == Writer::kArchiveRotation) {
      ArchivePrepare(archive_, Target());
    }
    ASSERT_TRUE(Save(RealFileSystem(), 10).ok());
    if (writer() == Writer::kArchiveRow || writer() == Writer::kArchiveRotation) {
      ASSERT_TRUE(Save(RealFileSystem(), 20).ok());
    }
    ws_.Apps[1].comment = "после сбоя";
    scn_.Comment = "После сбоя";
    if (writer() == Writer::kArchiveRotation) PVAdd(ws_.Apps[1].Procs[1]);
  }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename());
    return names;
  }

  Workspace ws_;
  TScenario scn_;
  ArchiveState archive_;
  fs::path folder_;
};

// Each writer keeps what was written, names the file and recovers.
TEST_P(WriterFaults, KeepAndRecover) {
  WritePrevious();
  const std::string before = ReadFile(Target());
  const std::set<std::string> listing = Listing();
  const std::string target = Target();

  FaultInjector injector(fault(), folder_);
  if (fault() == Fault::kFolderRemovedBefore) fs::remove_all(folder_);
  const Status failed = Save(injector, 30);
  ASSERT_FALSE(failed.ok());
  const int expected = fault() == Fault::kDiskFull ? ENOSPC : ENOENT;
  EXPECT_NE(failed.message().find("\"" + target + "\""), std::string::npos) << failed.message();
  EXPECT_NE(failed.message().find(std::strerror(expected)), std::string::npos) << failed.message();
  if (fault() == Fault::kDiskFull) {
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_EQ(Listing(), listing);  // no temporary file, no "_old" copy
  } else {
    EXPECT_FALSE(fs::exists(folder_));  // the failed write did not bring the folder back
  }

  // The fault cleared: space freed, or the folder made again.
  injector.armed = false;
  fs::create_directories(folder_);
  ASSERT_TRUE(Save(injector, 40).ok());

  switch (writer()) {
    case Writer::kAppFile: {
      EXPECT_EQ(ReadFile(target), AppFileBytes(ws_.Apps[1]));
      EXPECT_TRUE(AppFileRead(target).ok());
      break;
    }
    case Writer::kScenario: {
      TScenario back;
      ASSERT_TRUE(LoadScenario(back, target).ok());
      EXPECT_EQ(ScenarioFileBytes(back), ScenarioFileBytes(scn_));
      break;
    }
    case Writer::kArchiveRow:
    case Writer::kArchiveRotation: {
      const auto lines = FileLines(target);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), ArchiveHeaderLine(ws_));
      EXPECT_TRUE(lines.back().starts_with("12.03.2023/9:05:40;")) << lines.back();
      if (fault() != Fault::kDiskFull) {
        EXPECT_EQ(lines.size(), 2u);  // the old rows went with the folder
      } else {
        // Every earlier row (re-laid under the new header after a rotation) and the new one.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_TRUE(lines[1].starts_with("12.03.2023/9:05:10;"));
        EXPECT_TRUE(lines[2].starts_with("12.03.2023/9:05:20;"));
        if (writer() == Writer::kArchiveRow) {
          EXPECT_EQ(ReadFile(target).substr(0, before.size()), before);
        } else {
          EXPECT_EQ(ReadFile(ArchiveOldName(target)), before);
        }
      }
      break;
    }
  }
}

const char* Name(Writer w) {
  static const char* const kNames[] = {"AppFile", "Scenario", "ArchiveRow", "Rotation"};
  return kNames[static_cast<int>(w)];
}

const char* Name(Fault f) {
  static const char* const kNames[] = {"DiskFull", "FolderGoneMidway", "FolderGoneFirst"};
  return kNames[static_cast<int>(f)];
}

// Test listings print the writer and the fault by name.
void PrintTo(Writer w, std::ostream* os) {
  *os << Name(w);
}
void PrintTo(Fault f, std::ostream* os) {
  *os << Name(f);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Writer, Fault>>& info) {
  return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    All, WriterFaults,
    ::testing::Combine(::testing::Values(Writer::kAppFile, Writer::kScenario, Writer::kArchiveRow,
                                         Writer::kArchiveRotation),
                       ::testing::Values(Fault::kDiskFull, Fault::kFolderRemovedHalfWay,
                                         Fault::kFolderRemovedBefore)),
    CaseName);

}  // namespace
}  // namespace vantrel
