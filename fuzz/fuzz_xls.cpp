// The .xls reader over any bytes: its compound document, the chains of its sectors and the BIFF
// records of its workbook stream. The reader reads from a path, so the input is a file that
// lives in memory.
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
