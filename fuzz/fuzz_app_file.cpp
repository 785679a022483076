// The application file reader over any bytes. Besides never crashing, an application it accepts
// must survive the writer: the saved bytes read back, and saving what was read back gives the
// same bytes again, with either decimal separator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/app_file.h"
#include "fuzz_support.h"

using namespace vantrel;

namespace {

// The first line where two files part, for the report.
std::string FirstDifference(std::string_view a, std::string_view b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t start = a.rfind('\n', i) == std::string_view::npos ? 0 : a.rfind('\n', i) + 1;
  auto line = [&](std::string_view s) {
    return std::string(s.substr(start, s.find('\n', start) - start));
  };
  return "first save:  " + line(a) + "\nsecond save: " + line(b);
}

// A load numbers the application's processors after those already open, so OrderN rises by
// their count at every load; every other line must stay.
std::string WithoutOrderN(std::string_view file) {
  std::string out;
  out.reserve(file.size());
  while (!file.empty()) {
    const size_t end = file.find('\n');
    const std::string_view line = end == std::string_view::npos ? file : file.substr(0, end + 1);
    out += line.starts_with("OrderN=") ? "OrderN=\r\n" : line;
    file.remove_prefix(line.size());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Result<std::unique_ptr<TApp>> app = AppFileParse(bytes);
  if (!app) {
    if (app.message().empty()) fuzz::Fail("a refused file gives no message");
    return 0;
  }
  for (const char sep : {'.', ','}) {
    SetDecimalSeparator(sep);
    const std::string saved = AppFileBytes(**app);
    Result<std::unique_ptr<TApp>> again = AppFileParse(saved);
    if (!again) fuzz::Fail("the writer's own file does not read", again.message());
    const std::string resaved = AppFileBytes(**again);
    const std::string first = WithoutOrderN(saved);
    const std::string second = WithoutOrderN(resaved);
    if (first != second)
      fuzz::Fail("a save after a load changes the file", FirstDifference(first, second));
  }
  SetDecimalSeparator('.');
  return 0;
}
