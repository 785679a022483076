// The relation matrix page without a window: relation texts and colours, the fields, and the
// dynamics grids that check and store what is typed.

#include "editing/tun_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/matrix.h"
#include "engine/transfer.h"
#include "model/tables.h"
#include "model/text.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// V1..V5 (CV, MV, DV, CV, MV) in the first set; the matrix follows it: inputs V2, V5 (MVs),
// then V3 (DV); outputs V1, V4 (CVs).
struct TunFixture : EditFixture {
  // Puts V1..V5 into set 1 and prepares it, then builds matrix 1 from set 1. CurItem = 1 makes
  // matrix 1 the one that the workspace-driven page functions read.
  TunFixture() {
    ws.CurItem = 1;
    TVarSet& set = proc().VSs[1];
    for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = order(v);
    VSPrepare(proc(), set);
    TunBuild(tun(), proc(), 1);
  }
  TTun& tun() { return proc().Tuns[1]; }
  // Gives the relation at input i and output j a type and ties it to that row's and column's
  // variable orders. It also stores the control mark, kCtrlControl unless stated. The relation is
  // returned so the caller can set its gain or formula.
  TTF& Relation(int i, int j, int typ, uint8_t ctrl = kCtrlControl) {
    TTF& tf = tun().TF(i, j);
    tf.typ = typ;
    tf.inputOrder = tun().HVOrder[i];
    tf.OutputOrder = tun().VVOrder[j];
    tun().Ctrl(i, j) = ctrl;
    return tf;
  }
};

// Each case states the text expected for a relation. A relation marked kCtrlNone reads " - " even
// with a gain. An offset of 5e-9 is shown as no offset at all. A gain of 2e9 reads as integrating,
// the same as kTFIntegratingGain. 12345.6 becomes "1.235E04". Formulas longer than the cell are
// cut and end in "..".
TEST(RelationText, EveryKindAsTheGridShowsIt) {
  struct Case {
    const char* want;
    int typ;
    double k = 0, c = 0, G = 0;
    const char* formula = "";
    bool kFunction = false;
    uint8_t ctrl = kCtrlControl;
  };
  const Case cases[] = {
      {" - ", kTFLinear, 2, 0, 0, "", false, kCtrlNone},
      {" - ", kTFNone},
      {"2", kTFLinear, 2},
      {"2", kTFLinear, 2, 5e-9},
      {"2*x -1.5", kTFLinear, 2, -1.5},
      {"2*x + 3", kTFLinear, 2, 3, 0, "", false, kCtrlPredict},
      {"W(s), интегр.", kTFTransfer, 1, 0, 2e9},
      {"W(s), интегр.", kTFTransfer, 1, 5, kTFIntegratingGain},
      {"W(s), K = F(x)", kTFTransfer, 1, 0, 0, "X*2", true},
      {"W(s), K = 1.5 (+0.2)", kTFTransfer, 1, 0.2, 1.5},
      {"W(s), K = 1.5 (-0.2)", kTFTransfer, 1, -0.2, 1.5},
      {"W(s), K = 1.235E04", kTFTransfer, 1, 1e-9, 12345.6},
      {" = ", kTFEquality},
      {"a+b", kTFAlgebraic, 0, 0, 0, "a+b"},
      {"SQRT(a*a+bb)", kTFAlgebraic, 0, 0, 0, "SQRT(a*a+bb)"},
      {"F(x)=SQRT(a*..", kTFAlgebraic, 0, 0, 0, "SQRT(a*a+b*b)"},
      // A formula that fails its check says so. Cyrillic names are no names of the formula
      // language, and the text is cut by characters, not bytes.
      {"Ошибка: F(x)=Расход*..", kTFAlgebraic, 0, 0, 0, "Расход*2+Давл"},
      {"Ошибка: Расход*2+Дав", kTFAlgebraic, 0, 0, 0, "Расход*2+Дав"},
      {"Ошибка: a*(2", kTFAlgebraic, 0, 0, 0, "a*(2"},
      {"Ошибка: Q*2", kTFAlgebraic, 0, 0, 0, "Q*2"},
      {"Ошибка", kTFAlgebraic},
      {"W(s), K = F(x): ошибка", kTFTransfer, 1, 0, 0, "X*(2", true},
      {"", 4},
  };
  TProcessor proc;
  // Only a, b, bb and X exist as variable names. So "Q*2" and the Cyrillic names fail the check,
  // while "SQRT(a*a+bb)" passes.
  for (const char* name : {"a", "b", "bb", "X"}) proc.PVs[PVAdd(proc)].name = name;
  for (const Case& c : cases) {
    TTF tf;
    tf.typ = c.typ;
    tf.k = c.k;
    tf.c = c.c;
    tf.filter.G = c.G;
    tf.KFunction = c.kFunction;
    tf.expression.Source = c.formula;
    EXPECT_EQ(RelationText(tf, c.ctrl, proc), c.want) << c.want;
  }
  // With a comma as separator, both the gain and the offset are written with commas. The separator
  // is set back to '.' at the end so the tests after this one format with a point.
  SetDecimalSeparator(',');
  TTF tf;
  tf.typ = kTFTransfer;
  tf.filter.G = 1.5;
  tf.c = 0.2;
  EXPECT_EQ(RelationText(tf, kCtrlControl, proc), "W(s), K = 1,5 (+0,2)");
  SetDecimalSeparator('.');
}

