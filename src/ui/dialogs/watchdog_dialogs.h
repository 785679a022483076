// The two watchdog dialogs of the processor page: TForm12 "Добавить сторож" adds or edits an MV
// watchdog, TForm14 "Сторож процессора" edits the processor's heartbeat. Each is created once by
// its tab and reused; it stays open beside the main window and its "Применить" acts on the
// processor (and watchdog) it was opened for, or on nothing when that is gone or not current.
#pragma once

#include <QDialog>

#include "editing/watchdogs.h"
#include "ui/page_host.h"

class QComboBox;
class QLineEdit;

namespace vantrel::ui {

class TForm12 final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm12(PageHost& host, QWidget* parent = nullptr);

  // Shows the dialog as `form` says (add or edit mode).
  void Open(const WatchdogForm& form);

 signals:
  // A watchdog was added or changed.
  void applied();

 private:
  void ProposeTags();  // the default tags of the chosen variable
  void Apply();        // "Применить"

  PageHost& host_;
  QComboBox* variableCombo_;  // "Переменная"
  QComboBox* sourceCombo_;    // "Сервер"
  QLineEdit* requestTagEdit_;  // "Адрес тэга запроса на включение (запись)"
  QLineEdit* statusTagEdit_;  // "Адрес тэга статуса (чтение)"
  QComboBox* actionCombo_;    // "Действие"
  WatchdogForm form_;
};

class TForm14 final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm14(PageHost& host, QWidget* parent = nullptr);

  void Open(const ProcWatchdogForm& form);

 signals:
  void applied();

 private:
  void Apply();

  PageHost& host_;
  QComboBox* sourceCombo_;       // "Источник"
  QLineEdit* isAliveTagEdit_;    // "Адрес тэга IsAlive (на запись)"
  QLineEdit* itIsAliveTagEdit_;  // "Адрес тэга ItIsAlive (на чтение)"
  QLineEdit* aliveTimeEdit_;     // "Время ожидания связи"
  ProcWatchdogForm form_;
};

}  // namespace vantrel::ui
