/*
 * Runs the tab listing the current processor's sources and links, each shown in a row grid with a
 * context menu and a row of buttons. The source and link dialogs are built with Changed as their
 * callback, so any change refills both grids and tells the host that links changed. Fill records
 * the app and processor it filled for in filledFor_, and ShowLinkValues refreshes the link values
 * only while these are still current. The order combo sorts links_ in place and redraws the grid
 * without reading the processor again.
 */
#include "ui/pages/integration_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "editing/integration_commands.h"
#include "ui/dialogs/link_dialog.h"
#include "ui/dialogs/source_dialog.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

// Widths handed to FitColumns for the sources grid and the links grid.
constexpr int kSourceWidths[] = {220, 380};
constexpr int kLinkWidths[] = {170, 170, 240, 150, 90};

// A grid of whole rows on `tab`: a double click opens the row, a right click pops `menu` up.
std::pair<QTableView*, GridModel*> RowGrid(QWidget* tab, const char* name, QMenu* menu,
                                           std::function<void(int)> open) {
  // customContextMenuRequested gives viewport coordinates for a table view, so the menu position
  // is mapped from the viewport to global coordinates. A double click passes the clicked row to
  // open.
  auto* grid = new QTableView(tab);
  grid->setObjectName(name);
  GridModel* model = SetUpGrid(grid);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grid, &QTableView::doubleClicked, tab,
                   [open = std::move(open)](const QModelIndex& index) { open(index.row()); });
  QObject::connect(grid, &QTableView::customContextMenuRequested, tab,
                   [grid, menu](QPoint pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
  return {grid, model};
}

// One of the buttons under a grid and what it does.
struct GridButton {
  const char* name;
  const char* text;
  std::function<void()> action;
};

// The buttons under a grid, from the left.
QHBoxLayout* ButtonRow(QWidget* tab, std::initializer_list<GridButton> buttons) {
  auto* row = new QHBoxLayout;
  for (const GridButton& b : buttons) {
    QPushButton* button = Button(b.name, b.text, tab);
    QObject::connect(button, &QPushButton::clicked, tab, b.action);
    row->addWidget(button);
  }
  // The trailing stretch keeps the buttons on the left.
  row->addStretch();
  return row;
}

// Shows the dialog that `open` is for, or the reply that says why it does not open.
template <class Dialog, class Open>
void OpenOrTell(PageHost& host, Dialog& dialog, const Open& open) {
  // When the open says no dialog is shown, its reply is passed on with no follow-up action.
  if (open.show) {
    dialog.Open(open);
  } else {
    host.ApplyReply(open.reply, {});
  }
}

}  // namespace

// The layout is made before BuildSources and BuildLinks because both fetch this->layout() and cast
// it to QVBoxLayout; calling them in this order puts sources above links.
IntegrationTab::IntegrationTab(PageHost& host, QWidget* parent)
    : QWidget(parent),
      host_(host),
      sourceForm_(std::make_unique<TForm5>(host, [this] { Changed(); })),
      linkForm_(std::make_unique<TFormLink>(host, [this] { Changed(); })) {
  setObjectName("Integration");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  BuildSources();
  BuildLinks();
}

IntegrationTab::~IntegrationTab() = default;

void IntegrationTab::BuildSources() {
  sourceMenu_ = new QMenu(this);
  sourceMenu_->setObjectName("sourceMenu");
  sourceMenu_->addAction("Добавить источник", this, &IntegrationTab::AddSource)
      ->setObjectName("N40");
  sourceMenu_->addAction("Удалить источник", this, &IntegrationTab::DeleteSource)
      ->setObjectName("N41");
  std::tie(sourceGrid_, sourceModel_) =
      RowGrid(this, "StringGrid3", sourceMenu_, [this](int row) { EditSource(row); });
  // The sources grid is capped in height, while the links grid gets the layout's stretch.
  sourceGrid_->setMaximumHeight(160);

  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->addWidget(sourceGrid_);
  layout->addLayout(ButtonRow(
      this, {{"BitBtn17", "Добавить источник", [this] { AddSource(); }},
             {"BitBtn23", "Редактировать", [this] { EditSource(SelectedRow(sourceGrid_)); }},
             {"BitBtn18", "Удалить", [this] { DeleteSource(); }}}));
}

