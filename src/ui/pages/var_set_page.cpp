#include "ui/pages/var_set_page.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "editing/choice.h"
#include "editing/set_page_grids.h"
#include "editing/tree_commands.h"
#include "editing/var_page.h"
#include "editing/var_page_form.h"
#include "editing/window_texts.h"
#include "model/tables.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

VariableSetPage::VariableSetPage(PageHost& host, QWidget* parent)
    : QWidget(parent),
      host_(host),
      edit37_(new QLineEdit(this)),
      edit38_(new QLineEdit(this)),
      checkBox14_(new QCheckBox(
          "Значимость набора (при отключении набора отключается весь процессор)", this)),
      grid14_(new QTableView(this)) {
  setObjectName("VarSet");
  edit37_->setObjectName("Edit37");
  edit38_->setObjectName("Edit38");
  checkBox14_->setObjectName("CheckBox14");
  grid14_->setObjectName("StringGrid14");
  model14_ = SetUpGrid(grid14_);
  grid14_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid14_->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* confirm = new QPushButton("Подтвердить изменения", this);
  confirm->setObjectName("confirm");
  auto* add = new QPushButton("Добавить переменную", this);
  add->setObjectName("add");
  auto* remove = new QPushButton("Удалить переменную", this);
  remove->setObjectName("delete");
  auto* addAll = new QPushButton("Добавить все переменные", this);
  addAll->setObjectName("addAll");
  auto* back = new QPushButton("Назад", this);
  back->setObjectName("back");

  popup_ = new QMenu(this);
  popup_->addAction("Добавить переменную", this, &VariableSetPage::AddMember);
  popup_->addAction("Удалить переменную", this, &VariableSetPage::RemoveMember);
  popup_->addAction("Добавить все", this, &VariableSetPage::AddAll);

  auto* form = new QFormLayout;
  form->addRow("Имя", edit37_);
  form->addRow("Комментарий", edit38_);
  auto* top = new QHBoxLayout;
  top->addLayout(form);
  top->addWidget(confirm, 0, Qt::AlignBottom);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addWidget(addAll);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(checkBox14_);
  layout->addWidget(grid14_);
  layout->addLayout(buttons);

  connect(confirm, &QPushButton::clicked, this, [this] {
    host_.ApplyReply(
        EditSetPageOk(host_.Ws(), edit37_->text().toStdString(), edit38_->text().toStdString()),
        {});
  });
  connect(checkBox14_, &QCheckBox::clicked, this,
          [this](bool ticked) { host_.ApplyReply(EditSetEssential(host_.Ws(), ticked)); });
  connect(grid14_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.row() >= 1) host_.ApplyReply(EditOpenMember(host_.Ws(), index.row()), {});
  });
  connect(grid14_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(grid14_->viewport()->mapToGlobal(pos)); });
  connect(add, &QPushButton::clicked, this, &VariableSetPage::AddMember);
  connect(remove, &QPushButton::clicked, this, &VariableSetPage::RemoveMember);
  connect(addAll, &QPushButton::clicked, this, &VariableSetPage::AddAll);
  connect(back, &QPushButton::clicked, this, [this] { host_.ShowPage(kPageProc); });
}

void VariableSetPage::Fill() {
  Workspace& ws = host_.Ws();
  const TProcessor* proc = ws.CurrentProc();
  const TVarSet* set = proc ? proc->VSs.Find(ws.CurItem) : nullptr;
  if (!set) return;
  edit37_->setText(Q(set->name));
  edit38_->setText(Q(set->comment));
  host_.SetHeader(HeaderText(set->name, set->comment));
  {
    const QSignalBlocker block(checkBox14_);
    checkBox14_->setChecked(set->VSEssential == 1);
  }
  model14_->SetGrid(MembersGridRows(*set), static_cast<int>(kMembersHeaders.size()),
                    [&ws](int row, int column) {
                      const TProcessor* p = ws.CurrentProc();
                      const TVarSet* s = p ? p->VSs.Find(ws.CurItem) : nullptr;
                      return s ? MembersGridCell(*p, *s, row, column) : GridCell{};
                    });
  // The stated widths, widened where this platform's font needs more room for the header.
  const QFontMetrics metrics(grid14_->font());
  for (size_t c = 0; c < kMembersWidths.size(); ++c) {
    const QString header = QString::fromUtf8(kMembersHeaders[c].data(),
                                             static_cast<qsizetype>(kMembersHeaders[c].size()));
    grid14_->setColumnWidth(static_cast<int>(c),
                            std::max(kMembersWidths[c], metrics.horizontalAdvance(header) + 12));
  }
}

int VariableSetPage::SelectedRow() const {
  const QModelIndex index = grid14_->currentIndex();
  return index.isValid() ? index.row() : 0;
}

void VariableSetPage::AddMember() {
  host_.ApplyReply(EditSetAddMemberAsk(host_.Ws()));
}

void VariableSetPage::RemoveMember() {
  Workspace& ws = host_.Ws();
  const int row = SelectedRow();
  host_.ApplyReply(EditSetRemoveMemberAsk(ws, row),
                   [&ws, row] { return EditSetRemoveMemberApply(ws, row); });
}

void VariableSetPage::AddAll() {
  host_.ApplyReply(EditSetAddAll(host_.Ws()), {});
}

}  // namespace vantrel::ui