// A formula that checks keeps its control colour. A broken one, here the gain formula "V5*(2", is
// painted kColourBroken whatever its control mark.
TEST(RelationGrid, ARelationWithABrokenFormulaIsMarked) {
  TunFixture f;
  f.Relation(1, 1, kTFAlgebraic).expression.Source = "V1*2";
  TTF& gain = f.Relation(2, 2, kTFTransfer, kCtrlPredict);
  gain.KFunction = true;
  gain.expression.Source = "V5*(2";
  struct Case {
    int row, column;
    const char* text;
    Rgb colour;
  };
  const Case before[] = {{1, 1, "V1*2", kColourControlled},
                         {2, 2, "W(s), K = F(x): ошибка", kColourBroken}};
  for (const Case& c : before) {
    const GridCell cell = RelGridCell(f.proc(), f.tun(), c.row, c.column);
    EXPECT_EQ(cell.text, c.text) << c.row << "," << c.column;
    EXPECT_EQ(cell.background, c.colour) << c.row << "," << c.column;
  }
  // The names are looked up as they are now: a renamed variable breaks the formula.
  f.proc().PVs[1].name = "V1new";
  // Because V1 was renamed, the same stored formula now fails when the cell is asked for again.
  const GridCell renamed = RelGridCell(f.proc(), f.tun(), 1, 1);
  EXPECT_EQ(renamed.text, "Ошибка: V1*2");
  EXPECT_EQ(renamed.background, kColourBroken);
}

// A matrix with no inputs or outputs still shows the priority labels in row 0 and column 0. The
// corners stay blank and white.
TEST(RelationGrid, AnEmptyMatrixIsTwoByTwo) {
  EditFixture f;
  f.ws.CurItem = 1;
  const TTun& tun = f.proc().Tuns[1];
  ASSERT_EQ(RelGridRows(tun), 2);
  ASSERT_EQ(RelGridColumns(tun), 2);
  struct Case {
    int row, column;
    const char* text;
    Rgb colour;
  };
  const Case cases[] = {{0, 0, "", kColourWhite},
                        {0, 1, "Приоритет", kColourPriority},
                        {1, 0, "Приоритет", kColourPriority},
                        {1, 1, "", kColourWhite}};
  for (const Case& c : cases) {
    const GridCell cell = RelGridCell(f.proc(), tun, c.row, c.column);
    EXPECT_EQ(cell.text, c.text) << c.row << "," << c.column;
    EXPECT_EQ(cell.background, c.colour) << c.row << "," << c.column;
    EXPECT_EQ(cell.align, CellAlign::Center);
  }
}

