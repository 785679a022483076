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

constexpr int kGroupWidth = kRightColumnX - kLeftColumnX - 4;
constexpr int kGroupGap = 4;

QGroupBox* Group(const char* title, const char* name, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(name);
  g->setFixedWidth(kGroupWidth);
  return g;
}

template <class Texts>
void FillCombo(QComboBox* combo, const char* name, const Texts& texts) {
  combo->setObjectName(name);
  for (std::string_view text : texts) combo->addItem(Q(text));
}

constexpr std::array<std::string_view, 2> kAttrListModes{"Все атрибуты", "Входные атрибуты"};

}  // namespace

VariablePage::VariablePage(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), panel4_(new QLabel("Атрибуты переменной", this)) {
  setObjectName("Variable");
  panel4_->setObjectName("Panel4");
  panel4_->setAutoFillBackground(true);
  panel4_->setAlignment(Qt::AlignCenter);
  panel4_->setMinimumHeight(24);

  edit5_ = Field("Edit5");
  edit6_ = Field("Edit6");
  edit7_ = Field("Edit7");
  edit18_ = Field("Edit18");
  combo3_ = new QComboBox(this);
  FillCombo(combo3_, "ComboBox3", kRoleChoices);
  combo5_ = new QComboBox(this);
  FillCombo(combo5_, "ComboBox5", kVarTypeTexts);
  checkBox13_ = new QCheckBox("Значимая для выбранного набора", this);
  checkBox13_->setObjectName("CheckBox13");
  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Имя", this), 0, 0);
  top->addWidget(edit5_, 0, 1);
  top->addWidget(new QLabel("Роль", this), 0, 2);
  top->addWidget(combo3_, 0, 3);
  top->addWidget(new QLabel("Комментарий", this), 1, 0);
  top->addWidget(edit6_, 1, 1, 1, 3);
  top->addWidget(new QLabel("Ед. изм.", this), 2, 0);
  top->addWidget(edit7_, 2, 1);
  top->addWidget(new QLabel("Тип", this), 2, 2);
  top->addWidget(combo5_, 2, 3);
  top->addWidget(new QLabel("Начальное значение", this), 3, 0);
  top->addWidget(edit18_, 3, 1);
  top->addWidget(checkBox13_, 3, 2, 1, 2);

  form_ = BuildForm();

  groupBox1_ = new QGroupBox(" Атрибуты переменной ", this);
  groupBox1_->setObjectName("GroupBox1");
  combo14_ = new QComboBox(groupBox1_);
  FillCombo(combo14_, "ComboBox14", kAttrListModes);
  grid13_ = new QTableView(groupBox1_);
  grid13_->setObjectName("StringGrid13");
  attrModel_ = new AttrListModel(grid13_);
  grid13_->setModel(attrModel_);
  grid13_->setItemDelegate(new GridDelegate(grid13_));
  grid13_->horizontalHeader()->hide();
  grid13_->verticalHeader()->hide();
  grid13_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  auto* listLayout = new QVBoxLayout(groupBox1_);
  listLayout->addWidget(combo14_);
  listLayout->addWidget(grid13_);
  groupBox1_->hide();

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
  body->addWidget(groupBox1_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(buttonVarProp_);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel4_);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  connect(combo3_, &QComboBox::activated, this, &VariablePage::RoleChosen);
  connect(combo5_, &QComboBox::activated, this, &VariablePage::TypeChosen);
  connect(combo14_, &QComboBox::activated, this, &VariablePage::FillAttrList);
  connect(buttonVarProp_, &QPushButton::clicked, this, &VariablePage::ShowHideAttributes);
  connect(ok, &QPushButton::clicked, this, &VariablePage::Ok);
  connect(back, &QPushButton::clicked, this, &VariablePage::Back);
  Lay(VarPageLayoutOf(kRoleCV, kIoBasic));
}

QLineEdit* VariablePage::Field(const char* name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(name);
  return e;
}

