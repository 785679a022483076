#include "engine/transfer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "expr/formula.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

double CorrAt(const TProcessor& proc, int pos) {
  const TPV* pv = proc.PVs.Find(pos);
  return pv ? pv->CorrValue : 0.0;
}

// The position of the variable with identity `order`, looked up only when the position held
// does not already name it (re-linearising ten thousand relations must not scan the table ten
// thousand times). A reference that holds only a position (a relation from an older file)
// takes the identity of the variable there.
int BindPos(const TProcessor& proc, int pos, int& order) {
  if (order < 1) {
    const TPV* pv = proc.PVs.Find(pos);
    if (!pv || pv->Order < 1) return 0;
    order = pv->Order;
    return pos;
  }
  const TPV* pv = proc.PVs.Find(pos);
  if (pv && pv->Order == order) return pos;
  return PVPosByOrder(proc, order);
}

// Nearest integer, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever
// the FPU's rounding mode.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Converts one token built by ParseCoefficients ('.' as separator, optional exponent).
bool ConvertToken(const std::string& tok, double& out) {
  if (tok.empty() || tok == "-") return false;
  double v = 0;
  const char* first = tok.data();
  const char* last = tok.data() + tok.size();
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold reads as 0; too large to hold is no usable number.
    if (tok.find("e-") == std::string::npos) return false;
    out = 0;
    return true;
  }
  if (ec != std::errc() || ptr != last) return false;
  out = v;
  return true;
}

// Texts of coefficients are short; comparing them in place is cheaper than a library call.
bool SameText(const std::string& a, const std::string& b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  for (size_t k = 0; k < n; ++k) {
    if (p[k] != q[k]) return false;
  }
  return true;
}

// The coefficients of s^2, s^1 and s^0 of a denominator text: the numbers written, the last
// being s^0; without a number, 1.
void ReadDenominator(std::string_view text, double& a2, double& a1, double& a0) {
  const std::vector<double> a = ParseCoefficients(text);
  const size_t n = a.size();
  a2 = n >= 3 ? a[0] : 0;
  a1 = n >= 3 ? a[1] : (n == 2 ? a[0] : 0);
  a0 = n >= 3 ? a[2] : (n == 2 ? a[1] : (n == 1 ? a[0] : 1));
}

// Reads num, denum and initial into the relation's cache (the denominator into tf.a0..a2)
// unless they are the texts it already holds.
void ReadTexts(TTF& tf) {
  TFPrepared& pr = tf.prepared;
  if (!pr.parsed || !SameText(pr.num, tf.num)) {
    const std::vector<double> b = ParseCoefficients(tf.num);
    const size_t n = b.size();
    pr.b2 = n >= 3 ? b[0] : 0;
    pr.b1 = n >= 3 ? b[1] : (n == 2 ? b[0] : 0);
    pr.b0 = n >= 3 ? b[2] : (n == 2 ? b[1] : (n == 1 ? b[0] : 1));
    pr.num = tf.num;
    pr.filterValid = false;
  }
  if (!pr.parsed || !SameText(pr.denum, tf.denum)) {
    ReadDenominator(tf.denum, tf.a2, tf.a1, tf.a0);
    pr.lead = CorrectorLead(tf.a2, tf.a1, tf.a0);
    pr.denum = tf.denum;
    pr.filterValid = false;
  }
  if (!pr.parsed || !SameText(pr.initial, tf.initial)) {
    const std::vector<double> v = ParseCoefficients(tf.initial);
    pr.initialSet = !v.empty();
    pr.initialPrevious = v.empty() ? 0 : v[0];
    pr.initialOutput = v.size() >= 2 ? v[1] : pr.initialPrevious;
    pr.initial = tf.initial;
  }
  pr.parsed = true;
}

// Checks the relation's formula unless the same source was already checked against the same
// variable names. A formula that did not pass is checked again every time: the check is what
// clears its state, and a failing one costs nothing in a healthy model.
void CheckFormula(TTF& tf, const TProcessor& proc, uint64_t namesKey) {
  TFPrepared& pr = tf.prepared;
  if (namesKey != 0 && pr.checkedNames == namesKey && tf.expression.Checked &&
      pr.checkedSource == tf.expression.Source) {
    return;
  }
  (void)FormulaCheck(tf.expression, proc);
  pr.checkedNames = namesKey;
  pr.checkedSource = tf.expression.Source;
}

}  // namespace

void TFCheckKept(const TTF& tf, double stepLength) {
  const TFPrepared& pr = tf.prepared;
  if (!SameText(pr.num, tf.num) || !SameText(pr.denum, tf.denum) ||
      !SameText(pr.initial, tf.initial) ||
      (pr.filterValid && (pr.filterK != tf.k || pr.filterT != stepLength))) {
    std::fputs("relation changed without marking its matrix's revision\n", stderr);
    std::abort();
  }
}

