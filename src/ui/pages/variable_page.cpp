/*
 * Builds and drives the page that edits one variable: a fixed top block, six optional groups that
 * Lay places by hand into two columns, and an attribute list that stays hidden until asked for.
 * Fill reads the host's edit mode. For a new variable it passes the current field values through
 * EditNewVariable and writes the result back; otherwise it loads the workspace's current variable
 * and keeps that snapshot in shown_. Choosing a role or type recomputes the placement. Ok reads
 * every field, marks those unchanged since the snapshot, adds the changed attribute values and
 * hands the reply to the host; TextFields maps each text edit to its VarPageFields member and
 * VarField key for reading, writing and marking refused fields.
 */
#include "ui/pages/variable_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

#include "editing/window_texts.h"
#include "model/catalogue.h"
#include "model/enums.h"
#include "ui/widgets/attr_list_model.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

// A group spans the distance between the two column starts less 4 pixels. kGroupGap is both the
// top margin and the vertical space between stacked groups.
constexpr int kGroupWidth = kRightColumnX - kLeftColumnX - 4;
constexpr int kGroupGap = 4;

QGroupBox* Group(const char* title, const char* name, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(name);
  // The fixed width keeps the groups of both columns the same width no matter what they contain.
  g->setFixedWidth(kGroupWidth);
  return g;
}

template <class Texts>
void FillCombo(QComboBox* combo, const char* name, const Texts& texts) {
  combo->setObjectName(name);
  // Items are added in order, so a combo's index equals the position of its text in texts.
  for (std::string_view text : texts) combo->addItem(Q(text));
}

// Index 1, "Входные атрибуты", makes FillAttrList ask for input attributes only.
constexpr std::array<std::string_view, 2> kAttrListModes{"Все атрибуты", "Входные атрибуты"};

}  // namespace

VariablePage::VariablePage(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), titleBar_(new QLabel("Атрибуты переменной", this)) {
  setObjectName("Variable");
  titleBar_->setObjectName("Panel4");
  titleBar_->setAutoFillBackground(true);
  titleBar_->setAlignment(Qt::AlignCenter);
  titleBar_->setMinimumHeight(24);

  nameEdit_ = Field("Edit5");
  commentEdit_ = Field("Edit6");
  unitEdit_ = Field("Edit7");
  initValueEdit_ = Field("Edit18");
  roleCombo_ = new QComboBox(this);
  FillCombo(roleCombo_, "ComboBox3", kRoleChoices);
  typeCombo_ = new QComboBox(this);
  FillCombo(typeCombo_, "ComboBox5", kVarTypeTexts);
  essentialCheck_ = new QCheckBox("Значимая для выбранного набора", this);
  essentialCheck_->setObjectName("CheckBox13");
  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Имя", this), 0, 0);
  top->addWidget(nameEdit_, 0, 1);
  top->addWidget(new QLabel("Роль", this), 0, 2);
  top->addWidget(roleCombo_, 0, 3);
  top->addWidget(new QLabel("Комментарий", this), 1, 0);
  top->addWidget(commentEdit_, 1, 1, 1, 3);
  top->addWidget(new QLabel("Ед. изм.", this), 2, 0);
  top->addWidget(unitEdit_, 2, 1);
  top->addWidget(new QLabel("Тип", this), 2, 2);
  top->addWidget(typeCombo_, 2, 3);
  top->addWidget(new QLabel("Начальное значение", this), 3, 0);
  top->addWidget(initValueEdit_, 3, 1);
  top->addWidget(essentialCheck_, 3, 2, 1, 2);

  form_ = BuildForm();

  attrBox_ = new QGroupBox(" Атрибуты переменной ", this);
  attrBox_->setObjectName("GroupBox1");
  attrModeCombo_ = new QComboBox(attrBox_);
  FillCombo(attrModeCombo_, "ComboBox14", kAttrListModes);
  attrGrid_ = new QTableView(attrBox_);
  attrGrid_->setObjectName("StringGrid13");
  // The attribute list has its own model and delegate; editing starts on a double click, on the
  // edit key or on any typed key.
  attrModel_ = new AttrListModel(attrGrid_);
  attrGrid_->setModel(attrModel_);
  attrGrid_->setItemDelegate(new GridDelegate(attrGrid_));
  attrGrid_->horizontalHeader()->hide();
  attrGrid_->verticalHeader()->hide();
  attrGrid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
  auto* listLayout = new QVBoxLayout(attrBox_);
  listLayout->addWidget(attrModeCombo_);
  listLayout->addWidget(attrGrid_);
  // The list stays hidden until ShowHideAttributes is clicked.
  attrBox_->hide();

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BitBtn8");
  auto* back = new QPushButton("Назад", this);
  back->setObjectName("BitBtn16");
  buttonVarProp_ = new QPushButton("Показать/скрыть все атрибуты", this);
  buttonVarProp_->setObjectName("ButtonVarProp");

  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addWidget(form_);
  left->addStretch();
  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addWidget(attrBox_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(buttonVarProp_);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titleBar_);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  // activated fires only on user choice, so the setCurrentIndex calls in WriteFields never reach
  // RoleChosen or TypeChosen.
  connect(roleCombo_, &QComboBox::activated, this, &VariablePage::RoleChosen);
  connect(typeCombo_, &QComboBox::activated, this, &VariablePage::TypeChosen);
  connect(attrModeCombo_, &QComboBox::activated, this, &VariablePage::FillAttrList);
  connect(buttonVarProp_, &QPushButton::clicked, this, &VariablePage::ShowHideAttributes);
  connect(ok, &QPushButton::clicked, this, &VariablePage::Ok);
  connect(back, &QPushButton::clicked, this, &VariablePage::Back);
  // Until the first Fill, the page is laid out as for a CV of the basic kind.
  Lay(VarPageLayoutOf(kRoleCV, kIoBasic));
}

