/*
 * Computes the step editor's cascading lists and its fields, builds a step from those fields, and
 * starts a new scenario, all on the model without any widgets. The list functions chain by
 * position: StepEditorSets names the sets, StepEditorTypes takes a set's 1-based position and
 * offers the roles that have members, and StepEditorVariables resolves that role's list entries to
 * variable names. Both of these walk the shared kRoleLists table. StepEditorOpen sets the
 * scenario's EditMode for the step it loads, and StepEditorApply then passes the built step to
 * ActionAdd together with that scenario.
 */
#include "sim/scenario_editor.h"

#include <algorithm>
#include <climits>

#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"

namespace vantrel {

namespace {

// Pairs a role's type text with member pointers to a TVarSet's list and count, so both list
// functions handle CV, MV and DV in one loop.
struct RoleList {
  std::string_view type;
  const List1<int, kMaxMembers> TVarSet::*list;
  int TVarSet::*count;
};

// The order here is the order in which StepEditorTypes offers the types.
constexpr std::array<RoleList, 3> kRoleLists = {{
    {"CV", &TVarSet::CV, &TVarSet::CVN},
    {"MV", &TVarSet::MV, &TVarSet::MVN},
    {"DV", &TVarSet::DV, &TVarSet::DVN},
}};

}  // namespace

std::vector<std::string> StepEditorSets(const TProcessor& proc) {
  std::vector<std::string> names;
  for (const TVarSet& set : proc.VSs) names.push_back(set.name);
  return names;
}

std::vector<std::string> StepEditorTypes(const TProcessor& proc, int setPos) {
  std::vector<std::string> types;
  // An unknown set position gives an empty list rather than failing.
  const TVarSet* set = proc.VSs.Find(setPos);
  if (!set) return types;
  for (const RoleList& r : kRoleLists) {
    if (set->*r.count > 0) types.emplace_back(r.type);
  }
  return types;
}

std::vector<std::string> StepEditorVariables(const TProcessor& proc, int setPos,
                                             std::string_view type) {
  std::vector<std::string> names;
  const TVarSet* set = proc.VSs.Find(setPos);
  if (!set) return names;
  for (const RoleList& r : kRoleLists) {
    if (r.type != type) continue;
    // The count is capped at the list size, so an oversized count reads only kMaxMembers entries.
    const int n = std::min(set->*r.count, kMaxMembers);
    // Lists are 1-based, so entries 1..n are read.
    for (int i = 1; i <= n; ++i) {
      // A stale list entry (position 0 or past the table) names no variable and is left out.
      if (const TPV* pv = proc.PVs.Find((set->*r.list)[i])) names.push_back(pv->name);
    }
  }
  return names;
}

StepEditorFields StepEditorOpen(TScenario& scn, bool edit, int pos) {
  StepEditorFields f;
  // Opened from the add button, or on a row that holds no step: "Изменить" adds. A step left
  // in edit mode by an editor closed without "Изменить" must not turn the next add into a
  // replacement.
  scn.EditMode = false;
  // pos is a 1-based row of RunOrder, and anything outside 1..Count returns default fields: an
  // empty editor with NumEnabled true and no parameter selected.
  if (!edit || pos < 1 || pos > scn.Count) return f;
  const TAction& a = scn.RunOrder[pos];
  f.VSName = a.VSName;
  f.VarType = a.VarType;
  f.VarName = a.VarName;
  f.ParamIndex = ScenarioParamIndex(a.Param);
  f.NumText = std::to_string(a.Num);
  // The step number cannot be edited on a step that already exists.
  f.NumEnabled = false;
  // ReqMode shows the Active/inActive choice instead of a typed value, so ValueText stays empty
  // for it.
  if (f.ParamIndex == kParamReqMode) {
    f.Active = a.Active;
  } else {
    f.ValueText = FormatScenarioReal(a.ParamValue);
  }
  f.DelayText = std::to_string(a.Delay);
  // EditMode is turned on only here, once a real step has been loaded.
  scn.EditMode = true;
  return f;
}

Status StepEditorApply(const Workspace& ws, TScenario& scn, const StepEditorFields& fields) {
  TAction a;
  // The serial is taken before any field is checked, so a refused apply still advances
  // ActionSerial.
  a.ID = scn.ActionSerial++;
  a.VSName = ModelText(fields.VSName, kShortText);
  a.VarType = ModelText(fields.VarType, kShortText);
  a.VarName = ModelText(fields.VarName, kShortText);
  // Text that is not an integer, or is below 1, is refused with the Num field so the window can
  // point at it.
  const Result<int> num = ReadTypedInt(fields.NumText, "Номер шага", 1, INT_MAX);
  if (!num) return Status::Refused(num.message(), static_cast<int>(StepEditorField::Num));
  a.Num = *num;
  // An index outside kScenarioParams leaves Param empty, which also skips reading the value below.
  if (fields.ParamIndex >= 0 && fields.ParamIndex < static_cast<int>(kScenarioParams.size())) {
    a.Param = std::string(kScenarioParams[static_cast<size_t>(fields.ParamIndex)]);
  }
  if (fields.ParamIndex == kParamReqMode) {
    a.Active = fields.Active;
    // ReqMode is stored twice: as Active and as a ParamValue of 1 or 0.
    a.ParamValue = fields.Active ? 1.0 : 0.0;
  } else if (!a.Param.empty()) {
    const Result<double> value = ReadTypedReal(fields.ValueText, "Значение", kAnyNumber);
    if (!value) return Status::Refused(value.message(), static_cast<int>(StepEditorField::Value));
    a.ParamValue = *value;
  }
  const Result<int> delay = ReadTypedInt(fields.DelayText, "Задержка шага", 0, INT_MAX);
  if (!delay) return Status::Refused(delay.message(), static_cast<int>(StepEditorField::Delay));
  a.Delay = *delay;
  // A newly built step has not run yet.
  a.ActivationTime = 0;
  const TApp* app = ws.Apps.Find(ws.CurApp);
  const TProcessor* proc = app ? app->Procs.Find(ws.CurProc) : nullptr;
  // VarID is the variable's position, found by name in the current processor, and is 0 when there
  // is no current application or processor.
  a.VarID = proc ? PVPosByName(*proc, a.VarName) : 0;
  return ActionAdd(ws, scn, a);
}

bool ScenarioNewAsks(const TScenario& scn) {
  return !scn.Name.empty();
}

Status ScenarioNew(const Workspace& ws, TScenario& scn, std::string_view name,
                   std::string_view comment) {
  // The name is checked first: a dialog left without a name keeps the scenario there was.
  std::string newName = ModelText(name, kLongText);
  if (newName.empty()) return Status::Error(std::string(kScenarioNameMissing));
  // The scenario is emptied only after the name has passed; ModelText limits both texts to
  // kLongText.
  Init(scn);
  scn.Name = std::move(newName);
  scn.Comment = ModelText(comment, kLongText);
  scn.Enabled = true;
  // The table is recomputed for the emptied scenario.
  ScenarioTableChange(ws, scn);
  return Status::Ok();
}

}  // namespace vantrel
