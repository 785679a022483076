// The matrix page and the relation page in a real window on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QValueAxis>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/tree_commands.h"
#include "engine/cycle.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "gains/gain_checks.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "ui/charts/step_view.h"
#include "ui/pages/rel_prop_page.h"
#include "ui/pages/tun_page.h"

namespace vantrel::ui {
namespace {

// One application whose processor holds V1 (CV), V2 (MV), V3 (DV), V4 (CV), V5 (MV), all in its
// set; the matrix (current item) follows the set: inputs V2, V5, V3; outputs V1, V4.
struct Fixture {
  RecordingPageHost host;
  RelationMatrixPage tun{host};
  RelationPage rel{host};
  // Each opening is coded as input * 100 + output, so input 1 with output 2 gives 102; the code
  // stays unambiguous while the output index is below 100.
  std::vector<int> relations;  // the relation page openings, as input * 100 + output

  // With `associate` false the matrix is left unbuilt for the set, so the first show of the matrix
  // page asks whether to associate it.
  explicit Fixture(bool associate = true) {
    Workspace& ws = host.ws;
    EditAddApp(ws);
    // Roles are read at v - 1 because the loop counts variables from 1, as the processor's
    // containers do.
    const uint8_t roles[] = {kRoleCV, kRoleMV, kRoleDV, kRoleCV, kRoleMV};
    for (int v = 1; v <= 5; ++v) {
      // PVAdd gives the index of the new variable, so the first pass fills PVs[1] and the last
      // PVs[5].
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = "V" + std::to_string(v);
      pv.role = roles[v - 1];
    }
    TVarSet& set = proc().VSs[1];
    // The pre-increment puts the first member in VarOrder[1] and leaves VarN as the member count,
    // 5.
    for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = proc().PVs[v].Order;
    // The set is prepared only after all five members are in it.
    VSPrepare(proc(), set);
    // Building matrix 1 from set 1 gives it the inputs V2, V5, V3 and the outputs V1, V4.
    if (associate) TunBuild(matrix(), proc(), 1);
    ws.CurItem = 1;
    host.nav.pageState = kPageTun;
    // The host runs this whenever it shows or refreshes the matrix page, so ShowPage and
    // RefreshPage both refill the page from the workspace.
    host.pages[kPageTun] = [this] { tun.Fill(); };
    // Every relation the matrix page opens, by double click, action or CellAction, is recorded
    // here before the relation page is filled for the same pair.
    tun.openRelation = [this](int i, int j) {
      relations.push_back(i * 100 + j);
      rel.Open(i, j);
    };
    // Fixed sizes give the grids and the step views a definite geometry before any test shows or
    // grabs them.
    tun.resize(900, 600);
    rel.resize(900, 600);
  }
  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  TTun& matrix() { return proc().Tuns[1]; }
  // Sets up the relation from input i (a matrix row) to output j. It copies the two variables'
  // orders from HVOrder and VVOrder, then returns the relation so the caller can fill its gain and
  // other parameters.
  TTF& Relation(int i, int j, int typ, uint8_t ctrl = kCtrlControl) {
    TTF& tf = matrix().TF(i, j);
    tf.typ = typ;
    tf.inputOrder = matrix().HVOrder[i];
    tf.OutputOrder = matrix().VVOrder[j];
    matrix().Ctrl(i, j) = ctrl;
    return tf;
  }
  template <class W>
  W* Find(QWidget& page, const char* name) {
    // A missing child records a failure naming it, but its null result is still returned to the
    // caller.
    W* w = page.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QTableView* Grid(const char* name) { return Find<QTableView>(tun, name); }
  static QString Text(QTableView* view, int row, int column) {
    // Reads the display text. Row 0 and column 0 hold the headings, so cell (2, 0) names input 2
    // (V5) and cell (0, 2) names output 2 (V4).
    return view->model()->index(row, column).data().toString();
  }
  static void DoubleClick(QTableView* view, int row, int column) {
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling first keeps the visual rectangle inside the viewport, so the clicks land on the
    // cell.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // A single click first makes the cell current, as a user's first press would, before the
    // double click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  }
  void Click(QWidget& page, const char* name) { Find<QAbstractButton>(page, name)->click(); }
  // Types as the user does (the edit emits textEdited for every character).
  void Type(QWidget& page, const char* name, const char* text) {
    QLineEdit* edit = Find<QLineEdit>(page, name);
    // The edit is cleared first so the typed text replaces the old one instead of being added to
    // it.
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(text));
  }
  // Brings sheet `index` of the matrix page to the front ("Объект" is 1).
  void Sheet(int index) { Find<QTabWidget>(tun, "TunTabs")->setCurrentIndex(index); }
};

// Three kinds of relation in one grid: linear V2 -> V1, a transfer function V5 -> V4 that predicts
// only, and an algebraic formula V3 -> V1.
TEST(TunPage, RelationGridShowsEveryKindOfRelation) {
  Fixture f;
  TTF& linear = f.Relation(1, 1, kTFLinear);
  // With k = 2 and c = -1.5 the cell reads "2*x -1.5"; a positive offset is written with " + "
  // instead, as a later test shows.
  linear.k = 2;
  linear.c = -1.5;
  TTF& ramp = f.Relation(2, 2, kTFTransfer, kCtrlPredict);
  ramp.k = 1;
  ramp.num = "1";
  ramp.denum = "1 0";
  // The transfer relation is prepared before the page is shown. With this numerator and
  // denominator its cell carries the integrating tag.
  TFPrepare(ramp, f.proc(), TFContext{1, true, 0});
  f.Relation(3, 1, kTFAlgebraic).expression.Source = "SQRT(V1*V1+V4)";
  f.host.ShowPage(kPageTun);

  QTableView* grid = f.Grid("StringGrid6");
  // Five rows and four columns: besides the headings and three inputs there is one more row, and
  // besides the two outputs there is the priority column.
  ASSERT_EQ(grid->model()->rowCount(), 5);
  ASSERT_EQ(grid->model()->columnCount(), 4);
  EXPECT_EQ(Fixture::Text(grid, 1, 1), "2*x -1.5");
  EXPECT_EQ(Fixture::Text(grid, 2, 2), "W(s), интегр.");
  // A long formula is cut in the cell and ends in "..".
  EXPECT_EQ(Fixture::Text(grid, 3, 1), "F(x)=SQRT(V1..");
  EXPECT_EQ(Fixture::Text(grid, 0, 2), "V4");
  EXPECT_EQ(Fixture::Text(grid, 2, 0), "V5");
  EXPECT_EQ(Fixture::Text(grid, 0, 3), "Приоритет");
  const auto colour = [grid](int r, int c) {
    return grid->model()->index(r, c).data(Qt::BackgroundRole).value<QColor>();
  };
  // The linear relation and the prediction-only one get different colours; the priority column and
  // the heading row have colours of their own.
  EXPECT_EQ(colour(1, 1), QColor(128, 254, 120));
  EXPECT_EQ(colour(2, 2), QColor(254, 254, 120));
  EXPECT_EQ(colour(1, 3), QColor(176, 176, 255));
  EXPECT_EQ(colour(0, 1), QColor(208, 208, 208));
  EXPECT_EQ(grid->columnWidth(0), 151);
  EXPECT_EQ(grid->columnWidth(1), 100);

  EXPECT_EQ(f.Find<QLabel>(f.tun, "Label86")->text(),
            "Количество переменных: 3 входных, 2 выходных.");
  EXPECT_EQ(f.host.header, "Конфигурация    Модель управлений");
  EXPECT_EQ(f.Find<QComboBox>(f.tun, "ComboBox13")->currentText(), "Набор");
  // The grab comes after show, so the owner-drawn cells are painted into it.
  f.tun.show();
  EXPECT_FALSE(f.tun.grab().isNull());  // the owner-drawn cells paint
}

TEST(TunPage, ParametersSheetListsTheGainChecksAsOfTheLastFill) {
  Fixture f;
  // Rows are the inputs and columns the outputs. V5's row {2, 4} is twice V2's {1, 2}, so the
  // gains have rank 1 and an infinite condition number.
  const double gains[2][2] = {{1, 2}, {2, 4}};  // V2 and V5 act on V1 and V4 alike
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) f.Relation(i, j, kTFLinear).k = gains[i - 1][j - 1];
  }
  f.host.ShowPage(kPageTun);
  // Sheet 0 is the parameters sheet, which holds the gain findings.
  f.Sheet(0);
  auto* list = f.Find<QListWidget>(f.tun, "GainFindings");
  ASSERT_NE(list, nullptr);
  const auto items = [list] {
    QStringList texts;
    for (int k = 0; k < list->count(); ++k) texts << list->item(k)->text();
    return texts;
  };
  EXPECT_EQ(f.Find<QLabel>(f.tun, "GainCondition")->text(), "Число обусловленности: бесконечно");
  EXPECT_EQ(items(),
            QStringList({"V2 и V5 действуют на V1, V4 почти одинаково (угол 0°): регулятор не "
                         "сможет развести их.",
                         "V1 и V4 отвечают на V2, V5 почти одинаково (угол 0°): регулятор не "
                         "сможет вести их порознь.",
                         "Матрица коэффициентов вырождена (ранг 1 из 2): регулятор не сможет "
                         "вести все CV независимо."}));
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);

