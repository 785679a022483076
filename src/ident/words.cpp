/*
 * Maps each identification kind to its word and parses the words for structure and drift. Each
 * parser writes `out` only for a word it recognises and otherwise returns false, leaving `out`
 * unchanged.
 */
#include "ident/ident.h"

namespace vantrel {

const char* IdentKindWord(IdentKind kind) {
  switch (kind) {
    case IdentKind::First:
      return "first";
    case IdentKind::Second:
      return "second";
    case IdentKind::Integrating:
      return "integrating";
  }
  // A value outside the three enumerators, such as one cast from an integer, also gives "first".
  return "first";
}

bool ParseIdentStructure(std::string_view word, IdentStructure& out) {
  if (word == "auto") {
    out = IdentStructure::Auto;
  } else if (word == "first") {
    out = IdentStructure::First;
  } else if (word == "second") {
    out = IdentStructure::Second;
  } else if (word == "integrating") {
    out = IdentStructure::Integrating;
  } else {
    return false;
  }
  return true;
}

bool ParseIdentDrift(std::string_view word, IdentDrift& out) {
  if (word == "none") {
    out = IdentDrift::None;
  } else if (word == "bias") {
    out = IdentDrift::Bias;
  } else if (word == "drift") {
    out = IdentDrift::Drift;
  } else {
    return false;
  }
  return true;
}

}  // namespace vantrel
