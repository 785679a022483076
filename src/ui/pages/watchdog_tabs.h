// The watchdog tabs of the processor page: "Сторож MV" (the MV watchdogs with their add, edit and
// delete commands) and "Сторож процессора" (the processor's heartbeat). Each fills the page's tab
// it is given and owns its dialog, a window of its own (so the page's field names stay its own);
// the page calls Fill() when it is filled.
#pragma once

#include <QWidget>
#include <memory>

#include "ui/page_host.h"

class QMenu;
class QTableView;

namespace vantrel::ui {

class GridModel;
class TForm12;
class TForm14;

class MVWatchdogTab final : public QWidget {
  Q_OBJECT
 public:
  // Lays itself out over the whole of `tab`.
  MVWatchdogTab(PageHost& host, QWidget* tab);
  ~MVWatchdogTab() override;

  // The grid from the current processor.
  void Fill();
  TForm12& Dialog() { return *dialog_; }

 private:
  int SelectedRow() const;  // the grid's current row, 0 when none
  void Open(bool edit);
  void Delete();

  PageHost& host_;
  QTableView* grid_;
  GridModel* model_;
  QMenu* popup_;
  std::unique_ptr<TForm12> dialog_;
};

class ProcessorWatchdogTab final : public QWidget {
  Q_OBJECT
 public:
  ProcessorWatchdogTab(PageHost& host, QWidget* tab);
  ~ProcessorWatchdogTab() override;

  void Fill();
  TForm14& Dialog() { return *dialog_; }

 private:
  void Open();

  PageHost& host_;
  QTableView* grid_;
  GridModel* model_;
  std::unique_ptr<TForm14> dialog_;
};

}  // namespace vantrel::ui
