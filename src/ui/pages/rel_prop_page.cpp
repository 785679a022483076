/*
 * Edits one relation between an input and an output variable. Radio buttons choose its kind
 * (equality, linear, algebraic, transfer function, or none to delete it), and only that kind's
 * panel is shown. A step-response chart beside the panels is redrawn from the typed fields after
 * each edit, click or check. Open finds the relation's cell, and Fill reloads the fields from the
 * workspace. The last checks of the algebraic formula and of K are kept with the text they
 * checked, so the chart uses a check only while it still matches the edit. OK validates the fields
 * and stores them through a callback given to the host.
 */
#include "ui/pages/rel_prop_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <iterator>

#include "engine/transfer.h"
#include "ui/charts/step_view.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

void SetText(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
}

}  // namespace

// The final ShowKind(-1) hides every kind panel until Fill checks a button.
RelationPage::RelationPage(PageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("RelProp");
  heading_ = new QLabel(this);
  heading_->setObjectName("RelHeading");

  auto* kindBox = new QGroupBox(this);
  auto* kindLayout = new QVBoxLayout(kindBox);
  kinds_ = new QButtonGroup(this);
  struct KindButton {
    const char* name;
    const char* text;
    int kind;
  };
  // Each button's id in the group is its kTF kind, so checkedId and idClicked give the kind with
  // no mapping. checkedId is -1 while none is checked.
  const KindButton buttons[] = {{"RadioEquality", "Равенство (=)", kTFEquality},
                                {"RadioLinear", "Линейная ф-ия", kTFLinear},
                                {"RadioAlgebraic", "Алг. функция", kTFAlgebraic},
                                {"RadioTransfer", "Передаточная функция", kTFTransfer},
                                {"RadioNone", "Нет связи (удалить)", kTFNone}};
  for (const KindButton& b : buttons) {
    auto* radio = new QRadioButton(QString::fromUtf8(b.text), kindBox);
    radio->setObjectName(b.name);
    kinds_->addButton(radio, b.kind);
    kindLayout->addWidget(radio);
  }
  // idClicked comes from clicks, not from setChecked, so SetFields changes the choice without
  // triggering this handler.
  connect(kinds_, &QButtonGroup::idClicked, this, [this](int kind) {
    ShowKind(kind);
    Redraw();
  });

  equalityPanel_ = new QLabel(QStringLiteral("Output = Input"), this);
  equalityPanel_->setObjectName("PanelEquality");
  linearPanel_ = BuildLinear();
  algebraicPanel_ = BuildAlgebraic();
  transferPanel_ = BuildTransfer();

  control_ = new QCheckBox(QStringLiteral("применить в управлении"), this);
  control_->setObjectName("CheckControl");
  auto* ok = Button("RelOk", "OK", this);
  connect(ok, &QPushButton::clicked, this, &RelationPage::Ok);
  auto* back = Button("RelBack", "Назад", this);
  // Returns to page kPageTun without storing anything.
  connect(back, &QPushButton::clicked, this, [this] { host_.ShowPage(kPageTun); });
  auto* buttonsRow = new QHBoxLayout();
  buttonsRow->addWidget(ok);
  buttonsRow->addWidget(back);
  buttonsRow->addStretch(1);

  auto* left = new QVBoxLayout();
  left->addWidget(heading_);
  left->addWidget(kindBox);
  left->addWidget(equalityPanel_);
  left->addWidget(linearPanel_);
  left->addWidget(algebraicPanel_);
  left->addWidget(transferPanel_);
  left->addWidget(control_);
  left->addLayout(buttonsRow);
  left->addStretch(1);
  step_ = new StepView(this);
  step_->setObjectName("RelStepView");
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(step_, 1);
  ShowKind(-1);
}

QWidget* RelationPage::BuildLinear() {
  auto* panel = new QGroupBox(QStringLiteral("Output = K*Input+a"), this);
  panel->setObjectName("PanelLinear");
  linearK_ = Edit("EditLinearK", panel);
  linearA_ = Edit("EditLinearA", panel);
  auto* form = new QFormLayout(panel);
  form->addRow(QStringLiteral("K"), linearK_);
  form->addRow(QStringLiteral("a"), linearA_);
  for (QLineEdit* e : {linearK_, linearA_}) {
    connect(e, &QLineEdit::textEdited, this, [this] { Redraw(); });
  }
  return panel;
}

QWidget* RelationPage::BuildAlgebraic() {
  auto* panel = new QGroupBox(QStringLiteral("Вид функции"), this);
  panel->setObjectName("PanelAlgebraic");
  fx_ = Edit("EditFx", panel);
  connect(fx_, &QLineEdit::textEdited, this, [this] { Redraw(); });
  auto* insert = Button("FxInsertX", "Подстановка имени Х", panel);
  connect(insert, &QPushButton::clicked, this, [this] {
    // Appends the input variable's name at the end of the text, not at the cursor.
    fx_->setText(fx_->text() + QString::fromStdString(RelInputName(host_.Ws(), cell_)));
    Redraw();
  });
  auto* check = Button("FxCheck", "Проверка", panel);
  fxMemo_ = new QPlainTextEdit(panel);
  fxMemo_->setObjectName("FxMemo");
  fxMemo_->setReadOnly(true);
  fxMemo_->setMaximumHeight(60);
  connect(check, &QPushButton::clicked, this, [this] {
    CheckFx();
    Redraw();
  });
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(QStringLiteral("Output ="), panel));
  row->addWidget(fx_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(insert);
  buttons->addWidget(check);
  auto* layout = new QVBoxLayout(panel);
  layout->addLayout(row);
  layout->addLayout(buttons);
  layout->addWidget(fxMemo_);
  return panel;
}