// Layout: row 0 names the outputs and column 0 names the inputs. The last column holds the input
// priorities and the last row the output priorities. Their shared corner stays blank. A cell
// outside the grid, such as (9, 9), is empty and has no colour.
TEST(RelationGrid, NamesPrioritiesRelationsAndTheirColours) {
  TunFixture f;
  // V2 is input 1, so its priority appears in row 1 of the priority column (3).
  f.proc().PVs[2].priority = 3;   // V2, input 1
  f.proc().PVs[4].priority = 7;   // V4, output 2
  f.proc().PVs[1].priority = 11;  // V1, output 1
  f.Relation(1, 1, kTFLinear).k = 2;
  TTF& predicted = f.Relation(3, 2, kTFEquality, kCtrlPredict);
  (void)predicted;
  const TTun& tun = f.tun();
  ASSERT_EQ(RelGridRows(tun), 5);
  ASSERT_EQ(RelGridColumns(tun), 4);
  struct Case {
    int row, column;
    const char* text;
    Rgb colour;
  };
  const Case cases[] = {
      {0, 0, "", kColourWhite},        {0, 1, "V1", kColourHeaderGrey},
      {0, 2, "V4", kColourHeaderGrey}, {0, 3, "Приоритет", kColourPriority},
      {1, 0, "V2", kColourHeaderGrey}, {2, 0, "V5", kColourHeaderGrey},
      {3, 0, "V3", kColourHeaderGrey}, {4, 0, "Приоритет", kColourPriority},
      {1, 3, "3", kColourPriority},    {4, 2, "7", kColourPriority},
      {4, 1, "11", kColourPriority},   {4, 3, "", kColourWhite},
      {1, 1, "2", kColourControlled},  {3, 2, " = ", kColourPredicted},
      {2, 2, " - ", kColourWhite},
  };
  for (const Case& c : cases) {
    const GridCell cell = RelGridCell(f.proc(), tun, c.row, c.column);
    EXPECT_EQ(cell.text, c.text) << c.row << "," << c.column;
    EXPECT_EQ(cell.background, c.colour) << c.row << "," << c.column;
  }
  EXPECT_EQ(RelGridCell(f.proc(), tun, 9, 9).text, "");
  EXPECT_FALSE(RelGridCell(f.proc(), tun, 9, 9).background);
}

// The header joins the name and the comment with four spaces. The count label counts all inputs
// and outputs, whatever their roles.
TEST(TunPageFill, FieldsAndRoleListsFromTheVariablesRoles) {
  TunFixture f;
  TTun& tun = f.tun();
  tun.name = "Модель";
  tun.comment = "печь";
  tun.CorrectorOn = true;
  // A DV before an MV among the inputs, a variable of no role before a CV among the outputs.
  f.proc().PVs[2].role = kRoleDV;
  f.proc().PVs[1].role = kRolePOV;
  tun.MVN = 5;  // stale lists of the engine's, left alone: the grids follow the roles
  const auto v = TunPageFill(f.ws);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->name, "Модель");
  EXPECT_EQ(v->header, "Модель    печь");
  EXPECT_EQ(v->sets, std::vector<std::string>{"Набор"});
  EXPECT_EQ(v->setIndex, 0);
  EXPECT_TRUE(v->correctorOn);
  EXPECT_FALSE(v->iRegulatorOn);
  EXPECT_EQ(v->countLabel, "Количество переменных: 3 входных, 2 выходных.");
  EXPECT_EQ(tun.MVN, 5);                                    // showing the page changes nothing
  EXPECT_EQ(MVInputs(f.proc(), tun), std::vector<int>{2});  // the MV is the second input
  EXPECT_EQ(CVOutputs(f.proc(), tun), std::vector<int>{2});
  EXPECT_EQ(MVGridRows(f.proc(), tun), 2);
  EXPECT_EQ(MVGridCell(f.proc(), tun, 1, 0).text, "V5");
  EXPECT_EQ(CVGridCell(f.proc(), tun, 1, 0).text, "V4");

  // No matrix 2 exists, so no page contents are returned.
  f.ws.CurItem = 2;  // no such matrix
  EXPECT_FALSE(TunPageFill(f.ws));
}

// The question names the set and is asked until the association is applied. Applying ties matrix 1
// to set 1 with its 3 inputs and 2 outputs, and after that nothing is asked. A processor without
// sets gets no question either.
TEST(TunPage, TheAssociationQuestion) {
  EditFixture f;
  f.ws.CurItem = 1;
  TVarSet& set = f.proc().VSs[1];
  set.name = "Основной";
  for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = f.order(v);
  VSPrepare(f.proc(), set);
  const EditReply ask = TunAssociationAsk(f.ws);
  ASSERT_EQ(ask.kind, Kind::Confirm);
  EXPECT_EQ(ask.text, "Ассоциировать матрицы управлений с набором переменных \"Основной\"?");
  // Cancel changes nothing, so the question comes again.
  EXPECT_EQ(TunAssociationAsk(f.ws).kind, Kind::Confirm);
  TunAssociationApply(f.ws);
  const TTun& tun = f.proc().Tuns[1];
  EXPECT_EQ(tun.AssociatedVSID, 1);
  EXPECT_EQ(tun.HVN(), 3);
  EXPECT_EQ(tun.VVN(), 2);
  EXPECT_EQ(TunAssociationAsk(f.ws).kind, Kind::None);

  EditFixture noSets;
  noSets.ws.CurItem = 1;
  VSDelete(noSets.proc(), 1);
  EXPECT_EQ(TunAssociationAsk(noSets.ws).kind, Kind::None);
}

