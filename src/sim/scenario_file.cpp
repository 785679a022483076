/*
 * Reads and writes scenario files and connects them to the open and save buttons. ParseScenario
 * walks the bytes through LineReader. LineReader converts each Windows-1251 line to UTF-8 and
 * turns a missing or malformed line into a ParseFailure that carries the line's number. That
 * failure is caught once and becomes a Status, and only a complete read is copied into the
 * caller's scenario. ScenarioFileBytes writes the same line sequence back through AppendLine.
 * LoadScenario and SaveScenario add the file I/O, and ScenarioOpen and ScenarioSave set
 * ScenarioFileName around the load or save and then recompute the table.
 */
#include "sim/scenario_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files/atomic_file.h"
#include "model/codepage.h"
#include "model/text.h"

namespace vantrel {

namespace {

// A real scenario is a few hundred kilobytes at most; anything far larger is not a scenario,
// and reading it whole would only hold the window.
constexpr size_t kMaxFileBytes = 8 * 1024 * 1024;

// Written after each step; reading skips this line without checking its content.
constexpr std::string_view kSeparator = "-------";

// A line that stops the reading: its number and what is wrong with it.
struct ParseFailure {
  // The 1-based number of the line that stopped the read.
  int line;
  std::string what;
};

// The lines of a file, ended by CR LF, LF or a lone CR. Asking past the end is a truncated file.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

  int number() const { return number_; }

