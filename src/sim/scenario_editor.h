// What the scenario's dialogs compute, without their widgets: the cascading lists of the step
// editor "Настройка шага", the step its "Изменить" builds, and the "Новый сценарий" dialog.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "model/status.h"
#include "model/workspace.h"
#include "sim/scenario.h"

namespace vantrel {

// The list that replaces "Значение" for "ReqMode": index 0 Active, 1 Inactive.
inline constexpr std::array<std::string_view, 2> kStepActiveTexts = {"Active", "inActive"};

// "Набор переменных": the names of the processor's variable sets, in table order.
std::vector<std::string> StepEditorSets(const TProcessor& proc);
// "Тип переменной" for the set at setPos: "CV", "MV", "DV", each only when the set has members
// of that role.
std::vector<std::string> StepEditorTypes(const TProcessor& proc, int setPos);
// "Переменная": the names of the set's members of that role, in the set's list order.
std::vector<std::string> StepEditorVariables(const TProcessor& proc, int setPos,
                                             std::string_view type);

// The editor's fields: what it shows when opened, and what "Изменить" reads.
struct StepEditorFields {
  std::string VSName;   // selected item of "Набор переменных"
  std::string VarType;  // of "Тип переменной"
  std::string VarName;  // of "Переменная"
  std::string NumText;  // "Номер шага"
  bool NumEnabled = true;
  int ParamIndex = -1;    // selected item of "Параметр", -1 none
  std::string ValueText;  // "Значение"
  bool Active = false;    // "Active" (true) or "inActive" selected in place of "Значение"
  std::string DelayText;  // "Задержка шага"
};

// Opens the editor empty (edit false, the add button) or on the step in table row pos (a double
// click). The scenario's edit mode follows: on for a step, off for an empty editor.
StepEditorFields StepEditorOpen(TScenario& scn, bool edit, int pos);

// The editor's number fields, as a refusal's field() names them.
enum class StepEditorField { Num, Value, Delay };
// "Изменить": builds a step from the fields (its variable position found by name in the current
// processor) and adds it with ActionAdd. A step number that is not an integer from 1, a delay
// that is not an integer from 0, or a value that is not a number, is refused with a message
// naming the field (its StepEditorField in field()) and adds nothing.
Status StepEditorApply(const Workspace& ws, TScenario& scn, const StepEditorFields& fields);

// "Новый сценарий".
inline constexpr std::string_view kScenarioNewQuestion =
    "Уверены, что хотите создать новый сценарий? Действуюший сценарий будет удален.";
inline constexpr std::string_view kScenarioNameMissing = "Заполните имя сценария";
// The new button asks kScenarioNewQuestion first when a scenario with a name exists.
bool ScenarioNewAsks(const TScenario& scn);
// The dialog's "Ок": an empty name gives kScenarioNameMissing and changes nothing (the dialog
// stays open); otherwise the scenario is emptied and takes the name and comment.
Status ScenarioNew(const Workspace& ws, TScenario& scn, std::string_view name,
                   std::string_view comment);

}  // namespace vantrel
