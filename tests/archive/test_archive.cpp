// The run archive: the first row makes the file, later rows append, a changed model rotates the
// old file aside, and a failed write leaves no half line behind.

#include "archive/archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "archive/columns.h"
#include "archive/lookup.h"
#include "engine/estimator.h"
#include "support/archive_fixture.h"

namespace vantrel {
namespace {

using testing::At;
using testing::FileLines;
using testing::ReadFile;
using testing::SplitCells;
using testing::WriteFile;

// The real calls, except that chosen writes stop half-way with a full disk.
class FullDiskFileSystem : public FileSystem {
 public:
  int failWrites = 0;
  int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (failWrites > 0) {
      --failWrites;
      [[maybe_unused]] ssize_t half = ::write(fd, data, size / 2);
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, size);
  }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Rename(const char* from, const char* to) override { return ::rename(from, to); }
  int Unlink(const char* path) override { return ::unlink(path); }
};

class ArchiveRun : public testing::ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    testing::SmallModel(ws, 2);
    ws.CurApp = 1;
    ws.CurProc = 1;
    arc = Path("arc.csv");
    ArchivePrepare(state, arc);
  }
  TProcessor& Proc() { return ws.Apps[1].Procs[1]; }
  Status Row(int second) {
    return ArchiveRunStep(state, ws, *ws.CurrentApp(), At(12, 9, 5, second));
  }
  std::string Value(int second, const std::string& column) {
    Result<std::string> r =
        ArchiveValueAt(arc, "12.03.2023", "9:05:" + std::to_string(second), column, state.Format);
    EXPECT_TRUE(r.ok()) << r.message();
    return r.ok() ? r.value() : "";
  }
  std::string PVColumn(int pos, const char* attr) {
    return "App1.Processor1.PV" + std::to_string(Proc().PVs[pos].Order) + "." + attr;
  }

  Workspace ws;
  ArchiveState state;
  std::string arc;
};

TEST_F(ArchiveRun, FirstRowCreatesTheFileAndLaterRowsAppend) {
  Proc().PVs[1].ProcValue = 1.5;
  ASSERT_TRUE(Row(10).ok());
  Proc().PVs[1].ProcValue = 2.5;
  ASSERT_TRUE(Row(20).ok());

  const auto lines = FileLines(arc);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], ArchiveHeaderLine(ws));
  EXPECT_EQ(state.HeaderHash, ArchiveDigest(lines[0]));
  EXPECT_EQ(state.HeaderHash, ArchiveHeaderHash(ws));
  EXPECT_TRUE(lines[1].starts_with("12.03.2023/9:05:10;"));
  EXPECT_EQ(SplitCells(lines[1]).size(), SplitCells(lines[0]).size());
  EXPECT_EQ(Value(20, PVColumn(1, "ProcValue")), "2.5");

  // Nothing is written while the application stands.
  ws.Apps[1].GoApp = false;
  ASSERT_TRUE(Row(30).ok());
  EXPECT_EQ(FileLines(arc).size(), 3u);
}

TEST(ArchiveDigest, IsLowerCaseHexMd5) {
  EXPECT_EQ(ArchiveDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(ArchiveDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
  Workspace ws;
  testing::SmallModel(ws, 1);
  const std::string hash = ArchiveHeaderHash(ws);
  ws.Apps[1].Procs[1].PVs[1].ProcValue = 7;
  EXPECT_EQ(ArchiveHeaderHash(ws), hash);
  PVAdd(ws.Apps[1].Procs[1]);
  EXPECT_NE(ArchiveHeaderHash(ws), hash);
}

TEST_F(ArchiveRun, AddedVariableRotatesAndReLaysTheOldRows) {
  Proc().PVs[1].ProcValue = 1;
  ASSERT_TRUE(Row(10).ok());
  const std::string before = ReadFile(arc);

  PVAdd(Proc());
  Proc().PVs[3].ProcValue = 3;
  Proc().PVs[1].ProcValue = 2;
  ASSERT_TRUE(Row(20).ok());

  EXPECT_EQ(ReadFile(Path("arc_old")), before);
  const auto lines = FileLines(arc);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], ArchiveHeaderLine(ws));
  EXPECT_EQ(SplitCells(lines[1]).size(), SplitCells(lines[0]).size());
  EXPECT_EQ(Value(10, PVColumn(1, "ProcValue")), "1");
  EXPECT_EQ(Value(10, PVColumn(3, "ProcValue")), "");  // the new variable had no value then
  EXPECT_EQ(Value(20, PVColumn(3, "ProcValue")), "3");
  EXPECT_EQ(state.HeaderHash, ArchiveDigest(lines[0]));

  ASSERT_TRUE(Row(30).ok());  // later rows go to the new file only
  EXPECT_EQ(ReadFile(Path("arc_old")), before);
}