void IntegrationTab::BuildLinks() {
  linkOrderCombo_ = new QComboBox(this);
  linkOrderCombo_->setObjectName("ComboBox10");
  for (std::string_view text : kLinkOrderTexts) linkOrderCombo_->addItem(Q(text));
  linkOrderCombo_->setCurrentIndex(0);
  // activated fires only when the user chooses an order, not on setCurrentIndex.
  connect(linkOrderCombo_, &QComboBox::activated, this, &IntegrationTab::ChooseOrder);

  linkMenu_ = new QMenu(this);
  linkMenu_->setObjectName("linkMenu");
  linkMenu_->addAction("Добавить связь", this, &IntegrationTab::AddLink)->setObjectName("N27");
  linkMenu_->addAction("Редактировать связь", this, [this] { EditLink(SelectedRow(linkGrid_)); })
      ->setObjectName("N28");
  linkMenu_->addAction("Удалить связь", this, &IntegrationTab::DeleteLink)->setObjectName("N29");
  linkMenu_->addSeparator();
  linkMenu_->addAction("Обновить ОРС-связи", this, [this] { host_.OpcRefresh(); })
      ->setObjectName("N18");
  std::tie(linkGrid_, linkModel_) =
      RowGrid(this, "StringGrid5", linkMenu_, [this](int row) { EditLink(row); });

  auto* bar = new QHBoxLayout;
  bar->addStretch();
  bar->addWidget(linkOrderCombo_);
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->addLayout(bar);
  layout->addWidget(linkGrid_, 1);
  layout->addLayout(
      ButtonRow(this, {{"BitBtn20", "Добавить связь", [this] { AddLink(); }},
                       {"BitBtn21", "Редактировать", [this] { EditLink(SelectedRow(linkGrid_)); }},
                       {"BitBtn22", "Удалить", [this] { DeleteLink(); }}}));
}

// With no app or processor nothing changes and the grids keep what they showed. The source cell
// function reads the current processor again on each call and gives an empty cell when there is
// none. An unset order index counts as 0.
void IntegrationTab::Fill() {
  Workspace& ws = host_.Ws();
  const TApp* app = ws.CurrentApp();
  const TProcessor* proc = ws.CurrentProc();
  if (!app || !proc) return;
  filledFor_ = CurrentTarget(ws, TargetItem::None);
  sourceModel_->SetGrid(SourcesGridRows(*proc), static_cast<int>(kSourcesHeaders.size()),
                        [&ws](int row, int column) {
                          const TProcessor* p = ws.CurrentProc();
                          return p ? SourcesGridCell(*p, row, column) : GridCell{};
                        });
  FitColumns(sourceGrid_, kSourceWidths);
  links_ = FillLinkGrid(*app, *proc,
                        static_cast<LinkOrder>(std::max(linkOrderCombo_->currentIndex(), 0)));
  ShowLinks();
  FitColumns(linkGrid_, kLinkWidths);
}

void IntegrationTab::ShowLinks() {
  linkModel_->SetGrid(LinkGridRows(links_), static_cast<int>(kLinksHeaders.size()),
                      [this](int row, int column) { return LinkGridCell(links_, row, column); });
}

// Refreshes the values only when proc is current and is the one Fill last filled for; otherwise
// links_ could describe another processor.
void IntegrationTab::ShowLinkValues(const TProcessor& proc) {
  Workspace& ws = host_.Ws();
  const TApp* app = ws.CurrentApp();
  if (!app || &proc != ws.CurrentProc() || app->Serial != filledFor_.app ||
      proc.Order != filledFor_.proc) {
    return;
  }
  vantrel::ShowLinkValues(links_, proc);
  linkModel_->Refresh();
}

void IntegrationTab::Changed() {
  Fill();
  host_.OpcLinksChanged();
}

// With no current cell, row 0 is used, so the buttons act on the first row.
int IntegrationTab::SelectedRow(const QTableView* grid) {
  const QModelIndex index = grid->currentIndex();
  return index.isValid() ? index.row() : 0;
}

void IntegrationTab::AddSource() {
  OpenOrTell(host_, *sourceForm_, OpenSourceAdd(host_.Ws()));
}

// Unlike EditLink, an edit that is not shown gives no reply.
void IntegrationTab::EditSource(int row) {
  const SourceDialogOpen open = OpenSourceEdit(host_.Ws(), row);
  if (open.show) sourceForm_->Open(open);
}

void IntegrationTab::DeleteSource() {
  const int row = SelectedRow(sourceGrid_);
  // The row is captured now; the follow-up deletes it, then refills the grids and notifies the
  // host.
  host_.ApplyReply(SourceDeleteAsk(host_.Ws(), row), [this, row] {
    const EditReply r = SourceDeleteApply(host_.Ws(), row);
    Changed();
    return r;
  });
}

void IntegrationTab::AddLink() {
  OpenOrTell(host_, *linkForm_, OpenLinkAdd(host_.Ws()));
}

void IntegrationTab::EditLink(int row) {
  OpenOrTell(host_, *linkForm_, OpenLinkEdit(host_.Ws(), links_, row));
}

void IntegrationTab::DeleteLink() {
  const int row = SelectedRow(linkGrid_);
  // The link behind the row is resolved before asking, so the follow-up deletes that link even if
  // links_ is refilled meanwhile.
  const int link = LinkAtRow(links_, row);
  host_.ApplyReply(LinkDeleteAsk(host_.Ws(), links_, row), [this, link] {
    const EditReply r = LinkDeleteApply(host_.Ws(), link);
    Changed();
    return r;
  });
}

// Sorts the links already held and redraws; the processor is not read again.
void IntegrationTab::ChooseOrder(int index) {
  OrderLinkGrid(links_, static_cast<LinkOrder>(index));
  ShowLinks();
}

}  // namespace vantrel::ui
