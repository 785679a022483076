/*
 * Shows a modeless dialog that edits one variable's priority text. Open makes the chosen variable
 * current, records a DialogTarget for it and fills the field from PriorityText. Change sends the
 * edited text, the target and the label to PriorityDialogOk. It hides the dialog on success or
 * marks the field as refused.
 */
#include "ui/dialogs/priority_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/dialog_commands.h"
#include "editing/priority.h"
#include "ui/dialogs/dialog_outcome.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

TFormPriority::TFormPriority(PageHost& host, const QString& label, const QString& defaultText,
                             QWidget* parent)
    : QDialog(parent),
      host_(host),
      priorityEdit_(new QLineEdit(defaultText, this)),
      label_(label.toStdString()) {
  setModal(false);
  priorityEdit_->setObjectName("Edit1");
  auto* change = new QPushButton("Изменить", this);
  change->setObjectName("change");
  auto* cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(change);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel(label, this);
  caption->setObjectName("label");
  layout->addWidget(caption);
  layout->addWidget(priorityEdit_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(change, &QPushButton::clicked, this, &TFormPriority::Change);
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void TFormPriority::Open(int varPos) {
  Workspace& ws = host_.Ws();
  const TProcessor* proc = ws.CurrentProc();
  // With no current processor or an invalid position the dialog is neither refilled nor shown.
  if (!proc || !proc->PVs.Valid(varPos)) return;
  // PriorityText receives only the workspace, so the current variable is set before it is read.
  ws.CurVar = varPos;
  target_ = CurrentTarget(ws, TargetItem::None, varPos);
  setWindowTitle(QString::fromStdString(proc->PVs[varPos].name));
  priorityEdit_->setText(QString::fromStdString(PriorityText(ws)));
  show();
  raise();
  activateWindow();
}

void TFormPriority::Change() {
  const TargetRun run =
      PriorityDialogOk(host_.Ws(), target_, priorityEdit_->text().toStdString(), label_);
  if (ShowOutcome(host_, run)) {
    hide();
  } else if (run.reply.badField >= 0) {
    MarkRefused(priorityEdit_);
  }
}

}  // namespace vantrel::ui
