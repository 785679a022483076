/*
 * Thin wrappers between the model's UTF-8 std::string texts and Qt widgets.
 */
#include "ui/widgets/qt_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace vantrel::ui {

QString Q(std::string_view s) {
  // The length is passed explicitly, so a string_view with no terminating null converts correctly.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string Text(const QLineEdit* edit) {
  return edit->text().toStdString();
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(name);
  return button;
}

void FillCombo(QComboBox* combo, const std::vector<std::string>& items, int selected) {
  // Blocks the combo's signals until the function returns, so clear and setCurrentIndex fire no
  // change signal.
  const QSignalBlocker block(combo);
  combo->clear();
  for (const std::string& item : items) combo->addItem(Q(item));
  combo->setCurrentIndex(selected);
}

}  // namespace vantrel::ui
