// The dialog "Фильтрация архива": a mask file, an optional period (a date range combined with a
// daily time window) and the output file; it hands them to ArchiveFilter (archive/filter.h).
// Files are chosen through the Prompter.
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

  // Handlers, public so that tests can drive them as the buttons do.
  void BrowseClicked();
  void ChooseArchiveClicked();
  void SaveClicked();
  void PeriodToggled(bool on);

  QLineEdit* maskEdit;
  QPushButton* browseButton;
  QCheckBox* periodCheck;
  QGroupBox* periodGroup;
  QDateEdit* fromDate;
  QTimeEdit* fromTime;
  QDateEdit* toDate;
  QTimeEdit* toTime;
  QPushButton* chooseArchiveButton;
  QPushButton* saveButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PageHost& host_;
};

}  // namespace vantrel::ui
