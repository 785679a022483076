// The variable page in a real window: its layout by role and type, the numbers it shows, and
// what it refuses or repairs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editing/tree_commands.h"
#include "model/enums.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/pages/variable_page.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {
namespace {

// A processor with one variable of each role, V1 CV, V2 MV, V3 DV, V4 POV, V5 None, and the
// variable page.
class VariablePageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EditAddApp(host.ws);
    const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleDV, kRolePOV, kRoleNone};
    for (int i = 1; i <= 5; ++i) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = "V" + std::to_string(i);
      pv.role = roles[i - 1];
    }
    host.pages[kPageVar] = [this] { page.Fill(); };
    page.resize(1000, 700);
    page.show();
  }
  void Open(int pos, uint8_t mode = kEditVar) {
    host.ws.CurVar = pos;
    host.nav.editMode = mode;
    host.ShowPage(kPageVar);
  }
  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  QWidget* Group(const char* name) { return Child<QWidget>(&page, name); }
  // Where each group stands: 'L', 'R' or '-' for mv, calibration, limits, measurement,
  // condition and averaging.
  std::string Places() {
    std::string out;
    for (const char* name :
         {"mvBox", "calibration", "limits", "measurement", "condition", "averaging"}) {
      QWidget* g = Group(name);
      out += !g->isVisibleTo(&page)    ? '-'
             : g->x() == kLeftColumnX  ? 'L'
             : g->x() == kRightColumnX ? 'R'
                                       : '?';
    }
    return out;
  }
  QColor Title() {
    auto* panel = Child<QLabel>(&page, "Panel4");
    return panel->palette().color(QPalette::Window);
  }
  QLineEdit* Edit(const char* name) { return Child<QLineEdit>(&page, name); }
  QComboBox* Combo(const char* name) { return Child<QComboBox>(&page, name); }
  void Ok() { Click(Child<QPushButton>(&page, "BitBtn8")); }

  RecordingPageHost host;
  VariablePage page{host};
};

TEST_F(VariablePageWindow, GroupsAndTitleFollowTheStoredRole) {
  const struct {
    int pos;
    const char* places;
    QColor title;
  } cases[] = {
      {1, "-LRRR-", QColor(224, 255, 224)}, {2, "R-R---", QColor(255, 255, 188)},
      {3, "---R-L", QColor(255, 236, 235)}, {4, "---R--", QColor(240, 240, 240)},
      {5, "-LRR--", QColor(240, 240, 240)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    Open(c.pos);
    EXPECT_EQ(Places(), c.places);
    EXPECT_EQ(Title(), c.title);
  }
  EXPECT_EQ(Combo("ComboBox3")->currentIndex(), 3);  // None
  Open(4);
  EXPECT_EQ(Combo("ComboBox3")->currentIndex(), -1);  // POV selects no role
}

// Choosing the role None lays the form out differently from a stored None.
TEST_F(VariablePageWindow, ChosenNoneLaysOutUnlikeStoredNone) {
  Open(5);
  Choose(Combo("ComboBox3"), 3);
  EXPECT_EQ(Places(), "---R--");
  EXPECT_EQ(Title(), QApplication::palette("QMenuBar").color(QPalette::Window));
  Choose(Combo("ComboBox3"), 2);
  EXPECT_EQ(Places(), "---R-L");
}

TEST_F(VariablePageWindow, LabTypeShowsCalibrationInAnyRole) {
  Open(2);
  Choose(Combo("ComboBox5"), 2);  // "Лабораторная (Lab)"
  EXPECT_EQ(Places(), "RLR---");
  Choose(Combo("ComboBox5"), 0);
  EXPECT_EQ(Places(), "R-R---");
  Open(1);
  Choose(Combo("ComboBox5"), 2);
  Choose(Combo("ComboBox5"), 0);  // also hidden for a CV
  EXPECT_EQ(Places(), "--RRR-");
}

TEST_F(VariablePageWindow, NumbersShowFifteenOrFourDigitsByField) {
  proc().PVs[1].InitValue = 1234.5678;
  proc().PVs[1].averageTime = 1234.5678;
  proc().PVs[1].OptimizationDirect = kOptSV;
  proc().PVs[1].io = kIoCalc;
  proc().PVs[1].comment = "расход";
  Open(1);
  EXPECT_EQ(Edit("Edit18")->text(), "1234.5678");
  EXPECT_EQ(Edit("Edit26")->text(), "1235");
  EXPECT_EQ(Combo("ComboBox20")->currentText(), "по уставке");
  EXPECT_EQ(Combo("ComboBox5")->currentText(), "Вычисляемая (Calc)");
  EXPECT_EQ(host.header, "V1    расход");
  EXPECT_FALSE(Child<QWidget>(&page, "CheckBox13")->isVisible());
}

// Every edit of the form shows its own attribute and stores what is typed into it there.
TEST_F(VariablePageWindow, EachEditShowsAndStoresItsAttribute) {
  const struct {
    int pos;  // a variable whose role shows the field: V1 CV, V2 MV, V3 DV
    const char* edit;
    double TPV::*attr;
    double shown, typed;
  } numbers[] = {
      {1, "Edit18", &TPV::InitValue, 41, 42},
      {1, "Edit8", &TPV::LimitMin, 1, 7},
      {1, "Edit9", &TPV::LimitMax, 99, 93},
      {1, "Edit12", &TPV::ControlMin, 21, 11},
      {1, "Edit45", &TPV::ControlMax, 79, 88},
      {1, "Edit48", &TPV::ValidLL, -900, -500},
      {1, "Edit49", &TPV::ValidHL, 900, 500},
      {1, "Edit26", &TPV::averageTime, 12, 13},
      {1, "Edit16", &TPV::calibrationHiLimit, 21, 31},
      {1, "Edit46", &TPV::calibrationLoLimit, 22, 32},
      {1, "Edit47", &TPV::maxInnovationSize, 23, 33},
      {2, "Edit14", &TPV::MaxMoveUp, 3, 5},
      {2, "Edit15", &TPV::MaxMoveDown, 4, 6},
      {2, "Edit10", &TPV::MinMove, 1, 2},
      {3, "Edit42", &TPV::averageTime, 14, 15},
  };
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.edit);
    TPV& pv = proc().PVs[c.pos];
    pv.LimitMin = 0;
    pv.LimitMax = 100;
    pv.ControlMin = 20;
    pv.ControlMax = 80;
    pv.ValidLL = -1000;
    pv.ValidHL = 1000;
    pv.*c.attr = c.shown;
    Open(c.pos);
    EXPECT_EQ(Edit(c.edit)->text(), QString::number(c.shown));
    Type(Edit(c.edit), QString::number(c.typed));
    Ok();
    EXPECT_EQ(pv.*c.attr, c.typed);
  }
  const struct {
    const char* edit;
    std::string TPV::*attr;
  } texts[] = {{"Edit5", &TPV::name}, {"Edit6", &TPV::comment}, {"Edit7", &TPV::unitstr}};
  for (const auto& c : texts) {
    SCOPED_TRACE(c.edit);
    TPV& pv = proc().PVs[1];
    pv.*c.attr = "shown";
    Open(1);
    EXPECT_EQ(Edit(c.edit)->text(), "shown");
    Type(Edit(c.edit), "typed");
    Ok();
    EXPECT_EQ(pv.*c.attr, "typed");
  }
}

