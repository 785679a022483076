// Takes the README's screenshots of the workbench: the demo heater's relation matrix with the
// step response of a selected relation, and the trend charts after the demo run with its
// scenario. Drives a real main window as a user would; run it under Xvfb or on the offscreen
// platform: scripts/screenshots.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <iostream>
#include <string>

#include "ui/main_form.h"
#include "ui/prompter.h"
#include "ui/sim_page.h"
#include "ui/trend_charts.h"
#include "ui/tun_page.h"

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

bool Save(QWidget* window, const std::filesystem::path& path) {
  Settle();
  if (window->grab().save(QString::fromStdString(path.string()))) {
    std::cout << "wrote " << path.string() << '\n';
    return true;
  }
  std::cerr << "could not write " << path.string() << '\n';
  return false;
}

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
  form.resize(1400, 900);
  form.show();
  form.OpenAppFile((source / "examples/heater.flt").string());
  Settle();
  auto* tree = form.findChild<QTreeWidget*>();
  if (!tree) return 1;

  // The relation matrix, "Объект", with the first relation selected and its step response.
  if (!OpenNode(tree, "Модель печи")) return 1;
  auto* tun = form.findChild<vantrel::ui::TTunPage*>();
  if (!tun) return 1;
  if (auto* tabs = tun->findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
  if (auto* grid = tun->findChild<QTableView*>("StringGrid6")) {
    grid->setCurrentIndex(grid->model()->index(1, 1));
  }
  if (!Save(&form, out / "window-matrix.png")) return 1;

  // The simulation page: the demo scenario opened, 300 timed steps, then the trend charts.
  if (!OpenNode(tree, "Симуляция")) return 1;
  auto* sim = form.findChild<vantrel::ui::TSimPage*>();
  if (!sim) return 1;
  prompter.openPath = (source / "examples/heater.scn").string();
  sim->scnOpen->click();
  sim->Tabs()->setCurrentWidget(sim->Trends());
  if (auto* columns = sim->Trends()->findChild<QComboBox*>("trendColumns")) {
    columns->setCurrentText("3");
    emit columns->activated(columns->currentIndex());
  }
  sim->startButton->click();
  for (int i = 0; i < 300; ++i) sim->RunTimerTick();
  sim->stopButton->click();
  sim->Trends()->Flush();
  if (!Save(&form, out / "window-trends.png")) return 1;
  return 0;
}