QWidget* VariablePage::BuildForm() {
  auto* form = new QWidget(this);
  form->setObjectName("form");
  const auto field = [form](const char* name) {
    auto* e = new QLineEdit(form);
    e->setObjectName(name);
    return e;
  };

  mvBox_ = Group("Для переменной MV", "mvBox", form);
  checkBox2_ = new QCheckBox("учитывать", mvBox_);
  checkBox2_->setObjectName("CheckBox2");
  edit14_ = field("Edit14");
  edit15_ = field("Edit15");
  edit10_ = field("Edit10");
  auto* mv = new QFormLayout(mvBox_);
  mv->addRow(new QLabel("Ограничения по шагу изменения", mvBox_));
  mv->addRow(checkBox2_);
  mv->addRow("Макс. шаг вверх", edit14_);
  mv->addRow("Макс. шаг вниз", edit15_);
  mv->addRow("Минимальный шаг", edit10_);

  calibration_ = Group(" Калибровка ", "calibration", form);
  edit26_ = field("Edit26");
  combo12_ = new QComboBox(calibration_);
  FillCombo(combo12_, "ComboBox12", kCalibrationKindTexts);
  edit16_ = field("Edit16");
  edit46_ = field("Edit46");
  edit47_ = field("Edit47");
  auto* cal = new QFormLayout(calibration_);
  cal->addRow("Время усреднения", edit26_);
  cal->addRow("Тип калибровки", combo12_);
  cal->addRow("Верхний предел", edit16_);
  cal->addRow("Нижний предел", edit46_);
  cal->addRow("Макс. смещение", edit47_);

  limits_ = new QWidget(form);
  limits_->setObjectName("limits");
  limits_->setFixedWidth(kGroupWidth);
  auto* engineering = new QGroupBox(" Инженерные границы ", limits_);
  edit8_ = field("Edit8");
  edit9_ = field("Edit9");
  auto* eng = new QFormLayout(engineering);
  eng->addRow("Мин. значение", edit8_);
  eng->addRow("Макс. значение", edit9_);
  auto* control = new QGroupBox(" Пределы для управления ", limits_);
  checkBox1_ = new QCheckBox("учитывать", control);
  checkBox1_->setObjectName("CheckBox1");
  edit12_ = field("Edit12");
  edit45_ = field("Edit45");
  auto* ctl = new QFormLayout(control);
  ctl->addRow(checkBox1_);
  ctl->addRow("Мин. значение", edit12_);
  ctl->addRow("Макс. значение", edit45_);
  auto* note = new QLabel("(Не должны выходить за инженерные)", control);
  note->setWordWrap(true);
  ctl->addRow(note);
  auto* lim = new QVBoxLayout(limits_);
  lim->setContentsMargins(0, 0, 0, 0);
  lim->addWidget(engineering);
  lim->addWidget(control);

  measurement_ = Group(" Ограничения при измерениях ", "measurement", form);
  edit48_ = field("Edit48");
  edit49_ = field("Edit49");
  auto* meas = new QFormLayout(measurement_);
  meas->addRow("Мин. значение", edit48_);
  meas->addRow("Макс. значение", edit49_);

  condition_ = Group(" Условие для расчета ", "condition", form);
  combo20_ = new QComboBox(condition_);
  combo20_->setObjectName("ComboBox20");
  for (const CodedText& c : kConditionChoices) combo20_->addItem(Q(c.text));
  auto* cond = new QVBoxLayout(condition_);
  auto* keep = new QLabel("Держать значение переменной", condition_);
  keep->setWordWrap(true);
  cond->addWidget(keep);
  cond->addWidget(combo20_);

  averaging_ = Group(" Усреднение ", "averaging", form);
  edit42_ = field("Edit42");
  auto* avg = new QFormLayout(averaging_);
  avg->addRow("Время усреднения", edit42_);
  return form;
}

