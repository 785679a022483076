// The value table window "Таблица значений переменных" (TFormXLS) with its name dialog
// (TFormXLSname) and the progress window of a load (TFormXLSload). The window shows the current
// processor's workbook as the value table, lets the user mark its title and first data rows and
// tie its columns to variables, and on closing creates the new variables it was told to.
// What a click does is decided by import/xls_marking.h; the window only shows it.
#pragma once

#include <QDialog>
#include <QWidget>
#include <atomic>
#include <optional>

#include "editing/dialog_target.h"
#include "import/xls_marking.h"
#include "ui/page_host.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vantrel::ui {

class GridModel;

// The open dialog's filter of "Выбрать файл": every kind of table the window reads, workbooks
// first.
inline constexpr const char* kTableFileFilter =
    "XLS-файлы|*.xls;*.xlsx;*.ods|Текстовые файлы|*.txt|Все файлы|*.*";

// The progress of a workbook load: a bar of the share of rows read and "Прервать", which stops
// the load while rows are still being read; once every row is read it is too late, and the
// button says so.
class TFormXLSload : public QDialog {
  Q_OBJECT
 public:
  explicit TFormXLSload(QWidget* parent = nullptr);

  void SetProgress(int percent);
  // The reader has read every row: the load can no longer be stopped.
  void SetAllRead();
  // Whether "Прервать" asked the load to stop; the flag the reader watches.
  const std::atomic<bool>& CancelFlag() const { return cancel_; }

 private:
  void Interrupt();

  QProgressBar* bar_;
  QPushButton* interrupt_;
  std::atomic<bool> cancel_{false};
  bool allRead_ = false;
};

// Loads the current processor's value table (XlsLoadTable) on a worker thread while the
// progress window shows how far it got; the window stays responsive. The result is taken only
// when the processor still exists and still names the same file. A failed load warns through
// the host's boxes (a load the user stopped does not); true when the value table then holds the
// processor's own file.
bool LoadValueTableWithProgress(PageHost& host, QWidget* parent = nullptr);

// "Имя переменной": the column's title and the variables of its role to choose from, or a new
// name to type.
class TFormXLSname : public QDialog {
  Q_OBJECT
 public:
  explicit TFormXLSname(QWidget* parent = nullptr);

  // Shows the names, with the box's text cleared.
  void Open(const XlsNameChoice& choice);
  QString Text() const;

 signals:
  void added();  // "Добавить"

 private:
  QComboBox* combo_;
};

class TFormXLS : public QWidget {
  Q_OBJECT
 public:
  explicit TFormXLS(PageHost& host, QWidget* parent = nullptr);

  // "Указать в файле" (N33Click): opens the window for the current processor, loading its table
  // when the value table does not hold it yet.
  void Open();

 protected:
  // FormClose: the pending new variables are created and the processor page is refreshed.
  void closeEvent(QCloseEvent* event) override;

 private:
  void ChooseFile();  // BitBtn1 "Выбрать файл"
  void PressMode(XlsMode mode);
  void SetMode(XlsMode mode);
  void GridClicked(int row, int col);
  void NameAdd();
  void Load();
  void FillGrid();
  // The processor the window was opened for, when it still exists; with `current` only when it
  // is also the current one (otherwise the user is told why nothing happens).
  TProcessor* Target(bool current, int* appPos = nullptr);
  void CreatePending();
  bool eventFilter(QObject* watched, QEvent* event) override;

  PageHost& host_;
  DialogTarget target_;
  XlsMode mode_ = XlsMode::kNone;
  QLabel* fileLabel_;  // the file's name
  QLabel* modeLabel_;  // the click mode; a click on it resets the mode
  QPushButton* choose_;
  QTableView* grid_;
  GridModel* model_;
  TFormXLSname* name_;
  std::optional<XlsNameChoice> choice_;  // the column the name dialog is open for
};

}  // namespace vantrel::ui