  std::string_view Next() {
    ++number_;
    if (pos_ >= bytes_.size()) throw ParseFailure{number_, "файл обрывается, строки нет"};
    size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n') ++end;
    const std::string_view line = bytes_.substr(pos_, end - pos_);
    if (end < bytes_.size()) {
      // CR LF is consumed as one break, and a lone CR or LF as one; a CR that is the last byte
      // also ends the line.
      end += (bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n') ? 2 : 1;
    }
    pos_ = end;
    return line;
  }

  // Text lines are converted to UTF-8 and limited to capacity.
  std::string Text(size_t capacity) { return ModelText(Cp1251ToUtf8(Next()), capacity); }

  // A conversion error is rethrown as a ParseFailure with this line's number, so every error
  // leaves through the single catch in ParseScenario.
  int Int() {
    const std::string text = Cp1251ToUtf8(Next());
    try {
      return ParseInt(text);
    } catch (const ConversionError& e) {
      throw ParseFailure{number_, e.what()};
    }
  }

  double Real() {
    const std::string text = Cp1251ToUtf8(Next());
    try {
      return ParseReal(text);
    } catch (const ConversionError& e) {
      throw ParseFailure{number_, e.what()};
    }
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  int number_ = 0;
};

// Quotes an offending text limited to 40, so that a long garbage line cannot flood the message.
std::string Shown(std::string_view utf8) {
  return "\"" + ModelText(utf8, 40) + "\"";
}

void AppendLine(std::string& out, std::string_view utf8, size_t capacity) {
  // The gate also turns line breaks into blanks, so no text can shift the lines after it.
  out += Utf8ToCp1251(ModelText(utf8, capacity));
  // Every line, including the last, ends in CR LF.
  out += "\r\n";
}

}  // namespace

Status ParseScenario(std::string_view bytes, TScenario& scn) {
  // The steps are read into a scratch copy: a file that stops half-way must not leave half a
  // scenario behind.
  auto scratch = std::make_unique<TScenario>();
  try {
    LineReader in(bytes);
    scratch->Name = in.Text(kLongText);
    scratch->Comment = in.Text(kLongText);
    // The count is read as text rather than through Int, so that the message can quote a bad
    // count.
    const std::string countText = Cp1251ToUtf8(in.Next());
    // Parsing over the full int range first separates a number outside 0..kMaxActions from text
    // that is not an integer at all.
    const std::optional<int> count = TryParseInt(countText, INT_MIN, INT_MAX);
    if (!count) {
      throw ParseFailure{
          in.number(), "число шагов " + Shown(countText) + " не является правильным целым числом"};
    }
    if (*count < 0 || *count > kMaxActions) {
      throw ParseFailure{in.number(), "число шагов " + std::to_string(*count) +
                                          " вне пределов 0.." + std::to_string(kMaxActions)};
    }
    scratch->Count = *count;

    // Indexed by step number. Together with the range check, Count distinct numbers in 1..Count
    // means each number appears exactly once.
    List1<bool, kMaxActions> seen{};
    for (int k = 1; k <= scratch->Count; ++k) {
      // Steps are stored in file order; their Num may differ from k.
      TAction& a = scratch->Actions[k];
      a.ID = in.Int();
      a.VSName = in.Text(kShortText);
      a.VarType = in.Text(kShortText);
      a.VarName = in.Text(kShortText);
      a.Num = in.Int();
      // The run order is indexed by step number, so the numbers must be exactly 1..Count.
      if (a.Num < 1 || a.Num > scratch->Count) {
        throw ParseFailure{in.number(), "номер шага " + std::to_string(a.Num) +
                                            " вне пределов 1.." + std::to_string(scratch->Count)};
      }
      if (seen[a.Num]) {
        throw ParseFailure{in.number(), "номер шага " + std::to_string(a.Num) + " повторяется"};
      }
      seen[a.Num] = true;
      a.Param = in.Text(kLongText);
      // Any text other than exactly True reads as false.
      a.Active = in.Next() == "True";
      a.ParamValue = in.Real();
      a.ActivationTime = in.Int();
      a.Delay = in.Int();
      a.VarID = in.Int();
      in.Next();  // the separator, whatever it holds
    }
  } catch (const ParseFailure& f) {
    return Status::Error("строка " + std::to_string(f.line) + ": " + f.what);
  }
  // scn is touched only here, after the last step has read; its other fields, such as
  // ScenarioFileName, are kept.
  scn.Name = std::move(scratch->Name);
  scn.Comment = std::move(scratch->Comment);
  scn.Count = scratch->Count;
  scn.Actions = std::move(scratch->Actions);
  return Status::Ok();
}

std::string ScenarioFileBytes(const TScenario& scn) {
  // A Count outside 0..kMaxActions is clamped, so the file never claims more steps than it holds
  // and its count stays within what ParseScenario accepts.
  const int count = std::clamp(scn.Count, 0, kMaxActions);
  std::string out;
  AppendLine(out, scn.Name, kLongText);
  AppendLine(out, scn.Comment, kLongText);
  AppendLine(out, std::to_string(count), kLongText);
  for (int k = 1; k <= count; ++k) {
    const TAction& a = scn.Actions[k];
    AppendLine(out, std::to_string(a.ID), kLongText);
    AppendLine(out, a.VSName, kShortText);
    AppendLine(out, a.VarType, kShortText);
    AppendLine(out, a.VarName, kShortText);
    AppendLine(out, std::to_string(a.Num), kLongText);
    AppendLine(out, a.Param, kLongText);
    AppendLine(out, a.Active ? "True" : "False", kLongText);
    // Written in the exact form, unlike the form shown in the step editor.
    AppendLine(out, FormatScenarioReal(a.ParamValue, /*exact=*/true), kLongText);
    AppendLine(out, std::to_string(a.ActivationTime), kLongText);
    AppendLine(out, std::to_string(a.Delay), kLongText);
    AppendLine(out, std::to_string(a.VarID), kLongText);
    AppendLine(out, kSeparator, kLongText);
  }
  return out;
}

Status LoadScenario(TScenario& scn, const std::string& path) {
  const std::string where = "Файл сценария \"" + path + "\"";
  // The unique_ptr closes the file on every return path.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return Status::Error(where + " не открывается: " + std::strerror(errno));
  std::string bytes;
  char chunk[64 * 1024];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    // The size is checked before appending, so at most kMaxFileBytes are ever held; a file of
    // exactly that size still reads.
    if (bytes.size() + got > kMaxFileBytes) {
      return Status::Error(where + " слишком велик для сценария");
    }
    bytes.append(chunk, got);
  }
  // fread returning 0 ends the loop both at end of file and on error; ferror tells the two apart.
  if (std::ferror(f.get())) {
    return Status::Error(where + " не читается: " + std::strerror(errno));
  }
  Status s = ParseScenario(bytes, scn);
  if (!s) return Status::Error(where + ", " + s.message());
  return Status::Ok();
}

Status SaveScenario(const TScenario& scn, const std::string& path, FileSystem& fs) {
  return WriteFileAtomically(path, ScenarioFileBytes(scn), fs);
}

std::string ScenarioSaveName(const std::string& picked) {
  // The test is case-sensitive and covers only the last three letters: "a.scn" and "ascn" are kept
  // as they are, while "a.SCN" becomes "a.SCN.scn".
  if (picked.size() >= 3 && picked.compare(picked.size() - 3, 3, "scn") == 0) return picked;
  return picked + ".scn";
}

std::string ScenarioOverwriteQuestion(const std::string& picked, bool confirmedOverwrite) {
  const std::string name = ScenarioSaveName(picked);
  // The dialog's confirmation covers the saved name only when nothing was appended to it.
  if (confirmedOverwrite && name == picked) return {};
  std::error_code ec;
  // A failed existence check counts as no file, so no question is asked.
  if (!std::filesystem::exists(std::filesystem::path(name), ec)) return {};
  return "Заменить существующий файл " + name + "?";
}

Status ScenarioOpen(const Workspace& ws, TScenario& scn, const std::optional<std::string>& picked) {
  if (picked) {
    // ScenarioFileName is set before the load, so it holds the picked name even when the load
    // fails.
    scn.ScenarioFileName = *picked;
    if (Status s = LoadScenario(scn, *picked); !s) return s;
    // The tab is enabled only after a successful load.
    scn.Enabled = true;
  }
  // The table is recomputed even when the dialog was cancelled.
  ScenarioTableChange(ws, scn);
  return Status::Ok();
}

Status ScenarioSave(const Workspace& ws, TScenario& scn, const std::optional<std::string>& picked) {
  if (picked) {
    scn.ScenarioFileName = ScenarioSaveName(*picked);
    // Uses SaveScenario's default real file system.
    if (Status s = SaveScenario(scn, scn.ScenarioFileName); !s) return s;
  }
  ScenarioTableChange(ws, scn);
  return Status::Ok();
}

}  // namespace vantrel
