// The estimator page without a window: its fields, its term grid and colours, and what OK stores.

#include "editing/ef_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/terms.h"
#include "editing/tun_page.h"
#include "model/enums.h"
#include "model/text.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// An estimator (the current item) in the fixture's processor of V1..V5.
struct EFFixture : EditFixture {
  // Adding the estimator and making it the current item lets ef() and every Edit* call below act
  // on it. Clearing OptAllRequest lets a test see whether a command raises it.
  EFFixture() {
    ws.CurItem = EFAdd(proc());
    ws.OptAllRequest = false;
  }
  // The lookup goes through ws.CurItem, so it always follows whichever estimator is current.
  TEF& ef() { return proc().EFs[ws.CurItem]; }
  // Term entries are 1-based: PVNum is increased before it is used as the index. The first call
  // fills slot 1, the second fills slot 2, and so on. Each term stores the variable's position,
  // its order, the coefficient and the flag.
  void Term(int pos, double k, uint8_t ctrl = 0) {
    TEF& e = ef();
    ++e.PVNum;
    e.PVID[e.PVNum] = pos;
    e.PVorder[e.PVNum] = order(pos);
    e.K[e.PVNum] = k;
    e.Ctrl[e.PVNum] = ctrl;
  }
};

// The flags 1, 2 and 0 give the controlled, predicted and white colours. Row 0 is the header and
// the last row is the free term.
TEST(TermGrid, TermsFreeTermAndTheirColours) {
  EFFixture f;
  f.Term(2, 0.1, 1);
  f.Term(4, 1.0 / 3, 2);
  f.Term(1, -3);
  f.ef().c = 2.5;
  f.ef().Ctrl[4] = 2;  // the free term's row reads the flag after the last term
  const TEF& ef = f.ef();
  // There is one header row, three term rows and one free-term row, so 5 rows.
  ASSERT_EQ(TermGridRows(ef), 5);
  struct Case {
    int row;
    const char* name;
    const char* coefficient;
    Rgb colour;
  };
  // The coefficient 1/3 is shown with 15 significant digits as 0.333333333333333.
  const Case cases[] = {
      {0, "Переменная", "Коэффициент", kColourHeaderGrey},
      {1, "V2", "0.1", kColourControlled},
      {2, "V4", "0.333333333333333", kColourPredicted},
      {3, "V1", "-3", kColourWhite},
      {4, "Св.член", "2.5", kColourPredicted},
  };
  for (const Case& c : cases) {
    const GridCell name = TermGridCell(f.proc(), ef, c.row, 0);
    const GridCell coefficient = TermGridCell(f.proc(), ef, c.row, 1);
    EXPECT_EQ(name.text, c.name) << c.row;
    EXPECT_EQ(coefficient.text, c.coefficient) << c.row;
    EXPECT_EQ(name.background, c.colour) << c.row;
    EXPECT_EQ(coefficient.background, c.colour) << c.row;
    EXPECT_EQ(name.align, CellAlign::Center);
  }
  // A row past the free term, and a column past the coefficient, both give empty text.
  EXPECT_EQ(TermGridCell(f.proc(), ef, 5, 0).text, "");
  EXPECT_EQ(TermGridCell(f.proc(), ef, 1, 2).text, "");

  // A full estimator: the free term's row has no flag of its own.
  EFFixture full;
  // With every slot taken there is no flag after the last term, and the free term's row is
  // expected to be white.
  for (int k = 0; k < kMaxMembers; ++k) full.Term(1, 1, 1);
  EXPECT_EQ(TermGridCell(full.proc(), full.ef(), kMaxMembers + 1, 0).background, kColourWhite);
}

