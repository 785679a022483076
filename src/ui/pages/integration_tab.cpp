#include "ui/pages/integration_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "editing/integration_commands.h"
#include "ui/dialogs/link_dialog.h"
#include "ui/dialogs/source_dialog.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

constexpr int kSourceWidths[] = {220, 380};
constexpr int kLinkWidths[] = {170, 170, 240, 150, 90};

}  // namespace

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
  sourceGrid_ = new QTableView(this);
  sourceGrid_->setObjectName("StringGrid3");
  sourceModel_ = SetUpGrid(sourceGrid_);
  sourceGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  sourceGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  sourceGrid_->setMaximumHeight(160);
  connect(sourceGrid_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { EditSource(index.row()); });

  sourceMenu_ = new QMenu(this);
  sourceMenu_->setObjectName("sourceMenu");
  sourceMenu_->addAction("Добавить источник", this, &IntegrationTab::AddSource)
      ->setObjectName("N40");
  sourceMenu_->addAction("Удалить источник", this, &IntegrationTab::DeleteSource)
      ->setObjectName("N41");
  connect(sourceGrid_, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
    sourceMenu_->popup(sourceGrid_->viewport()->mapToGlobal(pos));
  });

  QPushButton* add = Button("BitBtn17", "Добавить источник", this);
  QPushButton* edit = Button("BitBtn23", "Редактировать", this);
  QPushButton* remove = Button("BitBtn18", "Удалить", this);
  connect(add, &QPushButton::clicked, this, &IntegrationTab::AddSource);
  connect(edit, &QPushButton::clicked, this, [this] { EditSource(SelectedRow(sourceGrid_)); });
  connect(remove, &QPushButton::clicked, this, &IntegrationTab::DeleteSource);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  buttons->addStretch();
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->addWidget(sourceGrid_);
  layout->addLayout(buttons);
}

void IntegrationTab::BuildLinks() {
  linkOrderCombo_ = new QComboBox(this);
  linkOrderCombo_->setObjectName("ComboBox10");
  for (std::string_view text : kLinkOrderTexts) linkOrderCombo_->addItem(Q(text));
  linkOrderCombo_->setCurrentIndex(0);
  connect(linkOrderCombo_, &QComboBox::activated, this, &IntegrationTab::ChooseOrder);

  linkGrid_ = new QTableView(this);
  linkGrid_->setObjectName("StringGrid5");
  linkModel_ = SetUpGrid(linkGrid_);
  linkGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  linkGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(linkGrid_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { EditLink(index.row()); });

  linkMenu_ = new QMenu(this);
  linkMenu_->setObjectName("linkMenu");
  linkMenu_->addAction("Добавить связь", this, &IntegrationTab::AddLink)->setObjectName("N27");
  linkMenu_->addAction("Редактировать связь", this, [this] { EditLink(SelectedRow(linkGrid_)); })
      ->setObjectName("N28");
  linkMenu_->addAction("Удалить связь", this, &IntegrationTab::DeleteLink)->setObjectName("N29");
  linkMenu_->addSeparator();
  linkMenu_->addAction("Обновить ОРС-связи", this, [this] { host_.OpcRefresh(); })
      ->setObjectName("N18");
  connect(linkGrid_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& pos) { linkMenu_->popup(linkGrid_->viewport()->mapToGlobal(pos)); });

  QPushButton* add = Button("BitBtn20", "Добавить связь", this);
  QPushButton* edit = Button("BitBtn21", "Редактировать", this);
  QPushButton* remove = Button("BitBtn22", "Удалить", this);
  connect(add, &QPushButton::clicked, this, &IntegrationTab::AddLink);
  connect(edit, &QPushButton::clicked, this, [this] { EditLink(SelectedRow(linkGrid_)); });
  connect(remove, &QPushButton::clicked, this, &IntegrationTab::DeleteLink);

  auto* bar = new QHBoxLayout;
  bar->addStretch();
  bar->addWidget(linkOrderCombo_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  buttons->addStretch();
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->addLayout(bar);
  layout->addWidget(linkGrid_, 1);
  layout->addLayout(buttons);
}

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

int IntegrationTab::SelectedRow(const QTableView* grid) {
  const QModelIndex index = grid->currentIndex();
  return index.isValid() ? index.row() : 0;
}

void IntegrationTab::AddSource() {
  const SourceDialogOpen open = OpenSourceAdd(host_.Ws());
  if (open.show) {
    sourceForm_->Open(open);
  } else {
    host_.ApplyReply(open.reply, {});
  }
}

void IntegrationTab::EditSource(int row) {
  const SourceDialogOpen open = OpenSourceEdit(host_.Ws(), row);
  if (open.show) sourceForm_->Open(open);
}

void IntegrationTab::DeleteSource() {
  const int row = SelectedRow(sourceGrid_);
  host_.ApplyReply(SourceDeleteAsk(host_.Ws(), row), [this, row] {
    const EditReply r = SourceDeleteApply(host_.Ws(), row);
    Changed();
    return r;
  });
}

void IntegrationTab::AddLink() {
  const LinkDialogOpen open = OpenLinkAdd(host_.Ws());
  if (open.show) {
    linkForm_->Open(open);
  } else {
    host_.ApplyReply(open.reply, {});
  }
}

void IntegrationTab::EditLink(int row) {
  const LinkDialogOpen open = OpenLinkEdit(host_.Ws(), links_, row);
  if (open.show) {
    linkForm_->Open(open);
  } else {
    host_.ApplyReply(open.reply, {});
  }
}

void IntegrationTab::DeleteLink() {
  const int row = SelectedRow(linkGrid_);
  const int link = LinkAtRow(links_, row);
  host_.ApplyReply(LinkDeleteAsk(host_.Ws(), links_, row), [this, link] {
    const EditReply r = LinkDeleteApply(host_.Ws(), link);
    Changed();
    return r;
  });
}

void IntegrationTab::ChooseOrder(int index) {
  OrderLinkGrid(links_, static_cast<LinkOrder>(index));
  ShowLinks();
}

}  // namespace vantrel::ui
