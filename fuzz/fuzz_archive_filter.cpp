// The archive filter over any archive and any mask file. Every line it writes must hold as many
// cells as its header: a short row keeps its place in every column.
//
// Input: the first line is an optional period, "FROM-DATE FROM-TIME TO-DATE TO-TIME" in the
// default formats (anything else means no period); then the mask file up to a 0 byte, then the
// archive.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "archive/filter.h"
#include "fuzz_support.h"

using namespace vantrel;

namespace {

std::optional<ArchivePeriod> ReadPeriod(std::string_view line, const DateTimeFormat& format) {
  const std::string_view fromDate = fuzz::TakeUntil(line, ' ');
  const std::string_view fromTime = fuzz::TakeUntil(line, ' ');
  const std::string_view toDate = fuzz::TakeUntil(line, ' ');
  const auto a = ParseArchiveDate(fromDate, format);
  const auto b = ParseArchiveTime(fromTime, format);
  const auto c = ParseArchiveDate(toDate, format);
  const auto d = ParseArchiveTime(line, format);
  if (!a || !b || !c || !d) return std::nullopt;
  return ArchivePeriod{CombineDateTime(*a, *b), CombineDateTime(*c, *d)};
}

// The output goes to a real folder, since the filter replaces it through a temporary file beside
// it; the folder is private to this process and removed at exit.
class OutputFolder {
 public:
  OutputFolder() {
    std::string dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir)) dir = std::filesystem::temp_directory_path();
    folder_ = std::filesystem::path(dir) / ("vantrel_fuzz_filter_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    file_ = folder_ / "out.csv";
  }
  ~OutputFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemFile archive("archive");
  static fuzz::MemFile mask("mask");
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const DateTimeFormat format;
  const auto period = ReadPeriod(fuzz::TakeUntil(rest, '\n'), format);
  const std::string_view maskBytes = fuzz::TakeUntil(rest, '\0');

  static const OutputFolder folder;
  const std::filesystem::path& out = folder.file();
  std::error_code ec;
  std::filesystem::remove(out, ec);
  const Status s = ArchiveFilter(archive.Set(rest), mask.Set(maskBytes), out, period, format);
  if (!s) {
    if (s.message().empty()) fuzz::Fail("a failed filter gives no message");
    return 0;
  }
  std::ifstream in(out, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string_view lines(written);
  long long cells = -1;
  while (!lines.empty()) {
    const size_t end = lines.find("\r\n");
    if (end == std::string_view::npos) fuzz::Fail("a written line has no end", written);
    const auto n = std::count(lines.begin(), lines.begin() + static_cast<long>(end), ';');
    if (cells < 0) cells = n;
    if (n != cells) fuzz::Fail("a written row and the header differ in cells", written);
    lines.remove_prefix(end + 2);
  }
  return 0;
}
