// The estimator page in a real window on the offscreen platform.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editing/tree_commands.h"
#include "model/enums.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "ui/pages/ef_page.h"

namespace vantrel::ui {
namespace {

// An estimator (the current item) of a processor holding V1..V4; its terms V2 * 0.1 (flag 1)
// and V3 * 1/3, free term 2.5.
struct Fixture {
  // host is declared before page, so it is built first and is available when the page is
  // constructed on it.
  RecordingPageHost host;
  EstimatorPage page{host};
  // Opened records one term-dialog request: its mode, the term number and the title.
  struct Opened {
    int mode;
    int term;
    std::string title;
  };

  Fixture() {
    Workspace& ws = host.ws;
    EditAddApp(ws);
    for (int v = 1; v <= 4; ++v) proc().PVs[PVAdd(proc())].name = "V" + std::to_string(v);
    ws.CurItem = EFAdd(proc());
    TEF& e = ef();
    e.name = "Выход";
    e.comment = "пара";
    // PVNum is pre-incremented so the first term sits at index 1. PVID holds the variable's
    // position, PVorder its Order and K the coefficient.
    for (auto [pos, k] : {std::pair{2, 0.1}, std::pair{3, 1.0 / 3}}) {
      ++e.PVNum;
      e.PVID[e.PVNum] = pos;
      e.PVorder[e.PVNum] = proc().PVs[pos].Order;
      e.K[e.PVNum] = k;
    }
    // Only the first term, V2, gets flag 1. The grid colours its row differently from the V3 row.
    e.Ctrl[1] = 1;
    e.c = 2.5;
    host.nav.pageState = kPageEF;
    // Whenever the host refreshes the estimator page, it refills this page. This is how "filled
    // again" after OK shows up in the header.
    host.pages[kPageEF] = [this] { page.Fill(); };
    // Cleared so each test sees only the optimisation requests the page itself raises.
    ws.OptAllRequest = false;
    // The page is given a size and shown so grid rows have real rectangles for the mouse clicks in
    // the term test.
    page.resize(900, 600);
    page.show();
  }
  // The term dialogs opened, in order.
  std::vector<Opened> terms() const {
    std::vector<Opened> out;
    for (const EditReply& r : host.DialogsOpened())
      out.push_back({r.mode.value_or(0), r.choice.editedTerm, r.choice.title});
    return out;
  }
  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  // Follows CurItem, so it always reads the estimator the page is showing.
  TEF& ef() { return proc().EFs[host.ws.CurItem]; }
  template <class W>
  W* Find(const char* name) {
    W* w = page.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QTableView* Terms() { return Find<QTableView>("StringGrid10"); }
  QString Cell(int row, int column) {
    return Terms()->model()->index(row, column).data().toString();
  }
};

TEST(EFPage, ShowsTheEstimatorAndItsTerms) {
  Fixture f;
  f.page.Fill();
  EXPECT_EQ(f.Find<QLineEdit>("Edit35")->text(), "Выход");
  EXPECT_EQ(f.host.header, "Выход    пара");
  // One output choice per variable. None is selected because the estimator has no output yet.
  EXPECT_EQ(f.Find<QComboBox>("ComboBox1")->count(), 4);
  EXPECT_EQ(f.Find<QComboBox>("ComboBox1")->currentIndex(), -1);
  EXPECT_EQ(f.Find<QComboBox>("ComboBox19")->currentIndex(), 0);
  EXPECT_TRUE(f.Find<QRadioButton>("RadioButton8")->isChecked());
  EXPECT_FALSE(f.Terms()->isHidden());
  EXPECT_TRUE(f.Find<QWidget>("Panel31")->isHidden());
  EXPECT_TRUE(f.Find<QGroupBox>("GroupBox7")->isHidden());

  // Four rows: a title row, the two terms, and the free term last.
  ASSERT_EQ(f.Terms()->model()->rowCount(), 4);
  const char* texts[][2] = {{"Переменная", "Коэффициент"},
                            {"V2", "0.1"},
                            {"V3", "0.333333333333333"},
                            {"Св.член", "2.5"}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(f.Cell(r, 0), texts[r][0]);
    EXPECT_EQ(f.Cell(r, 1), texts[r][1]);
  }
  // Column 1's background is grey for the title row, green for V2 (flag 1) and white for V3 (flag
  // 0).
  const auto colour = [&f](int r) {
    return f.Terms()->model()->index(r, 1).data(Qt::BackgroundRole).value<QColor>();
  };
  EXPECT_EQ(colour(0), QColor(208, 208, 208));
  EXPECT_EQ(colour(1), QColor(128, 254, 120));
  EXPECT_EQ(colour(2), QColor(255, 255, 255));
  EXPECT_FALSE(f.page.grab().isNull());

  // The second radio button sets typ to 2, which hides the term grid and shows Panel31 in its
  // place.
  f.Find<QRadioButton>("RadioButton9")->click();
  EXPECT_EQ(f.ef().typ, 2);
  EXPECT_TRUE(f.Terms()->isHidden());
  EXPECT_FALSE(f.Find<QWidget>("Panel31")->isHidden());
}

TEST(EFPage, OkCheckAndOptimisationSettings) {
  Fixture f;
  f.page.Fill();
  f.Find<QLineEdit>("Edit28")->setText("V1+Q");
  f.Find<QPushButton>("EFCheck")->click();
  // Each unknown name in the expression is listed, followed by ", ".
  EXPECT_EQ(f.Find<QPlainTextEdit>("Memo4")->toPlainText(), "Не найдены переменные: Q, ");
  f.Find<QLineEdit>("Edit28")->setText("V1+V4");
  f.Find<QPushButton>("EFCheck")->click();
  EXPECT_EQ(f.Find<QPlainTextEdit>("Memo4")->toPlainText(), "Проверка OK!");
  EXPECT_TRUE(f.ef().formula.Checked);

  QComboBox* output = f.Find<QComboBox>("ComboBox1");
  // The output combo is 0-based and positions are 1-based, so index 3 stores outputID 4 (V4).
  output->setCurrentIndex(3);
  f.Find<QLineEdit>("Edit35")->setText("Пар");
  f.Find<QPushButton>("EFOk")->click();
  EXPECT_EQ(f.ef().name, "Пар");
  EXPECT_EQ(f.ef().outputID, 4);
  EXPECT_EQ(f.host.treeRebuilds, 1);
  EXPECT_EQ(f.host.header, "Пар    пара");  // filled again

  QComboBox* direction = f.Find<QComboBox>("ComboBox19");
  // setCurrentIndex does not emit activated. The signal is emitted by hand, as a user choice
  // would, so the page stores direction 2 and raises OptAllRequest.
  direction->setCurrentIndex(2);
  emit direction->activated(2);
  EXPECT_EQ(f.ef().OptimizationDirect, 2);
  EXPECT_TRUE(f.host.ws.OptAllRequest);
  f.host.ws.OptAllRequest = false;
  f.Find<QCheckBox>("CheckBox10")->click();
  EXPECT_TRUE(f.ef().OptOn);
  EXPECT_TRUE(f.host.ws.OptAllRequest);

  // Filling the page with the box's state changed works as a click on it.
  f.host.ws.OptAllRequest = false;
  f.ef().OptOn = false;
  f.page.Fill();
  EXPECT_FALSE(f.Find<QCheckBox>("CheckBox10")->isChecked());
  EXPECT_TRUE(f.host.ws.OptAllRequest);
  f.host.ws.OptAllRequest = false;
  f.page.Fill();
  EXPECT_FALSE(f.host.ws.OptAllRequest);
}

TEST(EFPage, TermCommandsOpenTheTermDialogOrAsk) {
  Fixture f;
  f.page.Fill();
  f.Find<QPushButton>("EFAddTerm")->click();
  QTableView* grid = f.Terms();
  // Row 2 is the V3 term and opens a change of term 2. Row 3 is the free term and opens free-term
  // mode with term 0. Each row gets a click followed by a double click.
  for (int row : {2, 3}) {
    const QModelIndex index = grid->model()->index(row, 0);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  }
  const std::vector<Fixture::Opened> terms = f.terms();
  ASSERT_EQ(terms.size(), 3u);
  EXPECT_EQ(terms[0].mode, kEditAddTerm);
  EXPECT_EQ(terms[0].title, "Добавить слагаемое");
  EXPECT_EQ(terms[1].mode, kEditChangeTerm);
  EXPECT_EQ(terms[1].term, 2);
  EXPECT_EQ(terms[1].title, "Изменить слагаемое");
  EXPECT_EQ(terms[2].mode, kEditFreeTerm);
  EXPECT_EQ(terms[2].term, 0);
  // The last dialog asked for, the free term, sets the navigation's edit mode.
  EXPECT_EQ(f.host.nav.editMode, kEditFreeTerm);
  // The host opened the window's own term dialog, on the last term asked for.
  EXPECT_TRUE(f.host.dialogs->Term().isVisible());
  EXPECT_EQ(f.host.dialogs->Term().windowTitle(), "Свободный член выражения");

  grid->setCurrentIndex(grid->model()->index(1, 0));
  // The queued true confirms the removal question. V2 goes, V3 moves up to row 1, and the grid has
  // three rows.
  f.host.prompt.answers = {true};
  f.Find<QPushButton>("EFRemoveTerm")->click();
  EXPECT_EQ(f.host.prompt.Last(), "Удалить переменную V2?");
  EXPECT_EQ(f.ef().PVNum, 1);
  EXPECT_EQ(f.Cell(1, 0), "V3");
  EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST(EFPage, LaboratoryEntryAgainstTheArchive) {
  Fixture f;
  TPV& y = f.proc().PVs[4];
  // V4 becomes a laboratory variable and the estimator's output. This makes the laboratory group
  // visible, with Label123 showing the last time and value.
  y.io = kIoLab;
  y.LabHiLimit = 100;
  y.LabLoLimit = 0;
  y.maxInnovationSize = 5;
  y.LabTime = "01.03.2023 8:00:00";
  y.LabLastValue = 7;
  f.ef().outputID = 4;
  f.ef().OutputOrder = y.Order;
  f.page.Fill();
  EXPECT_FALSE(f.Find<QGroupBox>("GroupBox7")->isHidden());
  EXPECT_EQ(f.Find<QLabel>("Label123")->text(), "01.03.2023 8:00:00 7");

  f.Find<QDateEdit>("LabDate")->setDate(QDate(2023, 3, 12));
  f.Find<QTimeEdit>("LabTime")->setTime(QTime(9, 5, 7));
  f.Find<QLineEdit>("LabValue")->setText("10");
  f.Find<QPushButton>("LabSend")->click();  // no archive yet: nothing to compare with
  EXPECT_EQ(f.host.prompt.Last(),
            "Предыдущее значение функции на данную дату и время в архиве не найдено!");

  // The file name carries the process id, so concurrent runs do not write the same archive.
  const std::filesystem::path arc = std::filesystem::temp_directory_path() /
                                    ("vantrel_ef_page_" + std::to_string(getpid()) + ".csv");
  {
    std::ofstream out(arc, std::ios::binary);
    // The header names the column by the variable's Order. The single row, 7 seconds before the
    // entered time, is the earlier value the page compares against.
    out << "SystemTime;App1.Processor1.PV" << y.Order << ".ProcValue;\r\n"
        << "12.03.2023/9:05:00;9.4;\r\n";
  }
  f.host.run.archive.ArchiveFileName = arc.string();
  f.Find<QPushButton>("LabSend")->click();
  // The file is removed straight after the click, before the checks run.
  std::filesystem::remove(arc);
  // The innovation is the entered value minus the archived one: 10 − 9.4 = 0.6. It is compared
  // with a tolerance because of floating-point error.
  EXPECT_NEAR(y.innovation, 0.6, 1e-12);
  EXPECT_EQ(y.LabTime, "12.03.2023 9:05:07");
  EXPECT_EQ(f.Find<QLabel>("Label123")->text(), "12.03.2023 9:05:07 10");
}

}  // namespace
}  // namespace vantrel::ui
