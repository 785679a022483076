// The .ods reader over any bytes. The first byte picks the form: even, the rest is a zip file as
// it stands; odd, the rest is content.xml, stored in a fresh zip.
#include <cstddef>
#include <cstdint>

#include "fuzz_workbook.h"
#include "import/readers.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static fuzz::MemFile raw("fuzz_ods");
  static fuzz::PackageFile package("fuzz_ods");
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::filesystem::path& path =
      (data[0] & 1) == 0 ? raw.Set(rest) : package.Write({{"content.xml", rest}});
  fuzz::CheckSheet(ReadOdsSheet(path, fuzz::FuzzTextOptions(), {}));
  return 0;
}