// Structure changes between two rows: whether the old rows can be carried over depends on
// whether each positional column still names the same object.
struct RotationCase {
  const char* name;
  std::function<void(Workspace&)> change;
  bool relaid;
};

// Names the case in test listings (the default would print the object's bytes, addresses
// included, so the listed names would change from run to run).
void PrintTo(const RotationCase& c, std::ostream* os) {
  *os << c.name;
}

class ArchiveRotation : public ArchiveRun, public ::testing::WithParamInterface<RotationCase> {};

// The old file is kept whole when a position comes to name another object.
TEST_P(ArchiveRotation, KeepsOldFileWhole) {
  ProcAddFull(ws.Apps[1]);
  VSAdd(Proc());
  Proc().Tuns[1].Resize(3, 1);
  for (int i = 1; i <= 3; ++i) Proc().Tuns[1].HVOrder[i] = 10 + i;
  ASSERT_TRUE(Row(10).ok());
  const std::string before = ReadFile(arc);

  GetParam().change(ws);
  ASSERT_TRUE(Row(20).ok());
  EXPECT_EQ(ReadFile(Path("arc_old")), before);
  const auto lines = FileLines(arc);
  EXPECT_EQ(lines[0], ArchiveHeaderLine(ws));
  EXPECT_EQ(lines.size(), GetParam().relaid ? 3u : 2u);
  EXPECT_TRUE(lines.back().starts_with("12.03.2023/9:05:20;"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveRotation,
    ::testing::Values(
        RotationCase{"VariableAdded", [](Workspace& w) { PVAdd(w.Apps[1].Procs[1]); }, true},
        RotationCase{"ProcessorAdded", [](Workspace& w) { ProcAddFull(w.Apps[1]); }, true},
        RotationCase{"MatrixRowAppended",
                     [](Workspace& w) {
                       TTun& t = w.Apps[1].Procs[1].Tuns[1];
                       t.Resize(4, 1);
                       t.HVOrder[4] = 14;
                     },
                     true},
        RotationCase{"FirstProcessorDeleted", [](Workspace& w) { ProcDelete(w.Apps[1], 1); },
                     false},
        RotationCase{"FirstSetDeleted", [](Workspace& w) { VSDelete(w.Apps[1].Procs[1], 1); },
                     false},
        RotationCase{"MatrixRowDeleted",
                     [](Workspace& w) {
                       TTun& t = w.Apps[1].Procs[1].Tuns[1];
                       t.HVOrder[1] = t.HVOrder[2];
                       t.HVOrder[2] = t.HVOrder[3];
                       t.Resize(2, 1);
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveRun, RotationNeverOverwritesAnEarlierOldCopy) {
  ASSERT_TRUE(Row(10).ok());
  PVAdd(Proc());
  ASSERT_TRUE(Row(20).ok());
  const std::string first = ReadFile(Path("arc_old"));
  PVAdd(Proc());
  ASSERT_TRUE(Row(30).ok());
  EXPECT_EQ(ReadFile(Path("arc_old")), first);
  EXPECT_EQ(FileLines(Path("arc_old2")).size(), 3u);
  EXPECT_EQ(FileLines(arc).size(), 4u);
}

TEST(ArchiveOldName, CutsTheExtensionOfTheFileNameOnly) {
  const struct {
    const char* path;
    const char* old;
  } cases[] = {
      {"arc.csv", "arc_old"},
      {"arc", "arc_old"},
      {"data.v2/arc.csv", "data.v2/arc_old"},
      {"data.v2/arc", "data.v2/arc_old"},
      {"/srv/a.b/c.d/arc.x.csv", "/srv/a.b/c.d/arc_old"},
      {"arc.tar.gz", "arc_old"},
      {".arc.csv", ".arc_old"},
      {"dir/.arc", "dir/.arc_old"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveOldName(c.path), c.old) << c.path;
}

TEST_F(ArchiveRun, HistoryIsKeptAcrossProgramStarts) {
  ASSERT_TRUE(Row(10).ok());
  ASSERT_TRUE(Row(20).ok());

  // A new start: a fresh state, the same model.
  ArchiveState restarted;
  ArchivePrepare(restarted, arc);
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 30)).ok());
  auto lines = FileLines(arc);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(restarted.HeaderHash, state.HeaderHash);
  EXPECT_FALSE(std::filesystem::exists(Path("arc_old")));

  // Another start with a changed model rotates instead of replacing the file.
  PVAdd(Proc());
  ArchiveState again;
  ArchivePrepare(again, arc);
  ASSERT_TRUE(ArchiveRunStep(again, ws, *ws.CurrentApp(), At(12, 9, 5, 40)).ok());
  EXPECT_EQ(FileLines(Path("arc_old")).size(), 4u);
  lines = FileLines(arc);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], ArchiveHeaderLine(ws));
  EXPECT_EQ(Value(10, PVColumn(1, "Order")), std::to_string(Proc().PVs[1].Order));
}

// Look-ups take the rows as ordered by time: a row earlier than the file's last (another run's
// clock, a clock set back) starts the file afresh, and the old one is kept as rotation keeps it.
TEST_F(ArchiveRun, NoRowIsEverWrittenBeforeTheLastRowOfTheFile) {
  ASSERT_TRUE(Row(30).ok());
  ASSERT_TRUE(Row(40).ok());
  const std::string firstRun = ReadFile(arc);

  ArchiveState restarted;  // a new start whose clock is behind the file's
  ArchivePrepare(restarted, arc);
  ws.Apps[1].CurTime = 1;
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 20)).ok());
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 20)).ok());  // same time
  EXPECT_EQ(ReadFile(Path("arc_old")), firstRun);
  EXPECT_EQ(FileLines(arc).size(), 3u);

  // Within a run: the clock set back by ten seconds, and again with a changed model.
  const std::string secondRun = ReadFile(arc);
  ws.Apps[1].CurTime = 2;
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 10)).ok());
  EXPECT_EQ(ReadFile(Path("arc_old2")), secondRun);
  PVAdd(Proc());
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 5)).ok());
  EXPECT_EQ(FileLines(Path("arc_old3")).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Path("arc_old4")));
  const auto lines = FileLines(arc);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], ArchiveHeaderLine(ws));
  EXPECT_EQ(Value(5, "App1.CurTime"), "2");
}

