/*
 * Builds two reusable, non-modal watchdog dialogs from shared helpers for lists, text fields and
 * the "Применить"/"Отмена" row. Open copies a form description into form_ and fills the widgets
 * from it. Apply gathers the widgets into an input struct and passes it, with form_, to the
 * editing layer for the current workspace. A dialog hides only when ShowOutcome reports success.
 * It emits applied only when the run ends Ok with a reply kind of None, so Open must precede
 * Apply, and the latest form_ decides what Apply acts on.
 */
#include "ui/dialogs/watchdog_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_outcome.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

QComboBox* List(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  // Keeps each list wide enough for 24 characters, whatever it currently holds.
  combo->setMinimumContentsLength(24);
  return combo;
}

QLineEdit* Field(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(280);
  return edit;
}

// "Применить" and "Отмена" under a form; "Отмена" closes without change.
void AddButtons(QDialog* dialog, QFormLayout* form, QPushButton*& apply) {
  apply = new QPushButton("Применить", dialog);
  apply->setObjectName("BitBtn1");
  auto* cancel = new QPushButton("Отмена", dialog);
  cancel->setObjectName("BitBtn2");
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::hide);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  // The layout is installed on the dialog, with the form above the button row.
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // SetFixedSize makes the window follow its contents and stops the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog frame
}

// The dialogs are windows of their own, owned by their tabs: closing the main window ends the
// program even while one of them is open.
void SetUp(QDialog* dialog, const char* name, const char* caption) {
  dialog->setObjectName(name);
  dialog->setWindowTitle(caption);
  dialog->setModal(false);
  dialog->setAttribute(Qt::WA_QuitOnClose, false);
}

void Show(QDialog* dialog) {
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace

TForm12::TForm12(PageHost& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      variableCombo_(List(this, "ComboBox1")),
      sourceCombo_(List(this, "ComboBox4")),
      requestTagEdit_(Field(this, "Edit2")),
      statusTagEdit_(Field(this, "Edit1")),
      actionCombo_(List(this, "ComboBox2")) {
  SetUp(this, "TForm12", "Добавить сторож");
  // The action list is filled once here; Open only selects an index in it.
  for (std::string_view item : kWatchdogActionItems) actionCombo_->addItem(Q(item));
  auto* form = new QFormLayout;
  form->addRow("Переменная", variableCombo_);
  form->addRow("Сервер", sourceCombo_);
  form->addRow("Адрес тэга запроса на включение (запись)", requestTagEdit_);
  form->addRow("Адрес тэга статуса (чтение)", statusTagEdit_);
  form->addRow("Действие", actionCombo_);
  QPushButton* apply = nullptr;
  AddButtons(this, form, apply);
  connect(apply, &QPushButton::clicked, this, &TForm12::Apply);
  connect(variableCombo_, &QComboBox::activated, this, &TForm12::ProposeTags);
  connect(sourceCombo_, &QComboBox::activated, this, &TForm12::ProposeTags);
}

void TForm12::Open(const WatchdogForm& form) {
  form_ = form;
  if (form.edit) {
    // The watchdog keeps its variable: the list shows it and offers no other.
    FillCombo(variableCombo_, {form.variableText}, 0);
    variableCombo_->setEnabled(false);
  } else {
    std::vector<std::string> names;
    for (const WatchdogCandidate& c : form.variables) names.push_back(c.name);
    // In add mode, -1 leaves no variable chosen, so ProposeTags fills the tag fields only after
    // the user picks one.
    FillCombo(variableCombo_, names, -1);
    variableCombo_->setEnabled(true);
  }
  FillCombo(sourceCombo_, form.sources, form.source);
  statusTagEdit_->setText(Q(form.tag));
  requestTagEdit_->setText(Q(form.tagReqMode));
  {
    const QSignalBlocker block(actionCombo_);
    // Signals are blocked so that setting the index raises no signal from the combo.
    actionCombo_->setCurrentIndex(form.action);
  }
  Show(this);
}

void TForm12::ProposeTags() {
  if (form_.edit) return;  // no listed variable is chosen: the fields stay as they are
  // The candidate index goes to WatchdogDefaultTags. When it yields nothing, the typed tags stay
  // as they are.
  if (const auto tags = WatchdogDefaultTags(form_, variableCombo_->currentIndex())) {
    statusTagEdit_->setText(Q(tags->tag));
    requestTagEdit_->setText(Q(tags->tagReqMode));
  }
}

void TForm12::Apply() {
  WatchdogInput in;
  // In edit mode the list holds only the watchdog's own variable, not a candidate index, so -1 is
  // sent instead.
  in.variable = form_.edit ? -1 : variableCombo_->currentIndex();
  in.source = sourceCombo_->currentIndex();
  in.tag = Text(statusTagEdit_);
  in.tagReqMode = Text(requestTagEdit_);
  in.action = actionCombo_->currentIndex();
  const TargetRun run = ApplyWatchdogDialog(host_.Ws(), form_, in);
  // A change counts only when the run ends Ok with no further reply; refused runs and runs that
  // ask for a reply emit nothing.
  const bool changed = run.state == TargetState::Ok && run.reply.kind == EditReply::Kind::None;
  if (ShowOutcome(host_, run)) hide();
  if (changed) emit applied();
}

TForm14::TForm14(PageHost& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      sourceCombo_(List(this, "ComboBox17")),
      isAliveTagEdit_(Field(this, "Edit42")),
      itIsAliveTagEdit_(Field(this, "Edit2")),
      aliveTimeEdit_(new QLineEdit(this)) {
  SetUp(this, "TForm14", "Сторож процессора");
  aliveTimeEdit_->setObjectName("Edit43");
  auto* time = new QHBoxLayout;
  time->addWidget(aliveTimeEdit_);
  time->addWidget(new QLabel("мин", this));
  auto* form = new QFormLayout;
  form->addRow("Источник", sourceCombo_);
  form->addRow("Адрес тэга IsAlive (на запись)", isAliveTagEdit_);
  form->addRow("Адрес тэга ItIsAlive (на чтение)", itIsAliveTagEdit_);
  form->addRow("Время ожидания связи", time);
  QPushButton* apply = nullptr;
  AddButtons(this, form, apply);
  connect(apply, &QPushButton::clicked, this, &TForm14::Apply);
}

void TForm14::Open(const ProcWatchdogForm& form) {
  form_ = form;
  FillCombo(sourceCombo_, form.sources, form.source);
  isAliveTagEdit_->setText(Q(form.isAliveTag));
  itIsAliveTagEdit_->setText(Q(form.itIsAliveTag));
  aliveTimeEdit_->setText(Q(form.aliveTime));
  Show(this);
}

void TForm14::Apply() {
  ProcWatchdogInput in;
  in.source = sourceCombo_->currentIndex();
  in.isAliveTag = Text(isAliveTagEdit_);
  in.itIsAliveTag = Text(itIsAliveTagEdit_);
  in.aliveTime = Text(aliveTimeEdit_);
  const TargetRun run = ApplyProcWatchdogDialog(host_.Ws(), form_, in);
  // Computed the same way as in TForm12::Apply.
  const bool changed = run.state == TargetState::Ok && run.reply.kind == EditReply::Kind::None;
  if (ShowOutcome(host_, run)) {
    hide();
  } else if (run.reply.badField >= 0) {
    MarkRefused(aliveTimeEdit_);
  }
  if (changed) emit applied();
}

}  // namespace vantrel::ui