uint64_t VarNamesKey(const TProcessor& proc) {
  // FNV-1a over the count and each variable's identity and name, in table order.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < n; ++k) {
      h ^= p[k];
      h *= 1099511628211ull;
    }
  };
  const int n = proc.PVN();
  mix(&n, sizeof n);
  for (const TPV& pv : proc.PVs) {
    mix(&pv.Order, sizeof pv.Order);
    const uint32_t len = static_cast<uint32_t>(pv.name.size());
    mix(&len, sizeof len);
    mix(pv.name.data(), pv.name.size());
  }
  return h == 0 ? 1 : h;
}

std::vector<double> ParseCoefficients(std::string_view text) {
  std::vector<double> out;
  std::string tok;
  bool sep = false;       // the token has its decimal separator
  bool exp = false;       // the token has its exponent
  bool mantissa = false;  // the token has a digit before any exponent
  auto flush = [&] {
    double v = 0;
    if (ConvertToken(tok, v)) out.push_back(v);
    tok.clear();
    sep = exp = mantissa = false;
  };
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (IsDigit(c)) {
      tok += c;
      if (!exp) mantissa = true;
    } else if (c == ',' || c == '.') {
      if (!sep && !exp) {
        tok += '.';
        sep = true;
      }
    } else if (c == '-') {
      if (tok.empty()) tok += '-';
    } else if (c == ' ') {
      flush();
    } else if ((c == 'e' || c == 'E') && mantissa && !exp) {
      // An exponent only where digits follow, so that letters between numbers stay ignored.
      size_t d = k + 1;
      const bool sign = d < text.size() && (text[d] == '-' || text[d] == '+');
      if (sign) ++d;
      if (d < text.size() && IsDigit(text[d])) {
        tok += 'e';
        if (sign && text[k + 1] == '-') tok += '-';
        exp = true;
        k = d - 1;
      }
    }
  }
  flush();
  return out;
}

double CorrectorLead(double a2, double a1, double a0) {
  return (std::sqrt(std::max(a1 * a1 - 4 * a2 * a0, 0.0)) + 3 * a1) / 4;
}

double TFLead(const TTF& tf) {
  const TFPrepared& pr = tf.prepared;
  if (pr.parsed && SameText(pr.denum, tf.denum)) return pr.lead;
  double a2 = 0, a1 = 0, a0 = 1;
  ReadDenominator(tf.denum, a2, a1, a0);
  return CorrectorLead(a2, a1, a0);
}

void TFInit(TTF& tf) {
  tf.inputID = tf.outputID = tf.inputOrder = tf.OutputOrder = 0;
  tf.dispersion = tf.freq = tf.output = 0;
  tf.expression = TFormula{};
  tf.num.clear();
  tf.denum.clear();
  tf.initial.clear();
  tf.timeDelay = tf.k = tf.c = 0;
  tf.a0 = 1;
  tf.a1 = tf.a2 = 0;
  tf.KFunction = false;
  tf.typ = kTFNone;
}

void TFDesignFilter(TFFilter& f, double K, double b0, double b1, double b2, double a0, double a1,
                    double a2, double T) {
  const double r = a0 * T * T + a1 * T + a2;
  if (r == 0 || !std::isfinite(r)) {
    f.b0c = f.b1c = f.b2c = f.a1c = f.a2c = 0;
    return;
  }
  f.b0c = K * (b0 * T * T + b1 * T + b2) / r;
  f.b1c = -K * (b1 * T + 2 * b2) / r;
  f.b2c = K * b2 / r;
  f.a1c = (a1 * T + 2 * a2) / r;
  f.a2c = -a2 / r;
}

void TFDelayInit(TFDelay& d, double tau, double T, double v) {
  if (!(tau >= 0)) return;
  const double q = tau / T;  // dead time in steps
  // A step of 0 or below (a damaged application) must not give a line of negative size.
  double n = std::isnan(q) ? 0 : std::max(RoundHalfEven(q + 0.5), 0.0);
  double e = 1;
  if (n > kTFDelayCells) {
    e = std::min(RoundHalfEven(q / kTFDelayCells + 0.5), static_cast<double>(INT_MAX));
    n = std::min(RoundHalfEven(q / e), static_cast<double>(kTFDelayCells));
  }
  d.n = static_cast<int>(n);
  d.e = static_cast<int>(e);
  d.pos = 1;
  d.sub = 1;
  d.cells.assign(static_cast<size_t>(d.n), v);
}