QLineEdit* VariablePage::Field(const char* name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(name);
  return e;
}

// The groups are children of form, not items of a layout, and Lay positions them with absolute
// moves. The field lambda parents each edit to form before a group's layout takes it.
QWidget* VariablePage::BuildForm() {
  auto* form = new QWidget(this);
  form->setObjectName("form");
  const auto field = [form](const char* name) {
    auto* e = new QLineEdit(form);
    e->setObjectName(name);
    return e;
  };

  mvBox_ = Group("Для переменной MV", "mvBox", form);
  moveControlCheck_ = new QCheckBox("учитывать", mvBox_);
  moveControlCheck_->setObjectName("CheckBox2");
  maxMoveUpEdit_ = field("Edit14");
  maxMoveDownEdit_ = field("Edit15");
  minMoveEdit_ = field("Edit10");
  auto* mv = new QFormLayout(mvBox_);
  mv->addRow(new QLabel("Ограничения по шагу изменения", mvBox_));
  mv->addRow(moveControlCheck_);
  mv->addRow("Макс. шаг вверх", maxMoveUpEdit_);
  mv->addRow("Макс. шаг вниз", maxMoveDownEdit_);
  mv->addRow("Минимальный шаг", minMoveEdit_);

  calibration_ = Group(" Калибровка ", "calibration", form);
  averageTimeEdit_ = field("Edit26");
  calibrationCombo_ = new QComboBox(calibration_);
  FillCombo(calibrationCombo_, "ComboBox12", kCalibrationKindTexts);
  calibrationHiEdit_ = field("Edit16");
  calibrationLoEdit_ = field("Edit46");
  maxInnovationEdit_ = field("Edit47");
  auto* cal = new QFormLayout(calibration_);
  cal->addRow("Время усреднения", averageTimeEdit_);
  cal->addRow("Тип калибровки", calibrationCombo_);
  cal->addRow("Верхний предел", calibrationHiEdit_);
  cal->addRow("Нижний предел", calibrationLoEdit_);
  cal->addRow("Макс. смещение", maxInnovationEdit_);

  // A plain widget that holds both limit boxes and has the group width, so Lay can place it like a
  // single group.
  limits_ = new QWidget(form);
  limits_->setObjectName("limits");
  limits_->setFixedWidth(kGroupWidth);
  auto* engineering = new QGroupBox(" Инженерные границы ", limits_);
  limitMinEdit_ = field("Edit8");
  limitMaxEdit_ = field("Edit9");
  auto* eng = new QFormLayout(engineering);
  eng->addRow("Мин. значение", limitMinEdit_);
  eng->addRow("Макс. значение", limitMaxEdit_);
  auto* control = new QGroupBox(" Пределы для управления ", limits_);
  limitedCheck_ = new QCheckBox("учитывать", control);
  limitedCheck_->setObjectName("CheckBox1");
  controlMinEdit_ = field("Edit12");
  controlMaxEdit_ = field("Edit45");
  auto* ctl = new QFormLayout(control);
  ctl->addRow(limitedCheck_);
  ctl->addRow("Мин. значение", controlMinEdit_);
  ctl->addRow("Макс. значение", controlMaxEdit_);
  auto* note = new QLabel("(Не должны выходить за инженерные)", control);
  note->setWordWrap(true);
  ctl->addRow(note);
  auto* lim = new QVBoxLayout(limits_);
  lim->setContentsMargins(0, 0, 0, 0);
  lim->addWidget(engineering);
  lim->addWidget(control);

  measurement_ = Group(" Ограничения при измерениях ", "measurement", form);
  validLLEdit_ = field("Edit48");
  validHLEdit_ = field("Edit49");
  auto* meas = new QFormLayout(measurement_);
  meas->addRow("Мин. значение", validLLEdit_);
  meas->addRow("Макс. значение", validHLEdit_);

  condition_ = Group(" Условие для расчета ", "condition", form);
  conditionCombo_ = new QComboBox(condition_);
  conditionCombo_->setObjectName("ComboBox20");
  // Only the texts of kConditionChoices are added, so the combo's index is the choice's position
  // in that list.
  for (const CodedText& c : kConditionChoices) conditionCombo_->addItem(Q(c.text));
  auto* cond = new QVBoxLayout(condition_);
  auto* keep = new QLabel("Держать значение переменной", condition_);
  keep->setWordWrap(true);
  cond->addWidget(keep);
  cond->addWidget(conditionCombo_);

  averaging_ = Group(" Усреднение ", "averaging", form);
  dvAverageTimeEdit_ = field("Edit42");
  auto* avg = new QFormLayout(averaging_);
  avg->addRow("Время усреднения", dvAverageTimeEdit_);
  return form;
}