QWidget* RelationPage::BuildTransfer() {
  auto* panel = new QGroupBox(QStringLiteral("Передаточная функция"), this);
  panel->setObjectName("PanelTransfer");
  k_ = Edit("EditK", panel);
  kFunction_ = new QCheckBox(QStringLiteral("К - функция"), panel);
  kFunction_->setObjectName("CheckKFunction");
  num_ = Edit("EditNum", panel);
  denum_ = Edit("EditDenum", panel);
  delay_ = Edit("EditDelay", panel);
  free_ = Edit("EditFree", panel);
  for (QLineEdit* e : {k_, num_, denum_, delay_, free_}) {
    connect(e, &QLineEdit::textEdited, this, [this] { Redraw(); });
  }
  // clicked fires only for user clicks, so the programmatic check in SetFields leaves the K panel
  // to ShowKind.
  connect(kFunction_, &QCheckBox::clicked, this, [this](bool on) {
    kCheckPanel_->setVisible(on);
    Redraw();
  });

  kCheckPanel_ = new QWidget(panel);
  kCheckPanel_->setObjectName("PanelKCheck");
  auto* insert = Button("KInsertX", "Подстановка имени Х", kCheckPanel_);
  insert->setToolTip(QStringLiteral("Подставляет в выражение для К имя входной переменной"));
  connect(insert, &QPushButton::clicked, this, [this] {
    k_->setText(k_->text() + QString::fromStdString(RelInputName(host_.Ws(), cell_)));
    Redraw();
  });
  auto* check = Button("KCheck", "Проверка", kCheckPanel_);
  check->setToolTip(QStringLiteral("Проверка правильности выражения для К"));
  kCheckLabel_ = new QLabel(kCheckPanel_);
  kCheckLabel_->setObjectName("KCheckLabel");
  connect(check, &QPushButton::clicked, this, [this] {
    CheckK();
    Redraw();
  });
  auto* checkLayout = new QVBoxLayout(kCheckPanel_);
  checkLayout->setContentsMargins(0, 0, 0, 0);
  checkLayout->addWidget(new QLabel(
      QStringLiteral("Требуется предварительная проверка корректности функции К:"), kCheckPanel_));
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(insert);
  buttons->addWidget(check);
  checkLayout->addLayout(buttons);
  checkLayout->addWidget(kCheckLabel_);

  auto* form = new QFormLayout(panel);
  form->addRow(QStringLiteral("K"), k_);
  form->addRow(QString(), kFunction_);
  form->addRow(QString(), kCheckPanel_);
  form->addRow(QStringLiteral("Числитель"), num_);
  form->addRow(QStringLiteral("Знаменатель"), denum_);
  form->addRow(QStringLiteral("Запаздывание"), delay_);
  form->addRow(QStringLiteral("Свободный член"), free_);
  return panel;
}

// -1 and kTFNone hide every panel. The K check panel shows only for a transfer function whose K is
// a function.
void RelationPage::ShowKind(int kind) {
  equalityPanel_->setVisible(kind == kTFEquality);
  linearPanel_->setVisible(kind == kTFLinear);
  algebraicPanel_->setVisible(kind == kTFAlgebraic);
  transferPanel_->setVisible(kind == kTFTransfer);
  kCheckPanel_->setVisible(kind == kTFTransfer && kFunction_->isChecked());
}

// Keeps the cell, not the input and output indexes. When RelPageOpen finds nothing, open_ is false
// and Fill shows an empty heading and the "Связь не выбрана" chart.
void RelationPage::Open(int input, int output) {
  const std::optional<RelPageView> v = RelPageOpen(host_.Ws(), input, output);
  open_ = v.has_value();
  if (open_) cell_ = v->cell;
  Fill();
}

// Looks the cell up again through RelCellFind on each fill, so the page follows the relation
// wherever it now sits. When the cell is not found, the heading is cleared and the fields keep
// their old text.
void RelationPage::Fill() {
  Workspace& ws = host_.Ws();
  const auto at = open_ ? RelCellFind(ws, cell_) : std::nullopt;
  const std::optional<RelPageView> v = at ? RelPageOpen(ws, at->first, at->second) : std::nullopt;
  if (!v) {
    heading_->clear();
    Redraw();
    return;
  }
  heading_->setText(QString::fromStdString(v->heading));
  SetFields(v->fields);
  control_->setVisible(v->controlVisible);
  kCheckLabel_->setText(QString::fromStdString(v->checkLabel));
  fxMemo_->clear();
  // The stored formulas are computed, or said to fail, as their check finds them; the label
  // still says that the user has not checked them.
  checkFx_ = LastCheck{v->fields.fx, RelFormulaCheck(ws, v->fields.fx)};
  checkK_ = LastCheck{v->fields.k, RelFormulaCheck(ws, v->fields.k)};
  Redraw();
}

