#include "ui/dialogs/archive_filter_form.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "archive/archive.h"
#include "ui/page_host.h"

namespace vantrel::ui {

namespace {

constexpr const char* kMaskFilter = "Файлы приложений|*.txt|Все файлы|*.*";
constexpr const char* kOutputFilter = "Файлы приложений|*.csv|Все файлы|*.*";

ArchiveDateTime FromQt(const QDate& d, const QTime& t) {
  // Milliseconds of the time fields play no part.
  return ArchiveDateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

}  // namespace

ArchiveFilterDialog::ArchiveFilterDialog(PageHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
  setWindowTitle("Фильтрация архива");
  setModal(true);
  maskEdit = new QLineEdit;
  browseButton = new QPushButton("Обзор");
  periodCheck = new QCheckBox("Получить данные определенного периода");
  periodGroup = new QGroupBox("Получить данные в периоде:");
  fromDate = new QDateEdit;
  fromTime = new QTimeEdit;
  toDate = new QDateEdit;
  toTime = new QTimeEdit;
  for (QTimeEdit* t : {fromTime, toTime}) t->setDisplayFormat("HH:mm:ss");
  for (QDateEdit* d : {fromDate, toDate}) d->setCalendarPopup(true);
  chooseArchiveButton = new QPushButton("Выбрать архив");
  saveButton = new QPushButton("Сохранить");

  auto* lay = new QVBoxLayout(this);
  auto* mask = new QHBoxLayout;
  mask->addWidget(new QLabel("Файл маски:"));
  mask->addWidget(maskEdit, 1);
  mask->addWidget(browseButton);
  lay->addLayout(mask);
  lay->addWidget(periodCheck);
  auto* period = new QGridLayout(periodGroup);
  period->addWidget(new QLabel("С:"), 0, 0);
  period->addWidget(fromDate, 0, 1);
  period->addWidget(fromTime, 0, 2);
  period->addWidget(new QLabel("По:"), 1, 0);
  period->addWidget(toDate, 1, 1);
  period->addWidget(toTime, 1, 2);
  lay->addWidget(periodGroup);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chooseArchiveButton);
  buttons->addStretch();
  buttons->addWidget(saveButton);
  lay->addLayout(buttons);
  periodGroup->setVisible(false);
  resize(420, 167);

  connect(browseButton, &QPushButton::clicked, this, [this] { BrowseClicked(); });
  connect(chooseArchiveButton, &QPushButton::clicked, this, [this] { ChooseArchiveClicked(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { SaveClicked(); });
  connect(periodCheck, &QCheckBox::toggled, this, [this](bool on) { PeriodToggled(on); });
}

void ArchiveFilterDialog::Open() {
  exec();
}

void ArchiveFilterDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  for (QDateEdit* d : {fromDate, toDate}) d->setDate(QDate::currentDate());
  for (QTimeEdit* t : {fromTime, toTime}) t->setTime(QTime(12, 0, 0));
}

void ArchiveFilterDialog::PeriodToggled(bool on) {
  periodGroup->setVisible(on);
  resize(width(), on ? 267 : 167);
}

std::optional<ArchivePeriod> ArchiveFilterDialog::Period() const {
  if (!periodCheck->isChecked()) return std::nullopt;
  return ArchivePeriod{FromQt(fromDate->date(), fromTime->time()),
                       FromQt(toDate->date(), toTime->time())};
}

void ArchiveFilterDialog::BrowseClicked() {
  if (const auto path = host_.Prompt().ChooseOpen(kMaskFilter)) {
    maskEdit->setText(QString::fromStdString(*path));
  }
}

void ArchiveFilterDialog::ChooseArchiveClicked() {
  // The chosen file is also the one the run appends to from now on.
  if (const auto path = host_.Prompt().ChooseOpen(kMaskFilter)) {
    ArchiveUseFile(host_.Run().archive, *path);
  }
}

void ArchiveFilterDialog::SaveClicked() {
  const auto choice = host_.Prompt().ChooseSave(kOutputFilter);
  if (!choice) return;
  const std::string output = ArchiveFilterOutputName(choice->path);
  const ArchiveState& archive = host_.Run().archive;
  const Status s = ArchiveFilter(archive.ArchiveFileName, maskEdit->text().toStdString(), output,
                                 Period(), archive.Format);
  if (!s) {
    host_.Prompt().Warn(s.message());
    return;
  }
  host_.Prompt().Inform(ArchiveFilterDoneMessage(output));
  accept();
}

}  // namespace vantrel::ui
