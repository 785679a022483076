// The .xls reader over any bytes; freexl reads from a path, so the input is a file that lives in
// memory. freexl runs in the reader's child process: a fault of the library shows here as a
// refused workbook (and as the sanitizer's report of the child in the log), a fault of the
// reader's own side as a crash.
#include <cstddef>
#include <cstdint>

#include "fuzz_workbook.h"
#include "import/readers.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemFile file("fuzz_xls");
  const auto& path = file.Set(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::CheckSheet(ReadXlsSheet(path, fuzz::FuzzTextOptions(), {}));
  return 0;
}
