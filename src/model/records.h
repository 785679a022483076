// The records of the application tree: applications, processors and their variables, variable
// sets, relation matrices, estimators, sources, tag links and watchdog links.
// Fields are named after their keys in the application file. Records refer to one another by
// position (fields ending in ID) and identity (fields ending in Order); the identity wins.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/table.h"

namespace vantrel {

class ExprTree;

// Capacities of the model's tables.
inline constexpr int kMaxApps = 20;
inline constexpr int kMaxProcs = 20;
inline constexpr int kMaxVars = 100;
inline constexpr int kMaxSets = 20;
inline constexpr int kMaxTuns = 10;
inline constexpr int kMaxEFs = 100;
inline constexpr int kMaxServers = 10;
inline constexpr int kMaxLinks = 100;
inline constexpr int kMaxWDLinks = 30;
inline constexpr int kMaxMembers = 100;      // members of a set, terms of an estimator
inline constexpr int kMaxTunSide = 100;      // rows and columns of a relation matrix
inline constexpr int kMaxFormulaRefs = 100;  // variable references of one formula
inline constexpr int kMaxXlsBindings = 100;
inline constexpr int kTrajectoryLen = 100;

// Text capacities, in characters.
inline constexpr size_t kShortText = 30;
inline constexpr size_t kLongText = 255;

// 1-based fixed list: element 0 is unused so that positions read as in the rest of the model.
template <class T, int N>
using List1 = std::array<T, N + 1>;

// Mode codes shared by applications, processors, sets and variables.
enum : uint8_t { kModeActive = 0, kModeInactive = 1, kModeSimulate = 2 };

// Role codes of a variable. Code 4 (None) is what the variable page stores for "no role".
enum : uint8_t { kRolePOV = 0, kRoleCV = 1, kRoleMV = 2, kRoleDV = 3, kRoleNone = 4 };

// A formula typed by the user, compiled into a template with one '$' per variable reference.
struct TFormula {
  std::string Source;
  std::string Template;
  // For the k-th '$' (k = 1..Count): the position and the Order of the referenced variable,
  // 0 when no variable has that name. Element 0 is unused; both hold Count + 1 elements (or
  // none), so that the ten thousand relations of a full matrix stay small.
  std::vector<int> VarIndex;
  std::vector<int> VarOrder;
  int Count = 0;
  bool Checked = false;
  // The template parsed once, so that evaluation every cycle is linear. Rebuilt by the check.
  std::shared_ptr<const ExprTree> Tree;
};

// A process variable. Its fields are the attributes of the catalogue (model/catalogue.h).
struct TPV {
  std::string name;
  std::string unitstr;
  std::string comment;
  int Order = 0;
  uint8_t io = 0;
  uint8_t role = 0;
  uint8_t EventType = 0;
  double ProcValue = 0;
  double CalcValue = 0;
  double CorrValue = 0;
  double InitValue = 0;
  double OldValue = 0;
  double OldCalcValue = 0;  // the previous cycle's CalcValue; not an attribute, not saved
  double OldCorrValue = 0;
  double SSvalue = 0;
  uint8_t ValueStatus = 0;
  double SV = 0;
  double EV = 0;
  bool limited = false;
  double LimitMin = 0;
  double LimitMax = 0;
  double TrendMin = 0;
  double TrendMax = 0;
  double ControlMin = 0;
  double ControlMax = 0;
  double move = 0;
  double MaxMoveUp = 0;
  double MaxMoveDown = 0;
  double MinMove = 0;
  bool MoveControl = false;
  double timeLimit = 0;
  double timeLimitLeft = 0;
  uint8_t OptimizationDirect = 0;
  double Penalty = 0;
  double ProcAverage = 0;
  double CalcAverage = 0;
  double CorrAverage = 0;
  double OldProcAverage = 0;
  double OldCalcAverage = 0;
  double OldCorrAverage = 0;
  double averageTime = 0;
  bool AlarmH = false;
  bool AlarmL = false;
  uint8_t ActMode = 0;
  uint8_t ReqMode = 0;
  int priority = 0;
  int priorityCV = 0;
  double xfactor = 0;
  double tr = 0;
  double deviationHi = 0;
  double deviationLow = 0;
  double validateTime = 0;
  double ValidHL = 0;
  double ValidLL = 0;
  bool LabMode = false;
  double LabPeriod = 0;
  double LabLeft = 0;
  double LabLastValue = 0;
  std::string LabTime;
  uint8_t CalibrationStatus = 0;
  double predictionValue = 0;
  double predictionError = 0;
  double predictionRaw = 0;
  bool SSdetected = false;
  bool calibrationHiLimitAction = false;
  bool calibrationLoLimitAction = false;
  double calibrationHiLimit = 0;
  double calibrationLoLimit = 0;
  double innovation = 0;
  bool predictionControl = false;
  double CalibrationMaxLimit = 0;
  double Kalman = 0;
  double maxInnovationSize = 0;
  bool AverageControl = false;
  bool HLcontrol = false;
  bool LLcontrol = false;
  uint8_t LimitStatus = 0;
  List1<double, kTrajectoryLen> Trajectory{};
  uint8_t WDStatus = 0;
  bool HealthStatus = false;
  double MVOutput = 0;
  double OutputError = 0;
  uint8_t OutputErrorAction = 0;
  uint8_t varStatus = 0;
  int TimeFilter = 0;
  double LabHiLimit = 0;
  double LabLoLimit = 0;
  double LabValue = 0;
  std::string LabUpdateTime;
  uint8_t LabUpdateStatus = 0;
  bool CalibrationControl = false;
  bool ServiceMode = false;
  uint8_t LabValidationStatus = 0;
  uint8_t LabUpdateRequest = 0;
  bool FlagLimitDev = false;
  uint8_t WDAction = 0;
};

// A variable set: a named subset of the processor's variables, split by role.
struct TVarSet {
  List1<int, kMaxMembers> VarID{};
  List1<int, kMaxMembers> VarOrder{};
  List1<int, kMaxMembers> CV{};
  List1<int, kMaxMembers> MV{};
  List1<int, kMaxMembers> DV{};
  List1<int, kMaxMembers> POV{};
  int VarN = 0;
  int CVN = 0;
  int MVN = 0;
  int DVN = 0;
  int POVN = 0;
  std::string name = "Набор";
  std::string comment = "Набор переменных";
  int order = 0;
  uint8_t status = 0;
  uint8_t ActMode = 0;
  uint8_t ReqMode = 0;
  double KPIVS = 0;
  List1<uint8_t, kMaxMembers> Essential{};
  uint8_t VSEssential = 0;
};

// An estimator: a weighted sum of variables (typ 1) or a formula (typ 2) written into an output.
struct TEF {
  std::string name = "Косв";
  std::string comment = "Косвенное измерение";
  int order = 0;  // identity; not saved, so 0 after loading
  List1<int, kMaxMembers> PVID{};
  List1<int, kMaxMembers> PVorder{};
  List1<double, kMaxMembers> K = [] {
    List1<double, kMaxMembers> k;
    k.fill(1.0);
    return k;
  }();
  List1<uint8_t, kMaxMembers> Ctrl{};
  uint8_t OptimizationDirect = 0;
  bool OptOn = false;  // takes part in the optimisation ("Включена"); not saved
  int PVNum = 0;
  double c = 0;
  int outputID = 0;
  int OutputOrder = 0;
  double output = 0;
  uint8_t typ = 1;
  TFormula formula;  // its source is the file key `expression`
};

// Discrete second-order filter of a transfer function.
// The static gain G comes before the coefficients: it then shares the relation's first cache
// line with the output, and a set-up that keeps the design reads no line of coefficients.
struct TFFilter {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double G = 0;
  double b0c = 0, b1c = 0, b2c = 0;
  double a1c = 0, a2c = 0;
};

// Dead-time line of a transfer function; holds only the cells its delay needs.
struct TFDelay {
  int n = 0;    // number of cells, always cells.size(): only the engine sets up a line
  int pos = 1;  // 1-based cell to read next
  int e = 0;    // steps per cell
  int sub = 0;  // steps accumulated in the current cell
  std::vector<double> cells;  // cells[0] is cell 1
};

// What the engine keeps between two preparations of a relation, so that a repeated set-up
// (re-linearisation every cycle while a steady state stays out of range) re-reads no text and
// re-checks no formula that did not change. Not saved; a copy of the relation carries it along.
// What a set-up reads of an unchanged relation comes first, in the relation's third cache line.
struct TFPrepared {
  bool parsed = false;
  bool filterValid = false;  // the filter holds the design of the coefficients below
  bool initialSet = false;   // the initial outputs text holds a number
  double lead = 0;           // of the corrector, from the denominator
  // The output right after a preparation when initialSet: the second number of the initial
  // outputs, or the only one; the output a step before: the first number.
  double initialOutput = 0;
  double initialPrevious = 0;
  // The gain and step of the filter's design; numerator coefficients of s^0, s^1, s^2 (the
  // denominator's are the relation's a0, a1, a2).
  double filterK = 0, filterT = 0;
  double b0 = 1, b1 = 0, b2 = 0;
  // A corrector's lead and lag last written into its num and denum.
  double designD = 0, designG = 0;
  bool designed = false;
  // The formula source last checked, against this state of the variable names (0: never).
  uint64_t checkedNames = 0;
  std::string checkedSource;
  // The texts the numbers above were read from.
  std::string num, denum, initial;
};

// What a repeated set-up reads of a relation whose prepared state it keeps, copied out of the
// relation by the set-up that prepared it. A matrix holds one for each relation, in its storage
// order, so that a set-up with nothing changed reads them in sequence instead of a further cache
// line of every record. Not saved.
struct TFKeptSetup {
  static constexpr uint8_t kKept = 1;        // a common transfer function bound to its variables
  static constexpr uint8_t kInitialSet = 2;  // it starts at its initial output
  double start = 0;                          // the initial output when kInitialSet, else k
  double c = 0;
  double G = 0;     // the filter's static gain
  double lead = 0;  // of the corrector
  uint8_t inputID = 0, outputID = 0;
  uint8_t flags = 0;
};
static_assert(kMaxVars <= 255, "a kept relation holds its variables' positions in a byte");

// One relation between an input and an output variable.
// What a cycle reads and writes of every relation comes first and fills the first two cache
// lines, so that stepping a full matrix touches as few lines as possible; a repeated set-up of
// an unchanged relation reads the first line and the third. The cycle walks the relations of a
// column one after the other: a record of an even number of cache lines would leave most cache
// sets unused and slow the cycle down by nearly half (bench/bench_matrix); it takes 11 lines.
struct alignas(64) TTF {
  int typ = 0;
  bool KFunction = false;
  double c = 0;
  double output = 0;  // latest output; not saved
  TFFilter filter;    // not saved
  TFDelay delay;      // not saved
  double k = 0;
  int inputID = 0;
  int outputID = 0;
  int inputOrder = 0;
  int OutputOrder = 0;
  TFPrepared prepared;  // engine working state; not saved
  double dispersion = 0;
  double freq = 0;
  TFormula expression;
  std::string num;
  std::string denum;
  std::string initial;
  double timeDelay = 0;
  double a0 = 1, a1 = 0, a2 = 0;  // derived from denum; not saved
};
static_assert(sizeof(TTF) == 11 * 64);

// A relation between a new matrix's input and itself: the unit lag 1/(1) of kind 2.
TTF UnitTransferFunction();

// A regulator link of a relation matrix, built at set-up.
struct RegLink {
  int CVID = 0;
  int MVID = 0;
  int CVOrder = 0;
  int MVOrder = 0;
  double gain = 0;
  uint8_t kind = 0;  // 1 I-regulator, 2 integrating process
  uint8_t used = 1;
};

// The number of one state of a matrix's relations. Every change marks it; a number is drawn
// from one counter of the whole program when it is asked for after a change, so two matrices
// bear the same number only when one is an unchanged copy of the other. A copy keeps the number;
// the relations moved out of a matrix leave it marked.
class RelationsRevision {
 public:
  RelationsRevision() = default;
  RelationsRevision(const RelationsRevision&) = default;
  RelationsRevision& operator=(const RelationsRevision&) = default;
  RelationsRevision(RelationsRevision&& other) noexcept : number_(other.number_) {
    other.number_ = 0;
  }
  RelationsRevision& operator=(RelationsRevision&& other) noexcept {
    number_ = other.number_;
    other.number_ = 0;
    return *this;
  }

