// Differential target: a template compiled once into a tree and the same template with the
// values written into its text must agree on the success flag and on every bit of the value.
// A tree that says no values can make the template evaluate must also fail for these values.
//
// Input: the template (normalised before use), then optionally a 0 byte and the values, one per
// item: a byte below 0x80 is a small number in quarter steps (-16 .. 15.75), 0x80..0xEF picks a
// value from the table below, 0xF0..0xFF takes the next 8 bytes as a raw double. Without a 0
// byte every placeholder gets a plain value of its own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "expr/evaluator.h"
#include "expr/expr_tree.h"
#include "fuzz_support.h"

using namespace vantrel;

namespace {

// Values near the edges of how a value is written into text: the 1e-8 cut to zero, fifteen
// digits, the reach of the exponent, signed zero and what is not a number.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kTable[] = {0.0,
                         -0.0,
                         1e-8,
                         -1e-8,
                         9.999999999999999e-9,
                         1.0000000000000002e-8,
                         0.5,
                         -0.5,
                         0.1,
                         1e15,
                         999999999999999.5,
                         123456789012345.67,
                         -1e15,
                         1e16,
                         1e300,
                         -1e300,
                         1e-300,
                         std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::lowest(),
                         std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::min(),
                         kInf,
                         -kInf,
                         std::numeric_limits<double>::quiet_NaN(),
                         2.5,
                         3.5,
                         0.30000000000000004,
                         1e22,
                         4503599627370496.5,
                         9007199254740993.0,
                         -123.456,
                         100.0};
constexpr size_t kMaxValues = 128;

std::vector<double> ReadValues(std::string_view encoded) {
  std::vector<double> values;
  size_t i = 0;
  while (i < encoded.size() && values.size() < kMaxValues) {
    const auto b = static_cast<unsigned char>(encoded[i++]);
    if (b < 0x80) {
      values.push_back((static_cast<int>(b) - 64) * 0.25);
    } else if (b < 0xF0) {
      values.push_back(kTable[(b - 0x80) % std::size(kTable)]);
    } else {
      unsigned char raw[sizeof(double)] = {};
      const size_t n = std::min(sizeof raw, encoded.size() - i);
      std::memcpy(raw, encoded.data() + i, n);
      i += n;
      double v;
      std::memcpy(&v, raw, sizeof v);
      values.push_back(v);
    }
  }
  return values;
}

// The 80 bits of an x87 extended value; the bytes above them are padding with no meaning.
bool SameBits(long double a, long double b) {
  static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended precision");
  return std::memcmp(&a, &b, 10) == 0;
}

std::string Describe(const std::string& tmpl, const std::vector<double>& values,
                     const ExprResult& tree, const ExprResult& text) {
  char buf[160];
  std::string out = "template: " + tmpl + "\nvalues:";
  for (const double v : values) {
    std::snprintf(buf, sizeof buf, " %.17g", v);
    out += buf;
  }
  std::snprintf(buf, sizeof buf, "\ntree: ok=%d value=%.21Lg\ntext: ok=%d value=%.21Lg", tree.ok,
                tree.value, text.ok, text.value);
  return out + buf + "\nsubstituted: " + ExprSubstitute(tmpl, values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view raw = fuzz::TakeUntil(rest, '\0');
  const bool haveValues = raw.size() < size;
  const std::string tmpl = ExprNormalize(raw);

  const auto tree = ExprTree::Compile(tmpl);
  std::vector<double> values;
  if (haveValues) {
    values = ReadValues(rest);
  } else {
    for (int k = 0; k < tree->Placeholders(); ++k) values.push_back(1.5 * k - 2.25);
  }

  const ExprResult byTree = tree->Evaluate(values);
  const ExprResult byText = ExprEvaluate(ExprSubstitute(tmpl, values));
  if (byTree.ok != byText.ok || !SameBits(byTree.value, byText.value))
    fuzz::Fail("tree and text disagree", Describe(tmpl, values, byTree, byText));
  if (byTree.ok && tree->NeverEvaluates() != ExprFault::kNone)
    fuzz::Fail("a template said never to evaluate did", Describe(tmpl, values, byTree, byText));
  return 0;
}
