// A formula template compiled once into a tree, so that evaluating it every cycle is linear in
// its length instead of re-scanning the text at every split. The tree follows the evaluator's
// own split rules: for any values it gives exactly the flag and value that writing the values
// into the template (ExprSubstitute) and evaluating the text (ExprEvaluate) gives.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "expr/evaluator.h"

namespace vantrel {

// Writes values into a template: the k-th '$' becomes values[k - 1] (0 when there are fewer
// values), a value below 1e-8 in magnitude as 0, any other with up to 15 significant digits and
// no signed exponent, a negative one in parentheses, e.g. "(-0.000005)"; then every ',' (a decimal
// comma of the template's own numbers) becomes '.'. The one place where values become text.
std::string ExprSubstitute(std::string_view tmpl, std::span<const double> values);

class ExprTree {
 public:
  // Compiles a template normalised by ExprNormalize with '$' placeholders. Any text compiles;
  // parts whose structure depends on the values written into them are kept as text and
  // evaluated by substitution when the tree is evaluated.
  static std::shared_ptr<const ExprTree> Compile(std::string_view tmpl);
  ~ExprTree();

  ExprResult Evaluate(std::span<const double> values) const;

  // The template this tree was compiled from, as given.
  const std::string& Template() const { return template_; }
  // Number of '$' in the template.
  int Placeholders() const { return placeholders_; }

  // kNone when some values can make the template evaluate; otherwise why none can (a missing
  // operand, unbalanced parentheses, an unknown function, a malformed number, a constant part
  // that always fails). Decided from the structure, never from trial values; where the structure
  // leaves it open the answer is kNone.
  ExprFault NeverEvaluates() const;

  struct Node;

 private:
  ExprTree() = default;

  std::string template_;
  int placeholders_ = 0;
  std::vector<Node> nodes_;
  int root_ = -1;

  friend class ExprTreeBuilder;
};

}  // namespace vantrel
