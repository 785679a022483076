// Calibration from a table: replaying its rows through the model, and the refusals.

#include "sim/table_calibration.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/estimator.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"
#include "support/plant_fixture.h"

namespace vantrel {
namespace {

using testing::PlantFixture;

// The plant's MV (position 1) drives its CV (position 2) with gain 2. Its value table has a
// title row and data rows 2..201: column 1 the MV, column 2 the CV, column 3 a free column.
// The MV stands near 5 and the measurement half a unit above the model's 2 * MV.
double MVAt(int r) {
  return 5 + (r % 7) / 100.0;
}
double CVAt(int r) {
  return 2 * MVAt(r) + 0.5;
}

struct CalibBench {
  static constexpr int kRows = 201;
  static constexpr int kCols = 3;

  CalibBench() : cells(static_cast<size_t>((kRows + 2) * (kCols + 1))) {
    XlsDescriptor& xls = Proc().xls;
    xls.XLSfileName = "plant.xlsx";
    xls.XLSrows = kRows;
    xls.XLScols = kCols;
    xls.XLStitlerow = 1;
    xls.XLSDataRow = 2;
    Bind(1, 1, 1);
    Bind(2, 2, 2);
    for (int r = 2; r <= kRows; ++r) {
      Cell(1, r) = FormatRealExact(MVAt(r));
      Cell(2, r) = FormatRealExact(CVAt(r));
    }
    choice = CalibChoose(plant.ws, 2);
  }

  TProcessor& Proc() { return plant.Proc(); }
  TPV& CV() { return plant.CV(); }
  TPV& MV() { return plant.MV(); }
  // Binding b ties table column `col` to the variable at `pos`.
  void Bind(int b, int col, int pos) {
    XlsDescriptor& xls = Proc().xls;
    xls.XLSvarColN = std::max(xls.XLSvarColN, b);
    xls.XLSID[b] = pos;
    xls.XLStablI[b] = col;
    xls.XLSOrder[b] = Proc().PVs.Valid(pos) ? Proc().PVs[pos].Order : pos;
  }
  // The text of table row r, column c (grid cell (c, r + 1)).
  std::string& Cell(int c, int r) { return cells[static_cast<size_t>((r + 1) * (kCols + 1) + c)]; }

  CalibTableLoader Loader() {
    return [this]() -> std::optional<CalibGrid> {
      ++loads;
      if (!loadSucceeds) return std::nullopt;
      CalibGrid grid;
      grid.cols = kCols + 1;
      grid.rows = kRows + 2;
      grid.cell = [this](int c, int r) -> std::string {
        EXPECT_TRUE(c >= 0 && c <= kCols && r >= 0 && r < kRows + 2) << c << "," << r;
        if (r == throwAtGridRow) throw std::runtime_error("read failed");
        return cells[static_cast<size_t>(r * (kCols + 1) + c)];
      };
      return grid;
    };
  }
  CalibOutcome Replay() { return TableCalibration(plant.ws, choice, panel, Loader()); }

