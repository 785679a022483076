// Writing a file whole or not at all: the old file survives any failure and no temporary is left.

#include "files/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/faulty_file_system.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty directory under the system temp directory, named after the test, so
// FilesInDir counts only what the write under test left there.
class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vantrel_atomic_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears anything left by an earlier run that stopped before TearDown, so every test starts
    // from an empty directory.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts every entry, so a leftover temporary beside the target makes the count 2, not 1.
  int FilesInDir() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
    return n;
  }

  fs::path dir_;
};

TEST_F(AtomicFile, ReplacesTheFileAndLeavesNothingElse) {
  const fs::path target = dir_ / "app.flt";
  ASSERT_TRUE(WriteFileAtomically(target, "old"));
  ASSERT_TRUE(WriteFileAtomically(target, "new content"));
  EXPECT_EQ(Contents(target), "new content");
  EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(AtomicFile, FailureKeepsOldFileAndRemovesTemporary) {
  struct Case {
    const char* what;
    void (*arm)(testing::FaultyFileSystem&);
  };
  // Each case arms one fault; a write budget of 50'000 bytes is half the 100'000-byte replacement,
  // so that write stops partway through.
  const Case cases[] = {
      {"disk full after half the bytes", [](auto& f) { f.writeBudget = 50'000; }},
      {"folder unusable", [](auto& f) { f.failOpen = true, f.error = ENOENT; }},
      {"flush fails", [](auto& f) { f.failFsync = true, f.error = EIO; }},
      {"close fails", [](auto& f) { f.failClose = true, f.error = EIO; }},
      {"rename fails", [](auto& f) { f.failRename = true, f.error = ENOENT; }},
  };
  // A non-ASCII file name checks that the path is carried into the failure message intact.
  const fs::path target = dir_ / "приложение.flt";
  const std::string old = "the previous version";
  const std::string replacement(100'000, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target is rewritten with the old text before every case, so each fault starts from the
    // same file.
    ASSERT_TRUE(WriteFileAtomically(target, old));
    testing::FaultyFileSystem faulty;
    c.arm(faulty);
    const Status s = WriteFileAtomically(target, replacement, faulty);
    ASSERT_FALSE(s.ok());
    // The message must name both the target path and the system's text for the armed error number.
    EXPECT_NE(s.message().find(target.string()), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(std::strerror(faulty.error)), std::string::npos) << s.message();
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(FilesInDir(), 1);
  }
}

// No fault is injected here: the real file system refuses because the parent folder does not
// exist.
TEST_F(AtomicFile, AMissingFolderIsReportedByName) {
  const fs::path target = dir_ / "gone" / "app.flt";
  const Status s = WriteFileAtomically(target, "x");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find(target.string()), std::string::npos) << s.message();
  EXPECT_NE(s.message().find(std::strerror(ENOENT)), std::string::npos) << s.message();
}

}  // namespace
}  // namespace vantrel
