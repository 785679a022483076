/*
 * Builds a modeless two-tab dialog that edits one link. The first tab ties a variable's attribute
 * to a source tag, with a direction that two arrow buttons toggle. The second tab makes a variable
 * take the value of a variable on another processor. Open fills every list from a LinkDialogView
 * and keeps the LinkDialogOpening, which ChooseProcessor and Apply later pass back to the editing
 * layer. read_, set only through SetRead, is the direction that Apply reports.
 */
#include "ui/dialogs/link_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/dialogs/screen_centre.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

// A titled box filled with one of the link colours.
QGroupBox* ColouredBox(const char* name, Rgb colour, QWidget* parent) {
  auto* box = new QGroupBox(parent);
  box->setObjectName(name);
  // Without auto-fill the group box does not paint its Window role, so the colour set below would
  // not show.
  box->setAutoFillBackground(true);
  QPalette p = box->palette();
  p.setColor(QPalette::Window, QColor(colour.r, colour.g, colour.b));
  box->setPalette(p);
  return box;
}

QComboBox* Combo(const char* name, QWidget* parent, bool editable = false) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  // Only the two attribute combos are editable, so a text missing from kLinkAttributes can still
  // be typed or shown there.
  combo->setEditable(editable);
  // Keeps an empty combo wide enough for 18 characters, so the boxes do not shrink before Open
  // fills them.
  combo->setMinimumContentsLength(18);
  return combo;
}

void FillAttributes(QComboBox* combo) {
  for (std::string_view attr : kLinkAttributes) combo->addItem(Q(attr));
}

void SetAttribute(QComboBox* combo, const std::string& attr) {
  // The blocker keeps the programmatic change from emitting the combo's change signals.
  const QSignalBlocker block(combo);
  // An exact, case-sensitive match selects the listed item. Any other text, for example "value"
  // when the list has "Value", goes into the edit field (both callers pass editable combos).
  const int index = combo->findText(Q(attr), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) {
    combo->setCurrentIndex(index);
  } else {
    combo->setEditText(Q(attr));
  }
}

}  // namespace

TFormLink::TFormLink(PageHost& host, std::function<void()> changed, QWidget* parent)
    : QDialog(parent), host_(host), changed_(std::move(changed)), tabs_(new QTabWidget(this)) {
  setObjectName("TFormLink");
  setWindowTitle(Q(kLinkCaption));
  setModal(false);
  // The tab owns the dialog without being its parent window: an open dialog never keeps the
  // program running after the main window closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The tab order must match the Tab enum (kTagTab 0, kProcessorTab 1), because Open and Apply
  // compare the current index with it.
  tabs_->addTab(BuildTagTab(), "OPC-интерфейс");
  tabs_->addTab(BuildProcessorTab(), "Между процессорами");
  // Must follow BuildTagTab, because SetRead touches readArrow_ and directionLabel_, which that
  // tab creates.
  SetRead(true);

  auto* apply = new QPushButton("Применить", this);
  apply->setObjectName("apply");
  auto* cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);
  // Fixes the dialog to its layout's size hint, so hiding one arrow resizes the window instead of
  // leaving a gap.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(apply, &QPushButton::clicked, this, &TFormLink::Apply);
  // Cancel only hides; the object lives on and is refilled by the next Open.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QWidget* TFormLink::BuildTagTab() {
  // The tab is created without a parent; addTab in the constructor reparents it.
  auto* tab = new QWidget;
  QGroupBox* tagBox = ColouredBox("tagBox", kColourTagRead, tab);
  sourceCombo_ = Combo("ComboBox2", tagBox);
  tagEdit_ = new QLineEdit(tagBox);
  tagEdit_->setObjectName("Edit1");
  auto* tagForm = new QFormLayout(tagBox);
  tagForm->addRow("Источник", sourceCombo_);
  tagForm->addRow("Адрес тэга", tagEdit_);

  // One of the two arrows shows at a time; pressing it turns the direction round.
  readArrow_ = new QToolButton(tab);
  readArrow_->setObjectName("BitBtn3");
  readArrow_->setArrowType(Qt::RightArrow);
  writeArrow_ = new QToolButton(tab);
  writeArrow_->setObjectName("BitBtn4");
  writeArrow_->setArrowType(Qt::LeftArrow);
  // The visible arrow is the current direction; clicking the read arrow switches to writing, which
  // hides it and shows the other arrow.
  connect(readArrow_, &QToolButton::clicked, this, [this] { SetRead(false); });
  connect(writeArrow_, &QToolButton::clicked, this, [this] { SetRead(true); });

  QGroupBox* varBox = ColouredBox("varBox", kColourTagWrite, tab);
  varCombo_ = Combo("ComboBox1", varBox);
  attrCombo_ = Combo("ComboBox4", varBox, true);
  FillAttributes(attrCombo_);
  auto* varForm = new QFormLayout(varBox);
  varForm->addRow("Имя", varCombo_);
  varForm->addRow("Атрибут", attrCombo_);

  directionLabel_ = new QLabel(tab);
  directionLabel_->setObjectName("Label4");
  auto* row = new QHBoxLayout;
  row->addWidget(tagBox);
  row->addWidget(readArrow_);
  row->addWidget(writeArrow_);
  row->addWidget(varBox);
  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(row);
  layout->addWidget(directionLabel_, 0, Qt::AlignHCenter);
  return tab;
}

