#include "expr/expr_tree.h"

#include <cmath>

#include "expr/expr_core.h"

namespace vantrel {

using exprcore::Buffer;
using exprcore::Outcome;
using exprcore::Range;

// Why the tree can follow the text: a value is written as "0", as digits with '.' and 'E', or as
// a parenthesised group ("(-P)", "(NAN)", ...). None of these holds an operator outside its
// parentheses, adds blanks, unbalances parentheses or forms a word operator with its
// neighbours. So wherever the template splits, the substituted text splits at the same place
// into the substituted pieces, and enclosing parentheses are removed alike, except around a
// placeholder standing alone, which the Slot node evaluates as the text would (the parentheses
// of "(-P)" come off only when no blank stands between them and the ones removed before). Only a
// placeholder that is part of a literal-like fragment ("$.5", "SIN $") changes what the
// fragment is; such fragments stay text.
struct ExprTree::Node {
  enum class Kind : uint8_t { kConst, kSlot, kBinary, kCall, kText };
  Kind kind = Kind::kConst;
  int depth = 0;
  // kConst
  Outcome outcome;
  // kSlot and kText: the placeholders they cover
  int slot = 0;
  int slots = 0;
  // kSlot: blanks stood between the placeholder and what was removed before it
  bool spaced = false;
  // kBinary
  char32_t op = 0;
  bool leftEmpty = false;
  bool rightEmpty = false;
  int left = -1;
  int right = -1;
  // kCall
  exprcore::Fn fn = exprcore::Fn::kSin;
  int arg = -1;
  // kText: the sub-template, and whether the structure lets some values succeed
  std::string text;
  bool possible = true;
};

namespace {

double ValueAt(std::span<const double> values, int k) {
  return k >= 0 && static_cast<size_t>(k) < values.size() ? values[static_cast<size_t>(k)] : 0.0;
}

bool RuleHolds(char32_t op, bool leftEmpty, bool rightEmpty) {
  if (op == U'!') return rightEmpty;
  if (op == U'+' || op == U'-' || op == U'|') return !rightEmpty;
  return !leftEmpty && !rightEmpty;
}

bool LiteralChar(char32_t c) {
  return exprcore::IsDigit(c) || c == U'.' || (c >= U'A' && c <= U'F') || c == U'H' || c == U'X' ||
         c == U'O' || c == U'Q';
}

}  // namespace

class ExprTreeBuilder {
 public:
  ExprTreeBuilder(ExprTree& tree, const Buffer& b) : tree_(tree), b_(b) {
    const int n = b.All().hi;
    before_.assign(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i)
      before_[static_cast<size_t>(i) + 1] = before_[static_cast<size_t>(i)] + (b.at(i) == U'$');
  }

  int Failed(ExprFault fault) { return Const(exprcore::Failure(fault)); }

