// archive-value and archive-filter.
#include <iostream>
#include <optional>
#include <string>

#include "archive/filter.h"
#include "archive/lookup.h"
#include "cli/commands.h"

namespace vantrel {

int CmdArchiveValue(const CliArgs& args) {
  if (args.size() != 4) {
    std::cerr << "vantrel-cli: usage: archive-value ARCHIVE DATE TIME COLUMN\n";
    return kExitError;
  }
  const auto value =
      ArchiveValueAt(std::string(args[0]), args[1], args[2], args[3], DateTimeFormatFromLocale());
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
  if (text.find('/') != std::string_view::npos) return ParseArchiveStamp(text, format);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t blank = text.find(' ', first);
  if (blank == std::string_view::npos) return std::nullopt;
  const auto date = ParseArchiveDate(text.substr(0, blank), format);
  const auto time = ParseArchiveTime(text.substr(blank + 1), format);
  if (!date || !time) return std::nullopt;
  return CombineDateTime(*date, *time);
}

}  // namespace

int CmdArchiveFilter(const CliArgs& args) {
  const DateTimeFormat format = DateTimeFormatFromLocale();
  std::optional<ArchiveDateTime> from, to;
  CliArgs files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--from" || args[i] == "--to") {
      if (i + 1 >= args.size()) {
        std::cerr << "vantrel-cli: " << args[i] << " needs \"DATE TIME\"\n";
        return kExitError;
      }
      const auto stamp = ParseBound(args[i + 1], format);
      if (!stamp) {
        std::cerr << "vantrel-cli: \"" << args[i + 1] << "\" is not a date and time: write \""
                  << format.ShortDate << ' ' << format.LongTime << "\" or " << format.ShortDate
                  << '/' << format.LongTime << ", as the archive's first column does\n";
        return kExitError;
      }
      (args[i] == "--from" ? from : to) = stamp;
      ++i;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 3 || from.has_value() != to.has_value()) {
    std::cerr << "vantrel-cli: usage: archive-filter ARCHIVE MASKFILE OUT.csv "
                 "[--from \"DATE TIME\" --to \"DATE TIME\"]\n";
    return kExitError;
  }
  std::optional<ArchivePeriod> period;
  if (from) period = ArchivePeriod{*from, *to};
  if (Status s = ArchiveFilter(std::string(files[0]), std::string(files[1]), std::string(files[2]),
                               period, format);
      !s) {
    std::cerr << "vantrel-cli: " << s.message() << '\n';
    return kExitError;
  }
  return kExitOk;
}

}  // namespace vantrel
