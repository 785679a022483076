// The small conversions and constructors that every page and dialog needs: the model's UTF-8
// texts as Qt strings and back, a named push button, and a list box filled without firing its
// change signals.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vantrel::ui {

// A UTF-8 text of the model as a Qt string.
QString Q(std::string_view s);

// The text typed into `edit`, as UTF-8.
std::string Text(const QLineEdit* edit);

// A push button captioned `text` whose object name (the one tests look up) is `name`.
QPushButton* Button(const char* name, const char* text, QWidget* parent);

// Replaces the items of `combo` by `items` and selects `selected` (-1: none), without signals.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items, int selected = -1);

}  // namespace vantrel::ui
