// Text and number conversions used by the whole program: the short real format of grids and
// files, the lenient real reader that accepts either decimal separator, truth values, strict
// integers, and the gate every text passes to enter the model.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A typed or read text that cannot be converted. what() is a Russian message for the user
// that names the offending text.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The decimal separator used by FormatReal and FormatRealExact: '.' or ','. Any other character
// is taken as '.', so that everything written can be read back by ParseReal.
void SetDecimalSeparator(char c);
char DecimalSeparator();
// Takes the separator from the user's locale (LC_NUMERIC of the environment), '.' when the
// locale has none that ParseReal could read. Call once at start-up.
void InitDecimalSeparatorFromLocale();

// General format with at most 4 significant digits: "0.2", "-12.35", "1E04", "1,235E04",
// "1E-05"; "NAN", "INF", "-INF".
std::string FormatReal(double x);
// The shortest text that ParseReal reads back as the same double, in FormatReal's notation:
// 12345.678 -> "1.2345678E04", 0.012345 -> "0.012345", 1e-5 -> "1E-05", -0.0 -> "-0".
std::string FormatRealExact(double x);
// The general number text of the edit fields: up to 15 significant digits, fixed notation for
// 0.00001 <= |x| < 1E15, otherwise mantissa and exponent: 1234.5678 -> "1234.5678",
// 1e20 -> "1E20", -1.5e-7 -> "-1.5E-7"; "NAN", "INF", "-INF".
std::string FloatToText(double x);

// Lenient reader: digits, the first '.' or ',' as separator, a leading '-', an exponent part;
// everything else is skipped. A text without number characters reads as 0. Throws
// ConversionError when the number characters are a separator alone, or the number overflows.
double ParseReal(std::string_view text);
std::optional<double> TryParseReal(std::string_view text);

// A blank-separated list of numbers read by ParseReal's rules; pieces without number
// characters give no value; values beyond `capacity` are ignored. Throws ConversionError.
std::vector<double> ParseRealList(std::string_view text, int capacity);
// A blank-separated list of words, each passed through ModelText with 30 characters; a last
// word "-" of the text is dropped; at most `capacity` words.
std::vector<std::string> ParseWordList(std::string_view text, int capacity);

// "true" / "false".
std::string FormatBool(bool b);
// True when the first character is one of t T y Y д Д + 1.
bool ParseBool(std::string_view text);

// The near-zero test of the whole engine: |x| < 1e-8.
inline bool IsZero(double x) {
  return x < 1e-8 && x > -1e-8;
}

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever the processor's
// rounding mode; values that are not finite come back as they are.
double RoundHalfEven(double x);

// Strict decimal integer: an optional sign and digits, nothing else (no blanks). The value must
// lie in lo..hi, the range of the field it fills (a byte field takes 0..255). Throws
// ConversionError.
int ParseInt(std::string_view text, int lo, int hi);
// The same over the whole int range.
int ParseInt(std::string_view text);
std::optional<int> TryParseInt(std::string_view text, int lo, int hi);

// Every text entering the model goes through this: control characters become a blank, a
// character that Windows-1251 cannot hold and every invalid UTF-8 byte become "?", and the
// result is cut to `capacity` characters.
std::string ModelText(std::string_view utf8, size_t capacity);

// Number of characters (code points) of a UTF-8 text; an invalid byte counts as one.
size_t Utf8Length(std::string_view utf8);
// ASCII-only lower-casing, as used for attribute keys and enumeration texts.
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace vantrel
