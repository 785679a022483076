// The scenario file: round trips, the line layout, other writers' files, and damaged files refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/codepage.h"
#include "model/tables.h"
#include "model/text.h"
#include "sim/scenario_file.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A scenario file from UTF-8 lines, ended by CR LF, in the file's code page.
std::string FileOf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) {
    out += Utf8ToCp1251(l);
    out += "\r\n";
  }
  return out;
}

// The twelve lines of one step.
std::string Step(std::string_view id, std::string_view num, std::string_view active = "True",
                 std::string_view value = "1.5", std::string_view delay = "3") {
  return FileOf(
      {id, "Набор", "CV", "Т-101", num, "ReqMode", active, value, "7", delay, "1", "-------"});
}

class ScenarioFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    dir_ = fs::temp_directory_path() /
           ("vantrel_scn_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(AppAddWithProcessor(ws_), 1);
  }
  void TearDown() override {
    SetDecimalSeparator('.');
    fs::remove_all(dir_);
  }

  // A scenario with Cyrillic texts, every parameter and values that need all their digits.
  static TScenario Sample() {
    TScenario s;
    s.Name = "Скачок расхода";
    s.Comment = "Возмущение; затем \"новый\" предел";
    const double values[] = {0.1, 1.0 / 3, -2.5e-12, 1e300, 123456.789};
    const int nums[] = {3, 1, 5, 2, 4};
    for (int k = 1; k <= 5; ++k) {
      TAction& a = s.Actions[k];
      a.ID = 10 * k;
      a.VSName = "Набор " + std::to_string(k);
      a.VarType = k % 2 ? "DV" : "CV";
      a.VarName = "Т-10" + std::to_string(k);
      a.Num = nums[k - 1];
      a.Param = std::string(kScenarioParams[static_cast<size_t>(k % 4)]);
      a.Active = k == 2;
      a.ParamValue = values[k - 1];
      a.ActivationTime = 99 * k;
      a.Delay = k == 4 ? -3 : k;
      a.VarID = k;
    }
    s.Count = 5;
    return s;
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  Workspace ws_;
};

TEST_F(ScenarioFile, SaveThenLoadGivesTheSameScenario) {
  for (char sep : {'.', ','}) {
    SCOPED_TRACE(sep);
    SetDecimalSeparator(sep);
    const TScenario saved = Sample();
    ASSERT_TRUE(SaveScenario(saved, Path("a.scn")).ok());
    TScenario loaded;
    ASSERT_TRUE(LoadScenario(loaded, Path("a.scn")).ok());
    EXPECT_EQ(loaded.Name, saved.Name);
    EXPECT_EQ(loaded.Comment, saved.Comment);
    EXPECT_EQ(loaded.Count, saved.Count);
    EXPECT_EQ(loaded.Actions, saved.Actions);
    // And byte for byte: a second save writes the same file.
    EXPECT_EQ(ScenarioFileBytes(loaded), ScenarioFileBytes(saved));
  }
  // Saving over a file replaces it and leaves nothing else in the folder.
  ASSERT_TRUE(SaveScenario(TScenario{}, Path("a.scn")).ok());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ScenarioFile, FileHasTheLineLayout) {
  TScenario s;
  s.Name = "Тест";
  s.Count = 1;
  s.Actions[1] = {4, "Набор", "MV", "Клапан", 1, "Value", false, 12345.678, 5, 5, 2};
  EXPECT_EQ(ScenarioFileBytes(s),
            FileOf({"Тест", "", "1", "4", "Набор", "MV", "Клапан", "1", "Value", "False",
                    "12345.678", "5", "5", "2", "-------"}));
}

TEST_F(ScenarioFile, ReadsWhatOtherWritersProduce) {
  // LF line ends, a comma decimal mark, "true" (which reads as inactive), any separator text,
  // no line end after the last line.
  std::string bytes = "N\nC\n1\n1\nS\nDV\nV\n1\nReqMode\ntrue\n2,5\n0\n0\n1\nxx";
  TScenario s;
  ASSERT_TRUE(ParseScenario(bytes, s).ok());
  EXPECT_FALSE(s.Actions[1].Active);
  EXPECT_EQ(s.Actions[1].ParamValue, 2.5);
  EXPECT_EQ(s.Actions[1].VarName, "V");
  ASSERT_TRUE(ParseScenario(FileOf({"N", "C", "1"}) + Step("1", "1"), s).ok());
  EXPECT_TRUE(s.Actions[1].Active);
  EXPECT_EQ(s.Actions[1].VarName, "Т-101");
  // Control bytes in a text become blanks, so a saved copy keeps its lines.
  ASSERT_TRUE(ParseScenario(std::string("A\x01\x7f"
                                        "B\r\n\r\n0\r\n"),
                            s)
                  .ok());
  EXPECT_EQ(s.Name, "A  B");
}