  void Mark() { number_ = 0; }
  uint64_t Number() const;  // never 0

 private:
  mutable uint64_t number_ = 0;  // 0: changed since the last number was drawn
};

// A relation matrix: transfer functions from its inputs (rows) to its outputs (columns).
// Only the used HVN x VVN area of the per-pair grids is stored, column by column; Resize keeps
// every cell that stays inside the new area at its (row, column).
//
// Every way to change a relation (TF, TFColumn, Resize) marks the relations' revision, so that
// the set-up and the archive can tell in one comparison that no relation changed. The engine
// steps relations through WorkingColumn, which leaves the revision alone: through it only the
// working state (output, filter, dead-time line, prepared) may change, never what is saved.
class TTun {
 public:
  std::string name = "Конфигурация";
  std::string comment = "Модель управлений";
  int order = 0;

  List1<double, kMaxTunSide> T{};
  List1<double, kMaxTunSide> K0{};
  List1<double, kMaxTunSide> KK{};
  List1<double, kMaxTunSide> Tr{};  // computed settling times; not saved
  List1<int, kMaxTunSide> HVID{};
  List1<int, kMaxTunSide> HVOrder{};
  List1<int, kMaxTunSide> VVID{};
  List1<int, kMaxTunSide> VVOrder{};
  List1<int, kMaxTunSide> MVI{};
  List1<int, kMaxTunSide> CVI{};
  List1<int, kMaxTunSide> DVI{};
  int MVN = 0;
  int CVN = 0;
  int DVN = 0;
  int AssociatedVSID = 0;
  int AssociatedVSOrder = 0;
  bool IRegulatorOn = false;
  bool CorrectorOn = false;
  bool NeedsSetup = true;  // not saved

