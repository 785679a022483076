// The graph report window offscreen: choosing series through the chooser, the page selector and
// relative mode, showing the window again, and the archive filter dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QGroupBox>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/archive.h"
#include "model/tables.h"
#include "model/text.h"
#include "reports/series_chooser.h"
#include "support/recording_page_host.h"
#include "support/widget_input.h"
#include "ui/charts/graph_report_form.h"
#include "ui/dialogs/archive_filter_form.h"
#include "ui/dialogs/var_load_form.h"
#include "ui/page_host.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;

ArchiveDateTime At(int minute) {
  return ArchiveDateTime{2024, 5, 17, 10, minute, 0};
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One processor with a CV "TI 1" and an MV "FC2" in its first set, and an archive of three rows.
class GraphWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A point as the decimal separator fixes how values are written and read. The relative-mode
    // axis labels such as "20.00" depend on it.
    SetDecimalSeparator('.');
    // Each test gets its own directory named after the test. It is removed first so files left by
    // an earlier run cannot show.
    dir_ = fs::temp_directory_path() /
           ("vantrel_graph_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    AppAddWithProcessor(host_.ws);
    TProcessor& proc = Proc();
    for (const auto& [name, role] : {std::pair{"TI 1", kRoleCV}, std::pair{"FC2", kRoleMV}}) {
      TPV& pv = proc.PVs[PVAdd(proc)];
      pv.name = name;
      pv.role = role;
    }
    // The set is filled by hand with both variables' Orders, then rebuilt.
    TVarSet& set = proc.VSs[1];
    set.VarN = 2;
    set.VarOrder[1] = proc.PVs[1].Order;
    set.VarOrder[2] = proc.PVs[2].Order;
    VSRebuild(proc, set);
    ArchiveState& archive = host_.run.archive;
    archive.ArchiveFileName = (dir_ / "arc.csv").string();
    archive.ArchiveReady = true;
    // Three rows are written at minutes 0, 1 and 2, with TI 1 at 10, 20, 30 and FC2 at 0, 1, 2. A
    // failed write stops the test inside SetUp.
    for (int i = 0; i < 3; ++i) {
      proc.PVs[1].ProcValue = 10 * (i + 1);
      proc.PVs[2].ProcValue = i;
      ASSERT_TRUE(ArchiveWriteRow(archive, host_.ws, At(i)).ok());
    }
    // The report window is made last, after the archive it reads already exists.
    form_ = std::make_unique<TFormGraphReport>(host_);
  }
  void TearDown() override {
    // The window is destroyed before its directory is removed. The error_code overload keeps a
    // failing removal from throwing during teardown.
    form_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  TProcessor& Proc() { return host_.ws.Apps[1].Procs[1]; }
  // The report window's widget of this object name.
  template <class W>
  W* Widget(const char* name) {
    return Child<W>(form_.get(), name);
  }

  // findText matches exactly. setCurrentIndex alone does not emit activated, so the signal is
  // emitted as a user's choice would. A missing text fails and returns early.
  static void Pick(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
  }
  // Fills the chooser's lists for one variable and parameter and clicks "Добавить".
  static void AddSeries(TFormVarLoad* chooser, const QString& type, const QString& var,
                        const QString& param) {
    // The lists are picked top to bottom because each choice fills the list below it. Processor
    // and set simply take their first entries.
    SeriesFieldsBox* f = Child<SeriesFieldsBox>(chooser, "chooserFields");
    for (const char* first : {"seriesProcessor", "seriesSet"}) {
      QComboBox* list = Child<QComboBox>(f, first);
      Pick(list, list->itemText(0));
    }
    Pick(Child<QComboBox>(f, "seriesType"), type);
    Pick(Child<QComboBox>(f, "seriesVariable"), var);
    Pick(Child<QComboBox>(f, "seriesParameter"), param);
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserAdd"), Qt::LeftButton);
  }
  // Runs "Выбрать переменные" with `script` acting on the open chooser.
  void ChooseWith(const std::function<void(TFormVarLoad*)>& script) {
    // The script is queued before the click and runs from the event loop once the click has opened
    // the chooser. It must end with a button that closes the chooser, because the click returns
    // only then.
    TFormVarLoad* chooser = form_->Chooser();
    QTimer::singleShot(0, chooser, [chooser, script] { script(chooser); });
    QTest::mouseClick(Widget<QPushButton>("graphChoose"), Qt::LeftButton);
  }
  std::vector<double> ChartY(int k) const {
    std::vector<double> y;
    // These are the y values of the k-th series drawn on the current page.
    for (const QPointF& p : form_->Series()[static_cast<size_t>(k)]->points()) y.push_back(p.y());
    return y;
  }

  RecordingPageHost host_;
  fs::path dir_;
  std::unique_ptr<TFormGraphReport> form_;
};

TEST_F(GraphWindow, ChooserFollowsCascadeRefusesIncompleteRows) {
  TFormVarLoad* chooser = form_->Chooser();
  SeriesFieldsBox* f = Child<SeriesFieldsBox>(chooser, "chooserFields");
  // Resetting puts the fields in a fresh state before the cascade is driven by hand.
  f->Reset(ChooserNextColour({}));
  QComboBox* procs = Child<QComboBox>(f, "seriesProcessor");
  QComboBox* sets = Child<QComboBox>(f, "seriesSet");
  QComboBox* types = Child<QComboBox>(f, "seriesType");
  QComboBox* vars = Child<QComboBox>(f, "seriesVariable");
  QComboBox* params = Child<QComboBox>(f, "seriesParameter");
  EXPECT_EQ(procs->count(), 1);
  Pick(procs, procs->itemText(0));
  Pick(sets, sets->itemText(0));
  ASSERT_EQ(types->count(), 2);  // CV and MV only, CV first
  EXPECT_EQ(types->itemText(0), "CV");
  EXPECT_EQ(types->itemText(1), "MV");
  Pick(types, "MV");
  ASSERT_EQ(vars->count(), 1);
  EXPECT_EQ(vars->itemText(0), "FC2");
  // With no parameter chosen, "Добавить" refuses the row and asks for every field.
  QTest::mouseClick(Child<QPushButton>(chooser, "chooserAdd"), Qt::LeftButton);
  EXPECT_EQ(host_.prompt.Last(), "Заполните все поля!");
  // Choosing another set empties the lists below it.
  Pick(vars, "FC2");
  EXPECT_GT(params->count(), 0);
  Pick(sets, sets->itemText(0));
  EXPECT_EQ(vars->count(), 0);
  EXPECT_EQ(params->count(), 0);
  // The swatch's colour goes into the row.
  chooser->SetColourChooser([](Rgb, QPoint) { return std::optional<Rgb>(Rgb{0, 255, 0}); });
  QTest::mouseClick(Child<QPushButton>(f, "seriesColour"), Qt::LeftButton);
  AddSeries(chooser, "CV", "TI 1", "ProcValue");
  ASSERT_EQ(chooser->Rows().size(), 1u);
  EXPECT_EQ(chooser->Rows()[0][kChoiceColour], "#00ff00");
  chooser->ClearRows();
  // Ten rows at most: the eleventh is an error box.
  for (int i = 0; i < 10; ++i) AddSeries(chooser, "CV", "TI 1", "ProcValue");
  EXPECT_EQ(chooser->Rows().size(), 10u);
  AddSeries(chooser, "CV", "TI 1", "SV");
  EXPECT_EQ(chooser->Rows().size(), 10u);
  EXPECT_EQ(host_.prompt.boxes.back().kind, "warn");
  EXPECT_EQ(host_.prompt.Last(), "Достигнуто максимальное количество переменных!");
  // Removing asks first; Cancel keeps the row.
  host_.prompt.answers = {false, true};
  chooser->RemoveRow(2);
  EXPECT_EQ(host_.prompt.Last(), "Удалить переменную TI 1.ProcValue?");
  EXPECT_EQ(chooser->Rows().size(), 10u);
  chooser->RemoveRow(2);
  EXPECT_EQ(chooser->Rows().size(), 9u);
  chooser->RemoveRow(0);  // the title row is no row
  EXPECT_EQ(chooser->Rows().size(), 9u);
}

// New series get distinct plot colours, and the parameter list shows whole names.
TEST_F(GraphWindow, NewSeriesGetDistinctColoursWholeNames) {
  ChooseWith([](TFormVarLoad* chooser) {
    AddSeries(chooser, "CV", "TI 1", "ProcValue");
    AddSeries(chooser, "CV", "TI 1", "CalcValue");
    ASSERT_EQ(chooser->Rows().size(), 2u);
    // The parameter list's pop-up is wide enough for its longest name, each name whole.
    QComboBox* params =
        Child<QComboBox>(Child<SeriesFieldsBox>(chooser, "chooserFields"), "seriesParameter");
    QAbstractItemView* list = params->view();
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    // The pop-up is never narrower than its widest entry, and names are not elided. The full name
    // also sits in the tooltip.
    EXPECT_GE(list->minimumWidth(), list->sizeHintForColumn(0));
    const int corr = params->findText("CorrValue");
    ASSERT_GE(corr, 0);
    EXPECT_EQ(params->itemData(corr, Qt::ToolTipRole).toString(), "CorrValue");
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserSave"), Qt::LeftButton);
  });
  ASSERT_EQ(form_->Series().size(), 2u);
  const QColor first = form_->Series()[0]->pen().color();
  const QColor second = form_->Series()[1]->pen().color();
  EXPECT_NE(first, second);
  for (const QColor& c : {first, second}) {
    // Not a grey: the channels differ, so the line shows on the white chart.
    EXPECT_GT(std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}),
              40)
        << c.name().toStdString();
  }
}