TEST(EFPageFill, FieldsLayoutAndCalibrationGroup) {
  EFFixture f;
  TEF& ef = f.ef();
  ef.name = "Выход";
  ef.comment = "пара";
  ef.OptimizationDirect = 2;
  ef.OptOn = true;
  ef.formula.Source = "V1+V2";
  auto v = EFPageFill(f.ws);
  ASSERT_TRUE(v);
  // The output list names each variable of the processor. outputIndex stays -1 while outputID is
  // unset.
  EXPECT_EQ(v->outputs, (std::vector<std::string>{"V1", "V2", "V3", "V4", "V5"}));
  EXPECT_EQ(v->outputIndex, -1);
  EXPECT_EQ(v->direction, 2);
  EXPECT_TRUE(v->enabled);
  // The header joins the name and the comment with four spaces.
  EXPECT_EQ(v->header, "Выход    пара");
  EXPECT_EQ(v->formula, "V1+V2");
  EXPECT_EQ(v->layout, EFLayout::Table);
  EXPECT_FALSE(v->labVisible);

  // Kind 2 switches the layout to the formula. The output index is zero-based: outputID 4 gives
  // index 3.
  ef.typ = 2;
  ef.outputID = 4;
  ef.OutputOrder = f.order(4);
  EXPECT_EQ(EFPageFill(f.ws)->layout, EFLayout::Formula);
  EXPECT_EQ(EFPageFill(f.ws)->outputIndex, 3);
  EXPECT_FALSE(EFPageFill(f.ws)->labVisible);  // not a Lab output
  TPV& out = f.proc().PVs[4];
  // The Lab label appears only once the output is a Lab variable. It shows the time, then the last
  // value.
  out.io = kIoLab;
  out.LabTime = "12.03.2023 9:05:07";
  out.LabLastValue = 10.25;
  v = EFPageFill(f.ws);
  EXPECT_TRUE(v->labVisible);
  EXPECT_EQ(v->labLabel, "12.03.2023 9:05:07 10.25");
  // Kind 7 leaves the layout as it was. Direction 4 is shown as -1, meaning no choice.
  ef.typ = 7;
  ef.OptimizationDirect = 4;
  EXPECT_EQ(EFPageFill(f.ws)->layout, EFLayout::Unchanged);
  EXPECT_EQ(EFPageFill(f.ws)->direction, -1);
}

TEST(EFPage, OkStoresNamesOutputAndATypedFormula) {
  EFFixture f;
  EFPageFields fields;
  // A 35-character name is stored cut to 30. outputIndex 2 is stored as outputID 3, so the
  // zero-based list entry becomes a 1-based position.
  fields.name = std::string(35, 'E');
  fields.comment = "расход";
  fields.outputIndex = 2;
  fields.direction = 1;
  fields.enabled = true;
  fields.formula = "V1*2";
  const EditReply r = EditEFPageOk(f.ws, fields);
  EXPECT_TRUE(r.rebuildTree);
  EXPECT_TRUE(r.refresh);
  TEF& ef = f.ef();
  EXPECT_EQ(ef.name, std::string(30, 'E'));
  EXPECT_EQ(ef.comment, "расход");
  EXPECT_EQ(ef.outputID, 3);
  EXPECT_EQ(ef.OutputOrder, f.order(3));
  EXPECT_EQ(ef.formula.Source, "V1*2");
  EXPECT_TRUE(ef.formula.Checked);
  // The output is not of type EF: the direction and switch are not stored by OK.
  EXPECT_EQ(ef.OptimizationDirect, 0);
  EXPECT_FALSE(ef.OptOn);
  EXPECT_FALSE(f.ws.OptAllRequest);

  // Once V3 is an EF variable, OK stores the direction and the switch and raises OptAllRequest.
  f.proc().PVs[3].io = kIoEF;
  fields.outputIndex = -1;  // no choice keeps the output
  EditEFPageOk(f.ws, fields);
  EXPECT_EQ(ef.outputID, 3);
  EXPECT_EQ(ef.OptimizationDirect, 1);
  EXPECT_TRUE(ef.OptOn);
  EXPECT_TRUE(f.ws.OptAllRequest);
}

TEST(EFPage, KindOptimisationAndCheck) {
  EFFixture f;
  EditEFKind(f.ws, 2);
  EXPECT_EQ(f.ef().typ, 2);
  EditEFOptimisation(f.ws, 2, true);
  EXPECT_EQ(f.ef().OptimizationDirect, 2);
  EXPECT_TRUE(f.ef().OptOn);
  EXPECT_TRUE(f.ws.OptAllRequest);
  // The flag is cleared so that the second call's raise can be seen on its own.
  f.ws.OptAllRequest = false;
  EditEFOptimisation(f.ws, -1, false);  // no direction chosen: the stored one stays
  EXPECT_EQ(f.ef().OptimizationDirect, 2);
  EXPECT_FALSE(f.ef().OptOn);
  EXPECT_TRUE(f.ws.OptAllRequest);

  // Each unknown name is followed by ", ". The source is stored even when the check fails, with
  // Checked left false.
  EXPECT_EQ(EditEFCheck(f.ws, "V1+Z").message, "Не найдены переменные: Z, ");
  EXPECT_EQ(f.ef().formula.Source, "V1+Z");
  EXPECT_FALSE(f.ef().formula.Checked);
  EXPECT_EQ(EditEFCheck(f.ws, "V1+V5").message, "Проверка OK!");
  EXPECT_TRUE(f.ef().formula.Checked);
}

