/*
 * Checks text typed into a field and turns it into a real, a list of reals or an integer, or into
 * an error Status whose message names the field, quotes the typed text and says in words what the
 * field accepts. Trimmed strips blanks, Normalised checks that the whole text is one number and
 * rewrites it for std::from_chars, InRange applies the NumberRange, and Refusal builds the message
 * with RangeText's wording. ReadTypedRealList reads each blank-separated piece through
 * ReadTypedReal but replaces a piece's error with one that quotes the whole text.
 */
#include "model/typed_number.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/text.h"

namespace vantrel {

namespace {

constexpr size_t kShownTyped = 40;  // characters of the typed text repeated in a message

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Only blanks and tabs are removed; an all-blank text gives an empty view, which Refusal reports
// as an unfilled field.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The text in the form std::from_chars reads ("." as separator, no "+"), or nothing when it is
// not a number as a whole.
std::optional<std::string> Normalised(std::string_view t) {
  std::string out;
  size_t i = 0;
  // A "+" is dropped and a "-" kept, so "+1,5e3" becomes "1.5e3".
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') out += '-';
    ++i;
  }
  bool digits = false;
  bool separator = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (IsDigit(c)) {
      out += c;
      digits = true;
    } else if ((c == '.' || c == ',') && !separator) {
      out += '.';
      separator = true;
    } else {
      break;
    }
  }
  // Checked before the exponent, so "-", "." and ".e5" are refused.
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    out += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      if (t[i] == '-') out += '-';
      ++i;
    }
    // "1e" and "1e-" are refused here; "1ex" gets past this but is refused by the end-of-text
    // check.
    if (i == t.size()) return std::nullopt;
    for (; i < t.size() && IsDigit(t[i]); ++i) out += t[i];
  }
  if (i != t.size()) return std::nullopt;
  return out;
}

bool InRange(double v, NumberRange range) {
  // Infinite and undefined values fail before the bounds; with aboveLo, kPositive refuses 0 but
  // accepts 1e-300.
  if (!std::isfinite(v) || v > range.hi) return false;
  return range.aboveLo ? v > range.lo : v >= range.lo;
}

std::string Refusal(std::string_view text, std::string_view field, std::string_view what,
                    const std::string& accepted) {
  if (Trimmed(text).empty()) {
    return "Поле \"" + std::string(field) + "\" не заполнено. Введите " + accepted + ".";
  }
  return "В поле \"" + std::string(field) + "\" введено \"" + ModelText(text, kShownTyped) +
         "\" - " + std::string(what) + ". Введите " + accepted + ".";
}

}  // namespace

std::string RangeText(NumberRange range) {
  // A bound at ±kLargestTyped counts as absent: kNotNegative reads "число не меньше 0", kPositive
  // "число больше 0".
  const bool noLo = range.lo <= -kLargestTyped;
  const bool noHi = range.hi >= kLargestTyped;
  if (noLo && noHi) return "любое число";
  if (noHi) return (range.aboveLo ? "число больше " : "число не меньше ") + FloatToText(range.lo);
  if (noLo) return "число не больше " + FloatToText(range.hi);
  return (range.aboveLo ? "число больше " + FloatToText(range.lo) + " и не больше "
                        : "число от " + FloatToText(range.lo) + " до ") +
         FloatToText(range.hi);
}

Result<double> ReadTypedReal(std::string_view text, std::string_view field, NumberRange range) {
  const std::optional<std::string> number = Normalised(Trimmed(text));
  if (!number) return Status::Error(Refusal(text, field, "это не число", RangeText(range)));
  double v = 0;
  const auto r = std::from_chars(number->data(), number->data() + number->size(), v);
  // An overflow such as "1e400" makes from_chars fail, and it is reported as out of range, not as
  // "not a number".
  if (r.ec != std::errc() || !InRange(v, range)) {
    return Status::Error(Refusal(text, field, "вне допустимых значений", RangeText(range)));
  }
  return v == 0 ? 0.0 : v;  // "-0" is stored as 0
}

Result<std::vector<double>> ReadTypedRealList(std::string_view text, std::string_view field,
                                              NumberRange range) {
  const std::string accepted = range.lo <= -kLargestTyped && range.hi >= kLargestTyped
                                   ? std::string("числа через пробел")
                                   : "числа через пробел, каждое - " + RangeText(range);
  std::vector<double> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Reached only when trailing blanks end the text.
    if (i == start) break;
    const std::string_view piece = text.substr(start, i - start);
    const Result<double> v = ReadTypedReal(piece, field, range);
    if (!v) {
      // The message quotes the whole text: the piece alone may not say where it stands.
      const bool number = Normalised(piece).has_value();
      return Status::Error(
          Refusal(text, field, number ? "вне допустимых значений" : "это не число", accepted));
    }
    out.push_back(*v);
  }
  if (out.empty()) {
    return Status::Error(Refusal(text, field, "это не число", accepted));
  }
  return out;
}

Result<int> ReadTypedInt(std::string_view text, std::string_view field, int lo, int hi) {
  const std::string accepted = "целое число от " + std::to_string(lo) + " до " + std::to_string(hi);
  const std::string_view t = Trimmed(text);
  const std::string_view digits = !t.empty() && t.front() == '+' ? t.substr(1) : t;
  // One leading "+" is removed first, so a second one ("++5") is refused here.
  if (digits.empty() || digits.front() == '+' || !TryParseInt(digits, INT_MIN, INT_MAX)) {
    // Out of the int range or not an integer at all: tell the two apart for the user.
    const bool number = Normalised(t) && t.find_first_of(".,eE") == std::string_view::npos;
    return Status::Error(
        Refusal(text, field, number ? "вне допустимых значений" : "это не целое число", accepted));
  }
  // Cannot be empty: the same parse succeeded in the check above.
  const int v = *TryParseInt(digits, INT_MIN, INT_MAX);
  if (v < lo || v > hi) {
    return Status::Error(Refusal(text, field, "вне допустимых значений", accepted));
  }
  return v;
}

}  // namespace vantrel
