// The formula evaluator over any text: the text as typed and its normalised form are both
// evaluated, and normalising must be idempotent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/evaluator.h"
#include "fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ExprEvaluate(text);
  const std::string normal = ExprNormalize(text);
  if (ExprNormalize(normal) != normal) fuzz::Fail("normalising twice changes the text", normal);
  (void)ExprEvaluate(normal);
  return 0;
}
