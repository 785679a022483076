/*
 * Replays the current processor's value table row by row for one chosen CV so that calibration
 * settings can be tried on recorded data. A choice is captured by CalibChoose with the application
 * serial, processor order and variable order, and CalibChosenVar resolves it again each time, so a
 * stale choice yields nullptr. TableCalibration checks everything through Refusal and reads the
 * panel's four numbers before touching the model, then switches table mode on for the rest of the
 * call, initialises the application, loads the table and repeats the checks on whatever the load
 * left current. Each complete row then feeds the CV and its input MVs, predicts, evaluates
 * estimators and post-processes the CV, collecting one chart point per row.
 */
#include "sim/table_calibration.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <variant>

#include "engine/calibration.h"
#include "engine/cycle.h"
#include "engine/estimator.h"
#include "engine/matrix.h"
#include "model/catalogue.h"
#include "model/enums.h"
#include "model/text.h"
#include "model/typed_number.h"
#include "sim/sim_page_grids.h"

namespace vantrel {

namespace {

// Table mode for the lifetime of the guard: the run timer keeps away, and the post-processing
// averages and calibrates as if the application ran. Off again however the replay ends.
class TableModeGuard {
 public:
  // The destructor clears TableMode on every return of TableCalibration, including the refusals
  // after the load; copying is deleted so exactly one guard clears it.
  explicit TableModeGuard(Workspace& ws) : ws_(ws) { ws_.TableMode = true; }
  ~TableModeGuard() { ws_.TableMode = false; }
  TableModeGuard(const TableModeGuard&) = delete;
  TableModeGuard& operator=(const TableModeGuard&) = delete;