TEST_F(VariablePageWindow, AttributeListWritesBackEditedInputs) {
  Open(1);
  auto* toggle = Child<QPushButton>(&page, "ButtonVarProp");
  auto* list = Child<QGroupBox>(&page, "GroupBox1");
  auto* grid = Child<QTableView>(&page, "StringGrid13");
  EXPECT_TRUE(toggle->isVisible());
  EXPECT_FALSE(list->isVisible());
  proc().PVs[1].Kalman = 0.5;
  Click(toggle);
  ASSERT_TRUE(list->isVisible());
  EXPECT_NEAR(proc().PVs[1].Kalman, 2.0 / 11, 1e-15);  // the state was re-derived first
  EXPECT_EQ(CellText(grid, 0, 2), "Значение");
  EXPECT_EQ(CellText(grid, 1, 0), "name");
  const QModelIndex calc = [&] {
    for (int r = 1; r < grid->model()->rowCount(); ++r) {
      if (CellText(grid, r, 0) == "CalcValue") return grid->model()->index(r, 2);
    }
    return QModelIndex();
  }();
  ASSERT_TRUE(calc.isValid());
  EXPECT_FALSE(grid->model()->flags(calc) & Qt::ItemIsEditable);  // "Все атрибуты"

  Choose(Combo("ComboBox14"), 1);  // "Входные атрибуты"
  int sv = 0;
  for (int r = 1; r < grid->model()->rowCount(); ++r) {
    EXPECT_NE(CellText(grid, r, 0), "CalcValue");
    if (CellText(grid, r, 0) == "SV") sv = r;
  }
  ASSERT_GT(sv, 0);
  const QModelIndex cell = grid->model()->index(sv, 2);
  ASSERT_TRUE(grid->model()->flags(cell) & Qt::ItemIsEditable);
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  Type(editor, "42");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits on the next turn of the loop
  EXPECT_EQ(CellText(grid, sv, 2), "42");

  Ok();
  EXPECT_EQ(proc().PVs[1].SV, 42);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(host.LastShown(), kPageProc);
  Open(1);
  Click(toggle);
  EXPECT_TRUE(list->isVisible());
  Click(toggle);  // a shown list is hidden
  EXPECT_FALSE(list->isVisible());
}

