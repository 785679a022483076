/*
 * Implements the prompter with Qt message boxes and file dialogs, each titled with the
 * application's display name and parented to the given widget. It also converts bar-separated
 * filter strings to Qt's name filter syntax.
 */
#include "ui/prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <algorithm>

#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

QString Title() {
  return QApplication::applicationDisplayName();
}

}  // namespace

std::string QtNameFilter(const std::string& filter) {
  std::string out;
  size_t pos = 0;
  while (pos <= filter.size()) {
    const size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) break;
    const size_t next = filter.find('|', bar + 1);
    const std::string caption = filter.substr(pos, bar - pos);
    // The bar list separates patterns with ";", Qt with blanks.
    std::string patterns =
        filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    if (!out.empty()) out += ";;";
    out += caption + " (" + patterns + ")";
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return out;
}

void QtPrompter::Inform(const std::string& text) {
  QMessageBox::information(parent_, Title(), Q(text));
}

void QtPrompter::Warn(const std::string& text) {
  QMessageBox::warning(parent_, Title(), Q(text));
}

bool QtPrompter::Confirm(const std::string& text) {
  return QMessageBox::warning(parent_, Title(), Q(text), QMessageBox::Ok | QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

bool QtPrompter::Ask(const std::string& text) {
  return QMessageBox::question(parent_, Title(), Q(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

int QtPrompter::Choose(const std::string& text, const std::vector<std::string>& answers,
                       int escape) {
  QMessageBox box(QMessageBox::Question, Title(), Q(text), QMessageBox::NoButton, parent_);
  std::vector<QPushButton*> buttons;
  for (const std::string& answer : answers)
    buttons.push_back(box.addButton(Q(answer), QMessageBox::ActionRole));
  // With no answers, no box is shown and escape comes back unchanged.
  if (buttons.empty()) return escape;
  // The first answer is the default button.
  box.setDefaultButton(buttons.front());
  // An escape index outside the answers sets no escape button.
  if (escape >= 0 && static_cast<size_t>(escape) < buttons.size())
    box.setEscapeButton(buttons[static_cast<size_t>(escape)]);
  box.exec();
  // Closing the box without pressing a button matches none of them, and escape is returned.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return escape;
}

std::optional<std::string> QtPrompter::ChooseOpen(const std::string& filter) {
  // An empty path means the dialog was cancelled.
  const QString path = QFileDialog::getOpenFileName(parent_, {}, {}, Q(QtNameFilter(filter)));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<Prompter::SaveChoice> QtPrompter::ChooseSave(const std::string& filter) {
  const QString path = QFileDialog::getSaveFileName(parent_, {}, {}, Q(QtNameFilter(filter)));
  if (path.isEmpty()) return std::nullopt;
  // Qt's own dialog asks before replacing the file it returns.
  return SaveChoice{path.toStdString(), true};
}

}  // namespace vantrel::ui