 private:
  Workspace& ws_;
};

constexpr std::string_view kNoVarText = "Выберите переменную для калибровки";
constexpr std::string_view kNoDataRowText = "В таблице не отмечена первая строка с данными";

CalibOutcome Refused(std::string_view message) {
  CalibOutcome out;
  out.message = std::string(message);
  return out;
}

// Clamping keeps the 1-based loops over XLSID, XLSOrder and XLStablI inside their arrays; a
// negative count gives no bindings at all.
int BindingCount(const XlsDescriptor& xls) {
  return std::clamp(xls.XLSvarColN, 0, kMaxXlsBindings);
}

// Whether binding b names the variable at `pos`: its position and, when it records one, its
// identity.
bool BindingNames(const TProcessor& proc, int b, int pos) {
  const XlsDescriptor& xls = proc.xls;
  // Validity is checked before PVs[pos] is read, so a binding to a deleted position names nothing.
  if (xls.XLSID[static_cast<size_t>(b)] != pos || !proc.PVs.Valid(pos)) return false;
  const int order = xls.XLSOrder[static_cast<size_t>(b)];
  // A binding with no recorded identity (order 0 or less) is accepted on position alone, so it
  // names whatever variable now sits there.
  return order <= 0 || order == proc.PVs[pos].Order;
}

// XlsColumnOfVar: the table column of the last binding of the variable; 0 when none.
int ColumnOfVar(const TProcessor& proc, int pos) {
  // The last binding wins: if bindings 2 and 4 both name position 7 with columns 3 and 6, the
  // result is 6.
  int col = 0;
  for (int b = 1; b <= BindingCount(proc.xls); ++b) {
    if (BindingNames(proc, b, pos)) col = proc.xls.XLStablI[static_cast<size_t>(b)];
  }
  return col;
}

struct InputColumn {
  int col = 0;
  int pos = 0;
};

// The input columns: the table columns inside the grid whose bound variable (that of the
// column's last binding) is an MV.
std::vector<InputColumn> InputColumns(const TProcessor& proc, int gridCols) {
  // Sized max(gridCols, 1) so that every column index in 1..gridCols-1 fits; column 0 and columns
  // the grid lacks are never bound here.
  std::vector<int> lastBinding(static_cast<size_t>(std::max(gridCols, 1)), 0);
  for (int b = 1; b <= BindingCount(proc.xls); ++b) {
    const int col = proc.xls.XLStablI[static_cast<size_t>(b)];
    if (col >= 1 && col < gridCols) lastBinding[static_cast<size_t>(col)] = b;
  }
  std::vector<InputColumn> inputs;
  for (int col = 1; col < gridCols; ++col) {
    const int b = lastBinding[static_cast<size_t>(col)];
    if (b == 0) continue;
    const int pos = proc.xls.XLSID[static_cast<size_t>(b)];
    // pos comes from XLSID[b], so the position test always holds and only validity and the
    // recorded order can reject the binding; a stale binding is skipped rather than read.
    if (BindingNames(proc, b, pos) && proc.PVs[pos].role == kRoleMV) inputs.push_back({col, pos});
  }
  return inputs;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The panel read into a variable's settings.
struct CalibSettings {
  // Stays kCalibNone unless the panel's kind is MinMax or average.
  uint8_t status = kCalibNone;
  double hiLimit = 0, loLimit = 0, maxShift = 0, averageTime = 0;
};

}  // namespace

CalibChoice CalibChoose(Workspace& ws, int pos) {
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  // The default choice has CalibVar 0, which CalibChosenVar treats as no choice.
  if (!app || !proc || !proc->PVs.Valid(pos)) return {};
  return {app->Serial, proc->Order, pos, proc->PVs[pos].Order};
}

TPV* CalibChosenVar(Workspace& ws, const CalibChoice& choice) {
  const TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  if (!app || !proc || choice.CalibVar <= 0) return nullptr;
  // A choice made under another application or another processor resolves to nothing even if the
  // position exists here.
  if (app->Serial != choice.appSerial || proc->Order != choice.procOrder) return nullptr;
  TPV* pv = proc->PVs.Find(choice.CalibVar);
  // A position reused after a deletion holds a variable of another order and is refused.
  return pv && pv->Order == choice.varOrder ? pv : nullptr;
}

std::vector<int> CalibCandidates(const TProcessor& proc) {
  std::vector<int> out;
  const TVarSet* set = proc.VSs.Find(ShownSetPos(proc));
  if (!set) return out;
  // VarN is clamped to kMaxMembers so a corrupt count cannot read past VarID; members are 1-based.
  for (int i = 1; i <= std::min(set->VarN, kMaxMembers); ++i) {
    const int pos = set->VarID[static_cast<size_t>(i)];
    const TPV* pv = proc.PVs.Find(pos);
    if (pv && pv->role == kRoleCV && pv->io == kIoBasic) out.push_back(pos);
  }
  return out;
}

CalibPanel CalibPanelOf(const TPV& pv) {
  CalibPanel p;
  // A stored status beyond kCalibAverage is shown as "Не выполнять", the same way TableCalibration
  // reads an unknown kind.
  p.kind = pv.CalibrationStatus <= kCalibAverage ? int{pv.CalibrationStatus} : int{kCalibNone};
  p.hiLimit = FormatReal(pv.calibrationHiLimit);
  p.loLimit = FormatReal(pv.calibrationLoLimit);
  p.maxShift = FormatReal(pv.maxInnovationSize);
  p.averageTime = FormatReal(pv.averageTime);
  return p;
}

std::array<double, kCalibSeries> CalibPointValues(const TPV& pv) {
  return {pv.ProcValue,   pv.CorrValue,  pv.ProcAverage,
          pv.CorrAverage, pv.innovation, pv.predictionError};
}

std::array<double, kCalibSeries> CalibFirstPointValues(const TPV& pv) {
  return {pv.ProcValue,   pv.CalcValue,  pv.ProcAverage,
          pv.CalcAverage, pv.innovation, pv.predictionError};
}

std::vector<std::string> CalibMemoLines(const TPV& pv) {
  const std::pair<const char*, double> lines[] = {
      {"ProcValue=", pv.ProcValue},
      {"OldProcValue=", pv.OldValue},
      {"ProcAverage=", pv.ProcAverage},
      {"CalcValue=", pv.CalcValue},
      {"OldCalcValue=", pv.OldCalcValue},
      {"CalcAverage=", pv.CalcAverage},
      {"CorrValue=", pv.CorrValue},
      {"OldCorrValue=", pv.OldCorrValue},
      {"CorrAverage=", pv.CorrAverage},
      {"innovation=", pv.innovation},
      {"predictionError=", pv.predictionError},
  };
  std::vector<std::string> out;
  for (const auto& [key, value] : lines) out.push_back(key + FormatReal(value));
  return out;
}

std::optional<double> CalibCellNumber(std::string_view text) {
  // Only spaces and tabs are trimmed; a cell with a line break around its number has no number.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - from;
  };
  // The grammar is checked before TryParseReal so that a text with anything after the number is
  // refused outright; "1,5e-3" passes (mantissa digits 1 and 5, exponent digits 3), while "e5",
  // "." and "1e" fail.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const std::optional<double> v = TryParseReal(text);
  // A text that fits the grammar but parses to a non-finite value is refused as well.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

namespace {

// What refuses a replay of the current processor's table for `choice`, before table mode goes
// on and again after the table was loaded (a load shows a window, and returns to whatever the
// model is then); the column of the variable when nothing does.
std::variant<int, std::string> Refusal(Workspace& ws, const CalibChoice& choice) {
  // The checks run in a fixed order, so the message names the first failing one: table file, OPC
  // exchange, choice, column binding, first data row.
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  if (!app || !proc || proc->xls.XLSfileName.empty()) return std::string(kCalibNoTableText);
  if (app->GoApp && proc->OPCmode) {
    return std::string(
        "Калибровка по таблице невозможна, пока приложение работает с обменом по ОРС: значения "
        "таблицы ушли бы в объект. Остановите приложение или выключите обмен");
  }
  const TPV* chosen = CalibChosenVar(ws, choice);
  if (!chosen) return std::string(kNoVarText);
  const int col = ColumnOfVar(*proc, choice.CalibVar);
  if (col < 1) return "Переменная " + chosen->name + " не привязана к столбцу таблицы";
  if (proc->xls.XLSDataRow < 1) return std::string(kNoDataRowText);
  return col;
}

}  // namespace

CalibOutcome TableCalibration(Workspace& ws, const CalibChoice& choice, const CalibPanel& panel,
                              const CalibTableLoader& loadTable) {
  // TableMode is set only by the guard, so finding it on means a replay is already inside this
  // function.
  if (ws.TableMode) return Refused("Калибровка по таблице уже выполняется");
  if (auto refused = Refusal(ws, choice); refused.index() == 1) {
    return Refused(std::get<std::string>(refused));
  }
  CalibSettings settings;
  const struct {
    const std::string& text;
    double& value;
    CalibPanelField field;
    std::string_view caption;
  } fields[] = {
      {panel.hiLimit, settings.hiLimit, CalibPanelField::HiLimit, "Верхний предел"},
      {panel.loLimit, settings.loLimit, CalibPanelField::LoLimit, "Нижний предел"},
      {panel.maxShift, settings.maxShift, CalibPanelField::MaxShift, "Макс. смещение"},
      {panel.averageTime, settings.averageTime, CalibPanelField::AverageTime,
       "Время скользящего среднего"},
  };
  // A refused field returns before table mode or any variable changes; badField carries its
  // CalibPanelField index.
  for (const auto& f : fields) {  // bounds and times are sizes: none may be negative
    const Result<double> typed = ReadTypedReal(f.text, f.caption, kNotNegative);
    if (!typed) {
      CalibOutcome out = Refused(typed.message());
      out.badField = static_cast<int>(f.field);
      return out;
    }
    f.value = *typed;
  }
  // Any other kind leaves the settings at kCalibNone.
  if (panel.kind == kCalibMinMax || panel.kind == kCalibAverage) {
    settings.status = static_cast<uint8_t>(panel.kind);
  }

  // The guard goes on before AppInit and the load so the run timer stays away while the table is
  // read.
  const TableModeGuard tableMode(ws);
  AppInit(ws, *ws.CurrentApp());
  // A missing loader counts as a failed load: the outcome has done false and an empty message.
  const std::optional<CalibGrid> grid = loadTable ? loadTable() : std::nullopt;
  if (!grid) return {};
  // The load may leave a different current model, so every check is repeated on it before anything
  // is written.
  const auto checked = Refusal(ws, choice);
  if (checked.index() == 1) return Refused(std::get<std::string>(checked));
  const int col = std::get<int>(checked);
  TApp* app = ws.CurrentApp();
  TProcessor* proc = ws.CurrentProc();
  // Not null here: Refusal returned a column only after the same CalibChosenVar call succeeded.
  TPV* chosen = CalibChosenVar(ws, choice);
  const int pos = choice.CalibVar;
  // Grid columns run 0..cols-1, so a binding past the loaded grid would have cell called outside
  // it.
  if (col >= grid->cols) {
    return Refused("Столбца " + std::to_string(col) + " переменной " + chosen->name +
                   " в таблице нет");
  }

  TPV& pv = *chosen;
  pv.CalibrationStatus = settings.status;
  pv.calibrationHiLimit = settings.hiLimit;
  pv.calibrationLoLimit = settings.loLimit;
  pv.maxInnovationSize = settings.maxShift;
  pv.averageTime = settings.averageTime;
  // Runs after all five settings are stored, so it works from the panel's values.
  KalmanFromAverage(pv);

  const std::vector<InputColumn> inputs = InputColumns(*proc, grid->cols);
  std::vector<double> inputValues(inputs.size());
  CalibOutcome out;
  CycleFlags flags;
  flags.appRunning = app->GoApp;
  flags.tableMode = true;
  int optRequest = 0;  // nothing acts on a replayed steady state
  // Table row r is grid row r + 1.
  const int last = std::min(proc->xls.XLSrows, grid->rows - 2);
  for (int r = proc->xls.XLSDataRow; r <= last; ++r) {
    // A row is skipped when the CV cell or any input MV cell has no number; inputValues is only
    // used once all inputs were read.
    const std::optional<double> measured = CalibCellNumber(grid->cell(col, r + 1));
    if (!measured) continue;
    bool complete = true;
    for (size_t k = 0; k < inputs.size() && complete; ++k) {
      const std::optional<double> v = CalibCellNumber(grid->cell(inputs[k].col, r + 1));
      complete = v.has_value();
      if (complete) inputValues[k] = *v;
    }
    if (!complete) continue;

    pv.ProcValue = *measured;
    for (size_t k = 0; k < inputs.size(); ++k) {
      TPV& mv = proc->PVs[inputs[k].pos];
      // The MV's measured, calculated and corrected values all take the table value.
      mv.ProcValue = mv.CalcValue = mv.CorrValue = inputValues[k];
    }
    // Relation matrices predict first so the estimators and the CV's post-processing see this
    // row's outputs; only the chosen CV is post-processed, and optRequest is discarded.
    for (TTun& tun : proc->Tuns) TunPredictOutputs(tun, *proc);
    for (TEF& ef : proc->EFs) EFEvaluate(*proc, ef);
    VarPostCycle(*proc, pos, flags, optRequest);

    // x holds the table row number, not the grid row.
    out.x.push_back(r);
    const std::array<double, kCalibSeries> y = CalibPointValues(pv);
    for (int s = 0; s < kCalibSeries; ++s)
      out.y[static_cast<size_t>(s)].push_back(y[static_cast<size_t>(s)]);
  }
  out.memo = CalibMemoLines(pv);
  out.done = true;
  if (out.x.empty()) {
    // A table whose cells came back empty or as texts must not pass for a replay.
    out.message =
        proc->xls.XLSDataRow > last
            ? "Калибровка не дала ни одной точки: в таблице нет строк с данными (первая строка с "
              "данными " +
                  std::to_string(proc->xls.XLSDataRow) + ", строк в таблице " +
                  std::to_string(std::max(last, 0)) + ")"
            : "Калибровка не дала ни одной точки: ни в одной строке таблицы с " +
                  std::to_string(proc->xls.XLSDataRow) + " по " + std::to_string(last) +
                  " столбец переменной " + pv.name + " и столбцы MV не содержат чисел";
  }
  return out;
}

}  // namespace vantrel
