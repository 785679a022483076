// Shared pieces of the archive tests: a scratch folder, file helpers and small models.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/datetime.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel::testing {

// A fresh folder per test, removed afterwards; the decimal separator is set to "." for the
// test and restored.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DecimalSeparator();
    SetDecimalSeparator('.');
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "vantrel_archive_" + std::to_string(::getpid()) + "_" +
                       info->test_suite_name() + "_" + info->name();
    for (char& c : leaf) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    SetDecimalSeparator(saved_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;

 private:
  char saved_ = '.';
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Lines of a file without their "\r\n" ends (which every line must have).
inline std::vector<std::string> FileLines(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF in " << path;
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (size_t i = line.find(';'); i != std::string::npos; i = line.find(';', start)) {
    cells.push_back(line.substr(start, i - start));
    start = i + 1;
  }
  return cells;
}

inline ArchiveDateTime At(int day, int hour, int minute, int second) {
  return ArchiveDateTime{2023, 3, day, hour, minute, second};
}

// One application with one processor, its first set and matrix, and `vars` variables.
inline void SmallModel(Workspace& ws, int vars) {
  AppAddWithProcessor(ws);
  TProcessor& proc = ws.Apps[1].Procs[1];
  for (int i = 0; i < vars; ++i) PVAdd(proc);
  ws.Apps[1].GoApp = true;
}

}  // namespace vantrel::testing
