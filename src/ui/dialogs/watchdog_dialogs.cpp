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
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(form);
  layout->addLayout(buttons);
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
      combo1_(List(this, "ComboBox1")),
      combo4_(List(this, "ComboBox4")),
      edit2_(Field(this, "Edit2")),
      edit1_(Field(this, "Edit1")),
      combo2_(List(this, "ComboBox2")) {
  SetUp(this, "TForm12", "Добавить сторож");
  for (std::string_view item : kWatchdogActionItems) combo2_->addItem(Q(item));
  auto* form = new QFormLayout;
  form->addRow("Переменная", combo1_);
  form->addRow("Сервер", combo4_);
  form->addRow("Адрес тэга запроса на включение (запись)", edit2_);
  form->addRow("Адрес тэга статуса (чтение)", edit1_);
  form->addRow("Действие", combo2_);
  QPushButton* apply = nullptr;
  AddButtons(this, form, apply);
  connect(apply, &QPushButton::clicked, this, &TForm12::Apply);
  connect(combo1_, &QComboBox::activated, this, &TForm12::ProposeTags);
  connect(combo4_, &QComboBox::activated, this, &TForm12::ProposeTags);
}

void TForm12::Open(const WatchdogForm& form) {
  form_ = form;
  if (form.edit) {
    // The watchdog keeps its variable: the list shows it and offers no other.
    FillCombo(combo1_, {form.variableText}, 0);
    combo1_->setEnabled(false);
  } else {
    std::vector<std::string> names;
    for (const WatchdogCandidate& c : form.variables) names.push_back(c.name);
    FillCombo(combo1_, names, -1);
    combo1_->setEnabled(true);
  }
  FillCombo(combo4_, form.sources, form.source);
  edit1_->setText(Q(form.tag));
  edit2_->setText(Q(form.tagReqMode));
  {
    const QSignalBlocker block(combo2_);
    combo2_->setCurrentIndex(form.action);
  }
  Show(this);
}

void TForm12::ProposeTags() {
  if (form_.edit) return;  // no listed variable is chosen: the fields stay as they are
  if (const auto tags = WatchdogDefaultTags(form_, combo1_->currentIndex())) {
    edit1_->setText(Q(tags->tag));
    edit2_->setText(Q(tags->tagReqMode));
  }
}

void TForm12::Apply() {
  WatchdogInput in;
  in.variable = form_.edit ? -1 : combo1_->currentIndex();
  in.source = combo4_->currentIndex();
  in.tag = Text(edit1_);
  in.tagReqMode = Text(edit2_);
  in.action = combo2_->currentIndex();
  const TargetRun run = ApplyWatchdogDialog(host_.Ws(), form_, in);
  const bool changed = run.state == TargetState::Ok && run.reply.kind == EditReply::Kind::None;
  if (ShowOutcome(host_, run)) hide();
  if (changed) emit applied();
}

TForm14::TForm14(PageHost& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      combo17_(List(this, "ComboBox17")),
      edit42_(Field(this, "Edit42")),
      edit2_(Field(this, "Edit2")),
      edit43_(new QLineEdit(this)) {
  SetUp(this, "TForm14", "Сторож процессора");
  edit43_->setObjectName("Edit43");
  auto* time = new QHBoxLayout;
  time->addWidget(edit43_);
  time->addWidget(new QLabel("мин", this));
  auto* form = new QFormLayout;
  form->addRow("Источник", combo17_);
  form->addRow("Адрес тэга IsAlive (на запись)", edit42_);
  form->addRow("Адрес тэга ItIsAlive (на чтение)", edit2_);
  form->addRow("Время ожидания связи", time);
  QPushButton* apply = nullptr;
  AddButtons(this, form, apply);
  connect(apply, &QPushButton::clicked, this, &TForm14::Apply);
}

void TForm14::Open(const ProcWatchdogForm& form) {
  form_ = form;
  FillCombo(combo17_, form.sources, form.source);
  edit42_->setText(Q(form.isAliveTag));
  edit2_->setText(Q(form.itIsAliveTag));
  edit43_->setText(Q(form.aliveTime));
  Show(this);
}

void TForm14::Apply() {
  ProcWatchdogInput in;
  in.source = combo17_->currentIndex();
  in.isAliveTag = Text(edit42_);
  in.itIsAliveTag = Text(edit2_);
  in.aliveTime = Text(edit43_);
  const TargetRun run = ApplyProcWatchdogDialog(host_.Ws(), form_, in);
  const bool changed = run.state == TargetState::Ok && run.reply.kind == EditReply::Kind::None;
  if (ShowOutcome(host_, run)) {
    hide();
  } else if (run.reply.badField >= 0) {
    MarkRefused(edit43_);
  }
  if (changed) emit applied();
}

}  // namespace vantrel::ui
