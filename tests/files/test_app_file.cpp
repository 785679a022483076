// The application file: round trips, the exact text written, tolerated variations, and damaged
// files refused without a crash.

#include "files/app_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/codepage.h"
#include "model/tables.h"
#include "model/text.h"
#include "support/app_samples.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::ExpectLoadedAs;

// Test texts are written in UTF-8 and converted to code page 1251, the encoding of the file's
// bytes, before parsing. A failed parse is recorded as a test failure and gives null.
std::unique_ptr<TApp> ParseText(const std::string& utf8) {
  auto r = AppFileParse(Utf8ToCp1251(utf8));
  EXPECT_TRUE(r.ok()) << r.message();
  return r.ok() ? std::move(*r) : nullptr;
}

// 1-based number of the first line that starts with `prefix`, looking from the first line that
// starts with `after` on.
int LineOf(const std::string& text, std::string_view prefix, std::string_view after = "") {
  std::istringstream in(text);
  std::string line;
  // Counting starts at the line that starts with after, so that line itself can also be the match.
  bool armed = after.empty();
  for (int n = 1; std::getline(in, line); ++n) {
    if (!armed && line.starts_with(after)) armed = true;
    if (armed && line.starts_with(prefix)) return n;
  }
  // A missing line fails the test and gives 0.
  ADD_FAILURE() << "no line " << prefix;
  return 0;
}

