// The dialog "Фильтрация архива": a mask file, an optional period (a date range combined with a
// daily time window) and the output file; it hands them to ArchiveFilter (archive/filter.h).
// Files are chosen through the Prompter. Its fields carry object names ("archiveMask",
// "archivePeriodOn", "archiveSave", ...) by which tests find them.
#pragma once

#include <QDialog>
#include <optional>

#include "archive/filter.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace vantrel::ui {

class PageHost;

class ArchiveFilterDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ArchiveFilterDialog(PageHost& host, QWidget* parent = nullptr);

  // "Сохранить архив" of the Sim page: the dialog, modal.
  void Open();

  // The period the fields give, or nothing while the box is cleared.
  std::optional<ArchivePeriod> Period() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BrowseClicked();
  void ChooseArchiveClicked();
  void SaveClicked();
  void PeriodToggled(bool on);

  PageHost& host_;
  QLineEdit* maskEdit_;
  QPushButton* browseButton_;
  QCheckBox* periodCheck_;
  QGroupBox* periodGroup_;
  QDateEdit* fromDate_;
  QTimeEdit* fromTime_;
  QDateEdit* toDate_;
  QTimeEdit* toTime_;
  QPushButton* chooseArchiveButton_;
  QPushButton* saveButton_;
};

}  // namespace vantrel::ui
