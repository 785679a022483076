// Estimators: indirect measurements and economic functions of a processor, computed each cycle
// as a weighted sum of variables (table) or by a formula, and written into an output variable.
// The manual laboratory entry corrects the output's bias against the value the archive recorded
// at the time the sample was taken.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/records.h"
#include "model/status.h"

namespace vantrel {

// Estimator kinds (TEF::typ).
enum : uint8_t { kEFTable = 1, kEFFormula = 2 };

// Recomputes an estimator's term positions and output position from their identities (0 where
// the variable is gone, so that nothing is written into whichever variable took its place) and,
// for a formula estimator, checks the formula again.
void EFRebind(const TProcessor& proc, TEF& ef);

// Position of the estimator's output variable, re-bound from its identity OutputOrder: 0 when
// the estimator has no output or the variable is gone. Also refreshes ef.outputID.
int EFOutputPos(const TProcessor& proc, TEF& ef);

// One evaluation, once per processor cycle (after the relation matrices) and per row of a table
// replay:
//   table:   current = c + sum K[i] * CorrValue(term i), steady = c + sum K[i] * SSvalue(term i);
//            nothing is written when the estimator has no terms. A term whose variable is gone
//            contributes 0. Ctrl does not enter the value; it only tells the optimizer which terms
//            are manipulated inputs.
//   formula: current and steady are the formula at current and steady values; nothing is written
//            while the formula has not passed its check.
//   other:   current = steady = 0.
// Then ef.output = current, and the output variable y, when there is one, gets CalcValue =
// current, ProcValue = CorrValue = current + innovation, SSvalue = steady + innovation.
void EFEvaluate(TProcessor& proc, TEF& ef);

// The archive look-up the laboratory entry needs: the text of the cell of `column` in the row
// recorded at `date` `time` (or the last row before it), "NaN" when the archive has no such row
// or column, an error when the archive cannot be read. The archive layer provides it (and
// flushes pending rows before answering); the engine never reads the archive itself.
using ArchiveLookup = std::function<Result<std::string>(
    std::string_view date, std::string_view time, std::string_view column)>;

// The archive column of a variable's measured value: "App1.Processor2.PV17.ProcValue".
// appNo and procNo are positions; pvOrder is the variable's identity.
std::string LabArchiveColumn(int appNo, int procNo, int pvOrder);

// A laboratory reading as the user typed it.
struct LabReading {
  std::string_view date;   // in the archive's date format
  std::string_view time;   // in the archive's time format
  std::string_view value;  // a number, with a decimal comma or point
};

enum class LabEntryOutcome : uint8_t {
  Applied,         // innovation corrected and the reading stored in the output variable
  AlreadyApplied,  // the same stamp and value were applied before: nothing changed
  NoOutput,        // the estimator has no output variable: nothing changed
  BadValue,        // the value text is not a number (message: the refusal naming the field)
  OutOfLimits,     // outside [LabLoLimit, LabHiLimit]
  NotInArchive,    // the archive holds no number for that time
  LookupFailed,    // the archive could not be read (message: the look-up's error)
};

struct LabEntryResult {
  LabEntryOutcome outcome = LabEntryOutcome::Applied;
  std::string message;  // the warning to show with an OK button; empty when there is none
};

inline constexpr std::string_view kLabValueField = "Новые данные: значение";
inline constexpr std::string_view kLabOutOfLimitsMessage =
    "Введенное значение находится за установленными пределами!";
inline constexpr std::string_view kLabNotInArchiveMessage =
    "Предыдущее значение функции на данную дату и время в архиве не найдено!";

// Applies a laboratory reading to the estimator's output variable y: the bias grows by the
// difference between the reading and y's archived ProcValue at the sample time (column
// LabArchiveColumn(appNo, procNo, OutputOrder)), limited to +-maxInnovationSize, and the stamp
// "date time" and value are kept in LabTime/LabUpdateTime and LabValue/LabLastValue. A refused
// entry changes nothing. appNo and procNo are the positions of the processor's application and
// of the processor, as the archive names them.
LabEntryResult EFLabEntry(TProcessor& proc, TEF& ef, int appNo, int procNo,
                          const LabReading& reading, const ArchiveLookup& lookup);

// The text beside "Предыдущее значение функции:": LabTime, a blank and LabLastValue.
std::string EFLabLabel(const TPV& y);

}  // namespace vantrel
