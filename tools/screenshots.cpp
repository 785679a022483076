// Takes the README's screenshots of the workbench: the demo heater's relation matrix with the
// step response of a selected relation, the same matrix as a matrix of step responses, the
// checks of its gains with a relative gain array, the trend charts after the demo run with its
// scenario (with their limit and target lines), the graph report "Графики" of that run with two
// pages of series (the CVs, then the MVs), and the identification of the outlet temperature's
// relations from the recorded step test.
// Drives a real main window of 1366 x 768 as a user would; run it under Xvfb or on the offscreen
// platform: scripts/screenshots. A new picture is one more function in kPictures.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "editing/xls_bindings.h"
#include "import/xls_marking.h"
#include "import/xls_table.h"
#include "model/datetime.h"
#include "model/text.h"
#include "sim/simulated_clock.h"
#include "ui/charts/graph_report_form.h"
#include "ui/charts/trend_charts.h"
#include "ui/dialogs/var_load_form.h"
#include "ui/main_form.h"
#include "ui/pages/ident_tab.h"
#include "ui/pages/sim_page.h"
#include "ui/pages/tun_page.h"
#include "ui/prompter.h"

namespace {

using vantrel::ui::Prompter;

// Answers every box with yes and every open dialog with one prepared file.
class ToolPrompter final : public Prompter {
 public:
  std::string openPath;
  void Inform(const std::string& text) override { std::cerr << text << '\n'; }
  void Warn(const std::string& text) override { std::cerr << text << '\n'; }
  bool Confirm(const std::string&) override { return true; }
  bool Ask(const std::string&) override { return true; }
  int Choose(const std::string&, const std::vector<std::string>&, int escape) override {
    return escape;
  }
  std::optional<std::string> ChooseOpen(const std::string&) override { return openPath; }
  std::optional<SaveChoice> ChooseSave(const std::string&) override { return std::nullopt; }
};

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool OpenNode(QTreeWidget* tree, const QString& text) {
  const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  if (items.isEmpty()) return false;
  tree->setCurrentItem(items.first());
  emit tree->itemClicked(items.first(), 0);
  Settle();
  return true;
}

bool Pick(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text);
  if (i < 0) return false;
  combo->setCurrentIndex(i);
  emit combo->activated(i);
  return true;
}

// "Выбрать переменные" of the graph report for the page drawn: `param` of each variable of `type`
// in `names`, each in its own colour, then "Сохранить".
bool ChooseSeries(vantrel::ui::TFormGraphReport& report, const QString& type, const QString& param,
                  const std::vector<std::pair<QString, vantrel::Rgb>>& names) {
  vantrel::ui::TFormVarLoad* chooser = report.Chooser();
  bool ok = true;
  QTimer::singleShot(0, chooser, [&, param] {
    auto* f = chooser->findChild<vantrel::ui::SeriesFieldsBox*>("chooserFields");
    const auto list = [f](const char* name) { return f->findChild<QComboBox*>(name); };
    for (const auto& [name, colour] : names) {
      chooser->SetColourChooser(
          [c = colour](vantrel::Rgb, QPoint) { return std::optional<vantrel::Rgb>(c); });
      f->findChild<QPushButton*>("seriesColour")->click();
      ok = ok && Pick(list("seriesProcessor"), list("seriesProcessor")->itemText(0)) &&
           Pick(list("seriesSet"), list("seriesSet")->itemText(0)) &&
           Pick(list("seriesType"), type) && Pick(list("seriesVariable"), name) &&
           Pick(list("seriesParameter"), param);
      chooser->findChild<QPushButton*>("chooserAdd")->click();
    }
    chooser->findChild<QPushButton*>("chooserSave")->click();
  });
  report.findChild<QPushButton*>("graphChoose")->click();
  return ok && report.Series().size() == names.size();
}

// The table window's marking of the recorded step test, as the engineer leaves it: the file
// loaded, its title row and first data row marked, each column bound to the variable its title
// names.
bool MarkStepTest(vantrel::ui::TMainForm& form, const std::filesystem::path& table) {
  vantrel::TProcessor* proc = form.Ws().CurrentProc();
  if (!proc || !vantrel::XlsChooseFile(*proc, table.string())) return false;
  vantrel::CellTextOptions text;
  text.separator = vantrel::DecimalSeparator();
  text.dates = vantrel::DateTimeFormatFromLocale();
  if (!vantrel::XlsLoadTable(form.Ws().CurApp, *proc, form.ValueTable(), text).ok()) return false;
  proc->xls.XLStitlerow = 1;
  proc->xls.XLSDataRow = 2;
  for (int col = 1; col <= proc->xls.XLScols; ++col) {
    const std::string title = form.ValueTable().Cell(col, 2);
    for (int pos = 1; pos <= proc->PVN(); ++pos) {
      if (proc->PVs[pos].name == title) {
        vantrel::XlsBindColumn(proc->xls, col, pos, proc->PVs[pos].Order);
      }
    }
  }
  return true;
}

