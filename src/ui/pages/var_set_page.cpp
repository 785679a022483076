/*
 * Builds the page of the current variable set and sends its commands to the host. The constructor
 * creates the name and comment fields, the significance checkbox, the members grid, and buttons
 * whose commands are repeated in a pop-up menu. Fill loads all of them from the set that the
 * current processor holds under CurItem. Each command becomes an edit reply handed to ApplyReply,
 * and member removal passes the grid's selected row both to the question and to the apply step.
 */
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
      nameEdit_(new QLineEdit(this)),
      commentEdit_(new QLineEdit(this)),
      essentialCheck_(new QCheckBox(
          "Значимость набора (при отключении набора отключается весь процессор)", this)),
      memberGrid_(new QTableView(this)) {
  setObjectName("VarSet");
  nameEdit_->setObjectName("Edit37");
  commentEdit_->setObjectName("Edit38");
  essentialCheck_->setObjectName("CheckBox14");
  memberGrid_->setObjectName("StringGrid14");
  memberModel_ = SetUpGrid(memberGrid_);
  // Whole rows are selected, because the commands act on a member row rather than a cell.
  memberGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The custom policy makes the grid emit customContextMenuRequested, which opens popup_ below.
  memberGrid_->setContextMenuPolicy(Qt::CustomContextMenu);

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

  // The pop-up items call the same slots as the buttons, so both routes behave alike.
  popup_ = new QMenu(this);
  popup_->addAction("Добавить переменную", this, &VariableSetPage::AddMember);
  popup_->addAction("Удалить переменную", this, &VariableSetPage::RemoveMember);
  popup_->addAction("Добавить все", this, &VariableSetPage::AddAll);

  auto* form = new QFormLayout;
  form->addRow("Имя", nameEdit_);
  form->addRow("Комментарий", commentEdit_);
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
  layout->addWidget(essentialCheck_);
  layout->addWidget(memberGrid_);
  layout->addLayout(buttons);

  // Sends the typed name and comment with no apply step, so the reply alone decides what follows.
  connect(confirm, &QPushButton::clicked, this, [this] {
    host_.ApplyReply(EditSetPageOk(host_.Ws(), nameEdit_->text().toStdString(),
                                   commentEdit_->text().toStdString()),
                     {});
  });
  // clicked fires only on user action, so Fill's setChecked never issues a significance command.
  connect(essentialCheck_, &QCheckBox::clicked, this,
          [this](bool ticked) { host_.ApplyReply(EditSetEssential(host_.Ws(), ticked)); });
  connect(memberGrid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // Row 0 opens nothing; only rows from 1 are passed to EditOpenMember.
    if (index.row() >= 1) host_.ApplyReply(EditOpenMember(host_.Ws(), index.row()), {});
  });
  connect(memberGrid_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(memberGrid_->viewport()->mapToGlobal(pos)); });
  connect(add, &QPushButton::clicked, this, &VariableSetPage::AddMember);
  connect(remove, &QPushButton::clicked, this, &VariableSetPage::RemoveMember);
  connect(addAll, &QPushButton::clicked, this, &VariableSetPage::AddAll);
  connect(back, &QPushButton::clicked, this, [this] { host_.ShowPage(kPageProc); });
}

void VariableSetPage::Fill() {
  Workspace& ws = host_.Ws();
  const TProcessor* proc = ws.CurrentProc();
  const TVarSet* set = proc ? proc->VSs.Find(ws.CurItem) : nullptr;
  // Without a current set the page returns untouched and keeps whatever it showed before.
  if (!set) return;
  nameEdit_->setText(Q(set->name));
  commentEdit_->setText(Q(set->comment));
  host_.SetHeader(HeaderText(set->name, set->comment));
  {
    const QSignalBlocker block(essentialCheck_);
    // Only the value 1 ticks the box; any other value leaves it clear.
    essentialCheck_->setChecked(set->VSEssential == 1);
  }
  memberModel_->SetGrid(MembersGridRows(*set), static_cast<int>(kMembersHeaders.size()),
                        [&ws](int row, int column) {
                          const TProcessor* p = ws.CurrentProc();
                          const TVarSet* s = p ? p->VSs.Find(ws.CurItem) : nullptr;
                          return s ? MembersGridCell(*p, *s, row, column) : GridCell{};
                        });
  // The stated widths, widened where this platform's font needs more room for the header.
  const QFontMetrics metrics(memberGrid_->font());
  for (size_t c = 0; c < kMembersWidths.size(); ++c) {
    const QString header = QString::fromUtf8(kMembersHeaders[c].data(),
                                             static_cast<qsizetype>(kMembersHeaders[c].size()));
    // A header that needs 120 pixels against a stated width of 100 gets 120 + 12 = 132; a header
    // narrower than its stated width keeps the stated width.
    memberGrid_->setColumnWidth(
        static_cast<int>(c), std::max(kMembersWidths[c], metrics.horizontalAdvance(header) + 12));
  }
}

int VariableSetPage::SelectedRow() const {
  const QModelIndex index = memberGrid_->currentIndex();
  // Returns 0 when no cell is current, the same row that a double click refuses to open.
  return index.isValid() ? index.row() : 0;
}

void VariableSetPage::AddMember() {
  host_.ApplyReply(EditSetAddMemberAsk(host_.Ws()));
}

void VariableSetPage::RemoveMember() {
  Workspace& ws = host_.Ws();
  const int row = SelectedRow();
  // The row is captured by value, so the apply step removes the row the question was asked about.
  host_.ApplyReply(EditSetRemoveMemberAsk(ws, row),
                   [&ws, row] { return EditSetRemoveMemberApply(ws, row); });
}

void VariableSetPage::AddAll() {
  host_.ApplyReply(EditSetAddAll(host_.Ws()), {});
}

}  // namespace vantrel::ui
