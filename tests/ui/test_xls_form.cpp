// The value table window on a real workbook: opening it from the processor page loads the
// processor's file, clicks mark the title and data rows and the columns' roles, the name
// dialog binds a column, and closing the window creates the new variables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "editing/tree_commands.h"
#include "editing/xls_bindings.h"
#include "model/tables.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "support/workbook_files.h"
#include "ui/dialogs/xls_form.h"
#include "ui/pages/proc_page.h"

namespace vantrel::ui {
namespace {

using vantrel::testing::TempFolder;

// A workbook of a title row and two rows of numbers, in inline strings.
std::string Workbook(const std::vector<std::vector<std::string>>& rows) {
  // Rows are numbered from 1, and each cell reference is a column letter plus the row number. For
  // example, row index 0 and column index 2 give "C1". Columns run from the letter 'A', so one
  // letter covers at most 26 columns.
  std::string xml;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string row = std::to_string(r + 1);
    xml += "<row r=\"" + row + "\">";
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + row;
      xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + rows[r][c] + "</t></is></c>";
    }
    xml += "</row>";
  }
  return vantrel::testing::SheetXml(xml);
}

class XlsForm : public ::testing::Test {
 protected:
  void SetUp() override {
    EditAddApp(host.ws);
    // The processor starts with two variables, the MV F1 and the CV T1. The tests below count new
    // variables from PVN 2.
    for (auto [name, role] : {std::pair{"F1", kRoleMV}, {"T1", kRoleCV}}) {
      TPV& pv = proc().PVs[PVAdd(proc())];
      pv.name = name;
      pv.role = role;
    }
    // plant has a title row and two data rows of three columns; other has one row of data in two
    // columns.
    plant = (dir / "plant.xlsx").string();
    other = (dir / "other.xlsx").string();
    ASSERT_TRUE(vantrel::testing::WriteZip(
        plant, vantrel::testing::WorkbookParts(
                   {}, Workbook({{"Flow", "Temp", "Level"}, {"1", "2", "3"}, {"4", "5", "6"}}))));
    ASSERT_TRUE(vantrel::testing::WriteZip(
        other, vantrel::testing::WorkbookParts({}, Workbook({{"A", "B"}, {"7", "8"}}))));
    // The host's page callback refills the processor page, so ShowPage fills it before the value
    // table window is opened.
    host.pages[kPageProc] = [this] { page.Fill(); };
    page.resize(900, 600);
    page.show();
    host.ShowPage(kPageProc);
  }

  TProcessor& proc() { return host.ws.Apps[1].Procs[1]; }
  // "Указать в файле" on the processor page; the window it opens.
  TFormXLS* OpenWindow() {
    // "fromFile" opens the value table window as a child of the page. The helper only checks for
    // it; callers assert on the pointer it returns.
    Click(Child<QPushButton>(&page, "fromFile"));
    auto* form = page.findChild<TFormXLS*>();
    EXPECT_NE(form, nullptr);
    if (form) {
      EXPECT_TRUE(form->isVisible());
    }
    return form;
  }
  QTableView* Grid(TFormXLS* form) { return Child<QTableView>(form, "StringGrid1"); }
  void Press(TFormXLS* form, const char* button) { Click(Child<QPushButton>(form, button)); }
  TFormXLSname* NameDialog(TFormXLS* form) { return form->findChild<TFormXLSname*>(); }
  // All grid columns are read, including column 0 with the row numbers.
  std::vector<std::string> Row(TFormXLS* form, int row) {
    std::vector<std::string> out;
    for (int c = 0; c < Grid(form)->model()->columnCount(); ++c)
      out.push_back(CellText(Grid(form), row, c));
    return out;
  }
  // The background colour of one grid cell is read through BackgroundRole.
  QColor Colour(TFormXLS* form, int row, int col) {
    return Grid(form)->model()->index(row, col).data(Qt::BackgroundRole).value<QColor>();
  }

  TempFolder dir;
  std::string plant, other;
  RecordingPageHost host;
  ProcessorPage page{host};
};