void VariablePage::Lay(const VarPageLayout& layout) {
  // The layout is stored so that TypeChosen can start from the current placement.
  layout_ = layout;
  QPalette palette = titleBar_->palette();
  const QColor title = layout.title ? QColor(layout.title->r, layout.title->g, layout.title->b)
                                    : QApplication::palette("QMenuBar").color(QPalette::Window);
  palette.setColor(QPalette::Window, title);
  titleBar_->setPalette(palette);

  const std::pair<QWidget*, GroupPlace> groups[] = {{mvBox_, layout.mv},
                                                    {limits_, layout.limits},
                                                    {measurement_, layout.measurement},
                                                    {condition_, layout.condition},
                                                    {calibration_, layout.calibration},
                                                    {averaging_, layout.averaging}};
  // Groups are stacked per column in the order listed. A 120-pixel group placed first on the left
  // sits at y 4 and moves the left column's next place to 4 + 120 + 4 = 128.
  int y[2] = {kGroupGap, kGroupGap};  // the next free place in the left and the right column
  for (const auto& [group, place] : groups) {
    if (place == GroupPlace::Hidden) {
      group->hide();
      continue;
    }
    const int column = place == GroupPlace::Left ? 0 : 1;
    // adjustSize comes before the move, so the height added to y matches the group's current
    // contents.
    group->adjustSize();
    group->move(column == 0 ? kLeftColumnX : kRightColumnX, y[column]);
    group->show();
    y[column] += group->height() + kGroupGap;
  }
  // Because the groups are outside any layout, this minimum size reserves room for them: the right
  // column's end plus a left margin wide, and as high as the taller column.
  form_->setMinimumSize(kRightColumnX + kGroupWidth + kLeftColumnX, std::max(y[0], y[1]));
}

