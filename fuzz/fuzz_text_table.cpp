// The text table reader over any bytes: besides the promises of every sheet reader, each cell is
// a model word: at most 30 characters, no control characters (a control character inside a word
// becomes a blank, as everywhere in the model).
#include <cstddef>
#include <cstdint>

#include "fuzz_workbook.h"
#include "import/readers.h"
#include "model/text.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemFile file("fuzz_text_table");
  const auto& path = file.Set(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto read = ReadTextTable(path, {});
  fuzz::CheckSheet(read);
  if (!read) return 0;
  read->ForEach([](int, int, const std::string& text) {
    if (Utf8Length(text) > 30) fuzz::Fail("a word longer than 30 characters", text);
    for (unsigned char ch : text) {
      if (ch < ' ' || ch == 0x7F) fuzz::Fail("a control character in a word", text);
    }
  });
  return 0;
}