  std::vector<TTF> MVTF;          // one per row: MVTF[i - 1]
  std::vector<TTF> corrector;     // one per row; not saved
  std::vector<RegLink> regLinks;  // not saved
  // The relations' revision at the end of the last set-up and the step it was made for: while
  // both stand, every relation's prepared state holds (texts read, filter designed). A start
  // that seats the dead-time lines for another step sets the step to NaN. Not saved.
  uint64_t setupRevision = 0;
  double setupStep = 0;
  // What the last set-up kept of the relations (see TFKeptSetup), and the processor's
  // VarNamesKey it was made under: while that and the two above stand, it holds. Not saved.
  struct KeptSetup {
    std::vector<TFKeptSetup> relations;  // one per relation, in storage order
    std::vector<uint8_t> wholeColumns;   // one per column: every relation of it is kept
    uint64_t namesKey = 0;
  } kept;

  int HVN() const { return hvn_; }
  int VVN() const { return vvn_; }
  uint64_t Revision() const { return revision_.Number(); }
  // For the engine, when preparing relations through WorkingColumn bound them anew.
  void MarkRelationsChanged() { revision_.Mark(); }

  // Changes the used area. New cells are empty relations; new rows get a unit MVTF and corrector.
  // Sizes are clamped to 0..kMaxTunSide.
  void Resize(int hvn, int vvn);