  // Mirrors exprcore::EvalRange step by step on a balanced range of the template.
  int Compile(Range r0, int depth) {
    using exprcore::kMaxDepth;
    if (depth > kMaxDepth) return Const(exprcore::Failure(ExprFault::kDepth));
    if (Slots(r0) == 0) return Const(exprcore::EvalRange(b_, r0, depth, true));
    const Range unwrapped = exprcore::Unwrap(b_, r0);
    const Range r = exprcore::Trim(b_, unwrapped);
    if (r.hi - r.lo == 1 && b_.at(r.lo) == U'$') {
      ExprTree::Node n;
      n.kind = ExprTree::Node::Kind::kSlot;
      n.depth = depth;
      n.slot = First(r);
      n.spaced = unwrapped.hi - unwrapped.lo != 1;
      return Add(std::move(n));
    }
    if (const auto split = exprcore::FindSplit(b_, r)) {
      if (depth + split->chain > kMaxDepth) return Const(exprcore::Failure(ExprFault::kDepth));
      const Range left = exprcore::Trim(b_, {r.lo, split->pos});
      const Range right = exprcore::Trim(b_, {split->pos + 1, r.hi});
      const int l = Compile(left, depth + 1);
      const int rr = Compile(right, depth + 1);
      if (const auto f = ConstFault(l)) return Const(exprcore::Failure(*f));
      if (const auto f = ConstFault(rr)) return Const(exprcore::Failure(*f));
      if (!RuleHolds(split->op, left.Empty(), right.Empty()))
        return Const(exprcore::Failure(ExprFault::kOperand));
      ExprTree::Node n;
      n.kind = ExprTree::Node::Kind::kBinary;
      n.depth = depth;
      n.op = split->op;
      n.leftEmpty = left.Empty();
      n.rightEmpty = right.Empty();
      n.left = l;
      n.right = rr;
      return Add(std::move(n));
    }
    if (const auto call = exprcore::FunctionShape(b_, r)) {
      // A placeholder before the '(' makes the name a number, or, when negative, opens the
      // argument early: never a function.
      if (Slots({r.lo, call->open}) > 0) return Text(r0, depth, false, ExprFault::kFunction);
      if (b_.partner(call->open) != r.hi - 1) return Const(exprcore::Failure(ExprFault::kParens));
      if (call->arg.Empty()) return Const(exprcore::Failure(ExprFault::kOperand));
      const int a = Compile(call->arg, depth + 1);
      if (const auto f = ConstFault(a)) return Const(exprcore::Failure(*f));
      const auto fn = exprcore::FunctionByName(b_.view(call->name));
      if (!fn) return Const(exprcore::Failure(ExprFault::kFunction));
      ExprTree::Node n;
      n.kind = ExprTree::Node::Kind::kCall;
      n.depth = depth;
      n.fn = *fn;
      n.arg = a;
      return Add(std::move(n));
    }
    return Text(r0, depth, LiteralPossible(r), ExprFault::kNumber);
  }

 private:
  int Slots(Range r) const {
    return before_[static_cast<size_t>(r.hi)] - before_[static_cast<size_t>(r.lo)];
  }
  int First(Range r) const { return before_[static_cast<size_t>(r.lo)]; }

  int Add(ExprTree::Node n) {
    tree_.nodes_.push_back(std::move(n));
    return static_cast<int>(tree_.nodes_.size()) - 1;
  }

  int Const(Outcome o) {
    ExprTree::Node n;
    n.kind = ExprTree::Node::Kind::kConst;
    n.outcome = o;
    return Add(std::move(n));
  }

  int Text(Range r0, int depth, bool possible, ExprFault fault) {
    ExprTree::Node n;
    n.kind = ExprTree::Node::Kind::kText;
    n.depth = depth;
    n.slot = First(r0);
    n.slots = Slots(r0);
    n.text = exprcore::Encode(b_.view(r0));
    n.possible = possible;
    n.outcome = exprcore::Failure(fault);
    return Add(std::move(n));
  }

  std::optional<ExprFault> ConstFault(int node) const {
    const ExprTree::Node& n = tree_.nodes_[static_cast<size_t>(node)];
    if (n.kind == ExprTree::Node::Kind::kConst && !n.outcome.ok) return n.outcome.fault;
    return std::nullopt;
  }

  // A fragment with placeholders that is neither an operation nor a call of a named function.
  // With non-negative values it is one literal, so it can be read only if every other character
  // can be part of a literal; with a negative last value "NAME (-x)" becomes a call.
  bool LiteralPossible(Range r) const {
    bool literal = true;
    for (int i = r.lo; i < r.hi && literal; ++i)
      literal = b_.at(i) == U'$' || LiteralChar(b_.at(i));
    if (literal) return true;
    if (b_.at(r.hi - 1) != U'$') return false;
    const Range name = exprcore::Trim(b_, {r.lo, r.hi - 1});
    if (Slots(name) > 0) return false;
    return exprcore::FunctionByName(b_.view(name)).has_value();
  }