TEST_F(ArchiveRun, EarlierFileWithOtherObjectsIsKeptWhole) {
  VSAdd(Proc());
  ASSERT_TRUE(Row(10).ok());
  const std::string before = ReadFile(arc);
  // Same header after a restart, but set 1 is now another set.
  VSDelete(Proc(), 1);
  VSAdd(Proc());
  ArchiveState restarted;
  ArchivePrepare(restarted, arc);
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 20)).ok());
  EXPECT_EQ(ReadFile(Path("arc_old")), before);
  EXPECT_EQ(FileLines(arc).size(), 2u);
}

TEST_F(ArchiveRun, EstimatorsReadFromAFileKeepTheHistory) {
  EFAdd(Proc());  // made in this session: it has an identity
  ASSERT_TRUE(Row(10).ok());
  Proc().EFs[1].order = 0;  // after saving and loading again it has none
  ArchiveState restarted;
  ArchivePrepare(restarted, arc);
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 20)).ok());
  EXPECT_EQ(FileLines(arc).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(Path("arc_old")));
}

// An estimator that writes into no variable still archives its current value.
TEST_F(ArchiveRun, EstimatorWithoutOutputArchivesItsValue) {
  TEF& ef = Proc().EFs[EFAdd(Proc())];
  ef.PVNum = 1;
  ef.PVID[1] = 1;
  ef.PVorder[1] = Proc().PVs[1].Order;
  ef.K[1] = 2;
  ef.c = 1;
  struct Case {
    double x;
    int second;
    const char* archived;  // 2 x + 1
  };
  const Case cases[] = {{3, 10, "7"}, {4.25, 20, "9.5"}};
  for (const Case& c : cases) {
    Proc().PVs[1].CorrValue = c.x;
    EFEvaluate(Proc(), ef);
    ASSERT_TRUE(Row(c.second).ok());
  }
  for (const Case& c : cases) EXPECT_EQ(Value(c.second, "App1.Processor1.EF1.output"), c.archived);
}