// The table holds 18 entries, one per text edit on the page. Combos and checkboxes are handled
// separately in ReadFields and WriteFields.
std::array<VariablePage::TextField, 18> VariablePage::TextFields() const {
  return {{{VarField::Name, nameEdit_, &VarPageFields::name},
           {VarField::Unit, unitEdit_, &VarPageFields::unit},
           {VarField::Comment, commentEdit_, &VarPageFields::comment},
           {VarField::InitValue, initValueEdit_, &VarPageFields::initValue},
           {VarField::LimitMin, limitMinEdit_, &VarPageFields::limitMin},
           {VarField::LimitMax, limitMaxEdit_, &VarPageFields::limitMax},
           {VarField::ControlMin, controlMinEdit_, &VarPageFields::controlMin},
           {VarField::ControlMax, controlMaxEdit_, &VarPageFields::controlMax},
           {VarField::ValidLL, validLLEdit_, &VarPageFields::validLL},
           {VarField::ValidHL, validHLEdit_, &VarPageFields::validHL},
           {VarField::MaxMoveUp, maxMoveUpEdit_, &VarPageFields::maxMoveUp},
           {VarField::MaxMoveDown, maxMoveDownEdit_, &VarPageFields::maxMoveDown},
           {VarField::MinMove, minMoveEdit_, &VarPageFields::minMove},
           {VarField::AverageTime, averageTimeEdit_, &VarPageFields::averageTime},
           {VarField::CalibrationHiLimit, calibrationHiEdit_, &VarPageFields::calibrationHiLimit},
           {VarField::CalibrationLoLimit, calibrationLoEdit_, &VarPageFields::calibrationLoLimit},
           {VarField::MaxInnovationSize, maxInnovationEdit_, &VarPageFields::maxInnovationSize},
           {VarField::DvAverageTime, dvAverageTimeEdit_, &VarPageFields::dvAverageTime}}};
}

VarPageFields VariablePage::ReadFields() const {
  VarPageFields f;
  // Each entry's member pointer selects which string of f receives that edit's text.
  for (const TextField& t : TextFields()) f.*t.text = Text(t.edit);
  f.role = roleCombo_->currentIndex();
  f.type = typeCombo_->currentIndex();
  f.calibration = calibrationCombo_->currentIndex();
  f.condition = conditionCombo_->currentIndex();
  f.limited = limitedCheck_->isChecked();
  f.moveControl = moveControlCheck_->isChecked();
  f.essential = essentialCheck_->isChecked();
  return f;
}

void VariablePage::WriteFields(const VarPageFields& f) {
  for (const TextField& t : TextFields()) t.edit->setText(Q(f.*t.text));
  // Only the combos are blocked, because they are the widgets whose index changes could otherwise
  // start a relayout.
  const QSignalBlocker quietRole(roleCombo_), quietType(typeCombo_),
      quietCalibration(calibrationCombo_), quietCondition(conditionCombo_);
  roleCombo_->setCurrentIndex(f.role);
  typeCombo_->setCurrentIndex(f.type);
  calibrationCombo_->setCurrentIndex(f.calibration);
  conditionCombo_->setCurrentIndex(f.condition);
  limitedCheck_->setChecked(f.limited);
  moveControlCheck_->setChecked(f.moveControl);
  essentialCheck_->setChecked(f.essential);
}

// Returns nullptr for a field that has no text edit in the table.
QLineEdit* VariablePage::EditOf(VarField field) const {
  for (const TextField& t : TextFields()) {
    if (t.field == field) return t.edit;
  }
  return nullptr;
}