  ExprTree& tree_;
  const Buffer& b_;
  std::vector<int> before_;  // before_[i]: placeholders at positions < i
};

std::string ExprSubstitute(std::string_view tmpl, std::span<const double> values) {
  std::string out;
  out.reserve(tmpl.size() + values.size() * 8);
  int k = 0;
  for (char c : tmpl) {
    if (c == '$') {
      exprcore::AppendValueText(out, ValueAt(values, k++));
    } else {
      out.push_back(c == ',' ? '.' : c);
    }
  }
  return out;
}

ExprTree::~ExprTree() = default;

std::shared_ptr<const ExprTree> ExprTree::Compile(std::string_view tmpl) {
  std::shared_ptr<ExprTree> tree(new ExprTree());
  tree->template_ = std::string(tmpl);
  std::string text(tmpl);
  for (char& c : text)
    if (c == ',') c = '.';  // as ExprSubstitute does
  exprcore::Text decoded = exprcore::Decode(text);
  for (char32_t c : decoded) tree->placeholders_ += c == U'$';
  if (exprcore::Normalize(decoded) != decoded) {
    // Not normalised: only the evaluation of the whole text is sure to match.
    Node n;
    n.kind = Node::Kind::kText;
    n.slots = tree->placeholders_;
    n.text = std::move(text);
    tree->nodes_.push_back(std::move(n));
    tree->root_ = 0;
    return tree;
  }
  const Buffer buffer(std::move(decoded));
  ExprTreeBuilder builder(*tree, buffer);
  tree->root_ = exprcore::Balanced(buffer, buffer.All()) ? builder.Compile(buffer.All(), 0)
                                                         : builder.Failed(ExprFault::kParens);
  return tree;
}

namespace {

struct Evaluator {
  const std::vector<ExprTree::Node>& nodes;
  std::span<const double> values;

  Outcome Eval(int index) const {
    using Kind = ExprTree::Node::Kind;
    const ExprTree::Node& n = nodes[static_cast<size_t>(index)];
    switch (n.kind) {
      case Kind::kConst:
        return n.outcome;
      case Kind::kSlot:
        return exprcore::PlaceholderOutcome(ValueAt(values, n.slot), n.depth, n.spaced);
      case Kind::kBinary: {
        const Outcome l = Eval(n.left);
        if (!l.ok) return exprcore::Failure(l.fault);
        const Outcome r = Eval(n.right);
        if (!r.ok) return exprcore::Failure(r.fault);
        return exprcore::ApplyOperator(n.op, l.value, r.value, n.leftEmpty, n.rightEmpty);
      }
      case Kind::kCall: {
        const Outcome a = Eval(n.arg);
        if (!a.ok) return exprcore::Failure(a.fault);
        return exprcore::ApplyFunction(n.fn, a.value);
      }
      case Kind::kText: {
        std::vector<double> own(static_cast<size_t>(n.slots));
        for (int k = 0; k < n.slots; ++k) own[static_cast<size_t>(k)] = ValueAt(values, n.slot + k);
        const std::string text = ExprSubstitute(n.text, own);
        if (n.depth == 0) {
          const ExprResult r = ExprEvaluate(text);
          return {r.ok, r.value, r.ok ? ExprFault::kNone : n.outcome.fault};
        }
        const Buffer b(exprcore::Decode(text));
        return exprcore::EvalRange(b, b.All(), n.depth, true);
      }
    }
    return exprcore::Failure(ExprFault::kOperand);
  }

  ExprFault Never(int index) const {
    using Kind = ExprTree::Node::Kind;
    const ExprTree::Node& n = nodes[static_cast<size_t>(index)];
    switch (n.kind) {
      case Kind::kConst:
        return n.outcome.ok ? ExprFault::kNone : n.outcome.fault;
      case Kind::kSlot:
        return ExprFault::kNone;
      case Kind::kBinary: {
        if (const ExprFault f = Never(n.left); f != ExprFault::kNone) return f;
        if (const ExprFault f = Never(n.right); f != ExprFault::kNone) return f;
        const ExprTree::Node& r = nodes[static_cast<size_t>(n.right)];
        if (n.op == U'/' && r.kind == Kind::kConst && std::fabs(r.outcome.value) < 3.4e-4932L)
          return ExprFault::kArithmetic;
        return ExprFault::kNone;
      }
      case Kind::kCall:
        return Never(n.arg);
      case Kind::kText:
        return n.possible ? ExprFault::kNone : n.outcome.fault;
    }
    return ExprFault::kNone;
  }
};

}  // namespace

ExprResult ExprTree::Evaluate(std::span<const double> values) const {
  const Outcome o = Evaluator{nodes_, values}.Eval(root_);
  return {o.ok, o.value};
}

ExprFault ExprTree::NeverEvaluates() const {
  return Evaluator{nodes_, {}}.Never(root_);
}

}  // namespace vantrel