// A 40-character name is cut to 30 characters, and the reply asks for the tree to be rebuilt.
TEST(TunPage, NameSynchronisationAndSwitches) {
  TunFixture f;
  const std::string longName(40, 'N');
  const EditReply r = EditTunNameOk(f.ws, longName, "новый");
  EXPECT_TRUE(r.rebuildTree);
  EXPECT_EQ(f.tun().name, std::string(30, 'N'));
  EXPECT_EQ(f.tun().comment, "новый");

  // A second set with V5 and V1 only.
  const int s2 = VSAdd(f.proc());
  TVarSet& set = f.proc().VSs[s2];
  set.VarOrder[++set.VarN] = f.order(5);
  set.VarOrder[++set.VarN] = f.order(1);
  VSPrepare(f.proc(), set);
  EXPECT_TRUE(EditTunSync(f.ws, s2).refresh);
  EXPECT_EQ(f.tun().AssociatedVSID, s2);
  EXPECT_EQ(f.tun().HVN(), 1);
  EXPECT_EQ(f.tun().VVN(), 1);
  // Syncing to a set that does not exist returns no action and keeps the current association.
  EXPECT_EQ(EditTunSync(f.ws, 9).kind, Kind::None);
  EXPECT_EQ(f.tun().AssociatedVSID, s2);

  EditTunCorrectorOn(f.ws, true);
  EditTunIRegulatorOn(f.ws, true);
  EXPECT_TRUE(f.tun().CorrectorOn);
  EXPECT_TRUE(f.tun().IRegulatorOn);
}

// A double click on a relation cell opens that relation. A click on a priority cell opens a
// priority dialog for its variable and sets ws.CurVar to it. Labels, names and corners do nothing
// and leave CurVar at 0.
TEST(TunPage, DoubleClickOpensARelationOrAPriorityDialog) {
  TunFixture f;
  f.proc().PVs[5].priority = 4;
  f.proc().PVs[1].priority = 2;
  using K = RelGridAction::Kind;
  struct Case {
    int row, column;
    K kind;
    int varPos;
    const char* label;
  };
  // 3 inputs (rows 1..3), 2 outputs (columns 1..2); the priorities in row 4 and column 3.
  const Case cases[] = {
      {2, 1, K::Relation, 0, ""},
      {2, 3, K::InputPriority, 5, "Приоритет управления"},
      {4, 1, K::OutputPriority, 1, "Приоритет переменной при управлении"},
      {0, 3, K::None, 0, ""},  // the "Приоритет" label cells
      {4, 0, K::None, 0, ""},
      {0, 0, K::None, 0, ""},  // the corners
      {4, 3, K::None, 0, ""},
      {0, 1, K::None, 0, ""},  // names
      {2, 0, K::None, 0, ""},
  };
  for (const Case& c : cases) {
    // CurVar is cleared before each click so the check afterwards sees only what that click set.
    f.ws.CurVar = 0;
    const RelGridAction a = TunCellAction(f.ws, c.row, c.column);
    EXPECT_EQ(a.kind, c.kind) << c.row << "," << c.column;
    EXPECT_EQ(a.label, c.label) << c.row << "," << c.column;
    EXPECT_EQ(a.varPos, c.varPos) << c.row << "," << c.column;
    EXPECT_EQ(f.ws.CurVar, c.varPos) << c.row << "," << c.column;
  }
  const RelGridAction relation = TunCellAction(f.ws, 2, 1);
  EXPECT_EQ(relation.input, 2);
  EXPECT_EQ(relation.output, 1);
  // Row 2 is input V5, so its priority dialog is captioned "V5" and starts at its priority, 4.
  const RelGridAction mv = TunCellAction(f.ws, 2, 3);
  EXPECT_EQ(mv.caption, "V5");
  EXPECT_EQ(mv.value, "4");
}

