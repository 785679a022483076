/*
 * Shows a modeless dialog for adding or editing a term. Open gets an opening record from
 * OpenTermChoice, lists the choice's texts, selects row `chosen` and fills the coefficient. In
 * mode kEditFreeTerm it hides the list and its label. Ok sends the current row and the coefficient
 * text with that record to TermDialogOk, hiding the dialog on success and marking the coefficient
 * otherwise.
 */
#include "ui/dialogs/term_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_outcome.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

TFormVar2EF::TFormVar2EF(PageHost& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      listLabel_(new QLabel("Переменная", this)),
      list_(new QListWidget(this)),
      coefficient_(new QLineEdit(this)) {
  setWindowTitle("Добавить слагаемое");
  setModal(false);
  list_->setObjectName("list");
  list_->setMinimumSize(240, 260);
  coefficient_->setObjectName("coefficient");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("ok");
  auto* cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(listLabel_);
  layout->addWidget(list_);
  layout->addWidget(new QLabel("Коэффициент", this));
  layout->addWidget(coefficient_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(ok, &QPushButton::clicked, this, &TFormVar2EF::Ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void TFormVar2EF::Open(const Choice& choice, int mode, int editedTerm, int chosen) {
  // Kept so that Ok refers to this opening's mode, term and choice.
  opened_ = OpenTermChoice(host_.Ws(), mode, editedTerm, choice);
  setWindowTitle(QString::fromStdString(choice.title));
  // The list is rebuilt on every opening, so rows always match the current choice's texts.
  list_->clear();
  for (const std::string& text : choice.texts) list_->addItem(QString::fromStdString(text));
  list_->setCurrentRow(chosen);
  // For a free term the list is only hidden, not cleared, so Ok still passes its current row.
  const bool listed = mode != kEditFreeTerm;
  listLabel_->setVisible(listed);
  list_->setVisible(listed);
  coefficient_->setText(QString::fromStdString(choice.coefficient));
  show();
  raise();
  activateWindow();
}

void TFormVar2EF::Ok() {
  const TargetRun run =
      TermDialogOk(host_.Ws(), opened_, list_->currentRow(), coefficient_->text().toStdString());
  if (ShowOutcome(host_, run)) {
    hide();
  } else if (run.reply.badField >= 0) {
    // Any non-negative badField marks the coefficient, the only edit in the dialog.
    MarkRefused(coefficient_);
  }
}

}  // namespace vantrel::ui