TEST_F(ScenarioFile, DamagedFilesAreRefusedAndChangeNothing) {
  const std::string head = FileOf({"N", "C", "2"});
  const std::string full = head + Step("1", "2") + Step("2", "1");
  struct Case {
    const char* what;
    std::string bytes;
    const char* line;  // the message names it
  };
  const Case cases[] = {
      {"empty file", "", "строка 1:"},
      {"no count", FileOf({"N", "C"}), "строка 3:"},
      {"count not a number", FileOf({"N", "C", "два"}), "строка 3:"},
      {"count with a blank", FileOf({"N", "C", " 1"}), "строка 3:"},
      {"101 steps", FileOf({"N", "C", "101"}), "строка 3:"},
      {"negative count", FileOf({"N", "C", "-1"}), "строка 3:"},
      {"huge count", FileOf({"N", "C", "99999999999999999999"}), "строка 3:"},
      {"truncated in a step", full.substr(0, full.size() - 36), "строка 22:"},
      {"last separator missing", full.substr(0, full.size() - 9), "строка 27:"},
      {"step number 0", head + Step("1", "0"), "строка 8:"},
      {"step number past count", head + Step("1", "3"), "строка 8:"},
      {"step number twice", head + Step("1", "1") + Step("2", "1"), "строка 20:"},
      {"ID not an integer", head + Step("1x", "1"), "строка 4:"},
      {"ID with a decimal mark", head + Step("1.0", "1"), "строка 4:"},
      {"delay overflows", head + Step("1", "1", "True", "1", "2147483648"), "строка 13:"},
      {"value overflows", head + Step("1", "1", "True", "1e999"), "строка 11:"},
      {"value is a mark alone", head + Step("1", "1", "True", ","), "строка 11:"},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "строка 3:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScenario current = Sample();
    Status s = ParseScenario(c.bytes, current);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message().rfind(c.line, 0), 0u) << s.message();
    const TScenario sample = Sample();
    EXPECT_EQ(current.Name, sample.Name);
    EXPECT_EQ(current.Comment, sample.Comment);
    EXPECT_EQ(current.Count, sample.Count);
    EXPECT_EQ(current.Actions, sample.Actions);
  }
  TScenario s;
  EXPECT_TRUE(ParseScenario(full, s).ok());
}

// Random damage to a good file: every result is either a whole scenario with its numbering intact
// or a refusal that names a line and leaves the scenario as it was.
TEST_F(ScenarioFile, RandomDamageIsReadOrRefusedCleanly) {
  const std::string good = ScenarioFileBytes(Sample());
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = rng() % bytes.size();
      switch (rng() % 3) {
        case 0:
          bytes[at] = static_cast<char>(rng());
          break;
        case 1:
          bytes.erase(at, 1 + rng() % 30);
          break;
        default:
          bytes.insert(at, 1 + rng() % 3, static_cast<char>(rng()));
      }
    }
    TScenario scn = Sample();
    const Status s = ParseScenario(bytes, scn);
    if (s.ok()) {
      ASSERT_LE(scn.Count, kMaxActions);
      std::vector<bool> seen(static_cast<size_t>(scn.Count) + 1);
      for (int k = 1; k <= scn.Count; ++k) {
        const int num = scn.Actions[k].Num;
        ASSERT_TRUE(num >= 1 && num <= scn.Count && !seen[static_cast<size_t>(num)]);
        seen[static_cast<size_t>(num)] = true;
      }
    } else {
      ASSERT_EQ(s.message().rfind("строка ", 0), 0u) << s.message();
      ASSERT_EQ(scn.Actions, Sample().Actions);
    }
  }
}

TEST_F(ScenarioFile, OpenReplacesTheScenarioOnlyWhenTheFileReads) {
  { std::ofstream(Path("bad.scn"), std::ios::binary) << FileOf({"N", "C", "1"}) << Step("1", "2"); }
  TScenario scn = Sample();
  Status s = ScenarioOpen(ws_, scn, Path("bad.scn"));
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("bad.scn\", строка 8: "), std::string::npos) << s.message();
  EXPECT_EQ(scn.Actions, Sample().Actions);
  EXPECT_FALSE(scn.Enabled);
  EXPECT_FALSE(ScenarioOpen(ws_, scn, Path("missing.scn")).ok());
  EXPECT_EQ(scn.Count, 5);

  ASSERT_TRUE(ScenarioSave(ws_, scn, Path("good")).ok());
  EXPECT_EQ(scn.ScenarioFileName, Path("good.scn"));
  TScenario other;
  ASSERT_TRUE(ScenarioOpen(ws_, other, Path("good.scn")).ok());
  EXPECT_TRUE(other.Enabled);
  EXPECT_EQ(other.Actions, scn.Actions);
  EXPECT_EQ(other.RunOrder[1].ID, 20);  // the step numbered 1
  EXPECT_EQ(other.NextAction, 1);

  // A save that cannot be written says so and leaves the file name for another try.
  s = ScenarioSave(ws_, scn, Path("no/such/folder/x.scn"));
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.message().empty());
}

TEST(ScenarioSaveName, AppendsTheExtensionUnlessTheNameEndsInScn) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "a.scn"},   {"a.scn", "a.scn"}, {"a.SCN", "a.SCN.scn"},
      {"ascn", "ascn"}, {"sc", "sc.scn"},   {"dir.scn/a", "dir.scn/a.scn"},
  };
  for (const auto& [picked, saved] : cases) EXPECT_EQ(ScenarioSaveName(picked), saved);
}

TEST_F(ScenarioFile, AsksBeforeReplacingAFileTheDialogDidNotConfirm) {
  { std::ofstream(Path("old.scn")) << "x"; }
  { std::ofstream(Path("plain")) << "x"; }
  struct Case {
    std::string picked;
    bool confirmed;
    bool asks;
  };
  const Case cases[] = {
      {Path("old.scn"), true, false},  // the dialog asked about this very file
      {Path("old.scn"), false, true},  // a dialog that does not ask
      {Path("old"), true, true},       // confirmed "old", but "old.scn" is replaced
      {Path("new"), false, false},     // nothing to replace
      {Path("plain"), true, false},    // "plain" itself stays; "plain.scn" is new
  };
  for (const Case& c : cases) {
    const std::string q = ScenarioOverwriteQuestion(c.picked, c.confirmed);
    EXPECT_EQ(!q.empty(), c.asks) << c.picked << " " << c.confirmed;
    if (c.asks) {
      EXPECT_EQ(q, "Заменить существующий файл " + ScenarioSaveName(c.picked) + "?");
    }
  }
}

}  // namespace
}  // namespace vantrel
