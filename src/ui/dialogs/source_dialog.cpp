/*
 * Shows a modeless dialog for a source's name and its server identifier. Open keeps the
 * SourceDialogOpening, sets the caption and, when the opening carries fields, fills both edits.
 * Apply sends both texts with that opening to SourceDialogApply, runs the changed callback when
 * sources changed, and passes the reply to the host. It hides the dialog only when the result says
 * to close.
 */
#include "ui/dialogs/source_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/screen_centre.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

TForm5::TForm5(PageHost& host, std::function<void()> changed, QWidget* parent)
    : QDialog(parent),
      host_(host),
      changed_(std::move(changed)),
      alias_(new QLineEdit(this)),
      name_(new QLineEdit(this)) {
  setObjectName("TForm5");
  setWindowTitle(Q(kSourceAddCaption));
  setModal(false);
  // The tab owns the dialog without being its parent window: an open dialog never keeps the
  // program running after the main window closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  alias_->setObjectName("LabeledEdit1");
  name_->setObjectName("LabeledEdit2");
  // Sets the form's width; with the fixed size constraint the window keeps this size.
  alias_->setMinimumWidth(320);
  auto* apply = new QPushButton("Применить", this);
  apply->setObjectName("apply");
  auto* cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("cancel");
  auto* form = new QFormLayout;
  form->addRow("Название источника", alias_);
  form->addRow("Название сервера", name_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(apply, &QPushButton::clicked, this, &TForm5::Apply);
  // Cancel only hides, so the same object serves the next Open.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void TForm5::Open(const SourceDialogOpen& open) {
  opening_ = open.opening;
  setWindowTitle(Q(open.caption));
  // Without fields, the texts left from the previous opening stay in the edits.
  if (open.fields) {
    alias_->setText(Q(open.fields->alias));
    name_->setText(Q(open.fields->name));
  }
  ShowCentredFirstTime(this, placed_);
}

void TForm5::Apply() {
  const IntegrationApply r = SourceDialogApply(host_.Ws(), opening_, alias_->text().toStdString(),
                                               name_->text().toStdString());
  // Runs before the reply reaches the host, and only when the sources changed.
  if (r.changed) changed_();
  host_.ApplyReply(r.reply, {});
  // When r.close is false the dialog stays open with the typed texts.
  if (r.close) hide();
}

}  // namespace vantrel::ui
