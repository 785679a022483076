#include "engine/estimator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/calibration.h"
#include "expr/formula.h"
#include "model/positions.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

// Terms beyond the table's room (a damaged file) are not read.
int TermCount(const TEF& ef) {
  return std::clamp(ef.PVNum, 0, kMaxMembers);
}

// The variable of term i. The position is trusted only while it still names the variable of the
// term's identity; otherwise it is looked up again (and kept), 0 when the variable is gone.
const TPV* TermVar(const TProcessor& proc, TEF& ef, int i) {
  const TPV* pv = proc.PVs.Find(ef.PVID[i]);
  if (pv && pv->Order == ef.PVorder[i] && ef.PVorder[i] > 0) return pv;
  ef.PVID[i] = PVPosByOrder(proc, ef.PVorder[i]);
  return proc.PVs.Find(ef.PVID[i]);
}

// The archived cell as a number. Only a cell holding a finite number counts: an empty cell (a
// column added after the row was written) or a "NAN" would otherwise read as 0 or poison the
// bias for good.
std::optional<double> ArchivedNumber(std::string_view cell) {
  if (std::none_of(cell.begin(), cell.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return std::nullopt;
  }
  const std::optional<double> v = TryParseReal(cell);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

void EFRebind(const TProcessor& proc, TEF& ef) {
  for (int t = 1; t <= TermCount(ef); ++t) ef.PVID[t] = PVPosFor(proc, ef.PVID[t], ef.PVorder[t]);
  ef.outputID = PVPosFor(proc, ef.outputID, ef.OutputOrder);
  if (ef.typ == 2) (void)FormulaCheck(ef.formula, proc);
}

int EFOutputPos(const TProcessor& proc, TEF& ef) {
  ef.outputID = PVPosByOrder(proc, ef.OutputOrder);
  return ef.outputID;
}

void EFEvaluate(TProcessor& proc, TEF& ef) {
  double current = 0;
  double steady = 0;
  if (ef.typ == kEFTable) {
    const int n = TermCount(ef);
    if (n == 0) return;
    current = ef.c;
    steady = ef.c;
    for (int i = 1; i <= n; ++i) {
      const TPV* x = TermVar(proc, ef, i);
      if (!x) continue;
      current += ef.K[i] * x->CorrValue;
      steady += ef.K[i] * x->SSvalue;
    }
  } else if (ef.typ == kEFFormula) {
    if (!ef.formula.Checked) return;
    current = static_cast<double>(FormulaEvalCurrent(ef.formula, proc));
    steady = static_cast<double>(FormulaEvalSteady(ef.formula, proc));
  }
  // The estimator's own output is archived and saved: it is the current value whether or not a
  // variable receives it.
  ef.output = current;
  TPV* y = proc.PVs.Find(EFOutputPos(proc, ef));
  if (!y) return;
  y->CalcValue = current;
  y->ProcValue = current + y->innovation;
  y->CorrValue = current + y->innovation;
  y->SSvalue = steady + y->innovation;
}

std::string LabArchiveColumn(int appNo, int procNo, int pvOrder) {
  return "App" + std::to_string(appNo) + ".Processor" + std::to_string(procNo) + ".PV" +
         std::to_string(pvOrder) + ".ProcValue";
}

LabEntryResult EFLabEntry(TProcessor& proc, TEF& ef, int appNo, int procNo,
                          const LabReading& reading, const ArchiveLookup& lookup) {
  TPV* y = proc.PVs.Find(EFOutputPos(proc, ef));
  if (!y) return {LabEntryOutcome::NoOutput, {}};

  // A reading moves the bias: a typo is refused, never taken as a reading of 0.
  const Result<double> typed = ReadTypedReal(reading.value, kLabValueField, kAnyNumber);
  if (!typed) return {LabEntryOutcome::BadValue, typed.message()};
  const double v = *typed;

  // The stamp is compared as it is stored (cut to the field's capacity), so that a long stamp
  // entered twice is still recognised as the same reading.
  std::string stamp = std::string(reading.date) + " " + std::string(reading.time);
  stamp = ModelText(stamp, kShortText);
  if (stamp == y->LabUpdateTime && IsZero(v - y->LabLastValue)) {
    return {LabEntryOutcome::AlreadyApplied, {}};
  }

  if (v > y->LabHiLimit || !(v >= y->LabLoLimit)) {
    return {LabEntryOutcome::OutOfLimits, std::string(kLabOutOfLimitsMessage)};
  }

  Result<std::string> cell =
      lookup(reading.date, reading.time, LabArchiveColumn(appNo, procNo, ef.OutputOrder));
  if (!cell) return {LabEntryOutcome::LookupFailed, cell.message()};
  const std::optional<double> b = ArchivedNumber(*cell);
  if (!b) return {LabEntryOutcome::NotInArchive, std::string(kLabNotInArchiveMessage)};

  y->innovation = LimitInnovation(y->innovation + v - *b, y->maxInnovationSize);
  y->LabTime = stamp;
  y->LabUpdateTime = stamp;
  y->LabValue = v;
  y->LabLastValue = v;
  return {LabEntryOutcome::Applied, {}};
}

std::string EFLabLabel(const TPV& y) {
  return y.LabTime + " " + FormatReal(y.LabLastValue);
}

}  // namespace vantrel
