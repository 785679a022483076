/*
 * Builds a reusable, non-modal list dialog that shows the candidate texts of a choice reply and
 * hands the selected row back to the editing layer. Open records the choice against the current
 * workspace with OpenVarChoice and refills the list. Add later passes that recorded state and the
 * selected row to VarChoiceAdd, so Open must run before Add. The dialog hides only when
 * ShowOutcome reports success, so a refused add leaves it open.
 */
#include "ui/dialogs/var_choice_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_outcome.h"

namespace vantrel::ui {

TFormVar2VS::TFormVar2VS(PageHost& host, QWidget* parent)
    : QDialog(parent), host_(host), list_(new QListWidget(this)) {
  setWindowTitle("Добавить переменную");
  setModal(false);
  list_->setObjectName("list");
  list_->setMinimumSize(240, 260);
  auto* add = new QPushButton("Добавить", this);
  add->setObjectName("add");
  auto* cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(add, &QPushButton::clicked, this, &TFormVar2VS::Add);
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void TFormVar2VS::Open(const EditReply& reply) {
  // A reply that carries no mode is opened as mode 0.
  opened_ = OpenVarChoice(host_.Ws(), reply.mode.value_or(0), reply.choice);
  setWindowTitle(QString::fromStdString(reply.choice.title));
  list_->clear();
  for (const std::string& text : reply.choice.texts) list_->addItem(QString::fromStdString(text));
  // No row starts selected, so pressing "Добавить" without picking one sends row -1 to
  // VarChoiceAdd.
  list_->setCurrentRow(-1);
  show();
  raise();
  activateWindow();
}

void TFormVar2VS::Add() {
  if (ShowOutcome(host_, VarChoiceAdd(host_.Ws(), opened_, list_->currentRow()))) hide();
}

}  // namespace vantrel::ui