  // Per-pair cells; i in 1..HVN, j in 1..VVN (checked).
  TTF& TF(int i, int j) {
    revision_.Mark();
    return tf_.at(Cell(i, j));
  }
  const TTF& TF(int i, int j) const { return tf_.at(Cell(i, j)); }
  uint8_t& Ctrl(int i, int j) { return ctrl_.at(Cell(i, j)); }
  uint8_t Ctrl(int i, int j) const { return ctrl_.at(Cell(i, j)); }
  double& Kmodel(int i, int j) { return kmodel_.at(Cell(i, j)); }
  double Kmodel(int i, int j) const { return kmodel_.at(Cell(i, j)); }

  // The cells of column j (1..VVN, checked, with HVN >= 1) are stored one after the other,
  // rows 1..HVN: element i - 1 is the cell (i, j). The cycle walks a matrix column by column.
  TTF* TFColumn(int j) {
    revision_.Mark();
    return &tf_.at(Cell(1, j));
  }
  const TTF* TFColumn(int j) const { return &tf_.at(Cell(1, j)); }
  // The same column for the engine's working state only (see above).
  TTF* WorkingColumn(int j) { return &tf_.at(Cell(1, j)); }
  const uint8_t* CtrlColumn(int j) const { return &ctrl_.at(Cell(1, j)); }
  double* KmodelColumn(int j) { return &kmodel_.at(Cell(1, j)); }
  const double* KmodelColumn(int j) const { return &kmodel_.at(Cell(1, j)); }

 private:
  size_t Cell(int i, int j) const;