void VariablePage::Lay(const VarPageLayout& layout) {
  layout_ = layout;
  QPalette palette = panel4_->palette();
  const QColor title = layout.title ? QColor(layout.title->r, layout.title->g, layout.title->b)
                                    : QApplication::palette("QMenuBar").color(QPalette::Window);
  palette.setColor(QPalette::Window, title);
  panel4_->setPalette(palette);

  const std::pair<QWidget*, GroupPlace> groups[] = {{mvBox_, layout.mv},
                                                    {limits_, layout.limits},
                                                    {measurement_, layout.measurement},
                                                    {condition_, layout.condition},
                                                    {calibration_, layout.calibration},
                                                    {averaging_, layout.averaging}};
  int y[2] = {kGroupGap, kGroupGap};  // the next free place in the left and the right column
  for (const auto& [group, place] : groups) {
    if (place == GroupPlace::Hidden) {
      group->hide();
      continue;
    }
    const int column = place == GroupPlace::Left ? 0 : 1;
    group->adjustSize();
    group->move(column == 0 ? kLeftColumnX : kRightColumnX, y[column]);
    group->show();
    y[column] += group->height() + kGroupGap;
  }
  form_->setMinimumSize(kRightColumnX + kGroupWidth + kLeftColumnX, std::max(y[0], y[1]));
}

VarPageFields VariablePage::ReadFields() const {
  VarPageFields f;
  f.name = Text(edit5_);
  f.unit = Text(edit7_);
  f.comment = Text(edit6_);
  f.initValue = Text(edit18_);
  f.role = combo3_->currentIndex();
  f.type = combo5_->currentIndex();
  f.limitMin = Text(edit8_);
  f.limitMax = Text(edit9_);
  f.limited = checkBox1_->isChecked();
  f.controlMin = Text(edit12_);
  f.controlMax = Text(edit45_);
  f.validLL = Text(edit48_);
  f.validHL = Text(edit49_);
  f.moveControl = checkBox2_->isChecked();
  f.maxMoveUp = Text(edit14_);
  f.maxMoveDown = Text(edit15_);
  f.minMove = Text(edit10_);
  f.averageTime = Text(edit26_);
  f.calibration = combo12_->currentIndex();
  f.calibrationHiLimit = Text(edit16_);
  f.calibrationLoLimit = Text(edit46_);
  f.maxInnovationSize = Text(edit47_);
  f.dvAverageTime = Text(edit42_);
  f.condition = combo20_->currentIndex();
  f.essential = checkBox13_->isChecked();
  return f;
}

void VariablePage::WriteFields(const VarPageFields& f) {
  const QSignalBlocker b3(combo3_), b5(combo5_), b12(combo12_), b20(combo20_);
  edit5_->setText(Q(f.name));
  edit7_->setText(Q(f.unit));
  edit6_->setText(Q(f.comment));
  edit18_->setText(Q(f.initValue));
  combo3_->setCurrentIndex(f.role);
  combo5_->setCurrentIndex(f.type);
  edit8_->setText(Q(f.limitMin));
  edit9_->setText(Q(f.limitMax));
  checkBox1_->setChecked(f.limited);
  edit12_->setText(Q(f.controlMin));
  edit45_->setText(Q(f.controlMax));
  edit48_->setText(Q(f.validLL));
  edit49_->setText(Q(f.validHL));
  checkBox2_->setChecked(f.moveControl);
  edit14_->setText(Q(f.maxMoveUp));
  edit15_->setText(Q(f.maxMoveDown));
  edit10_->setText(Q(f.minMove));
  edit26_->setText(Q(f.averageTime));
  combo12_->setCurrentIndex(f.calibration);
  edit16_->setText(Q(f.calibrationHiLimit));
  edit46_->setText(Q(f.calibrationLoLimit));
  edit47_->setText(Q(f.maxInnovationSize));
  edit42_->setText(Q(f.dvAverageTime));
  combo20_->setCurrentIndex(f.condition);
  checkBox13_->setChecked(f.essential);
}