  // V5 moves only V4 now: the next fill has nothing to say.
  f.Relation(2, 1, kTFNone, kCtrlNone);
  f.host.RefreshPage();
  // Only the prefix is compared, since the exact form of the finite number is not fixed here.
  EXPECT_EQ(f.Find<QLabel>(f.tun, "GainCondition")->text().left(23), "Число обусловленности: ");
  EXPECT_EQ(items(), QStringList({"Замечаний нет"}));
}

// On the demo heater, ticking MVs and CVs on the "Параметры" sheet and pressing
// «Рассчитать ОМУ» shows their relative gain array; an uneven or singular pick is told in a
// sentence, and a shown array follows the matrix's next fill.
TEST(TunPage, RelativeGainArrayOfAPickedSubMatrixOfTheHeater) {
  RecordingPageHost host;
  RelationMatrixPage tun{host};
  Workspace& ws = host.ws;
  // The heater example is read from the source tree. Its matrix named "Модель печи" is found by
  // name, and CurItem stays 0 when no such matrix exists, which the next assertion catches.
  ASSERT_TRUE(AppOpen(ws, std::filesystem::path(VANTREL_SOURCE_DIR) / "examples/heater.flt"));
  TProcessor& proc = *ws.CurrentProc();
  for (int k = 1; k <= proc.Tuns.Count(); ++k) {
    if (proc.Tuns[k].name == "Модель печи") ws.CurItem = k;
  }
  ASSERT_GT(ws.CurItem, 0);
  host.nav.pageState = kPageTun;
  host.pages[kPageTun] = [&tun] { tun.Fill(); };
  tun.resize(1000, 700);
  host.ShowPage(kPageTun);
  tun.show();

  auto* mvs = tun.findChild<QListWidget*>("RgaMVs");
  auto* cvs = tun.findChild<QListWidget*>("RgaCVs");
  auto* calc = tun.findChild<QPushButton*>("RgaCalc");
  auto* message = tun.findChild<QLabel*>("RgaMessage");
  auto* table = tun.findChild<QTableWidget*>("RgaTable");
  ASSERT_TRUE(mvs && cvs && calc && message && table);
  const auto tick = [](QListWidget* list, const QStringList& names) {
    for (int k = 0; k < list->count(); ++k) {
      QListWidgetItem* item = list->item(k);
      item->setCheckState(names.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
  };
  // Cells are compared as text, formatted by RgaText exactly as the page formats them.
  const auto cell = [table](int r, int c) { return table->item(r, c)->text().toStdString(); };
  // The 2 x 2 array's rows are l and 1 - l, l = 1 / (1 - k12 k21 / (k11 k22)).
  const auto expected = [&] {
    const GainMatrix g = GainMatrixOf(proc.Tuns[ws.CurItem], proc);
    const auto k = [&g](const char* mv, const char* cv) {
      // The gain matrix's MV and CV lists give each name's position, and that position indexes At.
      const size_t r = std::find(g.mvs.begin(), g.mvs.end(), mv) - g.mvs.begin();
      const size_t c = std::find(g.cvs.begin(), g.cvs.end(), cv) - g.cvs.begin();
      return g.At(r, c);
    };
    return 1 / (1 - k("FIC101", "AI302") * k("FIC102", "TI301") /
                        (k("FIC101", "TI301") * k("FIC102", "AI302")));
  };

  // Two MVs against one CV is an uneven pick: the page says so and keeps the table hidden.
  tick(mvs, {"FIC101", "FIC102"});
  tick(cvs, {"TI301"});
  calc->click();
  EXPECT_EQ(message->text(), "Отмечено MV: 2, CV: 1. Для ОМУ нужно поровну MV и CV.");
  EXPECT_FALSE(table->isVisible());

  tick(cvs, {"TI301", "AI302"});
  calc->click();
  ASSERT_TRUE(table->isVisible());
  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 2);
  EXPECT_EQ(table->verticalHeaderItem(1)->text(), "FIC102");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "AI302");
  const double l = expected();
  EXPECT_EQ(cell(0, 0), RgaText(l));
  EXPECT_EQ(cell(0, 1), RgaText(1 - l));
  EXPECT_EQ(cell(1, 0), RgaText(1 - l));
  EXPECT_EQ(cell(1, 1), RgaText(l));
  // Distinct diagonal and off-diagonal cells mean l is not 0.5, so an array with its rows swapped
  // would fail the checks above.
  EXPECT_NE(cell(0, 0), cell(0, 1));

  // FIC102's gains made FIC101's twice: the next fill keeps the picks and says the pair is
  // singular instead of showing a stale array.
  TTun& matrix = proc.Tuns[ws.CurItem];
  // Finds a variable's one-based row among the matrix's inputs (HVID) and its column among the
  // outputs (VVID) by looking up each id's name in the processor.
  const auto at = [&](const char* mv, const char* cv) {
    std::pair<int, int> ij;
    for (int r = 1; r <= matrix.HVN(); ++r) {
      if (proc.PVs.Find(matrix.HVID[r])->name == mv) ij.first = r;
    }
    for (int c = 1; c <= matrix.VVN(); ++c) {
      if (proc.PVs.Find(matrix.VVID[c])->name == cv) ij.second = c;
    }
    return ij;
  };
  // FIC102's relation to each CV becomes linear with twice FIC101's gain. The determinant k11 *
  // 2k12 - k12 * 2k11 is then 0, and the denominator of l is 1 - 1 = 0.
  for (const char* cv : {"TI301", "AI302"}) {
    const auto [i1, j] = at("FIC101", cv);
    const int i2 = at("FIC102", cv).first;
    const double k = TFGain(matrix.TF(i1, j), proc);
    TTF& tf = matrix.TF(i2, j);
    tf.typ = kTFLinear;
    tf.k = 2 * k;
    tf.c = 0;
    matrix.Ctrl(i2, j) = kCtrlControl;
  }
  // The refill runs without any new ticks, so the singular message comes from the picks kept since
  // the last calculation.
  host.RefreshPage();
  EXPECT_FALSE(table->isVisible());
  EXPECT_TRUE(
      message->text().startsWith("Коэффициенты от FIC101, FIC102 к TI301, AI302 образуют "
                                 "вырожденную матрицу"))
      << message->text().toStdString();
}