  PlantFixture plant;
  std::vector<std::string> cells;
  CalibChoice choice;
  CalibPanel panel;
  int loads = 0;
  bool loadSucceeds = true;
  int throwAtGridRow = -1;
};

class TableReplay : public ::testing::Test, public CalibBench {};

TEST_F(TableReplay, ReplaysEveryDataRowThroughTheModel) {
  panel.kind = kCalibAverage;
  panel.hiLimit = "0,2";
  panel.loLimit = "0.3";
  panel.maxShift = "4";
  panel.averageTime = "3";
  const CalibOutcome out = Replay();
  ASSERT_TRUE(out.done) << out.message;
  EXPECT_EQ(out.message, "");
  EXPECT_FALSE(plant.ws.TableMode);
  ASSERT_EQ(out.x.size(), 200u);
  EXPECT_EQ(out.x.front(), 2);
  EXPECT_EQ(out.x.back(), 201);
  for (const std::vector<double>& s : out.y) EXPECT_EQ(s.size(), 200u);

  // The panel's settings stay with the variable.
  EXPECT_EQ(CV().CalibrationStatus, kCalibAverage);
  EXPECT_DOUBLE_EQ(CV().calibrationHiLimit, 0.2);
  EXPECT_DOUBLE_EQ(CV().calibrationLoLimit, 0.3);
  EXPECT_DOUBLE_EQ(CV().maxInnovationSize, 4);
  EXPECT_DOUBLE_EQ(CV().averageTime, 3);
  EXPECT_DOUBLE_EQ(CV().Kalman, 0.5);

  // Each row: the measurement from the CV's column, the prediction from the MV's, and the
  // series as the variable stood after its post-processing; the MV keeps the last row.
  EXPECT_DOUBLE_EQ(MV().ProcValue, MVAt(201));
  EXPECT_DOUBLE_EQ(MV().CorrValue, MVAt(201));
  EXPECT_DOUBLE_EQ(CV().ProcValue, CVAt(201));
  EXPECT_DOUBLE_EQ(CV().CalcValue, 2 * MVAt(201));
  EXPECT_DOUBLE_EQ(out.y[0].back(), CV().ProcValue);
  EXPECT_DOUBLE_EQ(out.y[1].back(), CV().CorrValue);
  EXPECT_DOUBLE_EQ(out.y[2].back(), CV().ProcAverage);
  EXPECT_DOUBLE_EQ(out.y[3].back(), CV().CorrAverage);
  EXPECT_DOUBLE_EQ(out.y[4].back(), CV().innovation);
  EXPECT_DOUBLE_EQ(out.y[5].back(), CV().predictionError);
  EXPECT_DOUBLE_EQ(out.y[0][5], CVAt(7));
  // The average calibration finds the half unit between the measurement and the model.
  EXPECT_NEAR(CV().innovation, 0.5, 0.05);
  EXPECT_NEAR(out.y[5].back(), 0, 0.05);

  ASSERT_EQ(out.memo.size(), 11u);
  EXPECT_EQ(out.memo.front().rfind("ProcValue=", 0), 0u);
  EXPECT_EQ(out.memo, CalibMemoLines(CV()));
}

// Each row the estimators are evaluated from the replayed inputs.
TEST_F(TableReplay, EstimatorsFollowTheReplayedInputs) {
  const int y = PVAdd(Proc());
  TEF& ef = Proc().EFs[EFAdd(Proc())];
  ef.typ = kEFTable;
  ef.PVNum = 1;
  ef.PVID[1] = 1;
  ef.PVorder[1] = MV().Order;
  ef.K[1] = 3;
  ef.c = 1;
  ef.OutputOrder = Proc().PVs[y].Order;
  ASSERT_TRUE(Replay().done);
  EXPECT_DOUBLE_EQ(Proc().PVs[y].CalcValue, 1 + 3 * MVAt(201));
}

TEST_F(TableReplay, KalmanFollowsTheMovingAverageTime) {
  const std::pair<const char*, double> cases[] = {{"9", 0.2}, {"0.4", 1}, {"0", 1}, {"2,6", 0.5}};
  for (const auto& [text, kalman] : cases) {
    SCOPED_TRACE(text);
    panel.averageTime = text;
    ASSERT_TRUE(Replay().done);
    EXPECT_DOUBLE_EQ(CV().Kalman, kalman);
  }
}

// Every refusal leaves the model, table mode and the table alone and says why.
TEST_F(TableReplay, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(CalibBench&)> arrange;
    std::string message;  // the start of the message
  };
  const Case cases[] = {
      {"no table", [](auto& t) { t.Proc().xls.XLSfileName.clear(); },
       std::string(kCalibNoTableText)},
      {"no processor", [](auto& t) { t.plant.ws.CurProc = 5; }, std::string(kCalibNoTableText)},
      {"running with OPC",
       [](auto& t) {
         t.Proc().OPCmode = true;
         t.plant.App().GoApp = true;
       },
       "Калибровка по таблице невозможна"},
      {"no variable", [](auto& t) { t.choice.CalibVar = 0; }, "Выберите переменную"},
      {"position beyond the table", [](auto& t) { t.choice.CalibVar = 70; }, "Выберите переменную"},
      {"another variable at the position", [](auto& t) { t.choice.varOrder += 10; },
       "Выберите переменную"},
      {"another processor", [](auto& t) { t.choice.procOrder += 1; }, "Выберите переменную"},
      {"a field that is no number", [](auto& t) { t.panel.maxShift = "."; }, ""},
      {"a typo", [](auto& t) { t.panel.maxShift = "abc"; },
       "В поле \"Макс. смещение\" введено \"abc\" - это не число"},
      {"a blank", [](auto& t) { t.panel.averageTime = ""; },
       "Поле \"Время скользящего среднего\" не заполнено"},
      {"a negative bound", [](auto& t) { t.panel.hiLimit = "-0.5"; },
       "В поле \"Верхний предел\" введено \"-0.5\" - вне допустимых значений"},
      {"no column", [](auto& t) { t.Proc().xls.XLSvarColN = 1; },
       "Переменная " + CV().name + " не привязана к столбцу таблицы"},
      {"a binding of another identity",
       [](auto& t) { t.Proc().xls.XLSOrder[2] = t.CV().Order + 5; }, "Переменная "},
      {"no first data row", [](auto& t) { t.Proc().xls.XLSDataRow = 0; },
       "В таблице не отмечена первая строка с данными"},
      {"a replay in progress", [](auto& t) { t.plant.ws.TableMode = true; },
       "Калибровка по таблице уже выполняется"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalibBench t;
    c.arrange(t);
    const bool modeBefore = t.plant.ws.TableMode;
    const TPV before = t.CV();
    const CalibOutcome out = t.Replay();
    EXPECT_FALSE(out.done);
    EXPECT_FALSE(out.message.empty());
    EXPECT_EQ(out.message.rfind(c.message, 0), 0u) << out.message;
    EXPECT_EQ(t.loads, 0);
    EXPECT_EQ(t.plant.ws.TableMode, modeBefore);
    EXPECT_EQ(t.CV().Kalman, before.Kalman);
    EXPECT_EQ(t.CV().averageTime, before.averageTime);
    EXPECT_EQ(t.CV().ProcValue, before.ProcValue);
    EXPECT_TRUE(out.x.empty());
  }
}

TEST_F(TableReplay, TableModeGoesOffHoweverTheReplayEnds) {
  // The load fails (the loader has told the user): nothing is replayed and nothing said.
  loadSucceeds = false;
  const double kalman = CV().Kalman;
  panel.averageTime = "9";
  CalibOutcome out = Replay();
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.message, "");
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(plant.ws.TableMode);
  EXPECT_EQ(CV().Kalman, kalman);