TEST(EFPage, TermRowsOpenTheTermDialog) {
  EFFixture f;
  // 0.1 + 0.2 is offered as 0.30000000000000004. That is the shortest text that reads back as the
  // same double, unlike the grid's 15 digits.
  f.Term(2, 0.1 + 0.2);
  f.Term(5, 4);
  f.ef().c = -1.25;
  struct Case {
    int row;
    Kind kind;
    int mode;
    const char* title;
    const char* coefficient;
    int editedTerm;  // and the variable shown chosen, by its list entry
    int chosen;
  };
  // chosen is the zero-based list entry of the term's variable: V2 is entry 1 and V5 is entry 4.
  // Row 3 is the free term, with no term and no variable chosen. Row 0 is the header and row 4
  // lies past the last row, so neither opens anything.
  const Case cases[] = {
      {1, Kind::Dialog, kEditChangeTerm, "Изменить слагаемое", "0.30000000000000004", 1, 1},
      {2, Kind::Dialog, kEditChangeTerm, "Изменить слагаемое", "4", 2, 4},
      {3, Kind::Dialog, kEditFreeTerm, "Свободный член выражения", "-1.25", 0, -1},
      {0, Kind::None, 0, "", "", 0, -1},
      {4, Kind::None, 0, "", "", 0, -1},
  };
  for (const Case& c : cases) {
    const EditReply r = EditTermOpenAsk(f.ws, c.row);
    EXPECT_EQ(r.kind, c.kind) << c.row;
    if (c.kind != Kind::Dialog) continue;
    EXPECT_EQ(r.mode, c.mode) << c.row;
    EXPECT_EQ(r.choice.title, c.title) << c.row;
    EXPECT_EQ(r.choice.coefficient, c.coefficient) << c.row;
    EXPECT_EQ(r.choice.editedTerm, c.editedTerm) << c.row;
    EXPECT_EQ(r.choice.chosen, c.chosen) << c.row;
    EXPECT_EQ(r.choice.positions, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.choice.texts[1], "V2(MV)");
  }
  // The dialog's OK in the change mode fills the edited term.
  const Choice list = EditTermOpenAsk(f.ws, 2).choice;
  // Choosing entry 0 (V1) with the text "7" rewrites term 2 in place, leaving the term count at 2.
  EXPECT_TRUE(EditTermDialogOk(f.ws, kEditChangeTerm, 2, list, 0, "7").refresh);
  EXPECT_EQ(f.ef().PVID[2], 1);
  EXPECT_EQ(f.ef().K[2], 7);
  EXPECT_EQ(f.ef().PVNum, 2);
}

TEST(EFPage, LabEntryRepliesWithItsWarnings) {
  EFFixture f;
  TEF& ef = f.ef();
  ef.outputID = 4;
  ef.OutputOrder = f.order(4);
  TPV& y = f.proc().PVs[4];
  y.io = kIoLab;
  y.LabHiLimit = 100;
  y.LabLoLimit = 0;
  y.maxInnovationSize = 5;
  y.innovation = 0.2;
  std::string column;
  // The lookup records the archive column it was asked for and answers 9.4 for every request.
  const ArchiveLookup lookup = [&](std::string_view, std::string_view,
                                   std::string_view col) -> Result<std::string> {
    column = col;
    return std::string("9.4");
  };
  const LabReading reading{"12.03.2023", "9:05:07", "10"};
  const EditReply applied = EditEFLabEntry(f.ws, reading, lookup);
  EXPECT_EQ(applied.kind, Kind::None);
  EXPECT_TRUE(applied.refresh);
  // The column is built from the application, the processor and the output's PV order.
  EXPECT_EQ(column, "App1.Processor1.PV" + std::to_string(f.order(4)) + ".ProcValue");
  // The innovation ends at 0.8, 0.6 above its 0.2. That is the same amount as the lab value 10
  // minus the archived 9.4.
  EXPECT_NEAR(y.innovation, 0.8, 1e-12);
  EXPECT_EQ(y.LabTime, "12.03.2023 9:05:07");
  EXPECT_FALSE(EditEFLabEntry(f.ws, reading, lookup).refresh);  // the same reading again

  // 101 lies above LabHiLimit 100, so the reply is a notice.
  const EditReply high = EditEFLabEntry(f.ws, {"12.03.2023", "9:06:00", "101"}, lookup);
  EXPECT_EQ(high.kind, Kind::Notice);
  EXPECT_EQ(high.text, kLabOutOfLimitsMessage);
  // An archive answer of "NaN" counts as no value in the archive.
  const ArchiveLookup empty = [](std::string_view, std::string_view,
                                 std::string_view) -> Result<std::string> {
    return std::string("NaN");
  };
  EXPECT_EQ(EditEFLabEntry(f.ws, {"12.03.2023", "9:07:00", "11"}, empty).text,
            kLabNotInArchiveMessage);
}

}  // namespace
}  // namespace vantrel
