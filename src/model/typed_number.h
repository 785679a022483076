// Numbers a person types into a field of a page or a dialog. Unlike the lenient reader of files,
// a typed text must be a number as a whole: a typo is refused with a message that names the
// field and what it accepts, never read as 0, and a value outside the field's range is refused
// rather than changed without a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/status.h"

namespace vantrel {

// The values a field accepts: lo..hi, with lo itself excluded when `aboveLo` (a field that
// must be greater than 0). Infinite and undefined values are never accepted.
struct NumberRange {
  double lo;
  double hi;
  bool aboveLo = false;
};

inline constexpr double kLargestTyped = 1.7976931348623157e308;  // the largest finite double
inline constexpr NumberRange kAnyNumber{-kLargestTyped, kLargestTyped};
inline constexpr NumberRange kNotNegative{0, kLargestTyped};
inline constexpr NumberRange kPositive{0, kLargestTyped, true};

// A typed real: blanks around it, an optional sign, digits with at most one decimal separator
// ("." or ","), at least one digit, an optional exponent ("E", sign, digits). `field` is the
// field's caption as the user sees it. The error names the field, what was typed and the range.
Result<double> ReadTypedReal(std::string_view text, std::string_view field, NumberRange range);

// A typed list of reals separated by blanks (the coefficients of a polynomial): every piece must
// be a number as ReadTypedReal reads it, and the list must hold one at least.
Result<std::vector<double>> ReadTypedRealList(std::string_view text, std::string_view field,
                                              NumberRange range);

// A typed integer in lo..hi: blanks around it, an optional sign and digits.
Result<int> ReadTypedInt(std::string_view text, std::string_view field, int lo, int hi);

// What a field accepts, in words: "любое число", "число от -10 до 10", "число больше 0",
// "целое число от 1 до 1000".
std::string RangeText(NumberRange range);

}  // namespace vantrel