void TFPrepare(TTF& tf, TProcessor& proc, const TFContext& ctx) {
  // Written only when they change: a repeated set-up then leaves most of a matrix clean.
  if (const int pos = BindPos(proc, tf.inputID, tf.inputOrder); pos != tf.inputID) {
    tf.inputID = pos;
  }
  if (const int pos = BindPos(proc, tf.outputID, tf.OutputOrder); pos != tf.outputID) {
    tf.outputID = pos;
  }
  const double x = CorrAt(proc, tf.inputID);
  switch (tf.typ) {
    case kTFLinear:
      tf.output = tf.k * x + tf.c;
      return;
    case kTFEquality:
      tf.output = x;
      return;
    case kTFAlgebraic:
      CheckFormula(tf, proc, ctx.namesKey);
      tf.output = FormulaEvalCurrent(tf.expression, proc);
      return;
    case kTFTransfer:
      break;
    default:
      return;
  }

  TFPrepared& pr = tf.prepared;
  if (!ctx.textsKept || !pr.parsed) {
    ReadTexts(tf);
  } else {
#ifndef NDEBUG
    TFCheckKept(tf, ctx.stepLength);
#endif
  }
  // The filter's own input: the input value, or the gain function's value when K = F(x).
  double xf = x;
  double y0 = 0;
  if (tf.KFunction) {
    CheckFormula(tf, proc, ctx.namesKey);
    xf = FormulaEvalCurrent(tf.expression, proc);
    y0 = xf + tf.c;
    tf.k = 1;
  } else {
    y0 = tf.k * x + tf.c;
  }
  const double yOld = pr.initialSet ? pr.initialPrevious : y0;
  y0 = TFStartOutput(pr, y0);

  TFFilter& f = tf.filter;
  if (ctx.initFromValues) {
    f.G = IsZero(tf.a0) ? kTFIntegratingGain : tf.k * pr.b0 / tf.a0;
  }
  // A repeated set-up designs again only what changed.
  if (!pr.filterValid || pr.filterK != tf.k || pr.filterT != ctx.stepLength) {
    TFDesignFilter(f, tf.k, pr.b0, pr.b1, pr.b2, tf.a0, tf.a1, tf.a2, ctx.stepLength);
    pr.filterValid = true;
    pr.filterK = tf.k;
    pr.filterT = ctx.stepLength;
  }
  if (ctx.initFromValues) {
    // The filter and the dead-time line carry the relation's output without its free term,
    // which TFStep adds after them; seating them with it would count it twice.
    f.x1 = f.x2 = xf;
    f.y1 = y0 - tf.c;
    f.y2 = yOld - tf.c;
    TFDelayInit(tf.delay, tf.timeDelay, ctx.stepLength, y0 - tf.c);
  }
  tf.output = y0;
  TPV* out = proc.PVs.Find(tf.outputID);
  if (out && IsZero(out->CorrValue)) out->CalcValue = y0;
}

double TFStep(TTF& tf, const TProcessor& proc, double x) {
  double y = 0;
  switch (tf.typ) {
    case kTFTransfer: {
      const double xf = tf.KFunction ? FormulaEvalCurrent(tf.expression, proc) : x;
      y = TFDelayStep(tf.delay, TFFilterStep(tf.filter, xf)) + tf.c;
      break;
    }
    case kTFLinear:
      y = tf.k * x + tf.c;
      break;
    case kTFEquality:
      y = x;
      break;
    case kTFAlgebraic:
      y = FormulaEvalCurrent(tf.expression, proc);
      break;
    default:
      return 0;
  }
  tf.output = y;
  return y;
}

void TFReseat(TTF& tf, const TProcessor& proc, double y, double stepLength) {
  if (tf.typ != kTFTransfer) return;
  const double xf =
      tf.KFunction ? FormulaEvalCurrent(tf.expression, proc) : CorrAt(proc, tf.inputID);
  TFFilter& f = tf.filter;
  f.x1 = f.x2 = xf;
  f.y1 = f.y2 = y - tf.c;
  TFDelayInit(tf.delay, tf.timeDelay, stepLength, y - tf.c);
}

double TFGain(const TTF& tf, const TProcessor& proc) {
  switch (tf.typ) {
    case kTFLinear:
      return tf.k;
    case kTFTransfer:
      return tf.KFunction ? FormulaSlope(tf.expression, proc, 0) : tf.filter.G;
    case kTFAlgebraic:
      return FormulaSlope(tf.expression, proc, 0);
    case kTFEquality:
      return 1;
    default:
      return 0;
  }
}

double TFFreeTerm(const TTF& tf, const TProcessor& proc) {
  switch (tf.typ) {
    case kTFLinear:
      return tf.c;
    case kTFTransfer:
      return tf.KFunction ? FormulaEvalZero(tf.expression, proc) + tf.c : tf.c;
    case kTFAlgebraic:
      return FormulaEvalZero(tf.expression, proc);
    default:
      return 0;
  }
}

double TFSteady(const TTF& tf, const TProcessor& proc, double x) {
  switch (tf.typ) {
    case kTFLinear:
      return tf.k * x + tf.c;
    case kTFTransfer:
      return tf.KFunction ? FormulaEvalSteady(tf.expression, proc) + tf.c : tf.filter.G * x + tf.c;
    case kTFEquality:
      return x;
    case kTFAlgebraic:
      return FormulaEvalSteady(tf.expression, proc);
    default:
      return 0;
  }
}

}  // namespace vantrel