TEST(TunPage, AssociationQuestionAndProcessorRefill) {
  // The matrix starts unassociated, and the first recorded answer to the question is no.
  Fixture f(false);
  int refills = 0;
  f.tun.refillProcessorAttributes = [&refills] { ++refills; };
  f.host.prompt.answers = {false};
  f.host.ShowPage(kPageTun);
  ASSERT_EQ(f.host.prompt.boxes.size(), 1u);
  EXPECT_EQ(f.host.prompt.Last(),
            "Ассоциировать матрицы управлений с набором переменных \"Набор\"?");
  EXPECT_EQ(f.matrix().AssociatedVSID, 0);
  // Left unassociated, the grid holds only two rows.
  EXPECT_EQ(f.Grid("StringGrid6")->model()->rowCount(), 2);
  // The processor refill hook runs on every show, whatever the answer.
  EXPECT_EQ(refills, 1);
  f.host.ShowPage(kPageTun);  // asked again; OK this time
  EXPECT_EQ(f.host.prompt.boxes.size(), 2u);
  EXPECT_EQ(f.matrix().AssociatedVSID, 1);
  EXPECT_EQ(f.Grid("StringGrid6")->model()->rowCount(), 5);
  EXPECT_EQ(refills, 2);
}

TEST(TunPage, EditingARelationAndOkUpdatesTheMatrixPage) {
  Fixture f;
  f.host.ShowPage(kPageTun);
  QTableView* grid = f.Grid("StringGrid6");
  // " - " marks a pair with no relation yet.
  EXPECT_EQ(Fixture::Text(grid, 1, 2), " - ");
  f.tun.show();
  // Sheet 1 brings the grid to the front so the mouse can reach it.
  f.Sheet(1);
  Fixture::DoubleClick(grid, 1, 2);
  // Row 1, column 2 is input 1 (V2) to output 2 (V4), recorded as 102.
  ASSERT_EQ(f.relations, std::vector<int>{102});
  EXPECT_EQ(f.Find<QLabel>(f.rel, "RelHeading")->text(), "Параметры связи  V2 -> V4");
  EXPECT_TRUE(f.Find<QCheckBox>(f.rel, "CheckControl")->isChecked());  // an MV's new relation

  f.rel.show();
  f.Click(f.rel, "RadioLinear");
  EXPECT_FALSE(f.Find<QWidget>(f.rel, "PanelLinear")->isHidden());
  EXPECT_TRUE(f.Find<QWidget>(f.rel, "PanelTransfer")->isHidden());
  // The step view follows each typed character, while the matrix keeps its old relation until OK.
  f.Type(f.rel, "EditLinearK", "3");
  f.Type(f.rel, "EditLinearA", "0.5");
  EXPECT_TRUE(
      f.Find<StepView>(f.rel, "RelStepView")->Summary().startsWith("Коэффициент усиления: 3"));
  EXPECT_EQ(f.matrix().TF(1, 2).typ, kTFNone);  // nothing stored before OK
  f.Click(f.rel, "RelOk");
  EXPECT_EQ(f.matrix().TF(1, 2).typ, kTFLinear);
  EXPECT_EQ(f.matrix().TF(1, 2).k, 3);
  EXPECT_EQ(f.matrix().Ctrl(1, 2), kCtrlControl);

  // Going back shows the matrix page again, and its refill shows the stored relation with the
  // linear colour of the first test.
  f.Click(f.rel, "RelBack");
  EXPECT_EQ(f.host.shown.back(), kPageTun);
  EXPECT_EQ(Fixture::Text(grid, 1, 2), "3*x + 0.5");
  EXPECT_EQ(grid->model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(),
            QColor(128, 254, 120));
}