// Replaces the first occurrence only; a missing `from` is a test failure and leaves the text
// unchanged.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text. This matters for the unknown-keys case, whose
  // replacement ends with "\r\n\r\n*=" again; searching from the start of it would loop forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class AppFile : public ::testing::Test {
 protected:
  // Each test gets its own directory under the system temporary directory, named after the test
  // and emptied first, so files left by an earlier run cannot affect it.
  void SetUp() override {
    SetDecimalSeparator('.');
    dir_ = fs::temp_directory_path() /
           ("vantrel_appfile_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetDecimalSeparator('.');
    fs::remove_all(dir_);
  }
  // Reads the file's raw bytes without any conversion of line ends.
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(AppFile, RoundTripKeepsEveryRecordTheFileHolds) {
  const auto saved = testing::FullApp();
  // A file written under a comma locale reads back under a point locale and the other way round.
  for (const char sep : {'.', ','}) {
    SCOPED_TRACE(std::string("separator ") + sep);
    SetDecimalSeparator(sep);
    const fs::path path = dir_ / "full.flt";
    ASSERT_TRUE(AppFileWrite(*saved, path));
    // Reading happens under the other separator, so a file written with either separator must read
    // back the same.
    SetDecimalSeparator(sep == '.' ? ',' : '.');
    auto loaded = AppFileRead(path);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    ExpectLoadedAs(*saved, **loaded);
  }
}

TEST_F(AppFile, RealsAreWrittenWithAllTheirDigits) {
  const std::string text = AppFileText(*testing::FullApp());
  EXPECT_NE(text.find("\r\ntimeCounter=1.2345678E04\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\ntimeSave=0.012345\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nexpression=X1>=0.5\r\n"), std::string::npos);
}

TEST_F(AppFile, GoldenStartOfANewApplication) {
  Workspace ws;
  // The first application is numbered 1, since Apps is 1-based.
  ASSERT_EQ(AppAddWithProcessor(ws), 1);
  const fs::path path = dir_ / "new.flt";
  ASSERT_TRUE(AppFileWrite(ws.Apps[1], path));
  const std::string bytes = Bytes(path);
  // The expected bytes are in code page 1251. The file opens with an empty line, and each section
  // header is preceded by one.
  const std::string start =
      "\r\n*=app\r\n"
      "name=\xCF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5 1\r\n"  // Приложение 1
      "comment=\r\nProcN=1\r\ntimeStep=1\r\ntimeCounter=0\r\ntimeSave=1\r\nCurTime=0\r\n"
      "timeUnit=\xEC\xE8\xED\r\n"  // мин
      "SimMode=true\r\nGoApp=false\r\nrunN=10\r\nstatus=0\r\nActMode=2\r\nReqMode=2\r\n"
      "OrderN=1\r\nPacketGo=true\r\n"
      "\r\n*=proc\r\n"
      "name=\xCF\xF0\xEE\xF6\xE5\xF1\xF1\xEE\xF0 1\r\n";  // Процессор 1
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  EXPECT_TRUE(bytes.ends_with("\r\n\r\n*=end\r\n"));
}

TEST_F(AppFile, WhatTheWriterLeavesOut) {
  auto app = testing::SmallApp();
  TProcessor& proc = app->Procs[1];
  TunAdd(proc);             // a matrix with HVN = 0
  proc.xls.loaded = false;  // a named workbook is kept even when it is not loaded
  std::string text = AppFileText(*app);
  EXPECT_NE(text.find("\r\nXLSfileName=книга.xls\r\nXLSvarColN=1\r\n"), std::string::npos);

  // Isolates the last tun section, from its header up to the empty line before the next header.
  const size_t tun = text.rfind("*=tun\r\n");
  const size_t end = text.find("\r\n\r\n*=", tun);
  const std::string section = text.substr(tun, end - tun);
  // Twelve line ends: the header and the key lines, with no further lines for this matrix.
  EXPECT_EQ(std::count(section.begin(), section.end(), '\n'), 12) << section;

  // With a default descriptor, no XLS key is written at all.
  proc.xls = XlsDescriptor{};
  text = AppFileText(*app);
  EXPECT_EQ(text.find("XLS"), std::string::npos);
}

// Changes that a reader must take in its stride: each variant reads as the file it came from.
TEST_F(AppFile, ToleratedVariationsReadTheSame) {
  const std::string base = AppFileText(*testing::SmallApp());
  // Variants are compared with the base once read and written again, the form the writer gives to
  // what the parser keeps.
  const std::string expected = AppFileText(*ParseText(base));

  // Reverses the key lines between a header and the empty line after it; the +2 keeps the CRLF of
  // the last key line. getline splits on '\n' and leaves the '\r' in each line, so adding "\n"
  // restores CRLF endings.
  auto reverseSection = [](std::string text, std::string_view header) {
    const size_t begin = text.find(header) + header.size();
    const size_t end = text.find("\r\n\r\n*=", begin) + 2;
    std::vector<std::string> lines;
    std::istringstream in(text.substr(begin, end - begin));
    for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
    std::string reversed;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed += *it;
    return text.replace(begin, end - begin, reversed);
  };
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"LF line ends only", ReplaceAll(base, "\r\n", "\n")},
      {"keys in another order",
       reverseSection(reverseSection(reverseSection(base, "*=app\r\n"), "*=proc\r\n"), "*=pv\r\n")},
      {"unknown keys everywhere", ReplaceAll(base, "\r\n\r\n*=", "\r\nfoo=1\r\nbar\r\n\r\n*=")},
      {"keys in upper case", ReplaceAll(ReplaceAll(base, "\r\nOrder=", "\r\nORDER="),
                                        "\r\nTimeDelay=", "\r\nTIMEDELAY=")},
      {"trends skipped", Replace(base, "\r\n*=end", "\r\n*=trends\r\nname=Тренд\r\n\r\n*=end")},
      {"text after the end", base + "junk\r\n*=proc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = ParseText(c.text);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(AppFileText(*app), expected);
  }
}

TEST_F(AppFile, ReaderRules) {
  const std::string base = AppFileText(*testing::SmallApp());
  // Replace touches only the first match, so only the application's own name key becomes "NAME=x".
  std::string text = Replace(base, "name=Малое", "NAME=x");  // keys without regard to case
  text = Replace(text, "\r\nVesCV=", "\r\nvescv=");
  text = Replace(text, "\r\nControlMode=1", "\r\nControlMode=7");  // above 1 is automatic
  text = Replace(text, "\r\nisAlive=17", "\r\nisAlive=5");         // written, never read
  text = Replace(text, "\r\nSimMode=true", "\r\nSimMode=false");
  auto app = ParseText(text);
  ASSERT_NE(app, nullptr);
  const TProcessor& proc = app->Procs[1];
  EXPECT_EQ(app->name, "x");
  EXPECT_EQ(proc.VesCV, 12345.678);
  EXPECT_EQ(proc.ControlMode, 1);
  EXPECT_EQ(proc.isAlive, 0);
  EXPECT_FALSE(proc.OPCmode);  // saved as true
  EXPECT_TRUE(proc.InitInnoToZero);
}

