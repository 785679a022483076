/*
 * Marks a refused line edit with a dynamic property and a red border; the user's first edit clears
 * both, and the property is what IsMarkedRefused reads.
 */
#include "ui/widgets/refused_field.h"

#include <QLineEdit>
#include <QTableView>

namespace vantrel::ui {

namespace {

constexpr const char* kRefusedProperty = "refused";

}  // namespace

void MarkRefused(QLineEdit* field) {
  if (!field) return;
  // A field refused again while still marked gets no second clearing connection.
  if (!IsMarkedRefused(field)) {
    field->setProperty(kRefusedProperty, true);
    field->setStyleSheet("QLineEdit { border: 2px solid rgb(220, 0, 0); }");
    QObject::connect(
        field, &QLineEdit::textEdited, field,
        [field] {
          field->setProperty(kRefusedProperty, false);
          field->setStyleSheet({});
        },
        Qt::SingleShotConnection);
  }
  // Focus and selection are given on every refusal, marked before or not.
  field->setFocus();
  field->selectAll();
}

void MarkRefused(QTableView* grid, int row, int column) {
  if (!grid || !grid->model()) return;
  const QModelIndex cell = grid->model()->index(row, column);
  // A row or column outside the model gives an invalid index and leaves the grid as it was.
  if (!cell.isValid()) return;
  grid->setCurrentIndex(cell);
  grid->scrollTo(cell);
  grid->setFocus();
}

bool IsMarkedRefused(const QLineEdit* field) {
  return field && field->property(kRefusedProperty).toBool();
}

}  // namespace vantrel::ui