TEST_F(GraphWindow, WindowFitsALaptopScreen) {
  form_->ShowReport();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const QRect screen = form_->screen()->availableGeometry();
  // The checks below assume an available area 1366 pixels wide. Any other screen size stops the
  // test here.
  ASSERT_EQ(screen.width(), 1366);
  // The frame, and with it the title bar's close button, lies on the screen...
  EXPECT_TRUE(screen.contains(form_->frameGeometry())) << form_->frameGeometry().width();
  // ...and the controls at the bar's right end are inside the window, not cut off.
  for (QWidget* w : std::initializer_list<QWidget*>{Widget<QSpinBox>("graphPage"),
                                                    Widget<QPushButton>("graphTimeRange")}) {
    // The widget's rectangle is mapped into the window's coordinates so it can be compared with
    // the window's own rectangle.
    const QRect inWindow(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(form_->rect().contains(inWindow)) << w->metaObject()->className();
  }
}

TEST_F(GraphWindow, ChosenSeriesShowTheArchiveHistoryAndGrowOnline) {
  ChooseWith([](TFormVarLoad* chooser) {
    AddSeries(chooser, "CV", "TI 1", "ProcValue");
    AddSeries(chooser, "MV", "FC2", "ProcValue");
    ASSERT_EQ(chooser->Rows().size(), 2u);
    // The order column holds FC2's Order, 4, not its position in the table, 2.
    EXPECT_EQ(chooser->Rows()[1][kChoiceOrder], "4");
    EXPECT_EQ(chooser->Rows()[1][kChoiceProcIndex], "1");
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserSave"), Qt::LeftButton);
  });
  ASSERT_EQ(form_->Series().size(), 2u);
  EXPECT_EQ(form_->Series()[0]->name(), "TI 1.ProcValue");
  EXPECT_EQ(ChartY(0), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(ChartY(1), (std::vector<double>{0, 1, 2}));
  EXPECT_TRUE(form_->Chooser()->Rows().empty());  // the chooser is emptied after the choice
  EXPECT_EQ(Widget<QTableView>("graphGrid")->model()->rowCount(), 3);
  EXPECT_EQ(Widget<QTableView>("graphGrid")->model()->index(1, 1).data().toString().toStdString(),
            "Процессор1.Набор.TI1.ProcValue");
  EXPECT_EQ(Widget<QTableView>("graphGrid")->model()->index(1, 3).data().toString(), "30");
  // The time axis spans the points.
  EXPECT_EQ(
      form_->TimeAxis()->max().toMSecsSinceEpoch() - form_->TimeAxis()->min().toMSecsSinceEpoch(),
      120000);

  Proc().PVs[1].ProcValue = 99;
  // Online appends a point at minute 3 with the current value of 99, and the grid's value cell
  // follows.
  form_->Online(At(3));
  EXPECT_EQ(ChartY(0), (std::vector<double>{10, 20, 30, 99}));
  EXPECT_EQ(Widget<QTableView>("graphGrid")->model()->index(1, 3).data().toString(), "99");

  // Cancelling the chooser keeps the page as it was.
  ChooseWith([](TFormVarLoad* chooser) {
    // Reopening the chooser offers the page's rows. Cancel leaves both series in place.
    EXPECT_EQ(chooser->Rows().size(), 2u);  // the page's rows are offered
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserCancel"), Qt::LeftButton);
  });
  EXPECT_EQ(form_->Series().size(), 2u);
}

TEST_F(GraphWindow, ChoosingIsRefusedWithoutAnArchive) {
  // Without a ready archive, the choose button only warns and opens nothing.
  host_.run.archive.ArchiveReady = false;
  QTest::mouseClick(Widget<QPushButton>("graphChoose"), Qt::LeftButton);
  EXPECT_EQ(host_.prompt.Last(), "Архив не найден!");
}

TEST_F(GraphWindow, PageSelectorAndModesActOnThePageDrawn) {
  ChooseWith([](TFormVarLoad* chooser) {
    AddSeries(chooser, "CV", "TI 1", "ProcValue");
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserSave"), Qt::LeftButton);
  });
  // Page 4 has no series, so the relative button leaves the page in absolute mode.
  Widget<QSpinBox>("graphPage")->setValue(4);
  EXPECT_EQ(form_->Report().CurrentPage, 4);
  EXPECT_TRUE(form_->Series().empty());
  QTest::mouseClick(Widget<QPushButton>("graphRelative"),
                    Qt::LeftButton);  // no series: nothing happens
  EXPECT_TRUE(form_->Report().AbsoluteMode());

  Widget<QSpinBox>("graphPage")->setValue(0);
  ASSERT_EQ(form_->Series().size(), 1u);
  QTest::mouseClick(Widget<QPushButton>("graphRelative"), Qt::LeftButton);
  // Relative mode maps 10..30 onto −80..80, with the midpoint 20 at 0. The value axis then starts
  // at −100.
  EXPECT_EQ(ChartY(0), (std::vector<double>{-80, 0, 80}));
  EXPECT_EQ(form_->ValueAxis()->min(), -100);
  EXPECT_EQ(form_->Chart()->title(), "TI 1.ProcValue");
  // The value axis reads in the emphasised series' real values: 10..30 spread over -80..80.
  QCategoryAxis* real = nullptr;
  // The last visible category axis on the vertical side carries the real values in place of the
  // hidden value-axis labels.
  for (QAbstractAxis* a : form_->Chart()->axes(Qt::Vertical)) {
    if (auto* c = qobject_cast<QCategoryAxis*>(a); c && c->isVisible()) real = c;
  }
  ASSERT_NE(real, nullptr);
  QStringList labels = real->categoriesLabels();
  for (QString& l : labels) l = l.trimmed();
  EXPECT_TRUE(labels.contains("20.00")) << labels.join("|").toStdString();  // axis value 0
  EXPECT_FALSE(form_->ValueAxis()->labelsVisible());
  // Leaving the page brings its points back to real values.
  Widget<QSpinBox>("graphPage")->setValue(1);
  Widget<QSpinBox>("graphPage")->setValue(0);
  EXPECT_TRUE(form_->Report().AbsoluteMode());
  EXPECT_EQ(ChartY(0), (std::vector<double>{10, 20, 30}));
  // Relative, then the absolute button: real values again, title hidden.
  QTest::mouseClick(Widget<QPushButton>("graphRelative"), Qt::LeftButton);
  QTest::mouseClick(Widget<QPushButton>("graphAbsolute"), Qt::LeftButton);
  EXPECT_EQ(ChartY(0), (std::vector<double>{10, 20, 30}));
  EXPECT_TRUE(form_->Chart()->title().isEmpty());
  EXPECT_TRUE(form_->ValueAxis()->labelsVisible());
  // Scale buttons: the time button keeps the minimum, the value button scales the maximum.
  const qint64 lo = form_->TimeAxis()->min().toMSecsSinceEpoch();
  QTest::mouseClick(Widget<QPushButton>("graphTimeZoomIn"), Qt::LeftButton);
  EXPECT_EQ(form_->TimeAxis()->min().toMSecsSinceEpoch(), lo);
  // Zooming in on time keeps the minimum and shortens the span by a factor of 0.8, so 120000
  // becomes 96000.
  EXPECT_EQ(form_->TimeAxis()->max().toMSecsSinceEpoch() - lo, 96000);
  const double ymax = form_->ValueAxis()->max();
  QTest::mouseClick(Widget<QPushButton>("graphValueZoomOut"), Qt::LeftButton);
  // Zooming out on value multiplies the maximum by 1.2.
  EXPECT_DOUBLE_EQ(form_->ValueAxis()->max(), ymax * 1.2);
}

TEST_F(GraphWindow, CursorReadoutAndLegendCheckBoxes) {
  ChooseWith([](TFormVarLoad* chooser) {
    AddSeries(chooser, "CV", "TI 1", "ProcValue");
    AddSeries(chooser, "MV", "FC2", "ProcValue");
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserSave"), Qt::LeftButton);
  });
  form_->ShowReport();
  QCoreApplication::processEvents();
  QLineSeries* first = form_->Series()[0];
  // Half a minute after the second row: each series reads its second point.
  const QPointF p = first->at(1) + QPointF(30000, 0);
  form_->CursorAt(form_->Chart()->mapToPosition(p, first));
  const GraphChartView::Readout& r = form_->View()->readout;
  ASSERT_TRUE(r.shown);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"17.05.2024 10:01:30", "TI 1.ProcValue: 20",
                                               "FC2.ProcValue: 1"}));
  // Outside the plot the readout stays hidden.
  form_->CursorAt(QPointF(-5, -5));
  EXPECT_FALSE(form_->View()->readout.shown);
  // A cleared legend box hides its series and leaves it out of the readout.
  const auto markers = form_->Chart()->legend()->markers(first);
  ASSERT_EQ(markers.size(), 1);
  // The marker click hides its series while the marker stays visible. The readout then holds only
  // the time and the other series.
  emit markers[0]->clicked();
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(markers[0]->isVisible());
  form_->CursorAt(form_->Chart()->mapToPosition(p, first));
  EXPECT_EQ(form_->View()->readout.lines.size(), 2u);
}

