#include "expr/evaluator.h"

#include "expr/expr_core.h"

namespace vantrel {

std::string ExprNormalize(std::string_view text) {
  return exprcore::Encode(exprcore::Normalize(exprcore::Decode(text)));
}

ExprResult ExprEvaluate(std::string_view text) {
  exprcore::Text decoded = exprcore::Decode(text);
  // A text that is already normalised (the usual case) lets every sub-text be evaluated in place.
  const bool normalised = exprcore::Normalize(decoded) == decoded;
  const exprcore::Buffer buffer(std::move(decoded));
  const exprcore::Outcome o = exprcore::EvalText(buffer, normalised);
  return {o.ok, o.value};
}

}  // namespace vantrel
