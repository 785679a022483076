/*
 * Gathers a mask file, an optional period and an output name, and hands them with the run's
 * archive file and format to ArchiveFilter. "Обзор" fills the mask field, "Выбрать архив" switches
 * the run's archive file, and "Сохранить" asks for an output file, filters, reports the result
 * and, only on success, accepts. Each time the program shows the dialog, the period fields reset
 * to today at 12:00:00, and the period group appears only while its check box is on, the dialog
 * switching between two fixed heights.
 */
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
  maskEdit_ = new QLineEdit;
  maskEdit_->setObjectName("archiveMask");
  browseButton_ = new QPushButton("Обзор");
  browseButton_->setObjectName("archiveBrowse");
  periodCheck_ = new QCheckBox("Получить данные определенного периода");
  periodCheck_->setObjectName("archivePeriodOn");
  periodGroup_ = new QGroupBox("Получить данные в периоде:");
  periodGroup_->setObjectName("archivePeriod");
  fromDate_ = new QDateEdit;
  fromDate_->setObjectName("archiveFromDate");
  fromTime_ = new QTimeEdit;
  fromTime_->setObjectName("archiveFromTime");
  toDate_ = new QDateEdit;
  toDate_->setObjectName("archiveToDate");
  toTime_ = new QTimeEdit;
  toTime_->setObjectName("archiveToTime");
  for (QTimeEdit* t : {fromTime_, toTime_}) t->setDisplayFormat("HH:mm:ss");
  for (QDateEdit* d : {fromDate_, toDate_}) d->setCalendarPopup(true);
  chooseArchiveButton_ = new QPushButton("Выбрать архив");
  chooseArchiveButton_->setObjectName("archiveChoose");
  saveButton_ = new QPushButton("Сохранить");
  saveButton_->setObjectName("archiveSave");

  auto* lay = new QVBoxLayout(this);
  auto* mask = new QHBoxLayout;
  mask->addWidget(new QLabel("Файл маски:"));
  mask->addWidget(maskEdit_, 1);
  mask->addWidget(browseButton_);
  lay->addLayout(mask);
  lay->addWidget(periodCheck_);
  auto* period = new QGridLayout(periodGroup_);
  period->addWidget(new QLabel("С:"), 0, 0);
  period->addWidget(fromDate_, 0, 1);
  period->addWidget(fromTime_, 0, 2);
  period->addWidget(new QLabel("По:"), 1, 0);
  period->addWidget(toDate_, 1, 1);
  period->addWidget(toTime_, 1, 2);
  lay->addWidget(periodGroup_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chooseArchiveButton_);
  buttons->addStretch();
  buttons->addWidget(saveButton_);
  lay->addLayout(buttons);
  // Hidden until the box is checked; 167 is the height PeriodToggled restores when it is cleared
  // again.
  periodGroup_->setVisible(false);
  resize(420, 167);

  connect(browseButton_, &QPushButton::clicked, this, [this] { BrowseClicked(); });
  connect(chooseArchiveButton_, &QPushButton::clicked, this, [this] { ChooseArchiveClicked(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveClicked(); });
  connect(periodCheck_, &QCheckBox::toggled, this, [this](bool on) { PeriodToggled(on); });
}

void ArchiveFilterDialog::Open() {
  // exec blocks until the dialog is closed; only a successful SaveClicked accepts it.
  exec();
}

void ArchiveFilterDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show that comes from the window system, such as restoring the window, keeps what the user
  // typed; a show started by the program resets the fields.
  if (event->spontaneous()) return;
  for (QDateEdit* d : {fromDate_, toDate_}) d->setDate(QDate::currentDate());
  for (QTimeEdit* t : {fromTime_, toTime_}) t->setTime(QTime(12, 0, 0));
}

void ArchiveFilterDialog::PeriodToggled(bool on) {
  periodGroup_->setVisible(on);
  // 267 pixels with the period group, 167 without; the width stays.
  resize(width(), on ? 267 : 167);
}

std::optional<ArchivePeriod> ArchiveFilterDialog::Period() const {
  // Read from the fields at the moment of the call.
  if (!periodCheck_->isChecked()) return std::nullopt;
  return ArchivePeriod{FromQt(fromDate_->date(), fromTime_->time()),
                       FromQt(toDate_->date(), toTime_->time())};
}

void ArchiveFilterDialog::BrowseClicked() {
  // Cancelling the choice leaves the mask text as it was.
  if (const auto path = host_.Prompt().ChooseOpen(kMaskFilter)) {
    maskEdit_->setText(QString::fromStdString(*path));
  }
}

void ArchiveFilterDialog::ChooseArchiveClicked() {
  // The chosen file is also the one the run appends to from now on.
  if (const auto path = host_.Prompt().ChooseOpen(kMaskFilter)) {
    // The mask filter's file types are offered for the archive choice too.
    ArchiveUseFile(host_.Run().archive, *path);
  }
}

void ArchiveFilterDialog::SaveClicked() {
  const auto choice = host_.Prompt().ChooseSave(kOutputFilter);
  if (!choice) return;
  // The name actually written is derived from the chosen path, and the same name is reported in
  // the message.
  const std::string output = ArchiveFilterOutputName(choice->path);
  const ArchiveState& archive = host_.Run().archive;
  const Status s = ArchiveFilter(archive.ArchiveFileName, maskEdit_->text().toStdString(), output,
                                 Period(), archive.Format);
  // On failure the warning is shown and the dialog stays open with its fields intact.
  if (!s) {
    host_.Prompt().Warn(s.message());
    return;
  }
  host_.Prompt().Inform(ArchiveFilterDoneMessage(output));
  accept();
}

}  // namespace vantrel::ui
