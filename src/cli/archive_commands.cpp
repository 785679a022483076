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
      const auto stamp = ParseArchiveStamp(args[i + 1], format);
      if (!stamp) {
        std::cerr << "vantrel-cli: \"" << args[i + 1] << "\" is not a date and time in the form "
                  << format.ShortDate << ' ' << format.LongTime << '\n';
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
