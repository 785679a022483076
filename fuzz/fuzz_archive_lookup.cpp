// The archive value look-up over any archive and any question.
//
// Input: the first line is the question, fields separated by tabs: date, time, column, and
// optionally the short date and long time formats (used when they are usable ones); the rest is
// the archive file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "archive/lookup.h"
#include "fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemFile archive("archive");
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view question = fuzz::TakeUntil(rest, '\n');
  const std::string_view date = fuzz::TakeUntil(question, '\t');
  const std::string_view time = fuzz::TakeUntil(question, '\t');
  const std::string_view column = fuzz::TakeUntil(question, '\t');
  DateTimeFormat format;
  if (!question.empty()) {
    DateTimeFormat asked;
    asked.ShortDate = std::string(fuzz::TakeUntil(question, '\t'));
    asked.LongTime = std::string(question);
    if (IsUsableDateTimeFormat(asked)) format = asked;
  }
  const Result<std::string> value = ArchiveValueAt(archive.Set(rest), date, time, column, format);
  if (!value && value.message().empty()) fuzz::Fail("a failed look-up gives no message");
  return 0;
}
