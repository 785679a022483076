// The .xlsx reader over any bytes. The first byte picks the form: even, the rest is a zip file as
// it stands; odd, the rest is the package's parts between NUL bytes (workbook, its
// relationships, the sheet, shared strings, styles, the package relationships), stored in a
// fresh zip, so that mutations reach the XML.
#include <cstddef>
#include <cstdint>

#include "fuzz_workbook.h"
#include "import/readers.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static fuzz::MemFile raw("fuzz_xlsx");
  static fuzz::PackageFile package("fuzz_xlsx");
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::filesystem::path* path = nullptr;
  if ((data[0] & 1) == 0) {
    path = &raw.Set(rest);
  } else {
    static const char* const kNames[] = {"xl/workbook.xml",
                                         "xl/_rels/workbook.xml.rels",
                                         "xl/worksheets/sheet1.xml",
                                         "xl/sharedStrings.xml",
                                         "xl/styles.xml",
                                         "_rels/.rels"};
    const auto pieces = fuzz::Pieces(rest);
    std::vector<std::pair<std::string, std::string_view>> parts;
    for (size_t i = 0; i < pieces.size() && i < std::size(kNames); ++i)
      parts.emplace_back(kNames[i], pieces[i]);
    path = &package.Write(parts);
  }
  fuzz::CheckSheet(ReadXlsxSheet(*path, fuzz::FuzzTextOptions(), {}));
  return 0;
}
