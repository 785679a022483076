// archive-value and archive-filter.
#include <iostream>
#include <optional>
#include <string>

#include "archive/filter.h"
#include "archive/lookup.h"
#include "cli/commands.h"

namespace vantrel {

// Reads the value through ArchiveValueAt with the locale's date and time format, so DATE and TIME
// must be written as the help footer shows them. A lookup failure prints its message and exits 2;
// a successful lookup prints the value, which may be "NaN".
int CmdArchiveValue(const std::string& archive, const std::string& date, const std::string& time,
                    const std::string& column) {
  const auto value = ArchiveValueAt(archive, date, time, column, DateTimeFormatFromLocale());
  if (!value) {
    std::cerr << "vantrel-cli: " << value.message() << '\n';
    return kExitError;
  }
  std::cout << *value << '\n';
  return kExitOk;
}

namespace {

// A period's bound as the help shows it, "DATE TIME", or as the archive writes it, DATE/TIME.
std::optional<ArchiveDateTime> ParseBound(std::string_view text, const DateTimeFormat& format) {
  // A slash anywhere means the archive's own DATE/TIME stamp, which is handed whole to
  // ParseArchiveStamp. Any other text is split at the first blank after any leading blanks: in "
  // D T", the date is "  D" and the time is "T".
  if (text.find('/') != std::string_view::npos) return ParseArchiveStamp(text, format);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t blank = text.find(' ', first);
  // A single word with no time after it is refused rather than read as a date alone.
  if (blank == std::string_view::npos) return std::nullopt;
  const auto date = ParseArchiveDate(text.substr(0, blank), format);
  const auto time = ParseArchiveTime(text.substr(blank + 1), format);
  if (!date || !time) return std::nullopt;
  return CombineDateTime(*date, *time);
}

}  // namespace

int CmdArchiveFilter(const ArchiveFilterOptions& options) {
  const DateTimeFormat format = DateTimeFormatFromLocale();
  std::optional<ArchiveDateTime> from, to;
  // The same parse and error path serves both bounds. Each pair holds the option's text and the
  // optional that receives its parsed value.
  for (const auto& [text, bound] : {std::pair{&options.from, &from}, std::pair{&options.to, &to}}) {
    // An option that was not given leaves its bound empty.
    if (!*text) continue;
    *bound = ParseBound(**text, format);
    if (!*bound) {
      std::cerr << "vantrel-cli: \"" << **text << "\" is not a date and time: write \""
                << format.ShortDate << ' ' << format.LongTime << "\" or " << format.ShortDate << '/'
                << format.LongTime << ", as the archive's first column does\n";
      return kExitError;
    }
  }
  std::optional<ArchivePeriod> period;
  // Only `from` is tested. The parser's two-way needs() between --from and --to guarantees that
  // `to` is present whenever `from` is. With neither option, no period is passed and the whole
  // archive is filtered.
  if (from) period = ArchivePeriod{*from, *to};
  if (Status s = ArchiveFilter(options.archive, options.mask, options.out, period, format); !s) {
    std::cerr << "vantrel-cli: " << s.message() << '\n';
    return kExitError;
  }
  return kExitOk;
}

}  // namespace vantrel