// The MV grid has a header row plus one row per MV input, V2 then V5. T is indexed by that grid
// row, so T[2] belongs to V5. MaxMoveUp is shown rounded to four digits, "1.235".
TEST(DynamicsGrids, MVGridShowsAndStoresWhatTheUserChanged) {
  TunFixture f;
  TTun& tun = f.tun();
  TPV& v5 = f.proc().PVs[5];
  v5.MaxMoveUp = 1.23456;
  v5.MaxMoveDown = 7;
  v5.comment = "подача";
  tun.T[2] = 12.5;
  ASSERT_TRUE(TunPageFill(f.ws));
  ASSERT_EQ(MVGridRows(f.proc(), tun), 3);
  const char* header[] = {"Имя", "Комментарий", "maxMoveUp", "maxMoveDown", "MinMove", "T"};
  for (int col = 0; col < kDynGridColumns; ++col) {
    EXPECT_EQ(MVGridCell(f.proc(), tun, 0, col).text, header[col]);
    EXPECT_EQ(MVGridCell(f.proc(), tun, 0, col).background, kColourPriority);
    EXPECT_EQ(MVGridCell(f.proc(), tun, 0, col).align, CellAlign::Left);
  }
  const char* row2[] = {"V5", "подача", "1.235", "7", "0", "12.5"};
  for (int col = 0; col < kDynGridColumns; ++col) {
    EXPECT_EQ(MVGridCell(f.proc(), tun, 2, col).text, row2[col]);
    EXPECT_EQ(MVGridCell(f.proc(), tun, 2, col).background, kColourWhite);
  }

  // Unchanged cells keep their unrounded values; names and comments are not stored.
  const EditReply r =
      EditTunMVGridOk(f.ws, {{2, 3, "2"}, {1, 5, "2,5"}, {2, 0, "другое"}, {7, 2, "9"}});
  EXPECT_EQ(r.kind, Kind::None);
  EXPECT_EQ(v5.MaxMoveUp, 1.23456);
  EXPECT_EQ(v5.MaxMoveDown, 2);
  EXPECT_EQ(v5.name, "V5");
  EXPECT_EQ(tun.T[1], 2.5);
  EXPECT_EQ(tun.T[2], 12.5);
  // Every MV's actuator lag is 1/(T s + 1) on the MV itself.
  const TTF& lag1 = tun.MVTF[0];
  EXPECT_EQ(lag1.num, "1");
  EXPECT_EQ(lag1.denum, "2.5 1");
  EXPECT_EQ(lag1.inputID, 2);
  EXPECT_EQ(lag1.outputID, 2);
  EXPECT_EQ(lag1.inputOrder, f.order(2));
  EXPECT_EQ(lag1.typ, kTFTransfer);
  EXPECT_EQ(lag1.a1, 2.5);
  EXPECT_EQ(tun.MVTF[1].denum, "12.5 1");
  EditTunMVGridOk(f.ws, {{1, 5, "0"}});
  EXPECT_EQ(tun.MVTF[0].denum, "1");

  // A text that cannot be read changes nothing.
  const EditReply bad = EditTunMVGridOk(f.ws, {{2, 2, "5"}, {2, 3, "."}});
  EXPECT_EQ(bad.kind, Kind::Error);
  EXPECT_EQ(v5.MaxMoveUp, 1.23456);
}

// V1 is made a POV, so the CV grid's only row is V4, output 2, whose values sit at index 2 of K0,
// KK and Tr. Column 4 (Tpег) is computed, so the "99" typed there is ignored and Tr is worked out
// from the lead and KK.
TEST(DynamicsGrids, CVGridStoresAndRedesignsTheCorrectors) {
  TunFixture f;
  TTun& tun = f.tun();
  f.proc().PVs[1].role = kRolePOV;  // the first output is no CV: the grid's row 1 is output 2
  f.proc().PVs[4].Penalty = 3;
  tun.K0[2] = 0.5;
  f.Relation(1, 2, kTFTransfer).denum = "2 3 1";  // lead 2.5
  ASSERT_TRUE(TunPageFill(f.ws));
  ASSERT_EQ(CVGridRows(f.proc(), tun), 2);
  const char* header[] = {"Имя", "Комментарий", "KI", "KK", "Tpег", "Штраф"};
  const char* row1[] = {"V4", "", "0.5", "0", "0", "3"};
  for (int col = 0; col < kDynGridColumns; ++col) {
    EXPECT_EQ(CVGridCell(f.proc(), tun, 0, col).text, header[col]);
    EXPECT_EQ(CVGridCell(f.proc(), tun, 1, col).text, row1[col]);
  }
  // Both limits of KK, -10 and 10, are accepted. Each OK redesigns the corrector, so Tr follows
  // the KK just stored.
  for (const double kk : {-10.0, 10.0, 2.0}) {
    const EditReply r = EditTunCVGridOk(f.ws, {{1, 3, FormatReal(kk)}, {1, 5, "6"}, {1, 4, "99"}});
    EXPECT_EQ(r.kind, Kind::None);
    EXPECT_EQ(tun.KK[2], kk);
    EXPECT_EQ(tun.KK[1], 0);
    EXPECT_EQ(f.proc().PVs[4].Penalty, 6);
    // Tr = 3 g, g the corrector's lag for lead 2.5 and this KK; shown in the grid.
    const double tr = 3 * CorrectorLag(2.5, kk);
    EXPECT_DOUBLE_EQ(tun.Tr[2], tr);
    EXPECT_EQ(CVGridCell(f.proc(), tun, 1, 4).text, FormatReal(tr));
    EXPECT_EQ(tun.corrector[0].num, "2.5 1");
  }
  // KI was not edited, so K0 keeps 0.5.
  EXPECT_EQ(tun.K0[2], 0.5);
}