  int hvn_ = 0;
  int vvn_ = 0;
  RelationsRevision revision_;
  std::vector<TTF> tf_;
  std::vector<uint8_t> ctrl_;
  std::vector<double> kmodel_;
};

// An OPC source.
struct TServer {
  std::string name;   // the server's identifier ("Название сервера")
  std::string alias;  // the source's name ("Название источника")
};

// A tag link between a variable attribute and an OPC item or a variable of another processor.
struct TLink {
  int VarID = 0;
  int VarOrder = 0;
  int ServerID = 0;  // source position; for LinkDir 2 the other processor's Order
  std::string Tag;
  uint8_t LinkDir = 1;
  uint8_t LinkHealth = 0;
  int InputVarID = 0;
  int InputVarOrder = 0;
  std::string InputAttr = "Value";
  std::string Attr = "Value";
};

// A watchdog link.
struct TWDLink {
  int VarID = 0;
  int VarOrder = 0;
  int ServerID = 0;
  std::string Tag;
  std::string TagReqMode;
  uint8_t Action = 0;
  int Value = 0;
};

// The Excel import descriptor of a processor: the workbook and its column bindings.
struct XlsDescriptor {
  std::string XLSfileName;
  bool loaded = false;
  int XLSrows = 0;
  int XLScols = 0;
  int XLStitlerow = 0;
  int XLSDataRow = 0;
  int XLSvarColN = 0;
  List1<int, kMaxXlsBindings> XLSID{};
  List1<int, kMaxXlsBindings> XLStablI{};
  List1<int, kMaxXlsBindings> XLSOrder{};
};

// A processor: one controller with its variables and models.
struct TProcessor {
  std::string name = "Процессор";
  std::string comment;
  uint8_t status = 0;
  int Order = 0;
  uint8_t ActMode = 0;
  uint8_t ReqMode = 0;
  bool running = false;  // not saved
  double ProcPeriod = 1;
  int ProcPeriodSteps = 1;

  RecordTable<TEF, kMaxEFs> EFs;
  RecordTable<TVarSet, kMaxSets> VSs;
  RecordTable<TTun, kMaxTuns> Tuns;
  RecordTable<TPV, kMaxVars> PVs;
  RecordTable<TServer, kMaxServers> Servers;
  RecordTable<TLink, kMaxLinks> Links;
  RecordTable<TWDLink, kMaxWDLinks> WDLinks;

  int EFN() const { return EFs.Count(); }
  int VSN() const { return VSs.Count(); }
  int TunN() const { return Tuns.Count(); }
  int PVN() const { return PVs.Count(); }
  int ServerN() const { return Servers.Count(); }
  int LinkN() const { return Links.Count(); }
  int WDNum() const { return WDLinks.Count(); }

  int PVOrderN = 0;
  bool InitInnoToZero = false;
  double VesCV = 10;
  double Penalty = 15;
  double KPIPr = 0;
  bool ReCalcOn = false;
  bool OPCmode = false;
  bool OPCrefresh = true;
  std::string IsAliveTag;
  std::string ItIsAliveTag;
  int isAlive = 0;
  int heIsAlive = 0;
  double AliveTime = 0;
  int WDServerID = 0;
  XlsDescriptor xls;
  uint8_t ControlMode = 0;  // 0 manual, 1 automatic
  int VSID = 0;
  int VSOrder = 0;
  List1<int, kMaxVars> GridRowMap{};  // row kinds of the set page's grid; not saved
  int MVindex = 0, CVindex = 0, DVindex = 0, POVindex = 0;
  int CurVSID = 0, CurMVN = 0, CurCVN = 0, CurDVN = 0, CurPOVN = 0;
};

// An application: a control application with its processors.
struct TApp {
  std::string name = "Приложение";
  std::string comment;
  RecordTable<TProcessor, kMaxProcs> Procs;
  int ProcN() const { return Procs.Count(); }
  int OrderN = 0;
  std::string FileName;  // not saved
  double timeStep = 1;
  double timeCounter = 0;
  double timeSave = 1;
  double CurTime = 0;
  std::string timeUnit = "мин";
  bool SimMode = true;
  bool GoApp = false;
  bool PacketGo = true;
  int runN = 10;
  uint8_t status = 0;
  uint8_t ActMode = kModeSimulate;
  uint8_t ReqMode = kModeSimulate;
  bool InitRequired = false;  // not saved
  // Identity within the workspace, never reused, so that a window left open can tell its
  // application from a later one at the same position. Not saved.
  uint64_t Serial = 0;
};

}  // namespace vantrel