TEST_F(AppFile, ListsAndRowsNeverReachPastTheirArea) {
  const std::string base = AppFileText(*testing::SmallApp());
  std::string longList = "K=";
  for (int i = 0; i < 150; ++i) longList += "7 ";
  // The PVID list gets four numbers where a single one is read.
  std::string text = Replace(base, "\r\nPVID=2 \r\n", "\r\nPVID=2 3 4 5 \r\n");
  // 150 entries in the K list must not write past it.
  text = Replace(text, "\r\nK=1 \r\n", "\r\n" + longList + "\r\n");
  // The Ctrl row gets five values and row 4 is beyond HVN = 3; neither may reach outside the
  // 3-column matrix.
  text = Replace(text, "\r\nCtrl=3\r\n1=", "\r\nCtrl=4\r\n1=1 1 1 1 1 ");
  text = Replace(text, "\r\nKmodel=3\r\n", "\r\n4=1 1\r\nKmodel=3\r\n");  // a fourth row
  const size_t row = text.find("\r\n1=", text.find("\r\nKmodel=3\r\n")) + 2;
  // The first Kmodel row becomes five 9s, of which only the matrix's columns are taken.
  text.replace(row, text.find("\r\n", row) - row, "1=9 9 9 9 9");
  auto app = ParseText(text);
  ASSERT_NE(app, nullptr);
  const TProcessor& proc = app->Procs[1];
  EXPECT_EQ(proc.EFs[1].PVID[1], 2);
  EXPECT_EQ(proc.EFs[1].PVID[2], 0);  // only PVNum elements are taken
  EXPECT_EQ(proc.EFs[1].K[1], 7);
  EXPECT_EQ(proc.EFs[1].K[2], 1);
  const TTun& tun = proc.Tuns[1];
  EXPECT_EQ(tun.HVN(), 3);
  EXPECT_EQ(tun.VVN(), 2);
  EXPECT_EQ(tun.Ctrl(1, 2), 1);
  EXPECT_EQ(tun.Kmodel(1, 2), 9);
}