TEST_F(XlsForm, OpeningLoadsTheProcessorsWorkbookIntoALabelledGrid) {
  proc().xls.XLSfileName = plant;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->windowTitle(), "Таблица значений переменных");
  EXPECT_EQ(Child<QLabel>(form, "Label1")->text().toStdString(), plant);
  EXPECT_EQ(Child<QPushButton>(form, "BitBtn3")->toolTip(),
            "Неконтролируемое воздействие (возмущение)");
  // XLSrows counts the workbook's rows including the title row: 3 here, with 3 columns.
  EXPECT_TRUE(proc().xls.loaded);
  EXPECT_EQ(proc().xls.XLSrows, 3);
  EXPECT_EQ(proc().xls.XLScols, 3);
  QTableView* grid = Grid(form);
  // The grid adds two rows and one column to the workbook's 3 by 3. Row 0 holds the column roles,
  // row 1 the names, and column 0 the workbook row numbers. So workbook row 3 (4, 5, 6) appears in
  // grid row 4.
  ASSERT_EQ(grid->model()->rowCount(), 5);
  ASSERT_EQ(grid->model()->columnCount(), 4);
  EXPECT_EQ(Row(form, 1), (std::vector<std::string>{"", "Var1", "Var2", "Var3"}));
  EXPECT_EQ(Row(form, 2), (std::vector<std::string>{"1", "Flow", "Temp", "Level"}));
  EXPECT_EQ(Row(form, 4), (std::vector<std::string>{"3", "4", "5", "6"}));
  // The grid uses fixed column widths and row heights.
  EXPECT_EQ(grid->columnWidth(2), 60);
  EXPECT_EQ(grid->rowHeight(3), 20);
  // Column 0 is grey, while unmarked data cells are white.
  EXPECT_EQ(Colour(form, 3, 0), QColor(208, 208, 208));
  EXPECT_EQ(Colour(form, 3, 1), QColor(255, 255, 255));
  EXPECT_TRUE(host.prompt.boxes.empty());
}

TEST_F(XlsForm, TitleAndDataClicksMarkTheirRowsAndModeButtonsToggle) {
  proc().xls.XLSfileName = plant;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  auto* label3 = Child<QLabel>(form, "Label3");
  Press(form, "Button1");
  EXPECT_EQ(label3->text(), "Выбор заголовка");
  // The click in grid row 2 sets title row 1, which is the grid row minus the two added rows plus
  // one, and marks that row.
  ClickCell(Grid(form), 2, 2);
  EXPECT_EQ(proc().xls.XLStitlerow, 1);
  EXPECT_EQ(CellText(Grid(form), 2, 0), "Title:");
  EXPECT_EQ(Colour(form, 2, 2), QColor(176, 176, 255));
  Press(form, "Button2");
  EXPECT_EQ(label3->text(), "Выбор первой строки с данными");
  ClickCell(Grid(form), 3, 1);
  // Grid row 3 becomes data row 2 by the same offset.
  EXPECT_EQ(proc().xls.XLSDataRow, 2);
  EXPECT_EQ(CellText(Grid(form), 3, 0), "Data:");
  Press(form, "Button2");  // the same button again: no mode
  EXPECT_EQ(label3->text(), "");
  // With no mode active, a click does not move the data row.
  ClickCell(Grid(form), 4, 1);
  EXPECT_EQ(proc().xls.XLSDataRow, 2);
  Press(form, "Button1");
  QTest::mouseClick(label3, Qt::LeftButton);  // a click on the mode label resets the mode
  EXPECT_EQ(label3->text(), "");
  // The title row stays at 1 because clicking the label cleared the mode.
  ClickCell(Grid(form), 4, 1);
  EXPECT_EQ(proc().xls.XLStitlerow, 1);
}

