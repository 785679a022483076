// The tab "Интеграция" of the processor page: the processor's OPC sources and its links, with the
// buttons and pop-up menus that add, edit and delete them, the list that sorts and filters the
// links, and the two dialogs that edit a source and a link.
#pragma once

#include <QWidget>
#include <memory>

#include "editing/dialog_target.h"
#include "editing/integration_grids.h"
#include "ui/page_host.h"

class QComboBox;
class QMenu;
class QTableView;

namespace vantrel::ui {

class GridModel;
class TForm5;
class TFormLink;

class IntegrationTab : public QWidget {
  Q_OBJECT
 public:
  explicit IntegrationTab(PageHost& host, QWidget* parent = nullptr);
  ~IntegrationTab() override;

  // Both grids from the current processor, the link grid sorted or filtered as the list says
  // (FillSourceAndLinkGrids).
  void Fill();
  // After an exchange with the plant (OpcShowLinkValues): the "Значение" column shows the
  // measured values of the links' variables, when `proc` is the processor the grids show.
  void ShowLinkValues(const TProcessor& proc);

  // The source and link dialogs, created once with the tab. They are windows of their own, not
  // children of the page.
  TForm5& SourceForm() { return *sourceForm_; }
  TFormLink& LinkForm() { return *linkForm_; }

 private:
  void BuildSources();
  void BuildLinks();
  void ShowLinks();  // the link grid's rows as they stand
  void Changed();    // the sources or links changed

  void AddSource();
  void EditSource(int row);
  void DeleteSource();
  void AddLink();
  void EditLink(int row);
  void DeleteLink();
  void ChooseOrder(int index);  // "ComboBox10"
  static int SelectedRow(const QTableView* grid);

  PageHost& host_;
  QTableView* sourceGrid_;  // sources
  GridModel* sourceModel_;
  QMenu* sourceMenu_;
  QComboBox* linkOrderCombo_;
  QTableView* linkGrid_;  // links
  GridModel* linkModel_;
  QMenu* linkMenu_;
  std::unique_ptr<TForm5> sourceForm_;
  std::unique_ptr<TFormLink> linkForm_;
  LinkGrid links_;
  DialogTarget filledFor_;  // the processor the grids show
};

}  // namespace vantrel::ui
