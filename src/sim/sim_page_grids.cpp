/*
 * Computes the text, alignment and colour of each cell in the simulation page's control,
 * calibration and initial-conditions grids, and opens and applies the value dialog. All three
 * grids work from the shown variable set, chosen by ShownSetPos. BuildControlGrid first lays out
 * the control grid as a vector of row entries, each one either a variable position or a group code
 * at or above kGroupPOV. ControlGridCell and ControlGridVar then read that vector.
 * SimPageCopiesStore stores the same layout's group starts and counts in the processor, and
 * IsCaptionRow and GroupCaption read them back, so those stored copies must match the rows vector
 * being drawn.
 */
#include "sim/sim_page_grids.h"

#include <algorithm>

#include "model/enums.h"
#include "model/human_numbers.h"
#include "model/tables.h"
#include "model/text.h"
#include "model/typed_number.h"
#include "sim/scenario.h"

namespace vantrel {

namespace {

// Indexed by event type; EventText gives empty text for any value past the end.
constexpr std::array<std::string_view, 9> kEventTexts = {"Normal",
                                                         "Alarm Max",
                                                         "Alarm Min",
                                                         "Control Min",
                                                         "Control Max",
                                                         "Max Move Up",
                                                         "Max Move Down",
                                                         "Calibration Hi Limit",
                                                         "Calibration Low Limit"};

// Indexed by OptimizationDirect for the CV's column 11; index 0 is a blank.
constexpr std::array<std::string_view, 5> kDirectionTexts = {" ", "MIN", "MAX", "LIM", "SV"};

const TVarSet* ShownSet(const TProcessor& proc) {
  return proc.VSs.Find(ShownSetPos(proc));
}

// The member at list position i of a set's list, or nullptr when the entry names no variable.
const TPV* Member(const TProcessor& proc, const List1<int, kMaxMembers>& list, int n, int i) {
  // i is a 1-based list position, capped by both the set's count and the list size.
  if (i < 1 || i > std::min(n, kMaxMembers)) return nullptr;
  return proc.PVs.Find(list[static_cast<size_t>(i)]);
}

// The estimated io kinds have colours that override the role colour in the control grid; other io
// kinds have none.
std::optional<Rgb> IoColour(uint8_t io) {
  switch (io) {
    case kIoCalc:
      return kColourCalc;
    case kIoLab:
      return kColourLab;
    case kIoEF:
      return kColourEF;
    default:
      return std::nullopt;
  }
}

// POV gets a colour only when withPOV is set: the initial-conditions grid passes true and the
// control grid false.
std::optional<Rgb> RoleColour(uint8_t role, bool withPOV) {
  switch (role) {
    case kRoleCV:
      return kColourCV;
    case kRoleMV:
      return kColourMV;
    case kRoleDV:
      return kColourDV;
    case kRolePOV:
      if (withPOV) return kColourPOV;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Limits, setpoints and moves are shown with 15 significant digits.
std::string Long(double x) {
  return FormatScenarioReal(x);
}

std::string GroupTitle(int code, int col) {
  static constexpr std::array<std::string_view, kControlGridCols> kTitles = {
      "Имя", "Описание", "Ед.изм.",   "Значение", "Уст.знач.", "Min",
      "",    "Max",      "Состояние", "Запрос",   "Примеч.",   "Усл."};
  if (col < 0 || col >= kControlGridCols) return {};
  // Column 6 reads "Шаг" for MV, blank for DV and "Уставка" otherwise. DV also has no Min/Max
  // titles, and MV and DV have no "Усл." title.
  if (col == 6) return code == kGroupMV ? "Шаг" : code == kGroupDV ? "" : "Уставка";
  if (code == kGroupDV && (col == 5 || col == 7)) return {};
  if (col == 11 && (code == kGroupMV || code == kGroupDV)) return {};
  return std::string(kTitles[static_cast<size_t>(col)]);
}

// Column 0 shows the short code and any other column the long caption with the group's stored
// count; the default branch covers kGroupPOV.
std::string GroupCaption(const TProcessor& proc, int code, int col) {
  switch (code) {
    case kGroupMV:
      return col == 0 ? "MV" : "Управляющие воздействия (" + std::to_string(proc.CurMVN) + ")";
    case kGroupCV:
      return col == 0 ? "CV" : "Контролируемые переменные (" + std::to_string(proc.CurCVN) + ")";
    case kGroupDV:
      return col == 0 ? "DV" : "Возмущения (" + std::to_string(proc.CurDVN) + ")";
    default:
      return col == 0 ? "  " : "Прочие переменные (" + std::to_string(proc.CurPOVN) + ")";
  }
}

std::string ControlValueText(const TProcessor& proc, const TPV& v, int col) {
  switch (col) {
    case 0:
      // Variables with a non-basic io get its text in parentheses.
      return v.io == kIoBasic ? v.name : v.name + " (" + EnumText(AttrEnum::io, v.io) + ")";
    case 1:
      return v.comment;
    case 2:
      return v.unitstr;
    case 3:
      // In OPC mode the process value is shown, otherwise the corrected value.
      return FormatReal(proc.OPCmode ? v.ProcValue : v.CorrValue);
    case 4:
      return FormatReal(v.SSvalue);
    case 8:
      return ModeDisplayText(v.ActMode);
    case 9:
      return ModeDisplayText(v.ReqMode);
    default:
      break;
  }
  // For a CV, the limits depend on the direction: with none or LIM both are shown, with MIN only
  // the lower and with MAX only the upper, each of those only when limited. SV puts the setpoint
  // in column 6.
  const uint8_t d = v.OptimizationDirect;
  if (v.role == kRoleCV) {
    switch (col) {
      case 5:
        return d == kOptNone || d == kOptLim || (v.limited && d == kOptMin) ? Long(v.ControlMin)
                                                                            : "";
      case 6:
        return d == kOptSV ? Long(v.SV) : "";
      case 7:
        return d == kOptNone || d == kOptLim || (v.limited && d == kOptMax) ? Long(v.ControlMax)
                                                                            : "";
      case 10:
        return EventText(v.EventType);
      case 11:
        // Guards a direction value past the table.
        return d < kDirectionTexts.size() ? std::string(kDirectionTexts[d]) : "";
      default:
        return {};
    }
  }
  if (v.role == kRoleMV) {
    switch (col) {
      case 5:
        return v.limited ? Long(v.ControlMin) : "";
      case 6:
        return Long(v.move);
      case 7:
        return v.limited ? Long(v.ControlMax) : "";
      case 10:
        return EventText(v.EventType);
      default:
        return {};
    }
  }
  // DV and other roles show only the common columns.
  return {};
}

// BuildControlGrid stores each group's index as the row after its caption, so index-1 is the
// caption row, and an index of 0 means the group is absent. Row 0 is always the first group's
// caption.
bool IsCaptionRow(const TProcessor& proc, int row) {
  return row == 0 || (proc.MVindex > 0 && row == proc.MVindex - 1) ||
         (proc.CVindex > 0 && row == proc.CVindex - 1) ||
         (proc.DVindex > 0 && row == proc.DVindex - 1) ||
         (proc.POVindex > 0 && row == proc.POVindex - 1);
}

}  // namespace

std::string EventText(uint8_t eventType) {
  return eventType < kEventTexts.size() ? std::string(kEventTexts[eventType]) : std::string();
}

int ShownSetPos(const TProcessor& proc) {
  // VSID when it names an existing set, else the first set, else 0 when there are no sets.
  if (proc.VSs.Valid(proc.VSID)) return proc.VSID;
  return proc.VSN() > 0 ? 1 : 0;
}

namespace {

// Where each group of the control grid starts and how many variables it holds.
struct GroupCopies {
  int MVindex = 0, CVindex = 0, DVindex = 0, POVindex = 0;
  int CurMVN = 0, CurCVN = 0, CurDVN = 0, CurPOVN = 0;
};

std::vector<int> BuildControlGrid(const TProcessor& proc, GroupCopies& copies) {
  std::vector<int> rows;
  const TVarSet* set = ShownSet(proc);
  if (!set) return rows;
  std::vector<const TPV*> members;
  std::vector<int> positions;
  // Entries that name no variable are dropped, and positions keeps each remaining member's
  // position at the same index.
  for (int i = 1; i <= std::min(set->VarN, kMaxMembers); ++i) {
    const int pos = set->VarID[static_cast<size_t>(i)];
    if (const TPV* v = proc.PVs.Find(pos)) {
      members.push_back(v);
      positions.push_back(pos);
    }
  }
  struct Group {
    int code;
    uint8_t role;
    int GroupCopies::*index;
    int GroupCopies::*count;
    bool basic;  // members of this role with io B; the other group takes every other io
  };
  // The grid shows groups in this order. The other-variables group takes every non-basic io
  // whatever its role, so an estimated CV appears there and not under CV.
  constexpr Group kGroups[] = {
      {kGroupMV, kRoleMV, &GroupCopies::MVindex, &GroupCopies::CurMVN, true},
      {kGroupCV, kRoleCV, &GroupCopies::CVindex, &GroupCopies::CurCVN, true},
      {kGroupDV, kRoleDV, &GroupCopies::DVindex, &GroupCopies::CurDVN, true},
      {kGroupPOV, 0, &GroupCopies::POVindex, &GroupCopies::CurPOVN, false},
  };
  for (const Group& g : kGroups) {
    const auto belongs = [&](const TPV* v) {
      return g.basic ? v->role == g.role && v->io == kIoBasic : v->io != kIoBasic;
    };
    // A group is present when the set has members of its role (or, for the other variables,
    // members that are not basic), even when none of them gets a row.
    const bool present = g.basic ? std::any_of(members.begin(), members.end(),
                                               [&](const TPV* v) { return v->role == g.role; })
                                 : std::any_of(members.begin(), members.end(), belongs);
    if (!present) continue;
    // Each present group pushes two rows with its code, a caption and a column-title row, and its
    // stored index is the title row. For example, MV with two basic members gives [MV, MV, p1, p2]
    // with MVindex 1; a CV group after it puts its caption at 4 and CVindex at 5.
    rows.push_back(g.code);
    copies.*g.index = static_cast<int>(rows.size());
    rows.push_back(g.code);
    for (size_t k = 0; k < members.size(); ++k) {
      if (!belongs(members[k])) continue;
      rows.push_back(positions[k]);
      ++(copies.*g.count);
    }
  }
  return rows;
}

}  // namespace

std::vector<int> ControlGridBuild(const TProcessor& proc) {
  GroupCopies copies;
  return BuildControlGrid(proc, copies);
}

// Copies the layout into the processor for IsCaptionRow and GroupCaption; CurVSID records the set
// it was built for.
void SimPageCopiesStore(TProcessor& proc) {
  GroupCopies c;
  BuildControlGrid(proc, c);
  proc.CurVSID = ShownSetPos(proc);
  proc.MVindex = c.MVindex;
  proc.CVindex = c.CVindex;
  proc.DVindex = c.DVindex;
  proc.POVindex = c.POVindex;
  proc.CurMVN = c.CurMVN;
  proc.CurCVN = c.CurCVN;
  proc.CurDVN = c.CurDVN;
  proc.CurPOVN = c.CurPOVN;
}

int ControlGridVar(const TProcessor& proc, const std::vector<int>& rows, int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
  const int entry = rows[static_cast<size_t>(row)];
  // Group-code rows and positions that no longer name a variable give 0.
  return entry < kGroupPOV && proc.PVs.Valid(entry) ? entry : 0;
}

GridCell ControlGridCell(const TProcessor& proc, const std::vector<int>& rows, int row, int col) {
  GridCell c;
  if (row < 0 || row >= static_cast<int>(rows.size()) || col < 0 || col >= kControlGridCols)
    return c;
  // A processor with no variables is drawn without colours.
  const bool plain = proc.PVN() == 0;
  const int entry = rows[static_cast<size_t>(row)];
  if (entry >= kGroupPOV) {
    const bool caption = IsCaptionRow(proc, row);
    // Caption rows show text only in the first two columns; title rows take their text from
    // GroupTitle.
    if (caption && col <= 1) c.text = GroupCaption(proc, entry, col);
    if (!caption) c.text = GroupTitle(entry, col);
    c.align = CellAlign::Center;
    if (!plain) {
      c.background = kColourGroupRow;
      c.bold = caption;
    }
    return c;
  }
  c.align = col <= 1 ? CellAlign::Left : CellAlign::Center;
  const TPV* v = proc.PVs.Find(entry);
  if (!v) return c;
  c.text = ControlValueText(proc, *v, col);
  if (!plain) {
    c.background = RoleColour(v->role, false);
    // An estimated io colour replaces the role colour.
    if (auto io = IoColour(v->io)) c.background = io;
  }
  return c;
}

int CalibGridRows(const TProcessor& proc) {
  const TVarSet* set = ShownSet(proc);
  // One title row plus one per CV of the shown set, with the count clamped to the list size: 3 CVs
  // give 4 rows.
  return 1 + (set ? std::clamp(set->CVN, 0, kMaxMembers) : 0);
}

GridCell CalibGridCell(const TProcessor& proc, int row, int col) {
  static constexpr std::array<std::string_view, kCalibGridCols> kTitles = {"Имя",
                                                                           "Описание",
                                                                           "Ед.изм.",
                                                                           "ProcValue",
                                                                           "CalcValue",
                                                                           "CorrValue",
                                                                           "Смещение",
                                                                           "Нижний предел",
                                                                           "Верхний предел",
                                                                           "Вид калибровки",
                                                                           "Ошибка прогноза"};
  GridCell c;
  if (row < 0 || row >= CalibGridRows(proc) || col < 0 || col >= kCalibGridCols) return c;
  const bool plain = proc.PVN() == 0;
  c.align = row > 0 && col <= 1 ? CellAlign::Left : CellAlign::Center;
  if (row == 0) {
    c.text = std::string(kTitles[static_cast<size_t>(col)]);
    if (!plain) c.background = kColourGroupRow;
    return c;
  }
  const TVarSet* set = ShownSet(proc);
  // row is the 1-based position in the set's CV list.
  const TPV* v = set ? Member(proc, set->CV, set->CVN, row) : nullptr;
  if (!v) return c;
  switch (col) {
    case 0:
      c.text = v->name;
      break;
    case 1:
      c.text = v->comment;
      break;
    case 2:
      c.text = v->unitstr;
      break;
    case 3:
      c.text = FormatReal(v->ProcValue);
      break;
    case 4:
      c.text = FormatReal(v->CalcValue);
      break;
    case 5:
      c.text = FormatReal(v->CorrValue);
      break;
    case 6:
      c.text = FormatReal(v->innovation);
      break;
    case 7:
      c.text = FormatReal(v->calibrationLoLimit);
      break;
    case 8:
      c.text = FormatReal(v->calibrationHiLimit);
      break;
    case 9:
      c.text = CalibrationStatusText(v->CalibrationStatus);
      break;
    default:
      // Column 10, the prediction error.
      c.text = FormatReal(v->predictionError);
      break;
  }
  // CVs without an estimated io kind take the CV colour.
  if (!plain) c.background = IoColour(v->io).value_or(kColourCV);
  return c;
}

int InitGridRows(const TProcessor& proc) {
  const TVarSet* set = ShownSet(proc);
  return 1 + (set ? std::clamp(set->VarN, 0, kMaxMembers) : 0);
}

GridCell InitGridCell(const TProcessor& proc, int row, int col) {
  static constexpr std::array<std::string_view, kInitGridCols> kTitles = {
      "Имя", "Описание", "Нач. значение", "Ед.изм."};
  GridCell c;
  if (row < 0 || row >= InitGridRows(proc) || col < 0 || col >= kInitGridCols) return c;
  // Here, plain means the shown set has no members, whereas the other grids test the whole
  // processor.
  const bool plain = InitGridRows(proc) == 1;
  // In this grid the data rows' values and units are left-aligned and the names centred.
  c.align = row > 0 && col >= 2 ? CellAlign::Left : CellAlign::Center;
  if (row == 0) {
    c.text = std::string(kTitles[static_cast<size_t>(col)]);
    if (!plain) c.background = kColourSkyBlue;
    return c;
  }
  const TVarSet* set = ShownSet(proc);
  const TPV* v = set ? Member(proc, set->VarID, set->VarN, row) : nullptr;
  if (!v) return c;
  switch (col) {
    case 0:
      c.text = v->name;
      break;
    case 1:
      c.text = v->comment;
      break;
    case 2:
      c.text = FormatReal(v->InitValue);
      break;
    default:
      c.text = v->unitstr;
      break;
  }
  // Coloured by role, POV included; io kinds are not distinguished here.
  c.background = RoleColour(v->role, true);
  return c;
}

Status ApplyInitialConditions(TProcessor& proc,
                              const std::vector<std::array<std::string, 4>>& texts) {
  const TVarSet* set = ShownSet(proc);
  if (!set || set->VarN <= 0) return Status::Ok();
  // Only rows present in both the set and texts are applied; extra texts are ignored, and members
  // beyond texts keep their values.
  const int n = std::min({set->VarN, kMaxMembers, static_cast<int>(texts.size())});
  std::vector<double> starts(static_cast<size_t>(n));
  // Every start value is parsed before any variable changes, so a refusal leaves the processor as
  // it was. The refusal names column 2 and the grid row, counted with the title row as 0.
  for (int i = 0; i < n; ++i) {
    const auto& row = texts[static_cast<size_t>(i)];
    const Result<double> start =
        ReadTypedReal(row[2], "Нач. значение (" + row[0] + ")", kAnyNumber);
    if (!start) return Status::Refused(start.message(), 2, i + 1);
    starts[static_cast<size_t>(i)] = *start;
  }
  for (int i = 1; i <= n; ++i) {
    TPV* v = proc.PVs.Find(set->VarID[static_cast<size_t>(i)]);
    // A stale entry is skipped, but its row still uses up texts[i-1], which keeps the rows aligned
    // with list positions as InitGridCell shows them.
    if (!v) continue;
    const auto& t = texts[static_cast<size_t>(i - 1)];
    v->name = ModelText(t[0], kShortText);
    v->comment = ModelText(t[1], kLongText);
    v->InitValue = starts[static_cast<size_t>(i - 1)];
    v->unitstr = ModelText(t[3], kShortText);
  }
  return Status::Ok();
}

ControlLabels ControlGridLabels(const TApp& app, const TProcessor& proc) {
  ControlLabels l;
  l.time = FormatReadable(app.CurTime);
  l.procMode = ModeDisplayText(proc.ActMode);
  if (const TVarSet* set = ShownSet(proc)) {
    l.setMode = ModeDisplayText(set->ActMode);
    l.setReq = ModeDisplayText(set->ReqMode);
  }
  return l;
}

namespace {

bool IsEstimated(const TPV& v) {
  return v.io == kIoCalc || v.io == kIoLab || v.io == kIoEF;
}

// The estimators of the processor whose output is the variable at `pos`.
template <class Proc, class F>
void ForEachWriter(Proc& proc, int pos, F f) {
  // When both the variable's order and the estimator's OutputOrder are non-zero they are matched;
  // otherwise outputID is compared with the position.
  const int order = PVOrderAt(proc, pos);
  for (auto& ef : proc.EFs) {
    const bool writes =
        order != 0 && ef.OutputOrder != 0 ? ef.OutputOrder == order : ef.outputID == pos;
    if (writes) f(ef);
  }
}

}  // namespace

ValueDialogFields ValueDialogOpen(const TProcessor& proc, int pos) {
  ValueDialogFields f;
  const TPV* v = proc.PVs.Find(pos);
  if (!v) return f;
  // With ControlMode 1, the MV value and the CV setpoint are not editable.
  const bool aut = proc.ControlMode == 1;
  f.caption = v->name;
  f.value = FormatReadable(v->CorrValue);
  f.min = FormatReadable(v->ControlMin);
  f.max = FormatReadable(v->ControlMax);
  // Modes above kModeSimulate are shown as kModeSimulate.
  f.mode = std::min<int>(v->ActMode, kModeSimulate);
  if (v->role == kRoleCV) {
    f.secondTitle = "Уставка";
    f.second = FormatReadable(v->SV);
    f.valueEnabled = false;
    // The setpoint is also locked when the CV's direction is SV.
    f.secondEnabled = !aut && v->OptimizationDirect != kOptSV;
  } else if (v->role == kRoleMV) {
    f.secondTitle = "Шаг";
    f.second = FormatReadable(v->move);
    f.valueEnabled = !aut;
  } else if (v->role == kRoleDV) {
    // A DV shows no limits.
    f.limitsShown = false;
    f.min.clear();
    f.max.clear();
  }
  f.optShown = IsEstimated(*v);
  // The box is checked when any estimator writing this variable has OptOn.
  ForEachWriter(proc, pos, [&](const TEF& ef) { f.optChecked = f.optChecked || ef.OptOn; });
  return f;
}

Status ValueDialogApply(Workspace& ws, TProcessor& proc, int pos, const ValueDialogEdits& edits) {
  TPV* v = proc.PVs.Find(pos);
  if (!v) return Status::Error(std::string(kValueVariableGone));
  // Every field the user changed is read before anything is stored.
  std::optional<double> value, min, max, second;
  const std::string_view secondTitle = v->role == kRoleCV ? "Уставка" : "Шаг";
  const struct {
    const std::optional<std::string>& text;
    std::optional<double>& read;
    ValueDialogField field;
    std::string_view caption;
  } fields[] = {{edits.value, value, ValueDialogField::Value, "Значение"},
                {edits.min, min, ValueDialogField::Min, "Минимум"},
                {edits.max, max, ValueDialogField::Max, "Максимум"},
                {edits.second, second, ValueDialogField::Second, secondTitle}};
  // Fields the user left unchanged are absent and skipped; the first bad field refuses with its
  // ValueDialogField.
  for (const auto& f : fields) {
    if (!f.text) continue;
    const Result<double> typed = ReadTypedReal(*f.text, f.caption, kAnyNumber);
    if (!typed) return Status::Refused(typed.message(), static_cast<int>(f.field));
    f.read = *typed;
  }
  if (v->role == kRoleCV || v->role == kRoleMV) {
    // The second field goes to SV for a CV and to move for an MV.
    if (second) (v->role == kRoleCV ? v->SV : v->move) = *second;
    if (min) v->ControlMin = *min;
    if (max) v->ControlMax = *max;
    // An MV value is stored only under ControlMode 0, into SSvalue, and is copied into ProcValue
    // in OPC mode.
    if (v->role == kRoleMV && proc.ControlMode == 0 && value) {
      v->SSvalue = *value;
      if (proc.OPCmode) v->ProcValue = v->SSvalue;
    }
  } else if (v->role == kRoleDV && value) {
    v->CalcValue = *value;
    v->SSvalue = *value;
  }
  // For every role, after the edits, the limits are put in order and then clipped to
  // LimitMin..LimitMax: min 10 and max 2 with LimitMax 8 become min 2 and max 8.
  if (v->ControlMax < v->ControlMin) std::swap(v->ControlMax, v->ControlMin);
  if (v->ControlMax > v->LimitMax) v->ControlMax = v->LimitMax;
  if (v->ControlMin < v->LimitMin) v->ControlMin = v->LimitMin;
  // A mode outside kModeActive..kModeSimulate is ignored.
  if (edits.mode && *edits.mode >= kModeActive && *edits.mode <= kModeSimulate)
    v->ReqMode = static_cast<uint8_t>(*edits.mode);
  if (IsEstimated(*v)) {
    // Optimisation stays off for an inactive variable whatever the box says.
    const bool on = v->ReqMode != kModeInactive && edits.optChecked;
    ForEachWriter(proc, pos, [&](TEF& ef) { ef.OptOn = on; });
  }
  // Set on every successful apply, even one that changed nothing.
  ws.OptAllRequest = true;
  return Status::Ok();
}

}  // namespace vantrel