TEST(TunPage, StepViewsShowTheGainAndWhyNot) {
  Fixture f;
  f.host.ws.Apps[1].SimMode = false;  // a run steps by the application's timeStep
  f.host.ws.Apps[1].timeStep = 0.1;
  // A first-order lag from V5 to V1 with gain 2, time constant 4 and delay 5. Its 95 % time is 5 +
  // 3 * 4 = 17, since a lag covers about 95 % of its step in three time constants.
  TTF& lag = f.Relation(2, 1, kTFTransfer);
  lag.k = 2;
  lag.num = "1";
  lag.denum = "4 1";
  lag.timeDelay = 5;
  f.host.ShowPage(kPageTun);
  StepView* matrixView = f.Find<StepView>(f.tun, "TunStepView");
  EXPECT_EQ(matrixView->Summary(), "Выберите связь в таблице");
  QTableView* grid = f.Grid("StringGrid6");
  // Making cell (2, 1) current, the lag's cell, refreshes the matrix page's step view without a
  // double click.
  grid->setCurrentIndex(grid->model()->index(2, 1));
  EXPECT_TRUE(
      matrixView->Summary().startsWith("Коэффициент усиления: 2    Время достижения 95 %: 17"))
      << matrixView->Summary().toStdString();
  // With a time step of 0.1 over about 41 s, the curve holds well over 100 points.
  EXPECT_GT(matrixView->Series()->count(), 100);
  // The curve rests at 0 from before the step; the axes end at round values past the curve
  // (it settles after 41.1) and are labelled at round steps.
  const QList<QPointF> curve = matrixView->Series()->points();
  EXPECT_LT(curve.front().x(), 0);
  EXPECT_EQ(curve.front().y(), 0);
  EXPECT_NEAR(curve.back().x(), 41.1, 1e-9);
  EXPECT_EQ(matrixView->TimeAxis()->max(), 50);
  EXPECT_EQ(matrixView->TimeAxis()->categoriesLabels(),
            (QStringList{"0", "10", "20", "30", "40", "50"}));
  EXPECT_GE(matrixView->ValueAxis()->max(), 2);
  EXPECT_EQ(matrixView->ValueAxis()->categoriesLabels(),
            (QStringList{"0", "0.5", "1", "1.5", "2"}));
  // Cell (1, 1), V2 -> V1, holds no relation, so the view says so and empties its curve.
  grid->setCurrentIndex(grid->model()->index(1, 1));
  EXPECT_EQ(matrixView->Summary(), "Нет связи");
  EXPECT_EQ(matrixView->Series()->count(), 0);

  // The relation page: a gain formula is computed only once it has passed its check.
  f.tun.CellAction(2, 1);
  StepView* relView = f.Find<StepView>(f.rel, "RelStepView");
  EXPECT_TRUE(relView->Summary().startsWith("Коэффициент усиления: 2"))
      << relView->Summary().toStdString();
  f.rel.show();
  // Ticking the formula option shows its check panel; the matrix keeps KFunction off until OK.
  f.Click(f.rel, "CheckKFunction");
  EXPECT_FALSE(f.Find<QWidget>(f.rel, "PanelKCheck")->isHidden());
  EXPECT_FALSE(f.matrix().TF(2, 1).KFunction);  // stored by OK only
  f.Type(f.rel, "EditK", "V5*3");
  // Any typed change marks the formula unchecked, and the step view shows that in place of a
  // response.
  EXPECT_EQ(relView->Summary(), "Функция не проверена: нажмите \"Проверка\"");
  f.Click(f.rel, "KCheck");
  EXPECT_EQ(f.Find<QLabel>(f.rel, "KCheckLabel")->text(), "Проверка OK!");
  EXPECT_TRUE(relView->Summary().startsWith("Коэффициент усиления: 3"))
      << relView->Summary().toStdString();
  // A failed check is said where the response would be, not "not checked".
  f.Type(f.rel, "EditK", "W*3");
  f.Click(f.rel, "KCheck");
  EXPECT_EQ(f.Find<QLabel>(f.rel, "KCheckLabel")->text(), "Не найдены переменные: W, ");
  EXPECT_EQ(relView->Summary(), "Не найдены переменные: W, ");
  f.Type(f.rel, "EditK", "V5*(3");
  f.Click(f.rel, "KCheck");
  EXPECT_EQ(relView->Summary(), "Ошибка в выражении: непарные скобки");
  f.Type(f.rel, "EditK", "");
  // With the edit empty, inserting x puts in the relation's input, V5.
  f.Click(f.rel, "KInsertX");
  EXPECT_EQ(f.Find<QLineEdit>(f.rel, "EditK")->text(), "V5");
}