TEST_F(GraphWindow, RowEditorColoursAndTimeRange) {
  // The window's colour function returns blue, which is used later when the swatch cell is
  // clicked.
  form_->SetColourChooser([](Rgb, QPoint) { return std::optional<Rgb>(Rgb{0, 0, 255}); });
  ChooseWith([](TFormVarLoad* chooser) {
    AddSeries(chooser, "CV", "TI 1", "ProcValue");
    // The editor opens on the row's choices; "Сохранить" stores what its fields hold.
    auto* editor = Child<TForm11>(chooser, "seriesEditor");
    // EditRow returns only when the editor closes, so the editor's script is queued before the
    // call. Row numbers count the title row, so 1 edits Rows()[0].
    QTimer::singleShot(0, editor, [editor] {
      SeriesFieldsBox* f = Child<SeriesFieldsBox>(editor, "editorFields");
      EXPECT_EQ(Child<QComboBox>(f, "seriesVariable")->currentText(), "TI 1");
      EXPECT_EQ(Child<QComboBox>(f, "seriesParameter")->currentText(), "ProcValue");
      Pick(Child<QComboBox>(f, "seriesParameter"), "SV");
      Child<QLineEdit>(f, "seriesUnit")->setText("°C");
      QTest::mouseClick(Child<QPushButton>(editor, "editorSave"), Qt::LeftButton);
    });
    chooser->EditRow(1);
    ASSERT_EQ(chooser->Rows().size(), 1u);
    EXPECT_EQ(chooser->Rows()[0][kChoiceParameter], "SV");
    EXPECT_EQ(chooser->Rows()[0][kChoiceUnit], "°C");
    // "Отмена" of the editor changes nothing.
    QTimer::singleShot(0, editor, [editor] {
      Pick(Child<QComboBox>(editor, "seriesParameter"), "ProcValue");
      QTest::mouseClick(Child<QPushButton>(editor, "editorCancel"), Qt::LeftButton);
    });
    chooser->EditRow(1);
    EXPECT_EQ(chooser->Rows()[0][kChoiceParameter], "SV");
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserSave"), Qt::LeftButton);
  });
  ASSERT_EQ(form_->Series().size(), 1u);
  EXPECT_EQ(form_->Series()[0]->name(), "TI 1.SV");
  // A click on the swatch cell recolours the grid row, the choice and the chart's line.
  const QModelIndex swatch = Widget<QTableView>("graphGrid")->model()->index(1, 0);
  emit Widget<QTableView>("graphGrid")->clicked(swatch);
  EXPECT_EQ(form_->Report().Shown().SeriesChoice[0][kChoiceColour], "#0000ff");
  EXPECT_EQ(form_->Series()[0]->pen().color(), QColor(0, 0, 255));
  // The time range dialog sets a manual range; "Отмена" leaves the axis alone.
  GraphTimeRangeDialog* range = form_->TimeRange();
  // The range dialog's script is queued before the button opens it. Ok sets both ends of the time
  // axis.
  QTimer::singleShot(0, range, [range] {
    Child<QDateEdit>(range, "rangeStartDate")->setDate(QDate(2024, 5, 17));
    Child<QTimeEdit>(range, "rangeStartTime")->setTime(QTime(9, 0, 0));
    Child<QDateEdit>(range, "rangeEndDate")->setDate(QDate(2024, 5, 18));
    Child<QTimeEdit>(range, "rangeEndTime")->setTime(QTime(11, 30, 0));
    QTest::mouseClick(Child<QPushButton>(range, "rangeOk"), Qt::LeftButton);
  });
  QTest::mouseClick(Widget<QPushButton>("graphTimeRange"), Qt::LeftButton);
  EXPECT_EQ(form_->TimeAxis()->min(), QDateTime(QDate(2024, 5, 17), QTime(9, 0, 0)));
  EXPECT_EQ(form_->TimeAxis()->max(), QDateTime(QDate(2024, 5, 18), QTime(11, 30, 0)));
  QTimer::singleShot(0, range, [range] {
    Child<QTimeEdit>(range, "rangeStartTime")->setTime(QTime(1, 0, 0));
    QTest::mouseClick(Child<QPushButton>(range, "rangeCancel"), Qt::LeftButton);
  });
  QTest::mouseClick(Widget<QPushButton>("graphTimeRange"), Qt::LeftButton);
  EXPECT_EQ(form_->TimeAxis()->min(), QDateTime(QDate(2024, 5, 17), QTime(9, 0, 0)));
  // Live points do not move a range the user set.
  form_->Online(At(3));
  EXPECT_EQ(form_->TimeAxis()->max(), QDateTime(QDate(2024, 5, 18), QTime(11, 30, 0)));
}

