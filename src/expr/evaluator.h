// The evaluator of formula texts without variables: it splits a normalised text recursively at
// its operators and returns one number in extended precision, or a failure. It keeps no state and
// never shows a message; callers decide what a failure means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

struct ExprResult {
  bool ok = false;
  // Extended (80-bit) precision; 0 on failure, except that a text which is one malformed decimal
  // literal leaves the digits read before the fault here (e.g. "12X" gives 12).
  long double value = 0;
};

// Why a text cannot be evaluated; used to explain a formula that can never be evaluated.
enum class ExprFault : uint8_t {
  kNone,
  kParens,      // unbalanced or misordered parentheses
  kOperand,     // an operand is missing, or the parentheses are empty
  kFunction,    // a name before '(' that is no function
  kNumber,      // a malformed number or a stray character
  kArithmetic,  // division by zero, a domain error, an overflow
  kDepth,       // nested too deeply
};

// Upper-cases ASCII letters; replaces AND, XOR, OR by '&', ';', '|' and >=, <=, <>, !=, == by
// their one-character codes "П", "Л", "Н", "Н", "Р"; trims blanks. Idempotent.
std::string ExprNormalize(std::string_view text);

// Evaluates a text that ExprNormalize has produced (sub-texts are normalised as they are split
// off, the text itself is taken as it stands). Never throws.
ExprResult ExprEvaluate(std::string_view text);

}  // namespace vantrel