// However narrow the pane, the step view's title is read whole: it wraps rather than being cut.
TEST(TunPage, StepViewTitleIsWholeInANarrowPane) {
  StepView view;
  // At 180 pixels the title cannot fit on one line; processEvents lets the layout settle before
  // any size is read.
  view.resize(180, 400);
  view.show();
  QApplication::processEvents();
  auto* title = view.findChild<QLabel*>("StepTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Переходная характеристика (вход +1)");
  // This precondition proves the title would be cut if it did not wrap, so the check below means
  // something.
  ASSERT_GT(title->fontMetrics().horizontalAdvance(title->text()), title->width());
  // The bounding rectangle of the wrapped text at the label's width, with no height limit, is the
  // height the whole title needs.
  const QRect needed = title->fontMetrics().boundingRect(
      QRect(0, 0, title->contentsRect().width(), 10000), Qt::TextWordWrap, title->text());
  EXPECT_LE(needed.height(), title->contentsRect().height());
}

TEST(TunPage, OkAsksBeforeStoringABrokenFormulaAndTheMatrixShowsIt) {
  Fixture f;
  f.host.ShowPage(kPageTun);
  QTableView* grid = f.Grid("StringGrid6");
  f.tun.CellAction(1, 2);  // V2 -> V4
  f.rel.show();
  f.Click(f.rel, "RadioAlgebraic");
  // The unbalanced bracket fails the check that OK runs, so OK asks before storing.
  f.Type(f.rel, "EditFx", "V2*(2");
  const std::string question =
      "Функция связи не прошла проверку (Ошибка в выражении: непарные скобки).\nСохранить "
      "связь? Пока функция не исправлена, её значение считается равным 0.";

  // The first answer is "Отмена", so nothing is stored.
  f.host.prompt.answers = {false};
  f.Click(f.rel, "RelOk");
  EXPECT_EQ(f.host.prompt.Last(), question);
  EXPECT_EQ(f.matrix().TF(1, 2).typ, kTFNone);  // "Отмена": nothing stored
  // OK checked the formula as "Проверка" does, and says what it found.
  EXPECT_EQ(f.Find<QPlainTextEdit>(f.rel, "FxMemo")->toPlainText(),
            "Ошибка в выражении: непарные скобки");
  EXPECT_EQ(f.Find<StepView>(f.rel, "RelStepView")->Summary(),
            "Ошибка в выражении: непарные скобки");

  f.host.prompt.answers = {true};
  f.Click(f.rel, "RelOk");
  // Answered yes, the broken formula is stored as typed.
  EXPECT_EQ(f.matrix().TF(1, 2).typ, kTFAlgebraic);
  EXPECT_EQ(f.matrix().TF(1, 2).expression.Source, "V2*(2");
  f.Click(f.rel, "RelBack");
  // The matrix cell marks a broken formula with an error prefix and a colour of its own.
  EXPECT_EQ(Fixture::Text(grid, 1, 2), "Ошибка: V2*(2");
  EXPECT_EQ(grid->model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(),
            QColor(255, 150, 150));

  // Mended, it is stored without a question and shown as usual.
  const size_t boxes = f.host.prompt.boxes.size();
  f.tun.CellAction(1, 2);
  f.Type(f.rel, "EditFx", "V2*2");
  f.Click(f.rel, "RelOk");
  EXPECT_EQ(f.host.prompt.boxes.size(), boxes);
  f.Click(f.rel, "RelBack");
  EXPECT_EQ(Fixture::Text(grid, 1, 2), "V2*2");
  EXPECT_EQ(grid->model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(),
            QColor(128, 254, 120));
}