  // The loaded table lacks the variable's column.
  loadSucceeds = true;
  Bind(2, 9, 2);
  out = Replay();
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.message.rfind("Столбца 9", 0), 0u) << out.message;
  EXPECT_FALSE(plant.ws.TableMode);

  // A read that fails half-way.
  Bind(2, 2, 2);
  throwAtGridRow = 51;
  EXPECT_THROW(Replay(), std::runtime_error);
  EXPECT_FALSE(plant.ws.TableMode);
}

TEST_F(TableReplay, RowsWithoutNumbersAreSkipped) {
  Cell(2, 3) = "";
  Cell(2, 4) = "нет данных";
  Cell(2, 5) = "#N/A";
  Cell(1, 6) = "";  // the MV has no number
  Cell(1, 7) = "12.01.2024";
  Cell(3, 8) = "текст";  // a column no variable reads
  panel.averageTime = "3";
  const CalibOutcome out = Replay();
  ASSERT_TRUE(out.done);
  EXPECT_EQ(out.x.size(), 195u);
  EXPECT_EQ(out.x[0], 2);
  EXPECT_EQ(out.x[1], 8);
  // No skipped row wrote a 0 anywhere.
  EXPECT_DOUBLE_EQ(out.y[0][1], CVAt(8));
  EXPECT_DOUBLE_EQ(out.y[2][1], 0.5 * CVAt(8) + 0.5 * out.y[2][0]);
}

TEST_F(TableReplay, BindingsOutsideTheTablesAreIgnored) {
  XlsDescriptor& xls = Proc().xls;
  Bind(3, 0, 1);    // no column
  Bind(4, 500, 1);  // beyond the grid
  Bind(5, 3, -1);   // a pending new variable
  Bind(6, 3, 90);   // no such variable
  xls.XLSvarColN = 5000;
  xls.XLSrows = 100000;  // more rows than the grid holds
  const CalibOutcome out = Replay();
  ASSERT_TRUE(out.done) << out.message;
  EXPECT_EQ(out.x.size(), 200u);
  EXPECT_DOUBLE_EQ(MV().ProcValue, MVAt(201));

  // A first data row beyond the last gives no points, but the memo.
  xls.XLSrows = kRows;
  xls.XLSDataRow = 300;
  const CalibOutcome none = Replay();
  ASSERT_TRUE(none.done);
  EXPECT_TRUE(none.x.empty());
  EXPECT_EQ(none.memo.size(), 11u);
  EXPECT_NE(none.message.find("ни одной точки"), std::string::npos) << none.message;
}