QLineEdit* VariablePage::EditOf(VarField field) const {
  switch (field) {
    case VarField::InitValue:
      return edit18_;
    case VarField::LimitMin:
      return edit8_;
    case VarField::LimitMax:
      return edit9_;
    case VarField::ControlMin:
      return edit12_;
    case VarField::ControlMax:
      return edit45_;
    case VarField::ValidLL:
      return edit48_;
    case VarField::ValidHL:
      return edit49_;
    case VarField::MaxMoveUp:
      return edit14_;
    case VarField::MaxMoveDown:
      return edit15_;
    case VarField::MinMove:
      return edit10_;
    case VarField::AverageTime:
      return edit26_;
    case VarField::CalibrationHiLimit:
      return edit16_;
    case VarField::CalibrationLoLimit:
      return edit46_;
    case VarField::MaxInnovationSize:
      return edit47_;
    case VarField::DvAverageTime:
      return edit42_;
    default:
      return nullptr;
  }
}

void VariablePage::Fill() {
  Workspace& ws = host_.Ws();
  mode_ = host_.Nav().editMode;
  HideAttrList();
  buttonVarProp_->setVisible(mode_ != kEditNewVar);
  checkBox13_->setVisible(mode_ == kEditSetVar);
  if (mode_ == kEditNewVar) {
    VarPageFields fields = ReadFields();
    EditNewVariable(ws, fields);
    WriteFields(fields);
    shown_.reset();
    Lay(VarPageLayoutOf(kRoleCV, kIoBasic));
    return;
  }
  const TPV* pv = ws.CurrentVar();
  const TProcessor* proc = ws.CurrentProc();
  if (!pv || !proc) return;
  const bool essential = mode_ == kEditSetVar && MemberEssential(*proc, ws.CurItem, ws.CurVar);
  shown_ = VarPageFieldsOf(*pv, essential);
  WriteFields(*shown_);
  host_.SetHeader(HeaderText(pv->name, pv->comment));
  Lay(VarPageLayoutOf(pv->role, pv->io));
}

void VariablePage::RoleChosen(int index) {
  Lay(VarPageLayoutForRoleChoice(index, combo5_->currentIndex()));
  FillAttrList();
}

void VariablePage::TypeChosen(int index) {
  VarPageLayout layout = layout_;
  ApplyTypeChoice(layout, index);
  Lay(layout);
}

void VariablePage::ShowHideAttributes() {
  if (listShown_) {
    groupBox1_->hide();
    listShown_ = false;
    return;
  }
  if (TPV* pv = host_.Ws().CurrentVar()) ResetVariableState(*pv);
  FillAttrList();
  groupBox1_->show();
  listShown_ = true;
  const int width = grid13_->viewport()->width();
  grid13_->setColumnWidth(0, width * 20 / 100);
  grid13_->setColumnWidth(1, width * 60 / 100);
  grid13_->setColumnWidth(2, width * 20 / 100);
}

void VariablePage::FillAttrList() {
  const std::string role = RoleChoiceText(combo3_->currentIndex());
  const bool inputsOnly = combo14_->currentIndex() == 1;
  if (mode_ == kEditNewVar) {
    attrModel_->SetRows(AttrListRows(AttrListScratch(Text(edit5_)), role, inputsOnly), inputsOnly);
  } else if (const TPV* pv = host_.Ws().CurrentVar()) {
    attrModel_->SetRows(AttrListRows(*pv, role, inputsOnly), inputsOnly);
  }
}

void VariablePage::HideAttrList() {
  groupBox1_->hide();
  listShown_ = false;
  attrModel_->Clear();
}

void VariablePage::Ok() {
  VarPageFields fields = ReadFields();
  if (mode_ != kEditNewVar && shown_) MarkUntouchedFields(fields, *shown_);
  fields.attributes = attrModel_->ChangedValues();
  const EditReply r = EditVarPageOk(host_.Ws(), mode_, fields);
  if (r.page) HideAttrList();
  host_.ApplyReply(r, {});
  if (r.badField >= 0) MarkRefused(EditOf(static_cast<VarField>(r.badField)));
}

void VariablePage::Back() {
  HideAttrList();
  host_.ShowPage(mode_ == kEditSetVar ? kPageSet : kPageProc);
}

}  // namespace vantrel::ui