TEST(TunPage, PopUpCommandsAndPriorityCells) {
  Fixture f;
  std::vector<RelGridAction> priorities;
  // Priority cells go to this hook instead of the relation page.
  f.tun.openPriority = [&priorities](const RelGridAction& a) { priorities.push_back(a); };
  f.host.ShowPage(kPageTun);
  f.tun.show();
  f.Sheet(1);
  QTableView* grid = f.Grid("StringGrid6");
  auto trigger = [&f](const char* name) { f.tun.findChild<QAction*>(name)->trigger(); };

  // Adding an input offers only V1 and V4, the set members that are not inputs of this matrix.
  trigger("TunAddInput");
  const std::vector<EditReply> choices = f.host.DialogsOpened();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].mode, kEditAddInput);
  EXPECT_EQ(choices[0].choice.texts, (std::vector<std::string>{"V1(CV)", "V4(CV)"}));
  EXPECT_EQ(f.host.nav.editMode, kEditAddInput);
  EXPECT_TRUE(f.host.dialogs->VarChoice().isVisible());  // the window's own choice dialog

  // Row 2 of the priority column belongs to V5, which also becomes the current variable, index 5
  // in the processor.
  Fixture::DoubleClick(grid, 2, 3);  // the priority of input 2 (V5)
  ASSERT_EQ(priorities.size(), 1u);
  EXPECT_EQ(priorities[0].caption, "V5");
  EXPECT_EQ(priorities[0].label, "Приоритет управления");
  EXPECT_EQ(f.host.ws.CurVar, 5);
  // Row 0 of the priority column holds its label, so neither hook runs.
  Fixture::DoubleClick(grid, 0, 3);  // the label cell opens nothing
  EXPECT_EQ(priorities.size(), 1u);
  EXPECT_TRUE(f.relations.empty());

  grid->setCurrentIndex(grid->model()->index(1, 1));
  // The relation action works on the current cell, (1, 1), giving 101.
  trigger("TunRelation");
  EXPECT_EQ(f.relations, std::vector<int>{101});
  f.host.prompt.answers = {true};
  // Removing the current row's input after a yes leaves two inputs, drops one grid row and moves
  // V5 up to row 1.
  trigger("TunRemoveRow");
  EXPECT_EQ(f.host.prompt.Last(), "Удалить переменную V2?");
  EXPECT_EQ(f.matrix().HVN(), 2);
  EXPECT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(Fixture::Text(grid, 1, 0), "V5");
}