// A table whose data cells came back empty or as texts (formula cells whose results a reader
// lost, error values) replays no row, and says so rather than passing for a calibration.
TEST_F(TableReplay, AReplayOfNoRowSaysSo) {
  for (int r = 2; r <= kRows; ++r) Cell(2, r) = r % 2 == 0 ? "" : "#N/A";
  const CalibOutcome out = Replay();
  EXPECT_TRUE(out.x.empty());
  EXPECT_NE(out.message.find("ни одной точки"), std::string::npos) << out.message;
  EXPECT_NE(out.message.find("с 2 по 201"), std::string::npos) << out.message;
}

TEST_F(TableReplay, RunningInSimulationIsNoObstacle) {
  plant.App().GoApp = true;
  EXPECT_TRUE(Replay().done);
  Proc().OPCmode = true;
  plant.App().GoApp = false;
  EXPECT_TRUE(Replay().done);
}

TEST(CalibCellNumber, OnlyWholeNumbers) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12", 12},
      {"-1.5", -1.5},
      {"0,25", 0.25},
      {" 3 ", 3},
      {"1E-05", 1e-5},
      {"2.5e+3", 2500},
      {".5", 0.5},
      {"+4", 4},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"abc", std::nullopt},
      {"#N/A", std::nullopt},
      {"12 кг", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12.01.2024", std::nullopt},
      {"1E", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"NAN", std::nullopt},
      {"INF", std::nullopt},
      {"1E999", std::nullopt},
      {"TRUE", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(CalibCellNumber(text), want) << text;
}

TEST(CalibCandidates, MeasuredCVsOfTheShownSetInSetOrder) {
  PlantFixture plant;
  TProcessor& proc = plant.Proc();
  const int calc = PVAdd(proc), second = PVAdd(proc);
  proc.PVs[calc].role = proc.PVs[second].role = kRoleCV;
  proc.PVs[calc].io = kIoCalc;
  TVarSet& set = proc.VSs[1];
  set.VarN = 4;
  set.VarID = {};
  set.VarID[1] = second;
  set.VarID[2] = 1;
  set.VarID[3] = calc;
  set.VarID[4] = 2;
  proc.VSID = 1;
  EXPECT_EQ(CalibCandidates(proc), (std::vector<int>{second, 2}));
  while (proc.VSN() > 0) proc.VSs.Remove(1);  // no set to take the candidates from
  EXPECT_TRUE(CalibCandidates(proc).empty());
}

TEST(CalibChoice, NamesTheVariableItWasMadeFor) {
  PlantFixture plant(2);
  const CalibChoice choice = CalibChoose(plant.ws, 2);
  EXPECT_EQ(CalibChosenVar(plant.ws, choice), &plant.CV());
  plant.ws.CurProc = 2;  // the same position in another processor
  EXPECT_EQ(CalibChosenVar(plant.ws, choice), nullptr);
  plant.ws.CurProc = 1;
  plant.Proc().PVs.Remove(1);  // the CV moves up; position 2 names nothing
  EXPECT_EQ(CalibChosenVar(plant.ws, choice), nullptr);
  EXPECT_EQ(CalibChoose(plant.ws, 7).CalibVar, 0);
}

TEST(CalibPanelOf, ShowsTheSettingsByFormatReal) {
  TPV pv;
  pv.CalibrationStatus = kCalibMinMax;
  pv.calibrationHiLimit = 0.125;
  pv.calibrationLoLimit = 2;
  pv.maxInnovationSize = 12345;
  pv.averageTime = 9;
  const CalibPanel p = CalibPanelOf(pv);
  EXPECT_EQ(p.kind, kCalibMinMax);
  EXPECT_EQ(p.hiLimit, FormatReal(0.125));
  EXPECT_EQ(p.loLimit, "2");
  EXPECT_EQ(p.maxShift, FormatReal(12345));
  EXPECT_EQ(p.averageTime, "9");
  pv.CalibrationStatus = 7;
  EXPECT_EQ(CalibPanelOf(pv).kind, kCalibNone);
}

}  // namespace
}  // namespace vantrel