TEST_F(ArchiveRun, ChoosingAnotherFileChecksItBeforeTheNextRow) {
  ASSERT_TRUE(Row(10).ok());
  const std::string other = Path("other.csv");
  WriteFile(other, "SystemTime;Foreign.column;\r\n12.03.2023/9:00:00;x;\r\n");
  ArchiveUseFile(state, other);
  EXPECT_TRUE(state.ArchiveReady);
  arc = other;
  ASSERT_TRUE(Row(20).ok());
  EXPECT_EQ(FileLines(Path("other_old")).size(), 2u);
  const auto lines = FileLines(other);
  ASSERT_EQ(lines.size(), 3u);  // new header, the old row re-laid, the new row
  EXPECT_EQ(lines[0], ArchiveHeaderLine(ws));
  EXPECT_EQ(Value(10, "SystemTime"), "12.03.2023/9:00:00");

  // The "..." button: the file waits for the next prepare, and a missing file is created.
  const std::string third = Path("third.csv");
  ArchiveChooseFile(state, third);
  EXPECT_FALSE(state.ArchiveReady);
  ASSERT_TRUE(Row(30).ok());
  EXPECT_FALSE(std::filesystem::exists(third));
  ArchivePrepare(state, third);
  ASSERT_TRUE(Row(30).ok());
  EXPECT_EQ(FileLines(third).size(), 2u);
}

TEST_F(ArchiveRun, FailedWriteLeavesNoHalfLineAndTheNextOneSucceeds) {
  FullDiskFileSystem fs;
  ASSERT_TRUE(ArchiveRunStep(state, ws, *ws.CurrentApp(), At(12, 9, 5, 10), fs).ok());
  const std::string before = ReadFile(arc);

  fs.failWrites = 1;
  const Status failed = ArchiveRunStep(state, ws, *ws.CurrentApp(), At(12, 9, 5, 20), fs);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find("Ошибка записи файла"), std::string::npos) << failed.message();
  EXPECT_NE(failed.message().find("arc.csv"), std::string::npos);
  EXPECT_EQ(ReadFile(arc), before);

  ASSERT_TRUE(ArchiveRunStep(state, ws, *ws.CurrentApp(), At(12, 9, 5, 30), fs).ok());
  const auto lines = FileLines(arc);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[2].starts_with("12.03.2023/9:05:30;"));

  // A rotation that cannot write the new file leaves the archive and no stray copy.
  const std::string full = ReadFile(arc);
  PVAdd(Proc());
  fs.failWrites = 1;
  EXPECT_FALSE(ArchiveRunStep(state, ws, *ws.CurrentApp(), At(12, 9, 5, 40), fs).ok());
  EXPECT_EQ(ReadFile(arc), full);
  EXPECT_FALSE(std::filesystem::exists(Path("arc_old")));
  ASSERT_TRUE(ArchiveRunStep(state, ws, *ws.CurrentApp(), At(12, 9, 5, 50), fs).ok());
  EXPECT_EQ(ReadFile(Path("arc_old")), full);
  EXPECT_EQ(FileLines(arc).size(), 4u);  // header, the two rows re-laid, the new row
}

TEST_F(ArchiveRun, AFolderThatComesBackGetsAFreshFile) {
  const std::string sub = Path("sub");
  std::filesystem::create_directories(sub);
  arc = sub + "/arc.csv";
  ArchiveUseFile(state, arc);
  ASSERT_TRUE(Row(10).ok());
  std::filesystem::remove_all(sub);
  const Status failed = Row(20);
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(std::filesystem::exists(sub));
  std::filesystem::create_directories(sub);
  ASSERT_TRUE(Row(30).ok());
  EXPECT_EQ(FileLines(arc).size(), 2u);
}

TEST_F(ArchiveRun, AppendsAfterALastLineCutShort) {
  ASSERT_TRUE(Row(10).ok());
  const std::string whole = ReadFile(arc);
  WriteFile(arc, whole + "12.03.2023/9:05:1");  // a crash in the middle of a row
  ArchiveState restarted;
  ArchivePrepare(restarted, arc);
  ASSERT_TRUE(ArchiveRunStep(restarted, ws, *ws.CurrentApp(), At(12, 9, 5, 20)).ok());
  const auto lines = FileLines(arc);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "12.03.2023/9:05:1");
  EXPECT_TRUE(lines[3].starts_with("12.03.2023/9:05:20;"));
}

}  // namespace
}  // namespace vantrel