// The result is stored with the exact text that was checked.
void RelationPage::CheckFx() {
  fxMemo_->clear();
  checkFx_ = LastCheck{Text(fx_), RelFormulaCheck(host_.Ws(), Text(fx_))};
  fxMemo_->setPlainText(QString::fromStdString(checkFx_->result.message));
}

void RelationPage::CheckK() {
  checkK_ = LastCheck{Text(k_), RelFormulaCheck(host_.Ws(), Text(k_))};
  kCheckLabel_->setText(QString::fromStdString(checkK_->result.message));
}

// Reads every field whatever kind is chosen. The kind is -1 when no button is checked.
RelPageFields RelationPage::Fields() const {
  RelPageFields f;
  f.kind = kinds_->checkedId();
  f.linearK = Text(linearK_);
  f.linearA = Text(linearA_);
  f.fx = Text(fx_);
  f.k = Text(k_);
  f.kFunction = kFunction_->isChecked();
  f.num = Text(num_);
  f.denum = Text(denum_);
  f.delay = Text(delay_);
  f.freeTerm = Text(free_);
  f.control = control_->isChecked();
  return f;
}

// Signals are blocked so the handlers do not redraw midway, and ShowKind runs explicitly at the
// end. Exclusivity is switched off for the loop because an exclusive group cannot uncheck its last
// checked button. Without this, a kind that matches no button, such as -1, would leave the old one
// checked.
void RelationPage::SetFields(const RelPageFields& f) {
  const QSignalBlocker b1(kinds_), b2(kFunction_), b3(control_);
  kinds_->setExclusive(false);
  for (QAbstractButton* b : kinds_->buttons()) b->setChecked(kinds_->id(b) == f.kind);
  kinds_->setExclusive(true);
  SetText(linearK_, f.linearK);
  SetText(linearA_, f.linearA);
  SetText(fx_, f.fx);
  SetText(k_, f.k);
  kFunction_->setChecked(f.kFunction);
  SetText(num_, f.num);
  SetText(denum_, f.denum);
  SetText(delay_, f.delay);
  SetText(free_, f.freeTerm);
  control_->setChecked(f.control);
  ShowKind(f.kind);
}

// Returns a check only for the formula the chosen kind uses, and only while that edit's text
// equals the checked text. For example, after checking "x*2" and then typing "x*3", it returns
// nullopt until "Проверка" is pressed again. Equality, linear and none always give nullopt.
std::optional<FormulaCheckResult> RelationPage::FormulaCheckOfFields() const {
  const int kind = kinds_->checkedId();
  const std::optional<LastCheck>* last = nullptr;
  if (kind == kTFAlgebraic) last = &checkFx_;
  if (kind == kTFTransfer && kFunction_->isChecked()) last = &checkK_;
  if (!last || !*last) return std::nullopt;
  const QLineEdit* edit = kind == kTFAlgebraic ? fx_ : k_;
  if ((*last)->text != Text(edit)) return std::nullopt;
  return (*last)->result;
}

void RelationPage::Redraw() {
  Workspace& ws = host_.Ws();
  const TApp* app = ws.CurrentApp();
  const std::string unit = app ? app->timeUnit : std::string();
  // With no relation open, the chart shows the message instead of a response.
  if (!open_) {
    StepResponse none;
    none.error = "Связь не выбрана";
    step_->Show(none, unit);
    return;
  }
  step_->Show(RelPageStepResponse(ws, cell_, Fields(), FormulaCheckOfFields()), unit);
}

void RelationPage::Ok() {
  if (!open_) return;
  // "OK" checks the formula it stores, and shows what the check found as "Проверка" does.
  const RelPageFields typed = Fields();
  if (typed.kind == kTFAlgebraic) CheckFx();
  if (typed.kind == kTFTransfer && typed.kFunction) CheckK();
  const EditReply reply = EditRelPageOk(host_.Ws(), cell_, typed);
  // typed is captured by value, so the callback stores the fields as they were when "OK" was
  // pressed.
  host_.ApplyReply(reply, [this, typed] { return EditRelPageStore(host_.Ws(), cell_, typed); });
  Redraw();
  if (reply.badField >= 0) {
    // badField indexes this array: 0 is linearK_, 1 is linearA_, 2 is k_, 3 is num_, and so on.
    // For example, 3 marks the numerator edit. An index of 7 or more marks nothing.
    QLineEdit* const fields[] = {linearK_, linearA_, k_, num_, denum_, delay_, free_};
    if (reply.badField < static_cast<int>(std::size(fields))) MarkRefused(fields[reply.badField]);
  }
}

}  // namespace vantrel::ui