TEST_F(XlsForm, NamedMVColumnBecomesAVariableOnClose) {
  proc().xls.XLSfileName = plant;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  Press(form, "Button1");
  // Title row 1 makes each column's title available to the name dialog.
  ClickCell(Grid(form), 2, 1);
  Press(form, "BitBtn2");
  // In MV mode (BitBtn2), a click in column 3 opens the name dialog for that column.
  ClickCell(Grid(form), 3, 3);
  TFormXLSname* names = NameDialog(form);
  ASSERT_TRUE(names);
  ASSERT_TRUE(names->isVisible());
  EXPECT_EQ(names->windowTitle(), "Имя переменной");
  auto* combo = Child<QComboBox>(names, "ComboBox1");
  // The list offers the column's title "Level" and F1, the processor's only MV. T1 is a CV and is
  // not offered.
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "Level");
  EXPECT_EQ(combo->itemText(1), "F1");
  EXPECT_EQ(combo->currentText(), "");
  Type(combo->lineEdit(), "Feed");
  Click(Child<QPushButton>(names, "BitBtn1"));
  EXPECT_FALSE(names->isVisible());
  // The role is written into row 0 and the bound name into row 1, and the column's data cells take
  // the MV colour.
  EXPECT_EQ(CellText(Grid(form), 0, 3), "MV");
  EXPECT_EQ(CellText(Grid(form), 1, 3), "Feed");
  EXPECT_EQ(Colour(form, 4, 3), QColor(255, 255, 188));

  // DV on column 2, then "Отмена": marked, bound to nothing.
  Press(form, "BitBtn3");
  // BitBtn3 is the disturbance (DV) mode, as its tooltip says, so this click opens the name dialog
  // for column 2.
  ClickCell(Grid(form), 4, 2);
  ASSERT_TRUE(names->isVisible());
  Click(Child<QPushButton>(names, "BitBtn2"));
  EXPECT_FALSE(names->isVisible());
  EXPECT_EQ(CellText(Grid(form), 0, 2), "DV");
  // After "Отмена" the column keeps its role mark but is bound to no variable, and no variable is
  // created until the window closes.
  EXPECT_EQ(XlsVarOfColumn(proc().xls, 2), 0);
  EXPECT_EQ(proc().PVN(), 2);

  const int refreshes = host.refreshes;
  // Closing creates the pending variables and asks the host for one refresh.
  form->close();
  EXPECT_EQ(host.refreshes, refreshes + 1);
  ASSERT_EQ(proc().PVN(), 3);
  EXPECT_EQ(proc().PVs[3].name, "Feed");
  EXPECT_EQ(proc().PVs[3].role, kRoleMV);
  // The new variable 3 and column 3 are bound in both directions.
  EXPECT_EQ(XlsVarOfColumn(proc().xls, 3), 3);
  EXPECT_EQ(XlsColumnOfVar(proc().xls, 3), 3);
  // The cancelled DV column creates no variable.
  EXPECT_EQ(XlsVarOfColumn(proc().xls, 2), 0);
  EXPECT_TRUE(host.prompt.boxes.empty());
  // The processor page shows the new variable.
  EXPECT_EQ(CellText(Child<QTableView>(&page, "StringGrid4"), 3, 0).empty(), false);
}

