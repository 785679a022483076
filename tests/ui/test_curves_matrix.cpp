// The matrix page's sheet "Переходные характеристики" in the main window offscreen, on the demo
// heater's matrix: a cell for every relation under the grid's headers, a click selecting the
// relation, a double click opening it, an edit of the relation redrawn at once, the whole matrix
// saved as a PNG and an SVG file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <memory>
#include <string>

#include "editing/rel_page.h"
#include "engine/matrix.h"
#include "model/human_numbers.h"
#include "support/scripted_prompter.h"
#include "ui/charts/step_matrix_view.h"
#include "ui/charts/step_view.h"
#include "ui/main_form.h"
#include "ui/pages/rel_prop_page.h"
#include "ui/pages/tun_page.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;

class CurvesMatrixWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TMainForm>(prompt, fs::path(recovery.path().toStdString()));
    form->resize(1366, 768);
    form->show();
    form->OpenAppFile(std::string(VANTREL_SOURCE_DIR) + "/examples/heater.flt");
    ASSERT_EQ(form->Ws().AppN(), 1);
    Open("Модель печи");
    page = form->findChild<RelationMatrixPage*>();
    ASSERT_NE(page, nullptr);
    auto* tabs = page->findChild<QTabWidget*>("TunTabs");
    for (int k = 0; k < tabs->count(); ++k) {
      if (tabs->tabText(k) == "Переходные характеристики") tabs->setCurrentIndex(k);
    }
    ASSERT_EQ(tabs->tabText(tabs->currentIndex()), "Переходные характеристики");
    view = page->findChild<StepMatrixView*>("CurvesMatrix");
    grid = page->findChild<QTableView*>("StringGrid6");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(grid, nullptr);
  }

  void Open(const QString& node) {
    auto* tree = form->findChild<QTreeWidget*>("tree");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      if ((*it)->text(0) != node) continue;
      tree->scrollToItem(*it);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*it).center());
      return;
    }
    FAIL() << "no node " << node.toStdString();
  }
  TTun& Matrix() { return form->Ws().Apps[1].Procs[1].Tuns[1]; }
  QPoint At(int input, int output) { return view->CellInView(input, output).center(); }

  QTemporaryDir recovery;
  ScriptedPrompter prompt;
  std::unique_ptr<TMainForm> form;
  RelationMatrixPage* page = nullptr;
  StepMatrixView* view = nullptr;
  QTableView* grid = nullptr;
};

TEST_F(CurvesMatrixWindow, CellsFollowTheGridClickAndDoubleClick) {
  // A cell for every relation, under the grid's own headers; the cells without one blank.
  const StepPicture& p = view->Picture();
  const TTun& tun = Matrix();
  ASSERT_EQ(p.rows, tun.HVN());
  ASSERT_EQ(p.columns, tun.VVN());
  int relations = 0, drawn = 0;
  for (int i = 1; i <= p.rows; ++i) {
    EXPECT_EQ(QString::fromStdString(p.inputs[i - 1]), grid->model()->index(i, 0).data());
    for (int j = 1; j <= p.columns; ++j) {
      if (i == 1) {
        EXPECT_EQ(QString::fromStdString(p.outputs[j - 1]), grid->model()->index(0, j).data());
      }
      relations += tun.Ctrl(i, j) != kCtrlNone;
      drawn += !p.At(i, j).curve.empty();
      EXPECT_EQ(p.At(i, j).empty, tun.Ctrl(i, j) == kCtrlNone);
    }
  }
  EXPECT_EQ(relations, 14);
  EXPECT_EQ(drawn, relations);

  // A click selects the relation: the large step view below and the grid show it.
  auto* step = page->findChild<StepView*>("CurvesStepView");
  ASSERT_NE(step, nullptr);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, At(2, 3));
  EXPECT_EQ(grid->currentIndex().row(), 2);
  EXPECT_EQ(grid->currentIndex().column(), 3);
  const std::string unit = form->Ws().Apps[1].timeUnit;
  EXPECT_EQ(step->Summary().toStdString(), StepSummary(StoredStepResponse(form->Ws(), 2, 3), unit));
  EXPECT_NE(StoredStepResponse(form->Ws(), 2, 3).points.size(), 0u);

  // One time axis for the whole matrix, then one per column again.
  auto* whole = page->findChild<QCheckBox*>("CurvesWholeTime");
  whole->click();
  for (double end : view->Picture().timeEnd) EXPECT_EQ(end, view->Picture().timeEnd[0]);
  whole->click();
  EXPECT_EQ(view->Picture().timeEnd, p.timeEnd);

  // A double click opens the relation page on that relation.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(1, 1));
  auto* relPage = form->findChild<RelationPage*>();
  ASSERT_NE(relPage, nullptr);
  EXPECT_TRUE(relPage->isVisible());
  EXPECT_EQ(relPage->findChild<QLabel*>("RelHeading")->text(), "Параметры связи  FIC101 -> TI301");
}