TEST_F(AppFile, DamagedFilesFailWithTheLineAndNeverCrash) {
  SetDecimalSeparator('.');
  const std::string base = AppFileText(*testing::SmallApp());
  const int endLine = LineOf(base, "*=end");
  // The cut falls just after the CRLF before "Kalman=", so the file ends on a whole line; the
  // error is expected at the last line kept.
  const size_t pvCut = base.find("\r\nKalman=", base.find("*=pv"));
  const size_t tfCut = base.find("\r\ntyp=", base.find("\r\nTF=3\r\n"));
  std::mt19937 rng(7);
  // 4096 bytes from a fixed-seed generator; any line number is accepted for them.
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(rng());

  struct Case {
    const char* what;
    std::string text;
    int line;  // 0: any line
  };
  const Case cases[] = {
      {"too many processors", Replace(base, "ProcN=1", "ProcN=21"), LineOf(base, "ProcN=")},
      {"too many variables", Replace(base, "\r\nPVN=5", "\r\nPVN=101"), LineOf(base, "PVN=")},
      {"negative count", Replace(base, "\r\nVSN=1", "\r\nVSN=-1"), LineOf(base, "VSN=")},
      {"set too large", Replace(base, "\r\nVarN=5", "\r\nVarN=101"), LineOf(base, "VarN=")},
      {"matrix too large", Replace(base, "\r\nHVN=3", "\r\nHVN=101"), LineOf(base, "HVN=")},
      {"ends inside a section", base.substr(0, pvCut + 2), LineOf(base, "Kalman=", "*=pv") - 1},
      {"ends inside a transfer function", base.substr(0, tfCut + 2),
       LineOf(base, "typ=", "TF=3") - 1},
      {"ends before the end header", base.substr(0, base.size() - 9), endLine - 2},
      {"first section is not app", Replace(base, "*=app", "*=proc"), 2},
      {"no section at all", "name=x\r\ncomment=y\r\n", 2},
      {"empty file", "", 1},
      {"binary garbage", garbage, 0},
      {"a real that is a separator", Replace(base, "timeStep=1", "timeStep=."),
       LineOf(base, "timeStep=")},
      {"an integer that is a word", Replace(base, "runN=10", "runN=x"), LineOf(base, "runN=")},
      {"a byte out of range", Replace(base, "\r\nstatus=0", "\r\nstatus=256"),
       LineOf(base, "status=")},
      {"a flag out of range", Replace(base, "\r\nCtrl=3\r\n1=", "\r\nCtrl=3\r\n1=300 "),
       LineOf(base, "1=", "Ctrl=3")},
      {"fewer variables than counted", Replace(base, "\r\nPVN=5", "\r\nPVN=6"), endLine},
      {"fewer processors than counted", Replace(base, "ProcN=1", "ProcN=2"), endLine},
      {"a section missing", Replace(base, "\r\nServerN=1", "\r\nServerN=0"),
       LineOf(base, "*=server")},
      {"a header inside a matrix block", Replace(base, "\r\n**=end TF", "\r\n*=pv"),
       LineOf(base, "**=end TF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = AppFileParse(Utf8ToCp1251(c.text));
    ASSERT_FALSE(r.ok());
    // Every message must start with "строка " and, where a line is given, with that line number
    // and a colon. Cutting the last 9 bytes removes "\r\n*=end\r\n" and leaves the last key line,
    // two lines above the end header, as the last line.
    const std::string expected = c.line ? "строка " + std::to_string(c.line) + ":" : "строка ";
    EXPECT_TRUE(r.message().starts_with(expected)) << r.message();
  }
}

// Any prefix of a good file fails unless it holds the whole file up to its end header, and any
// corruption of single bytes gives a result or a message, never a crash or an overrun.
TEST_F(AppFile, CutAndCorruptedFilesNeverCrash) {
  const std::string base = Utf8ToCp1251(AppFileText(*testing::SmallApp()));
  const size_t complete = base.rfind("*=end");
  // Every 13th prefix short of the end header must fail.
  for (size_t cut = 0; cut < complete; cut += 13) {
    EXPECT_FALSE(AppFileParse(std::string_view(base).substr(0, cut)).ok()) << cut;
  }
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = base;
    // Four random bytes are overwritten per round. Success is allowed, but a failure must report a
    // line.
    for (int k = 0; k < 4; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng());
    const auto r = AppFileParse(damaged);
    if (!r.ok()) {
      EXPECT_TRUE(r.message().starts_with("строка ")) << r.message();
    }
  }
}

TEST_F(AppFile, LoadAddsTheApplicationOnlyWhenTheWholeFileIsRead) {
  const fs::path good = dir_ / "good.flt";
  const fs::path bad = dir_ / "bad.flt";
  ASSERT_TRUE(AppFileWrite(*testing::SmallApp(), good));
  {
    std::ofstream out(bad, std::ios::binary);
    out << Utf8ToCp1251(Replace(AppFileText(*testing::SmallApp()), "runN=10", "runN=x"));
  }
  Workspace ws;
  AppAddWithProcessor(ws);
  ws.CurProc = 0;

  // The runN=x file fails, with a message naming the path and the line; the workspace keeps its
  // one application and its selection.
  Status s = AppFileLoad(ws, bad);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find(bad.string()), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("строка "), std::string::npos) << s.message();
  EXPECT_EQ(ws.AppN(), 1);
  EXPECT_EQ(ws.CurApp, 1);
  EXPECT_EQ(ws.CurProc, 0);

  s = AppFileLoad(ws, dir_ / "missing.flt");
  ASSERT_FALSE(s.ok());
  // A missing file's message carries the system's text for "no such file".
  EXPECT_NE(s.message().find(std::strerror(ENOENT)), std::string::npos) << s.message();

  // A good file is appended as application 2 and selected, with its first processor and item, its
  // file name kept, and initialisation marked as required.
  ASSERT_TRUE(AppFileLoad(ws, good));
  EXPECT_EQ(ws.AppN(), 2);
  EXPECT_EQ(ws.CurApp, 2);
  EXPECT_EQ(ws.CurProc, 1);
  EXPECT_EQ(ws.CurItem, 1);
  EXPECT_EQ(ws.Apps[2].name, "Малое");
  EXPECT_EQ(ws.Apps[2].FileName, good.string());
  EXPECT_TRUE(ws.Apps[2].InitRequired);
  EXPECT_EQ(ws.Apps[2].Serial, 2u);  // a loaded application gets the next identity too

  while (ws.AppN() < kMaxApps) AppAdd(ws);
  // With kMaxApps applications present, loading is refused and the count stays the same.
  s = AppFileLoad(ws, good);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), kTooManyAppsMessage);
  EXPECT_EQ(ws.AppN(), kMaxApps);
}

}  // namespace
}  // namespace vantrel
