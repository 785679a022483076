// The variable page's commands: opening it for a new or an existing variable, applying it
// ("OK") with the repair of inconsistent limits, and deleting a variable.
#pragma once

#include <bitset>
#include <string>
#include <utility>
#include <vector>

#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

// The fields of the variable page that show an attribute of the variable.
enum class VarField : uint8_t {
  Name,
  Unit,
  Comment,
  InitValue,
  Role,
  Type,
  LimitMin,
  LimitMax,
  Limited,
  ControlMin,
  ControlMax,
  ValidLL,
  ValidHL,
  MoveControl,
  MaxMoveUp,
  MaxMoveDown,
  MinMove,
  AverageTime,
  Calibration,
  CalibrationHiLimit,
  CalibrationLoLimit,
  MaxInnovationSize,
  DvAverageTime,
  Condition,
  kCount
};
inline constexpr size_t kVarFieldCount = static_cast<size_t>(VarField::kCount);

// The texts and choices of the variable page's fields, as the window holds them. List choices
// are positions in their lists; -1 means nothing is selected.
struct VarPageFields {
  std::string name;
  std::string unit;
  std::string comment;
  std::string initValue;
  int role = 0;  // "CV", "MV", "DV", "None"
  int type = 0;  // "Базовая (В)", "Вычисляемая (Calc)", "Лабораторная (Lab)", "Экономическая (EF)"
  std::string limitMin = "0", limitMax = "100";  // " Инженерные границы "
  bool limited = true;  // " Пределы для управления ": "учитывать"
  std::string controlMin, controlMax;
  std::string validLL = "-1000", validHL = "1000";  // " Ограничения при измерениях "
  bool moveControl = false;                         // MV box: "учитывать"
  std::string maxMoveUp = "100", maxMoveDown = "100", minMove = "0";
  std::string averageTime = "10";  // " Калибровка ": "Время усреднения"
  int calibration = 0;             // "Не выполнять", "MinMax", "По среднему"
  std::string calibrationHiLimit, calibrationLoLimit, maxInnovationSize;
  std::string dvAverageTime;  // " Усреднение ": "Время усреднения" (read for a DV)
  int condition = 2;       // "в пределах", "по уставке", "без условий"
  bool essential = false;  // "Значимая для выбранного набора" (mode 18)
  // Data rows of the attribute list: (caption, value). Only rows of input ("a") attributes are
  // written back.
  std::vector<std::pair<std::string, std::string>> attributes;
  // The fields still showing what the page was filled with. When an existing variable is
  // applied (modes 2 and 18) their attributes stay exactly as they are, so that a field showing
  // a rounded number (or a list that cannot show the stored code) never changes the model.
  std::bitset<kVarFieldCount> untouched;

  bool Untouched(VarField f) const { return untouched[static_cast<size_t>(f)]; }
};

// Marks every field of `typed` whose text or choice is still what `shown` held.
void MarkUntouchedFields(VarPageFields& typed, const VarPageFields& shown);

// "Добавить переменную": every field shows what the model gives a new variable, under the page's
// defaults for a basic CV (engineering limits 0 and 100, and the control limits inside them);
// nothing is kept from the variable shown before. The attribute list is emptied. Page 14, mode 1.
EditReply EditNewVariable(Workspace& ws, VarPageFields& page);

// "Изменить параметры" or a double click on row `row` of the variables grid: page 14, mode 2.
EditReply EditOpenVariable(Workspace& ws, int row);
// A double click on member row `row` of the current set: page 14, mode 18.
EditReply EditOpenMember(Workspace& ws, int row);

// "OK" of the variable page in mode 1, 2 or 18. Every field is read before anything is stored,
// so a text that is not a number the field accepts changes nothing and comes back as an Error
// reply that names the field, with `badField` its VarField (-1 for a row of the attribute list). In
// modes 2 and 18 the untouched fields keep their attributes; a new variable (mode 1) reads them
// all.
EditReply EditVarPageOk(Workspace& ws, int mode, const VarPageFields& page);

// The limit repair of the variable page, in its order: each pair in order, the control limits
// cut to the engineering limits, each pair in order again. True when something was changed.
bool RepairLimits(TPV& pv);

// "Удалить переменную" on row `row` of the variables grid: makes it the current variable and
// asks; Apply runs the deletion cascade on the current variable and returns to the processor page.
EditReply EditDeleteVariableAsk(Workspace& ws, int row);
EditReply EditDeleteVariableApply(Workspace& ws);

}  // namespace vantrel