void VariablePage::Fill() {
  Workspace& ws = host_.Ws();
  mode_ = host_.Nav().editMode;
  // The previous variable's attribute list is hidden and cleared before anything is shown.
  HideAttrList();
  // A new variable hides the attribute toggle, and only set mode shows the significance box.
  buttonVarProp_->setVisible(mode_ != kEditNewVar);
  essentialCheck_->setVisible(mode_ == kEditSetVar);
  if (mode_ == kEditNewVar) {
    VarPageFields fields = ReadFields();
    EditNewVariable(ws, fields);
    WriteFields(fields);
    // Without a snapshot, Ok marks no field as untouched for a new variable.
    shown_.reset();
    Lay(VarPageLayoutOf(kRoleCV, kIoBasic));
    return;
  }
  const TPV* pv = ws.CurrentVar();
  const TProcessor* proc = ws.CurrentProc();
  // Without a current variable or processor the page keeps its previous contents.
  if (!pv || !proc) return;
  // Significance is read only in set mode; in every other mode it is false.
  const bool essential = mode_ == kEditSetVar && MemberEssential(*proc, ws.CurItem, ws.CurVar);
  shown_ = VarPageFieldsOf(*pv, essential);
  WriteFields(*shown_);
  host_.SetHeader(HeaderText(pv->name, pv->comment));
  Lay(VarPageLayoutOf(pv->role, pv->io));
}

void VariablePage::RoleChosen(int index) {
  // The layout comes from the chosen role and the current type; the list is refilled because its
  // rows depend on the role.
  Lay(VarPageLayoutForRoleChoice(index, typeCombo_->currentIndex()));
  FillAttrList();
}

void VariablePage::TypeChosen(int index) {
  // Starts from the last layout, so choosing a type changes only what ApplyTypeChoice adjusts.
  VarPageLayout layout = layout_;
  ApplyTypeChoice(layout, index);
  Lay(layout);
}

void VariablePage::ShowHideAttributes() {
  if (listShown_) {
    attrBox_->hide();
    listShown_ = false;
    return;
  }
  // Before showing, the current variable's state is reset and the list is refilled from the role
  // currently chosen.
  if (TPV* pv = host_.Ws().CurrentVar()) ResetVariableState(*pv);
  FillAttrList();
  attrBox_->show();
  listShown_ = true;
  const int width = attrGrid_->viewport()->width();
  // The columns take 20, 60 and 20 percent of the viewport: a 500-pixel viewport gives 100, 300
  // and 100.
  attrGrid_->setColumnWidth(0, width * 20 / 100);
  attrGrid_->setColumnWidth(1, width * 60 / 100);
  attrGrid_->setColumnWidth(2, width * 20 / 100);
}

void VariablePage::FillAttrList() {
  const std::string role = RoleChoiceText(roleCombo_->currentIndex());
  const bool inputsOnly = attrModeCombo_->currentIndex() == 1;
  if (mode_ == kEditNewVar) {
    // A new variable has no stored record, so the rows come from a scratch variable built from the
    // typed name.
    attrModel_->SetRows(AttrListRows(AttrListScratch(Text(nameEdit_)), role, inputsOnly),
                        inputsOnly);
  } else if (const TPV* pv = host_.Ws().CurrentVar()) {
    attrModel_->SetRows(AttrListRows(*pv, role, inputsOnly), inputsOnly);
  }
}

void VariablePage::HideAttrList() {
  attrBox_->hide();
  listShown_ = false;
  attrModel_->Clear();
}

void VariablePage::Ok() {
  VarPageFields fields = ReadFields();
  // Only an existing variable with a snapshot has its unchanged fields marked before the command
  // runs.
  if (mode_ != kEditNewVar && shown_) MarkUntouchedFields(fields, *shown_);
  fields.attributes = attrModel_->ChangedValues();
  const EditReply r = EditVarPageOk(host_.Ws(), mode_, fields);
  // The list is hidden when the reply names a page, before the host applies it.
  if (r.page) HideAttrList();
  host_.ApplyReply(r, {});
  // badField is a VarField value and is marked in its text edit; -1 or less means nothing was
  // refused.
  if (r.badField >= 0) MarkRefused(EditOf(static_cast<VarField>(r.badField)));
}

void VariablePage::Back() {
  HideAttrList();
  // Set mode returns to the set page, and every other mode returns to the processor page.
  host_.ShowPage(mode_ == kEditSetVar ? kPageSet : kPageProc);
}

}  // namespace vantrel::ui
