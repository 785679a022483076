#include "archive/filter.h"

#include <cerrno>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/lines.h"
#include "archive/lookup.h"
#include "files/atomic_file.h"
#include "model/text.h"

namespace vantrel {

namespace {

std::string_view TrimmedLine(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Whether two paths name one file: the same path once links and dots are resolved, or, for
// files that exist, the same file by any name (a hard link included).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec1, ec2;
  if (std::filesystem::equivalent(a, b, ec1)) return true;
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec1), ec1);
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec2), ec2);
  return !ec1 && !ec2 && ca == cb;
}

// The masks, grouped by length so that a column is tested by looking up its few endings
// instead of comparing it with every mask.
class MaskSet {
 public:
  void Add(std::string mask) {
    if (mask.find(';') != std::string::npos) return;  // "mask;" can never occur in one column
    if (mask.empty()) all_ = true;
    byLength_[mask.size()].insert(std::move(mask));
  }
  bool Selects(std::string_view column) const {
    if (all_) return true;
    for (const auto& [length, masks] : byLength_) {
      if (length > column.size()) break;
      if (masks.count(std::string(column.substr(column.size() - length)))) return true;
    }
    return false;
  }

 private:
  bool all_ = false;
  std::map<size_t, std::unordered_set<std::string>> byLength_;
};

Result<MaskSet> ReadMasks(const std::filesystem::path& mask) {
  if (mask.empty()) return Status::Error(ReadErrorMessage(mask, ENOENT));
  LineReader reader;
  if (Status s = reader.Open(mask); !s) return s;
  MaskSet masks;
  std::string_view line;
  while (reader.Next(line)) {
    if (reader.number() == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    masks.Add(AsciiLower(TrimmedLine(line)));
  }
  if (Status s = reader.status(); !s) return s;
  return masks;
}

// The column as the masks see it: its digits removed, in lower case.
std::string MaskView(std::string_view column) {
  std::string out;
  out.reserve(column.size());
  for (const char c : column) {
    if (c < '0' || c > '9') out += c;
  }
  return AsciiLower(out);
}

bool InPeriod(const ArchiveDateTime& t, const ArchivePeriod& p) {
  return CompareDates(t, p.From) >= 0 && CompareDates(t, p.To) <= 0 &&
         CompareTimesOfDay(t, p.From) >= 0 && CompareTimesOfDay(t, p.To) <= 0;
}

}  // namespace

Status ArchiveFilter(const std::filesystem::path& archive, const std::filesystem::path& mask,
                     const std::filesystem::path& output,
                     const std::optional<ArchivePeriod>& period, const DateTimeFormat& format) {
  if (SameFile(output, archive) || (!mask.empty() && SameFile(output, mask))) {
    return Status::Error("Результат нельзя записать в файл архива или в файл маски: " +
                         QuotedPath(output));
  }
  Result<MaskSet> masks = ReadMasks(mask);
  if (!masks) return masks.status();

  LineReader reader;
  if (Status s = reader.Open(archive); !s) return s;
  std::string out;
  std::vector<size_t> selected;
  std::vector<std::string_view> cells;
  std::string_view line;
  while (reader.Next(line)) {
    if (line.empty()) continue;  // a blank line is no row
    SplitCells(line, cells);
    if (reader.number() == 1) {
      for (size_t i = 0; i < cells.size(); ++i) {
        // The column's text with its closing ";" must contain mask + ";": the mask ends it.
        if (masks->Selects(MaskView(cells[i]))) selected.push_back(i);
      }
    }
    const std::string_view first = cells.empty() ? line : cells.front();
    if (AsciiLower(first) != "systemtime") {
      const auto stamp = ParseArchiveStamp(first, format);
      if (!stamp) return Status::Error(BadStampMessage(archive, reader.number(), first, format));
      if (period && !InPeriod(*stamp, *period)) continue;
    }
    // A short row keeps its place in every column: a missing cell is written empty.
    for (const size_t i : selected) {
      if (i < cells.size()) out += cells[i];
      out += ';';
    }
    out += "\r\n";
  }
  if (Status s = reader.status(); !s) return s;
  return WriteFileAtomically(output, out);
}

std::string ArchiveFilterOutputName(std::string name) {
  if (name.size() < 3 || name.compare(name.size() - 3, 3, "csv") != 0) name += ".csv";
  return name;
}

std::string ArchiveFilterDoneMessage(const std::filesystem::path& output) {
  return "Файл \"" + output.filename().string() + "\" успешно сохранен";
}

}  // namespace vantrel
