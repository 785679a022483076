/*
 * Shows checks of a gain matrix: the condition number and findings from CheckGains, and a relative
 * gain table for the MVs and CVs the user ticks. Show keeps a copy of the gains, refreshes the
 * findings and both pick lists, and recomputes the table only once the user has asked for it
 * (rgaShown_). Clear empties everything and resets that flag, so a later Show does not bring the
 * table back by itself.
 */
#include "ui/pages/gain_checks_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel::ui {

namespace {

QListWidget* PickList(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  // Rows cannot be selected; picking is done only through each item's check box.
  list->setSelectionMode(QAbstractItemView::NoSelection);
  return list;
}

// The list's items for `names`, the ones ticked before (by name) ticked again.
void FillPickList(QListWidget* list, const std::vector<std::string>& names) {
  // Ticks are remembered by text, so a name that moves to another position stays ticked, and a
  // name that disappears loses its tick.
  QSet<QString> ticked;
  for (int k = 0; k < list->count(); ++k) {
    if (list->item(k)->checkState() == Qt::Checked) ticked.insert(list->item(k)->text());
  }
  list->clear();
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), list);
    // Items are enabled and checkable but cannot be selected, which matches the list's NoSelection
    // mode.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
  }
}

std::vector<std::string> Ticked(const QListWidget* list) {
  std::vector<std::string> names;
  for (int k = 0; k < list->count(); ++k) {
    if (list->item(k)->checkState() == Qt::Checked) {
      names.push_back(list->item(k)->text().toStdString());
    }
  }
  return names;
}

// Returns a layout holding a caption above the widget, with the widget taking the stretch.
QVBoxLayout* Titled(const QString& title, QWidget* widget, QWidget* parent) {
  auto* layout = new QVBoxLayout();
  layout->addWidget(new QLabel(title, parent));
  layout->addWidget(widget, 1);
  return layout;
}

}  // namespace

GainChecksBox::GainChecksBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Проверка коэффициентов усиления"), parent) {
  condition_ = new QLabel(this);
  condition_->setObjectName("GainCondition");
  findings_ = new QListWidget(this);
  findings_->setObjectName("GainFindings");
  findings_->setWordWrap(true);
  findings_->setSelectionMode(QAbstractItemView::NoSelection);
  findings_->setFocusPolicy(Qt::NoFocus);

  mvList_ = PickList("RgaMVs", this);
  cvList_ = PickList("RgaCVs", this);
  auto* rgaButton = new QPushButton(QStringLiteral("Рассчитать ОМУ"), this);
  rgaButton->setObjectName("RgaCalc");
  // The flag makes every later Show recompute the table from the new gains.
  connect(rgaButton, &QPushButton::clicked, this, [this] {
    rgaShown_ = true;
    ShowRga();
  });
  rgaMessage_ = new QLabel(this);
  rgaMessage_->setObjectName("RgaMessage");
  rgaMessage_->setWordWrap(true);
  // Plain text format makes the message from RelativeGainsOf display literally.
  rgaMessage_->setTextFormat(Qt::PlainText);
  rgaTable_ = new QTableWidget(this);
  rgaTable_->setObjectName("RgaTable");
  rgaTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rgaTable_->setSelectionMode(QAbstractItemView::NoSelection);
  rgaTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  rgaTable_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);  // no empty grey below
  rgaTable_->hide();

  auto* rga = new QVBoxLayout();
  rga->addWidget(rgaButton, 0, Qt::AlignLeft);
  rga->addWidget(rgaMessage_);
  rga->addWidget(rgaTable_, 0, Qt::AlignLeft);
  rga->addStretch();
  auto* pick = new QHBoxLayout();
  pick->addLayout(Titled(QStringLiteral("MV (строки ОМУ)"), mvList_, this));
  pick->addLayout(Titled(QStringLiteral("CV (столбцы ОМУ)"), cvList_, this));
  pick->addLayout(rga, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(condition_);
  layout->addWidget(findings_, 1);
  layout->addLayout(pick, 1);
}

void GainChecksBox::Show(const GainMatrix& gains) {
  gains_ = gains;
  const GainCheck check = CheckGains(gains_);
  condition_->setText(QStringLiteral("Число обусловленности: ") +
                      QString::fromStdString(GainConditionText(check)));
  findings_->clear();
  for (const std::string& finding : check.findings) {
    findings_->addItem(QString::fromStdString(finding));
  }
  // An empty findings list is shown as a single placeholder line.
  if (check.findings.empty()) findings_->addItem(QStringLiteral("Замечаний нет"));
  FillPickList(mvList_, gains_.mvs);
  FillPickList(cvList_, gains_.cvs);
  if (rgaShown_) ShowRga();
}

void GainChecksBox::Clear() {
  gains_ = {};
  rgaShown_ = false;
  condition_->clear();
  findings_->clear();
  mvList_->clear();
  cvList_->clear();
  rgaMessage_->clear();
  rgaTable_->hide();
}

void GainChecksBox::ShowRga() {
  const PickedRga rga = RelativeGainsOf(gains_, Ticked(mvList_), Ticked(cvList_));
  // Any result other than an array shows its message and hides a table left over from before.
  if (rga.kind != PickedRga::Kind::Array) {
    rgaMessage_->setText(QString::fromStdString(rga.message));
    rgaTable_->hide();
    return;
  }
  rgaMessage_->setText(QStringLiteral("Относительные коэффициенты усиления:"));
  // The table is n by n, with n the number of MVs. The values are read row-major at r * n + c: for
  // n = 3, row 1 and column 2 read index 5.
  const int n = static_cast<int>(rga.mvs.size());
  // clear drops the old items and header labels before the table is resized.
  rgaTable_->clear();
  rgaTable_->setRowCount(n);
  rgaTable_->setColumnCount(n);
  QStringList rows, columns;
  for (const std::string& mv : rga.mvs) rows << QString::fromStdString(mv);
  for (const std::string& cv : rga.cvs) columns << QString::fromStdString(cv);
  rgaTable_->setVerticalHeaderLabels(rows);
  rgaTable_->setHorizontalHeaderLabels(columns);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      auto* item = new QTableWidgetItem(
          QString::fromStdString(RgaText(rga.values[static_cast<size_t>(r * n + c)])));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      rgaTable_->setItem(r, c, item);
    }
  }
  rgaTable_->show();
}

}  // namespace vantrel::ui