// For each bad cell the whole batch is refused. The reply names the field with its variable and
// points badRow and badField at the bad cell. The good edit to column 2 before it is not stored.
TEST(DynamicsGrids, BadCellIsRefusedAndNothingOfThatOkStored) {
  const struct {
    const char* label;
    bool cvGrid;
    GridEdit bad;
    const char* says;
  } cases[] = {
      {"penalty typo", true, {1, 5, "abc"}, "В поле \"Штраф (V4)\" введено \"abc\" - это не число"},
      {"penalty 0",
       true,
       {1, 5, "0"},
       "\"Штраф (V4)\" введено \"0\" - вне допустимых значений. "
       "Введите число больше 0."},
      {"KK above 10",
       true,
       {1, 3, "50"},
       "\"KK (V4)\" введено \"50\" - вне допустимых значений. "
       "Введите число от -10 до 10."},
      {"KI separator alone", true, {1, 2, ","}, "\"KI (V4)\""},
      {"KI blank", true, {1, 2, ""}, "Поле \"KI (V4)\" не заполнено"},
      {"MV step typo", false, {2, 3, "."}, "\"maxMoveDown (V5)\""},
      {"negative time constant", false, {1, 5, "-1"}, "\"T (V2)\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TunFixture f;
    TTun& tun = f.tun();
    f.proc().PVs[1].role = kRolePOV;  // the CV grid's row 1 is output 2, V4
    f.proc().PVs[4].Penalty = 3;
    ASSERT_TRUE(TunPageFill(f.ws));
    // Copies taken before the OK let each field be compared with its earlier value.
    const TTun before = tun;
    const TPV v4 = f.proc().PVs[4];
    const TPV v2 = f.proc().PVs[2];
    // A good cell before the bad one: nothing of that OK is stored.
    const std::vector<GridEdit> edits{{1, 2, "7"}, c.bad};
    const EditReply r = c.cvGrid ? EditTunCVGridOk(f.ws, edits) : EditTunMVGridOk(f.ws, edits);
    EXPECT_EQ(r.kind, Kind::Error);
    EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
    EXPECT_EQ(r.badRow, c.bad.row);
    EXPECT_EQ(r.badField, c.bad.column);
    EXPECT_EQ(tun.K0[2], before.K0[2]);
    EXPECT_EQ(tun.KK[2], before.KK[2]);
    EXPECT_EQ(tun.T[1], before.T[1]);
    EXPECT_EQ(f.proc().PVs[4].Penalty, v4.Penalty);
    EXPECT_EQ(f.proc().PVs[2].MaxMoveUp, v2.MaxMoveUp);
  }
}

// Names and comments are never editable. The CV grid's column 4 is computed, so it is read-only
// there but editable in the MV grid, where it holds MinMove.
TEST(DynamicsGrids, EditableColumns) {
  const bool mv[] = {false, false, true, true, true, true};
  const bool cv[] = {false, false, true, true, false, true};
  for (int col = 0; col < kDynGridColumns; ++col) {
    EXPECT_EQ(MVGridEditable(col), mv[col]) << col;
    EXPECT_EQ(CVGridEditable(col), cv[col]) << col;
  }
}

}  // namespace
}  // namespace vantrel