TEST(TunPage, ParametersAndDynamicsGrids) {
  Fixture f;
  TPV& v5 = f.proc().PVs[5];
  // The MV grid shows this value rounded to "1.235", and its OK never writes the shown text back.
  v5.MaxMoveUp = 1.23456;
  f.Relation(1, 2, kTFTransfer).denum = "2 3 1";
  f.host.ShowPage(kPageTun);
  f.tun.show();

  // Renaming stores the name, rebuilds the tree once and updates the page header.
  f.Find<QLineEdit>(f.tun, "Edit27")->setText(QStringLiteral("Модель печи"));
  f.Click(f.tun, "TunRename");
  EXPECT_EQ(f.matrix().name, "Модель печи");
  EXPECT_EQ(f.host.treeRebuilds, 1);
  EXPECT_EQ(f.host.header, "Модель печи    Модель управлений");

  QTableView* mv = f.Grid("StringGrid8");
  ASSERT_EQ(mv->model()->rowCount(), 3);
  EXPECT_EQ(Fixture::Text(mv, 0, 5), "T");
  EXPECT_EQ(Fixture::Text(mv, 2, 2), "1.235");
  // The name column is read-only.
  EXPECT_FALSE(mv->model()->flags(mv->model()->index(2, 0)) & Qt::ItemIsEditable);
  // A decimal comma is accepted. The cell shows the typed text until OK, which stores 2.5 in T[2]
  // and then shows "2.5".
  ASSERT_TRUE(mv->model()->setData(mv->model()->index(2, 5), "2,5", Qt::EditRole));
  EXPECT_EQ(Fixture::Text(mv, 2, 5), "2,5");  // what the user typed, until OK
  f.Click(f.tun, "TunMVOk");
  EXPECT_EQ(f.matrix().T[2], 2.5);
  EXPECT_EQ(v5.MaxMoveUp, 1.23456);  // shown rounded, never written back
  EXPECT_EQ(Fixture::Text(mv, 2, 5), "2.5");
  EXPECT_EQ(f.matrix().MVTF[1].denum, "2.5 1");
  // A lone "." cannot be converted: OK warns, stores nothing and leaves the typed text in the
  // cell.
  mv->model()->setData(mv->model()->index(1, 2), ".", Qt::EditRole);
  f.Click(f.tun, "TunMVOk");
  EXPECT_EQ(f.host.prompt.boxes.back().kind, "warn");  // the conversion error; nothing stored
  EXPECT_EQ(Fixture::Text(mv, 1, 2), ".");

  QTableView* cv = f.Grid("StringGrid9");
  ASSERT_EQ(cv->model()->rowCount(), 3);
  EXPECT_EQ(Fixture::Text(cv, 0, 4), "Tpег");
  // KK must lie within -10..10, so 15 is refused with a message naming the field and the text,
  // while 10, the limit itself, is accepted.
  cv->model()->setData(cv->model()->index(2, 3), "15", Qt::EditRole);
  f.Click(f.tun, "TunCVOk");  // outside -10..10: refused, not clamped
  EXPECT_EQ(f.matrix().KK[2], 0);
  EXPECT_NE(f.host.prompt.Last().find("\"KK (V4)\" введено \"15\""), std::string::npos)
      << f.host.prompt.Last();
  cv->model()->setData(cv->model()->index(2, 3), "10", Qt::EditRole);
  f.Click(f.tun, "TunCVOk");
  EXPECT_EQ(f.matrix().KK[2], 10);
  EXPECT_EQ(Fixture::Text(cv, 2, 3), "10");
  // Column 4 follows from T = 2.5 and KK = 10 as three times CorrectorLag of the two.
  EXPECT_EQ(Fixture::Text(cv, 2, 4), QString::fromStdString(FormatReal(3 * CorrectorLag(2.5, 10))));

  f.Click(f.tun, "CheckBox12");
  EXPECT_TRUE(f.matrix().CorrectorOn);
}