TEST_F(GraphWindow, ShowingTheWindowDrawsPageZero) {
  ChooseWith([](TFormVarLoad* chooser) {
    AddSeries(chooser, "CV", "TI 1", "ProcValue");
    QTest::mouseClick(Child<QPushButton>(chooser, "chooserSave"), Qt::LeftButton);
  });
  form_->ShowReport();
  Widget<QSpinBox>("graphPage")->setValue(6);
  // Page 6 has no series, so this click changes nothing.
  QTest::mouseClick(Widget<QPushButton>("graphRelative"),
                    Qt::LeftButton);  // page 6 is empty: nothing
  form_->hide();
  Widget<QSpinBox>("graphPage")->setValue(0);
  QTest::mouseClick(Widget<QPushButton>("graphRelative"), Qt::LeftButton);
  // With signals blocked, the spin box reads 9 but the page never changes. ShowReport alone must
  // put the box back to 0 and absolute mode.
  Widget<QSpinBox>("graphPage")->blockSignals(true);
  Widget<QSpinBox>("graphPage")->setValue(9);
  Widget<QSpinBox>("graphPage")->blockSignals(false);
  form_->ShowReport();
  EXPECT_EQ(Widget<QSpinBox>("graphPage")->value(), 0);
  EXPECT_EQ(form_->Report().CurrentPage, 0);
  EXPECT_TRUE(form_->Report().AbsoluteMode());
  EXPECT_EQ(ChartY(0), (std::vector<double>{10, 20, 30}));
}