TEST_F(XlsForm, ChoosingANewFileDropsEveryBinding) {
  proc().xls.XLSfileName = plant;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  Press(form, "BitBtn2");
  ClickCell(Grid(form), 3, 1);
  // Index 1 is F1 because no title row was chosen, so index 0 is not a column title. Column 1 is
  // then bound to variable 1.
  Child<QComboBox>(NameDialog(form), "ComboBox1")->setCurrentIndex(1);  // F1
  Click(Child<QPushButton>(NameDialog(form), "BitBtn1"));
  ASSERT_EQ(XlsVarOfColumn(proc().xls, 1), 1);

  host.prompt.openPaths.push_back(plant);  // the same layout, still a new choice
  Press(form, "BitBtn1");
  // Loading a file again, even the same one, clears every binding and the role and name rows.
  EXPECT_EQ(proc().xls.XLSvarColN, 0);
  EXPECT_TRUE(proc().xls.loaded);
  EXPECT_EQ(Row(form, 0), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(Row(form, 1), (std::vector<std::string>{"", "Var1", "Var2", "Var3"}));

  host.prompt.openPaths.push_back(other);
  Press(form, "BitBtn1");
  EXPECT_EQ(proc().xls.XLSfileName, other);
  // other has two columns, so the grid has three with column 0.
  EXPECT_EQ(Grid(form)->model()->columnCount(), 3);
  EXPECT_EQ(Child<QLabel>(form, "Label1")->text().toStdString(), other);

  host.prompt.openPaths.push_back(std::nullopt);  // cancelled: nothing changes
  // When the prompter returns no path, the current file and its table stay.
  Press(form, "BitBtn1");
  EXPECT_EQ(proc().xls.XLSfileName, other);
  EXPECT_TRUE(host.prompt.boxes.empty());
}

TEST_F(XlsForm, AMissingFileIsReportedAndShowsNoTable) {
  const std::string missing = (dir / "gone.xlsx").string();
  proc().xls.XLSfileName = missing;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  // The missing file gives exactly one warning, with the full path in it.
  ASSERT_EQ(host.prompt.boxes.size(), 1u);
  EXPECT_EQ(host.prompt.boxes[0].kind, "warn");
  EXPECT_EQ(host.prompt.Last(), "Файла " + missing + " на указанном месте не обнаружено!");
  EXPECT_FALSE(proc().xls.loaded);
  // Nothing was read, so the grid has no rows.
  EXPECT_EQ(Grid(form)->model()->rowCount(), 0);
}

TEST_F(XlsForm, AFullVariableTableCreatesWhatFitsAndSaysSo) {
  // PVAdd returns 0 once the table is full, so this loop fills it up to kMaxVars.
  while (PVAdd(proc()) != 0) {
  }
  proc().PVs.Remove(proc().PVN());  // room for one
  proc().xls.XLSfileName = plant;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  // BitBtn4 is the CV mode, so the columns named below are marked CV.
  Press(form, "BitBtn4");
  for (auto [col, name] : {std::pair{1, "A1"}, {2, "B2"}}) {
    ClickCell(Grid(form), 3, col);
    Type(Child<QComboBox>(NameDialog(form), "ComboBox1")->lineEdit(), name);
    Click(Child<QPushButton>(NameDialog(form), "BitBtn1"));
  }
  form->close();
  // Only A1, the first pending variable, fits as variable kMaxVars. Column 2 stays unbound.
  EXPECT_EQ(proc().PVN(), kMaxVars);
  EXPECT_EQ(proc().PVs[kMaxVars].name, "A1");
  EXPECT_EQ(proc().PVs[kMaxVars].role, kRoleCV);
  EXPECT_EQ(XlsVarOfColumn(proc().xls, 2), 0);
  ASSERT_FALSE(host.prompt.boxes.empty());
  EXPECT_EQ(host.prompt.Last(),
            "В процессоре уже 100 переменных, больше добавить нельзя. Не созданы переменные: B2.");
}

TEST_F(XlsForm, ClicksAfterTheProcessorChangedChangeNothing) {
  proc().xls.XLSfileName = plant;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  // Processor 0 is current now, while the window still belongs to processor 1.
  host.ws.CurProc = 0;  // another (here: no) processor is current now
  Press(form, "Button1");
  ClickCell(Grid(form), 2, 1);
  // The click is refused with a message, and the title row stays unset.
  EXPECT_EQ(proc().xls.XLStitlerow, 0);
  EXPECT_EQ(host.prompt.Last(), "Окно было открыто для другого процессора. Ничего не изменено.");
}

// Opening for another processor first creates the first one's pending variables.
TEST_F(XlsForm, OtherProcessorFirstCreatesPendingVariables) {
  proc().xls.XLSfileName = plant;
  TFormXLS* form = OpenWindow();
  ASSERT_TRUE(form);
  Press(form, "BitBtn4");
  // Column 2 is bound as a CV named Temp2. The variable stays pending until the window is closed
  // or used for another processor.
  ClickCell(Grid(form), 3, 2);
  Type(Child<QComboBox>(NameDialog(form), "ComboBox1")->lineEdit(), "Temp2");
  Click(Child<QPushButton>(NameDialog(form), "BitBtn1"));

  // The new processor is number 2, and it becomes current below.
  ASSERT_EQ(ProcAdd(host.ws.Apps[1]), 2);
  host.ws.CurProc = 2;
  host.ShowPage(kPageProc);
  // The same window is reused for the new processor, and its pending variable goes to processor 1
  // first.
  ASSERT_EQ(OpenWindow(), form);
  ASSERT_EQ(proc().PVN(), 3);
  EXPECT_EQ(proc().PVs[3].name, "Temp2");
  EXPECT_EQ(proc().PVs[3].role, kRoleCV);
  // The new processor has no file, so the label says so and the grid is empty.
  EXPECT_EQ(Child<QLabel>(form, "Label1")->text(), "Файл не выбран");
  EXPECT_EQ(Grid(form)->model()->rowCount(), 0);
  form->close();
  // Nothing was pending for processor 2, so closing creates nothing there.
  EXPECT_EQ(host.ws.Apps[1].Procs[2].PVN(), 0);
  EXPECT_TRUE(host.prompt.boxes.empty());
}

TEST_F(XlsForm, ALargeTextTableLoadsThroughTheWorkerIntoTheGrid) {
  const std::string big = (dir / "big.txt").string();
  {
    std::string text;
    for (int r = 1; r <= 10000; ++r) {
      // Each value is its row times 100 plus its column. The last cell (row 10000, column 50) is
      // 1000050.
      for (int c = 1; c <= 50; ++c) text += std::to_string(r * 100 + c) + (c < 50 ? " " : "\n");
    }
    vantrel::testing::WriteFile(big, text);
  }
  proc().xls.XLSfileName = big;
  // The load runs with its progress window and fills the host's value table for processor 1.
  ASSERT_TRUE(LoadValueTableWithProgress(host));
  EXPECT_TRUE(XlsTableIsFor(host.ValueTable(), 1, proc()));
  EXPECT_EQ(proc().xls.XLSrows, 10000);
  EXPECT_EQ(proc().xls.XLScols, 50);
  TFormXLS* form = OpenWindow();  // the table is the processor's: no second load
  ASSERT_TRUE(form);
  // Grid sizes are 10000 + 2 rows and 50 + 1 columns. Workbook row 10000 sits in grid row 10001,
  // and column 50 in grid column 50.
  EXPECT_EQ(Grid(form)->model()->rowCount(), 10002);
  EXPECT_EQ(Grid(form)->model()->columnCount(), 51);
  EXPECT_EQ(CellText(Grid(form), 10001, 50), "1000050");
  EXPECT_TRUE(host.prompt.boxes.empty());
}

TEST_F(XlsForm, InterruptingALoadChangesNothingAndSaysNothing) {
  const std::string big = (dir / "big.txt").string();
  {
    std::string text;
    // Each of the 20000 lines has ten numbers: its row number and then 1 to 9.
    for (int r = 1; r <= 20000; ++r) text += std::to_string(r) + " 1 2 3 4 5 6 7 8 9\n";
    vantrel::testing::WriteFile(big, text);
  }
  proc().xls.XLSfileName = big;
  QString caption;
  // "Прервать" as soon as the progress window takes events; the reader may already be done.
  QTimer::singleShot(0, [&] {
    // The timer fires once the event loop runs during the load, and finds the visible progress
    // window among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* load = qobject_cast<TFormXLSload*>(w);
      if (!load || !load->isVisible()) continue;
      auto* button = Child<QPushButton>(load, "Button1");
      Click(button);
      caption = button->text();
    }
  });
  // The reader may finish before or after the click, so both outcomes are checked against each
  // other. Neither outcome shows a message.
  const bool loaded = LoadValueTableWithProgress(host);
  EXPECT_TRUE(host.prompt.boxes.empty());
  EXPECT_EQ(loaded, XlsTableIsFor(host.ValueTable(), 1, proc()));
  EXPECT_EQ(loaded, proc().xls.loaded);
  if (loaded) {
    // When the reading had already finished, the click did not cancel, and the button shows the
    // refusal caption.
    EXPECT_EQ(caption, "Нельзя уже!");
    EXPECT_EQ(proc().xls.XLSrows, 20000);
  } else {
    EXPECT_EQ(caption, "Прервать");
    // An interrupted load leaves the host's table empty.
    EXPECT_EQ(host.ValueTable().XLSrows(), 0);
  }
}

TEST(XlsLoadWindow, InterruptKeepsWhatIsAlreadyRead) {
  TFormXLSload load;
  EXPECT_EQ(load.windowTitle(), "Загрузка файла");
  // The progress window stays on top of other windows.
  EXPECT_TRUE(load.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  load.show();
  auto* button = Child<QPushButton>(&load, "Button1");
  EXPECT_EQ(button->text(), "Прервать");
  Click(button);
  // The click sets the cancel flag and disables the button.
  EXPECT_TRUE(load.CancelFlag().load());
  EXPECT_FALSE(button->isEnabled());

  TFormXLSload late;
  late.show();
  // Once every row is read, a click no longer cancels and only changes the caption.
  late.SetAllRead();
  auto* lateButton = Child<QPushButton>(&late, "Button1");
  Click(lateButton);
  EXPECT_FALSE(late.CancelFlag().load());
  EXPECT_EQ(lateButton->text(), "Нельзя уже!");
}

}  // namespace
}  // namespace vantrel::ui