// Puts `text` into cell (row, column) of `grid` as its editor commits it.
void TypeIntoCell(QTableView* grid, int row, int column, const QString& text) {
  // Failing inside this helper ends only the helper, not the calling test.
  ASSERT_TRUE(grid->model()->setData(grid->model()->index(row, column), text, Qt::EditRole));
}

// A typed penalty that is no number is refused with a message naming the field.
TEST(TunPage, BadPenaltyIsRefusedAndNothingStored) {
  Fixture f;
  f.proc().PVs[4].Penalty = 3;
  f.host.ShowPage(kPageTun);
  f.tun.show();
  QTableView* cv = f.Grid("StringGrid9");
  // A valid KI in the same OK as a bad penalty shows that one refusal stores nothing from the
  // whole grid.
  TypeIntoCell(cv, 2, 2, "0,5");  // KI of V4: a good number in the same OK
  TypeIntoCell(cv, 2, 5, "abc");  // "Штраф" of V4
  // Another cell is made current first, so the check below shows that the refusal moves the focus
  // to the failing cell.
  cv->setCurrentIndex(cv->model()->index(1, 0));
  f.Click(f.tun, "TunCVOk");
  ASSERT_FALSE(f.host.prompt.boxes.empty());
  EXPECT_EQ(f.host.prompt.boxes.back().kind, "warn");
  EXPECT_NE(f.host.prompt.Last().find("В поле \"Штраф (V4)\" введено \"abc\""), std::string::npos)
      << f.host.prompt.Last();
  EXPECT_EQ(f.proc().PVs[4].Penalty, 3);
  EXPECT_EQ(f.matrix().K0[2], 0);
  // The refused cell is the current one, and what the user typed stays for mending.
  EXPECT_EQ(cv->currentIndex(), cv->model()->index(2, 5));
  EXPECT_EQ(Fixture::Text(cv, 2, 5), "abc");

  // Zero is refused with a message asking for a number above 0, and the old penalty stays.
  TypeIntoCell(cv, 2, 5, "0");  // a penalty of 0 would leave the CV outside its limits
  f.Click(f.tun, "TunCVOk");
  EXPECT_NE(f.host.prompt.Last().find("Введите число больше 0."), std::string::npos);
  EXPECT_EQ(f.proc().PVs[4].Penalty, 3);

  // Once every field is valid, one OK stores both the penalty and the KI typed earlier.
  TypeIntoCell(cv, 2, 5, "25");
  f.Click(f.tun, "TunCVOk");
  EXPECT_EQ(f.proc().PVs[4].Penalty, 25);
  EXPECT_EQ(f.matrix().K0[2], 0.5);
}

}  // namespace
}  // namespace vantrel::ui