bool Save(QWidget* window, const std::filesystem::path& path) {
  Settle();
  if (window->grab().save(QString::fromStdString(path.string()))) {
    std::cout << "wrote " << path.string() << '\n';
    return true;
  }
  std::cerr << "could not write " << path.string() << '\n';
  return false;
}

// Every picture is taken on the screen most of the workbench's users have: the program's main
// window fills it, and scripts/screenshots gives the virtual X server the same size.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

// What the pictures are taken from: one main window with the demo heater open, driven from one
// picture to the next.
struct Shots {
  ToolPrompter& prompter;
  vantrel::ui::TMainForm& form;
  QTreeWidget& tree;
  std::filesystem::path source, out;
};

// The relation matrix, "Объект", with the first relation selected and its step response.
bool MatrixPicture(Shots& s) {
  if (!OpenNode(&s.tree, "Модель печи")) return false;
  auto* tun = s.form.findChild<vantrel::ui::RelationMatrixPage*>();
  if (!tun) return false;
  if (auto* tabs = tun->findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
  if (auto* grid = tun->findChild<QTableView*>("StringGrid6")) {
    grid->setCurrentIndex(grid->model()->index(1, 1));
  }
  return Save(&s.form, s.out / "window-matrix.png");
}

// The same matrix as step responses, "Переходные характеристики".
bool CurvesMatrixPicture(Shots& s) {
  auto* tun = s.form.findChild<vantrel::ui::RelationMatrixPage*>();
  if (!tun) return false;
  if (auto* tabs = tun->findChild<QTabWidget*>("TunTabs")) {
    for (int k = 0; k < tabs->count(); ++k) {
      if (tabs->tabText(k) == "Переходные характеристики") tabs->setCurrentIndex(k);
    }
  }
  return Save(&s.form, s.out / "window-curves-matrix.png");
}

// The matrix's "Параметры": the checks of its gains, and the relative gain array of FIC101 and
// FIC102 against TI301 and AI302.
bool GainChecksPicture(Shots& s) {
  if (!OpenNode(&s.tree, "Модель печи")) return false;
  auto* tun = s.form.findChild<vantrel::ui::RelationMatrixPage*>();
  if (!tun) return false;
  if (auto* tabs = tun->findChild<QTabWidget*>()) tabs->setCurrentIndex(0);
  const auto tick = [tun](const char* list, const QStringList& names) {
    auto* items = tun->findChild<QListWidget*>(list);
    if (!items) return false;
    for (const QString& name : names) {
      const QList<QListWidgetItem*> found = items->findItems(name, Qt::MatchExactly);
      if (found.isEmpty()) return false;
      found.first()->setCheckState(Qt::Checked);
    }
    return true;
  };
  auto* calc = tun->findChild<QPushButton*>("RgaCalc");
  if (!calc || !tick("RgaMVs", {"FIC101", "FIC102"}) || !tick("RgaCVs", {"TI301", "AI302"})) {
    return false;
  }
  calc->click();
  return Save(&s.form, s.out / "window-gain-checks.png");
}

// The simulation page: the demo scenario opened, 300 timed steps, then the trend charts with
// their limit and target lines.
bool TrendsPicture(Shots& s) {
  if (!OpenNode(&s.tree, "Симуляция")) return false;
  auto* sim = s.form.findChild<vantrel::ui::SimulationPage*>();
  if (!sim) return false;
  s.prompter.openPath = (s.source / "examples/heater.scn").string();
  sim->findChild<QToolButton*>("scenarioOpen")->click();
  sim->Tabs()->setCurrentWidget(sim->Trends());
  if (auto* columns = sim->Trends()->findChild<QComboBox*>("trendColumns")) {
    columns->setCurrentText("3");
    emit columns->activated(columns->currentIndex());
  }
  // The limits and the steady-state targets as dashed lines beside the values.
  for (const char* guide : {"trendLimitLines", "trendTargetLine"}) {
    if (auto* box = sim->Trends()->findChild<QCheckBox*>(guide)) box->setChecked(true);
  }
  // The ticks come back to back; the archive is stamped as if the timer had waited a second.
  vantrel::SimulatedClock clock;
  sim->SetClock([&clock] { return clock.Now(); });
  sim->findChild<QPushButton*>("simStart")->click();
  for (int i = 0; i < 300; ++i) {
    clock.Advance(1000);
    sim->RunTimerTick();
  }
  sim->findChild<QPushButton*>("simStop")->click();
  sim->Trends()->Flush();
  return Save(&s.form, s.out / "window-trends.png");
}

// The graph report of the run, read back from its archive: the CVs' corrected predictions on
// page 0, the MVs on page 1, each page relative (scaled to one axis).
bool GraphReportPictures(Shots& s) {
  auto* sim = s.form.findChild<vantrel::ui::SimulationPage*>();
  if (!sim) return false;
  sim->findChild<QPushButton*>("simTrends")->click();
  Settle();
  auto* report = s.form.findChild<vantrel::ui::TFormGraphReport*>();
  if (!report) return false;
  report->resize(kScreenWidth, kScreenHeight);
  if (!ChooseSeries(*report, "CV", "CorrValue",
                    {{"TI301", {200, 0, 0}},
                     {"AI302", {0, 120, 0}},
                     {"PI303", {0, 0, 200}},
                     {"TI304", {160, 0, 160}}})) {
    std::cerr << "could not choose the CVs of the graph report\n";
    return false;
  }
  report->findChild<QPushButton*>("graphRelative")->click();  // four scales on one axis
  if (!Save(report, s.out / "window-graph-report-page0.png")) return false;
  report->findChild<QSpinBox*>("graphPage")->setValue(1);
  if (!ChooseSeries(
          *report, "MV", "ProcValue",
          {{"FIC101", {200, 90, 0}}, {"FIC102", {0, 140, 140}}, {"HIC103", {90, 90, 90}}})) {
    std::cerr << "could not choose the MVs of the graph report\n";
    return false;
  }
  report->findChild<QPushButton*>("graphRelative")->click();
  return Save(report, s.out / "window-graph-report-page1.png");
}

// The outlet temperature's relations identified from the recorded step test, on the simulation
// page's "Идентификация". It marks the application changed.
bool IdentificationPicture(Shots& s) {
  if (!MarkStepTest(s.form, s.source / "examples/heater_step_test.txt")) {
    std::cerr << "could not mark the step test\n";
    return false;
  }
  if (!OpenNode(&s.tree, "Симуляция")) return false;
  auto* sim = s.form.findChild<vantrel::ui::SimulationPage*>();
  if (!sim) return false;
  vantrel::ui::IdentificationTab* ident = sim->Identification();
  sim->Tabs()->setCurrentWidget(ident);
  auto* inputs = ident->findChild<QTableWidget*>("IdentInputs");
  for (int r = 0; r < inputs->rowCount(); ++r) {
    QTableWidgetItem* input = inputs->item(r, 0);
    input->setCheckState(input->text() == "HIC103" ? Qt::Unchecked : Qt::Checked);
  }
  QEventLoop fitted;
  QObject::connect(ident, &vantrel::ui::IdentificationTab::Finished, &fitted, &QEventLoop::quit);
  ident->findChild<QPushButton*>("IdentCalculate")->click();
  if (ident->Running()) fitted.exec();
  if (!ident->Shown()) {
    std::cerr << "the identification gave no fit\n";
    return false;
  }
  return Save(&s.form, s.out / "window-identification.png");
}

// The pictures in the order they are taken: each finds the window as the one before left it
// (the graph report reads the run the trends made; the pictures that change the application
// come last).
constexpr bool (*kPictures[])(Shots&) = {MatrixPicture, CurvesMatrixPicture, GainChecksPicture,
                                         TrendsPicture, GraphReportPictures, IdentificationPicture};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Vantrel Design");
  if (argc != 3) {
    std::cerr << "usage: vantrel-screenshots SOURCE_DIR OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path source = argv[1], out = argv[2];
  std::filesystem::create_directories(out);

  ToolPrompter prompter;
  QTemporaryDir recovery;
  vantrel::ui::TMainForm form(prompter, recovery.path().toStdString());
  // The run's archive goes beside the recovery folder, never into the folder the tool runs in.
  form.Run().archiveField = recovery.filePath("arc.csv").toStdString();
  form.resize(kScreenWidth, kScreenHeight);
  form.show();
  form.OpenAppFile((source / "examples/heater.flt").string());
  Settle();
  auto* tree = form.findChild<QTreeWidget*>();
  if (!tree) return 1;
  Shots shots{prompter, form, *tree, source, out};
  for (const auto picture : kPictures) {
    if (!picture(shots)) return 1;
  }
  return 0;
}