QWidget* TFormLink::BuildProcessorTab() {
  auto* tab = new QWidget;
  QGroupBox* otherBox = ColouredBox("otherBox", kColourFromProcessor, tab);
  otherProcCombo_ = Combo("ComboBox3", otherBox);
  otherVarCombo_ = Combo("ComboBox7", otherBox);
  auto* otherForm = new QFormLayout(otherBox);
  otherForm->addRow("Процессор", otherProcCombo_);
  otherForm->addRow("Имя переменной", otherVarCombo_);
  // activated fires only on a user pick, so the programmatic selection in Open does not refill the
  // variable list.
  connect(otherProcCombo_, &QComboBox::activated, this, &TFormLink::ChooseProcessor);

  QGroupBox* receiverBox = ColouredBox("receiverBox", kColourTagWrite, tab);
  receiverVarCombo_ = Combo("ComboBox5", receiverBox);
  receiverAttrCombo_ = Combo("ComboBox6", receiverBox, true);
  FillAttributes(receiverAttrCombo_);
  auto* receiverForm = new QFormLayout(receiverBox);
  receiverForm->addRow("Имя", receiverVarCombo_);
  receiverForm->addRow("Атрибут", receiverAttrCombo_);

  auto* arrow = new QToolButton(tab);
  arrow->setArrowType(Qt::RightArrow);
  // The arrow is disabled because this tab has a single direction; it only shows it.
  arrow->setEnabled(false);
  auto* row = new QHBoxLayout;
  row->addWidget(otherBox);
  row->addWidget(arrow);
  row->addWidget(receiverBox);
  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(row);
  layout->addWidget(new QLabel(Q(kLinkOtherLabel), tab), 0, Qt::AlignHCenter);
  return tab;
}

void TFormLink::SetRead(bool read) {
  read_ = read;
  readArrow_->setVisible(read);
  writeArrow_->setVisible(!read);
  directionLabel_->setText(Q(read ? kLinkReadLabel : kLinkWriteLabel));
}

void TFormLink::Open(const LinkDialogOpen& open) {
  // Stored so that ChooseProcessor and Apply address the same opening.
  opening_ = open.opening;
  const LinkDialogView& v = open.view;
  // One variable list and one selection feed both tabs, so switching tabs shows the same variable.
  FillCombo(varCombo_, v.vars, v.var);
  FillCombo(receiverVarCombo_, v.vars, v.var);
  FillCombo(sourceCombo_, v.sources, v.source);
  FillCombo(otherProcCombo_, v.procs, v.proc);
  FillCombo(otherVarCombo_, v.otherVars, v.otherVar);
  SetAttribute(attrCombo_, v.attr);
  SetAttribute(receiverAttrCombo_, v.attr);
  tagEdit_->setText(Q(v.tag));
  // When the view leaves the direction unset, the direction from the previous opening stays.
  if (v.read) SetRead(*v.read);
  // When the tab is unset, the tab shown last stays current.
  if (v.betweenProcessors) tabs_->setCurrentIndex(*v.betweenProcessors ? kProcessorTab : kTagTab);
  ShowCentredFirstTime(this, placed_);
}

void TFormLink::ChooseProcessor(int index) {
  // Uses opening_, so it relies on an earlier Open.
  FillCombo(otherVarCombo_, ChooseLinkProcessor(host_.Ws(), opening_, index), -1);
}

void TFormLink::Apply() {
  LinkDialogInput in;
  in.betweenProcessors = tabs_->currentIndex() == kProcessorTab;
  // Variable and attribute come from the active tab's combos. The remaining fields are sent from
  // both tabs regardless of which tab is current.
  in.var = (in.betweenProcessors ? receiverVarCombo_ : varCombo_)->currentIndex();
  in.attr = (in.betweenProcessors ? receiverAttrCombo_ : attrCombo_)->currentText().toStdString();
  in.source = sourceCombo_->currentIndex();
  in.tag = tagEdit_->text().toStdString();
  in.read = read_;
  in.proc = otherProcCombo_->currentIndex();
  in.otherVar = otherVarCombo_->currentIndex();
  const IntegrationApply r = LinkDialogApply(host_.Ws(), opening_, in);
  // Runs before the reply reaches the host, and only when the links actually changed.
  if (r.changed) changed_();
  host_.ApplyReply(r.reply, {});
  // A refused input leaves r.close false, so the dialog stays open with the user's text.
  if (r.close) hide();
}

}  // namespace vantrel::ui
