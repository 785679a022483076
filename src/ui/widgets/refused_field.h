// Marks the field whose typed text an OK refused, so that the user sees at once where to look:
// a line edit gets a red frame (until the user edits it) and the focus with its text selected;
// a grid cell becomes the current cell, in view.
#pragma once

class QLineEdit;
class QTableView;

namespace vantrel::ui {

void MarkRefused(QLineEdit* field);
void MarkRefused(QTableView* grid, int row, int column);
// Whether the field still carries the mark.
bool IsMarkedRefused(const QLineEdit* field);

}  // namespace vantrel::ui