TEST_F(CurvesMatrixWindow, AnEditOfTheRelationIsRedrawn) {
  const std::string edited = view->Picture().At(1, 1).corner;
  const std::string other = view->Picture().At(1, 2).corner;
  const QImage before = view->viewport()->grab().toImage();
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(1, 1));
  auto* relPage = form->findChild<RelationPage*>();
  ASSERT_TRUE(relPage && relPage->isVisible());
  auto* k = relPage->findChild<QLineEdit*>("EditK");
  k->clear();
  QTest::keyClicks(k, "2.5");
  auto* delay = relPage->findChild<QLineEdit*>("EditDelay");
  delay->clear();
  QTest::keyClicks(delay, "3");
  relPage->findChild<QPushButton*>("RelOk")->click();
  ASSERT_TRUE(prompt.boxes.empty()) << prompt.Last();
  relPage->findChild<QPushButton*>("RelBack")->click();
  ASSERT_TRUE(page->isVisible());
  ASSERT_NE(view->Picture().At(1, 1).corner, edited);
  EXPECT_EQ(view->Picture().At(1, 1).corner,
            "K=" + FormatReadable(2.5) + "  τ=" + FormatReadable(3));
  EXPECT_EQ(view->Picture().At(1, 2).corner, other);  // the others as they were
  EXPECT_NE(view->viewport()->grab().toImage(), before);
}

TEST_F(CurvesMatrixWindow, SavedAsPngAndSvgOfThePictureSize) {
  QTemporaryDir dir;
  const std::string png = dir.filePath("matrix.png").toStdString();
  const std::string svg = dir.filePath("matrix.svg").toStdString();
  const std::string missing = dir.filePath("no/such/folder/matrix.svg").toStdString();
  prompt.savePaths = {Prompter::SaveChoice{png, false}, Prompter::SaveChoice{svg, false},
                      Prompter::SaveChoice{missing, false}};
  auto* save = page->findChild<QPushButton*>("CurvesSave");
  ASSERT_NE(save, nullptr);
  for (int k = 0; k < 3; ++k) save->click();

  // The whole matrix, not only what the sheet shows: its headers and every cell.
  const QSize size(view->Layout().Width(), view->Layout().Height());
  EXPECT_EQ(size, QSize(151 + 4 * view->Layout().cellWidth, 40 + 5 * view->Layout().cellHeight));
  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), size);
  QSvgRenderer drawing(QString::fromStdString(svg));
  ASSERT_TRUE(drawing.isValid());
  EXPECT_EQ(drawing.viewBox(), QRect(QPoint(0, 0), size));
  EXPECT_GT(fs::file_size(svg), 10000u);
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].kind, "warn");
  EXPECT_EQ(prompt.Last(), "Не удалось записать файл " + missing);
}

}  // namespace
}  // namespace vantrel::ui