TEST_F(GraphWindow, FilterDialogWritesTheMaskedColumnsOfThePeriod) {
  const fs::path mask = dir_ / "mask.txt";
  // The mask names SystemTime and, after trimming spaces, PV.ProcValue. The output keeps exactly
  // the time column and both PV ProcValue columns.
  std::ofstream(mask) << "SystemTime\r\n  PV.ProcValue \r\n";
  ArchiveFilterDialog dialog(host_);
  dialog.show();
  EXPECT_EQ(Child<QDateEdit>(&dialog, "archiveFromDate")->date(), QDate::currentDate());
  // The dialog opens on today's date, with the end time preset to 12:00.
  EXPECT_EQ(Child<QTimeEdit>(&dialog, "archiveToTime")->time(), QTime(12, 0, 0));
  EXPECT_FALSE(Child<QGroupBox>(&dialog, "archivePeriod")->isVisible());
  Child<QCheckBox>(&dialog, "archivePeriodOn")->setChecked(true);
  EXPECT_TRUE(Child<QGroupBox>(&dialog, "archivePeriod")->isVisible());

  host_.prompt.openPaths = {mask.string()};
  QTest::mouseClick(Child<QPushButton>(&dialog, "archiveBrowse"), Qt::LeftButton);
  EXPECT_EQ(Child<QLineEdit>(&dialog, "archiveMask")->text().toStdString(), mask.string());
  Child<QDateEdit>(&dialog, "archiveFromDate")->setDate(QDate(2024, 5, 17));
  Child<QDateEdit>(&dialog, "archiveToDate")->setDate(QDate(2024, 5, 17));
  // The period runs from 10:00:30 to 10:02:00. The 10:00 row falls before it, and the 10:02 row at
  // the end is kept.
  Child<QTimeEdit>(&dialog, "archiveFromTime")->setTime(QTime(10, 0, 30));
  Child<QTimeEdit>(&dialog, "archiveToTime")->setTime(QTime(10, 2, 0));
  // The path is given without an extension, and the file is written as out.csv.
  host_.prompt.savePaths = {Prompter::SaveChoice{(dir_ / "out").string(), false}};
  QTest::mouseClick(Child<QPushButton>(&dialog, "archiveSave"), Qt::LeftButton);
  EXPECT_EQ(host_.prompt.Last(), "Файл \"out.csv\" успешно сохранен");
  const std::string out = ReadAll(dir_ / "out.csv");
  EXPECT_EQ(out,
            "SystemTime;App1.Processor1.PV3.ProcValue;App1.Processor1.PV4.ProcValue;\r\n"
            "17.05.2024/10:01:00;20;1;\r\n"
            "17.05.2024/10:02:00;30;2;\r\n");
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(GraphWindow, FilterDialogCancelledOrWithoutMaskWritesNothing) {
  ArchiveFilterDialog dialog(host_);
  // With no queued save path the save dialog counts as cancelled. Nothing is written and no box is
  // shown.
  QTest::mouseClick(Child<QPushButton>(&dialog, "archiveSave"),
                    Qt::LeftButton);  // the save dialog cancelled
  EXPECT_TRUE(host_.prompt.boxes.empty());
  host_.prompt.savePaths = {Prompter::SaveChoice{(dir_ / "out.csv").string(), false}};
  // With a path but no mask, the dialog warns and writes no file.
  QTest::mouseClick(Child<QPushButton>(&dialog, "archiveSave"), Qt::LeftButton);
  ASSERT_EQ(host_.prompt.boxes.size(), 1u);
  EXPECT_EQ(host_.prompt.boxes[0].kind, "warn");
  EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
  // "Выбрать архив" makes the chosen file the run's archive.
  host_.prompt.openPaths = {(dir_ / "other.csv").string()};
  QTest::mouseClick(Child<QPushButton>(&dialog, "archiveChoose"), Qt::LeftButton);
  EXPECT_EQ(host_.run.archive.ArchiveFileName, (dir_ / "other.csv").string());
}

}  // namespace
}  // namespace vantrel::ui
