// The scenario: a script of timed changes (a control limit, a variable's mode, a disturbance
// value) applied to the current processor's variables while a run proceeds, with the editing
// operations of its step table and the player that fires the steps that have become due.
// One scenario exists at a time; its owner (the workspace's run state) passes it by reference.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/records.h"
#include "model/status.h"
#include "model/workspace.h"

namespace vantrel {

inline constexpr int kMaxActions = 100;
inline constexpr int kNoVariable = -1;  // TAction::VarOrder of a step that names no variable

// One step of a scenario.
struct TAction {
  int ID = 0;           // serial number from ActionSerial; stored, not used otherwise
  std::string VSName;   // variable set chosen in the step editor
  std::string VarType;  // "CV", "MV" or "DV"
  std::string VarName;
  int Num = 0;             // step number: position in the order of execution, 1..Count
  std::string Param;       // one of kScenarioParams
  bool Active = false;     // for "ReqMode": true = Active, false = Inactive
  double ParamValue = 0;   // value to set; 1 or 0 for "ReqMode"
  int ActivationTime = 0;  // model time at which the step fires (ScenarioTableChange)
  int Delay = 0;           // time from the previous step's activation to this one's
  int VarID = 0;  // position of the variable in the current processor; what the file stores
  // The variable's identity (`Order`), which the step follows when variables before it are
  // deleted. Not stored in the file: it is taken from VarID when the step is made or read
  // (0 until then, kNoVariable when VarID named no variable).
  int VarOrder = 0;

  bool operator==(const TAction&) const = default;
};

// What a step sets, in the order the step editor offers them; the index selects the effect.
inline constexpr std::array<std::string_view, 4> kScenarioParams = {
    "Минимальное значение ограничения переменной",
    "Максимальное значение ограничения переменной",
    "ReqMode",
    "Value",
};
inline constexpr int kParamControlMin = 0;
inline constexpr int kParamControlMax = 1;
inline constexpr int kParamReqMode = 2;
inline constexpr int kParamValue = 3;

// Index of a Param text in kScenarioParams, -1 for any other text.
int ScenarioParamIndex(std::string_view param);

// The scenario and the program-wide state that goes with it.
struct TScenario {
  List1<TAction, kMaxActions> Actions{};   // in the order they were added; what the file stores
  List1<TAction, kMaxActions> RunOrder{};  // Actions placed at index Num; what the run reads
  std::string Name;
  std::string Comment;
  int Count = 0;  // 0..kMaxActions

  int NextAction = 0;            // step number of the next step to fire; 0 = nothing pending
  int ActionSerial = 0;          // source of TAction::ID
  bool EditMode = false;         // the step editor was opened on an existing step
  std::string ScenarioFileName;  // file last opened or saved

  // What the "Сценарий" tab shows besides the table.
  bool Enabled = false;   // table, fields and step buttons enabled (once created or opened)
  std::string NextLabel;  // "Следующий сценарий=" + NextAction
  bool NextLabelVisible = false;
};

// Empties the scenario: no name, no comment, no steps.
void Init(TScenario& scn);

// Adds a step (or, in edit mode, replaces the step with the same number), keeps the numbering
// 1..Count and rebuilds the run order. A 101st step, or a new step numbered below 1, is refused
// with a message and changes nothing.
Status ActionAdd(const Workspace& ws, TScenario& scn, const TAction& a);
// Makes room for the step just stored at Actions[Count]: every other step numbered a.Num or
// above moves one number up.
void ActionNumMove(TScenario& scn, const TAction& a);
// Removes step n and closes the gap; nothing happens when no step has that number.
void ActionDel(const Workspace& ws, TScenario& scn, int n);
// Swaps step n with its predecessor (up) or successor; returns the table row to select next.
int ActionUPDOWN(const Workspace& ws, TScenario& scn, bool up, int n);

// Rebuilds RunOrder and the activation times (each delay counts from the previous step's
// activation, the first from time 0), then OrdRefresh. Each step's variable is bound first: a
// step read from a file or just made takes the identity of the variable at its position, and a
// bound step's position follows its variable (0 once the variable is gone), so the table, the
// run and the saved file agree after variables were deleted.
void ScenarioTableChange(const Workspace& ws, TScenario& scn);
// NextAction := the first step whose activation time is not earlier than the current
// application's model time taken to the nearest integer; 0 when every step lies in the past.
void OrdRefresh(const Workspace& ws, TScenario& scn);
// "На начало": the scenario starts again from step 1.
void ScenarioRewind(TScenario& scn);

// Fires, in step order, every pending step whose activation time is not later than t, on the
// variables of `proc` (the run's processor; a step names nothing without one). The run calls it
// with the model time taken to the nearest integer after each application step, and again with
// the model time itself.
void scenarioList(TProcessor* proc, TScenario& scn, double t);

// The step table: Count + 1 rows (row 0 holds the titles) of kScenarioGridCols columns;
// row i shows RunOrder[i]. Cells outside the table are empty.
inline constexpr int kScenarioGridCols = 9;
int ScenarioGridRows(const TScenario& scn);
std::string ScenarioGridCell(const TScenario& scn, int row, int col);

// General format with 15 significant digits and the decimal separator, as the table and the
// step editor show a value: "12345.678", "1E-7", "1.5E20". With `exact`, a value that 15
// digits would not give back exactly is written with the digits it needs (at most 17).
std::string FormatScenarioReal(double x, bool exact = false);

}  // namespace vantrel