// A new variable's list is empty but for a name, and the toggle is hidden.
TEST_F(VariablePageWindow, NewVariableListHoldsOnlyAName) {
  Open(0, kEditNewVar);
  EXPECT_FALSE(Child<QPushButton>(&page, "ButtonVarProp")->isVisible());
  EXPECT_EQ(Edit("Edit5")->text(), "Variable6");
  EXPECT_EQ(Places(), "-LRRR-");
  EXPECT_EQ(Title(), QColor(224, 255, 224));
  Choose(Combo("ComboBox3"), 1);  // the role refills the list even while it is hidden
  Ok();
  ASSERT_EQ(proc().PVN(), 6);
  EXPECT_EQ(proc().PVs[6].role, kRoleMV);
  EXPECT_EQ(proc().PVs[6].name, "Variable6");
}

TEST_F(VariablePageWindow, AHundredVariablesRefuseANewOne) {
  while (proc().PVN() < kMaxVars) PVAdd(proc());
  Open(0, kEditNewVar);
  const size_t pages = host.shown.size();
  Ok();
  EXPECT_EQ(host.prompt.Last(), "Достигнуто максимальное количество переменных");
  EXPECT_EQ(proc().PVN(), kMaxVars);
  EXPECT_EQ(host.shown.size(), pages);
}

// A typo in a control limit is refused, marked, and nothing is stored.
TEST_F(VariablePageWindow, TypoInALimitIsRefusedAndMarked) {
  TPV& v1 = proc().PVs[1];
  v1.ControlMax = 80;
  Open(1);
  const size_t pages = host.shown.size();
  Type(Edit("Edit5"), "renamed");
  Type(Edit("Edit45"), "abc");
  Ok();
  ASSERT_FALSE(host.prompt.boxes.empty());
  EXPECT_EQ(host.prompt.boxes.back().kind, "warn");
  EXPECT_NE(
      host.prompt.Last().find("В поле \"Пределы для управления: Макс. значение\" введено \"abc\""),
      std::string::npos)
      << host.prompt.Last();
  EXPECT_EQ(v1.name, "V1");
  EXPECT_EQ(v1.ControlMax, 80);
  EXPECT_EQ(host.shown.size(), pages);  // the page stays, with what the user typed
  EXPECT_TRUE(IsMarkedRefused(Edit("Edit45")));
  EXPECT_EQ(page.focusWidget(), Edit("Edit45"));
  EXPECT_FALSE(IsMarkedRefused(Edit("Edit12")));
  Type(Edit("Edit45"), "90");
  EXPECT_FALSE(IsMarkedRefused(Edit("Edit45")));  // mended: the mark goes
  Ok();
  EXPECT_EQ(v1.ControlMax, 90);
  EXPECT_EQ(v1.name, "renamed");
  EXPECT_EQ(host.LastShown(), kPageProc);
}

// A new variable starts from the model's defaults, not from the variable shown before.
TEST_F(VariablePageWindow, NewVariableStartsFromModelDefaults) {
  proc().PVs[2].ControlMin = 5;
  proc().PVs[2].ControlMax = 5;
  proc().PVs[2].maxInnovationSize = 0;
  Open(2);
  ASSERT_EQ(Edit("Edit12")->text(), "5");
  Open(0, kEditNewVar);
  EXPECT_EQ(Edit("Edit12")->text(), "0");
  EXPECT_EQ(Edit("Edit45")->text(), "100");
  EXPECT_EQ(Edit("Edit47")->text(), "100");
  const size_t boxes = host.prompt.boxes.size();
  Ok();
  EXPECT_EQ(host.prompt.boxes.size(), boxes);  // accepted as offered: no repair to report
  ASSERT_EQ(proc().PVN(), 6);
  EXPECT_EQ(proc().PVs[6].ControlMin, 0);
  EXPECT_EQ(proc().PVs[6].ControlMax, 100);
  EXPECT_EQ(proc().PVs[6].maxInnovationSize, 100);
}

// Engineering limits typed the wrong way round are repaired by the rules.
TEST_F(VariablePageWindow, SwappedEngineeringLimitsAreRepaired) {
  Open(1);
  Type(Edit("Edit8"), "10");
  Type(Edit("Edit9"), "5");
  Type(Edit("Edit12"), "0");
  Type(Edit("Edit45"), "0");
  Ok();
  EXPECT_EQ(host.prompt.Last(), "Пределы были указаны некорректно! Исправлено.");
  const TPV& v1 = proc().PVs[1];
  EXPECT_EQ(v1.LimitMin, 5);
  EXPECT_EQ(v1.LimitMax, 10);
  EXPECT_EQ(v1.ControlMin, 0);
  EXPECT_EQ(v1.ControlMax, 5);
}

TEST_F(VariablePageWindow, BackReturnsWithoutApplying) {
  Open(2);
  Type(Edit("Edit5"), "changed");
  Click(Child<QPushButton>(&page, "BitBtn16"));
  EXPECT_EQ(host.LastShown(), kPageProc);
  EXPECT_EQ(proc().PVs[2].name, "V2");
}

}  // namespace
}  // namespace vantrel::ui
