#include "ui/dialogs/sim_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <iterator>

#include "model/tables.h"
#include "sim/scenario_editor.h"
#include "sim/sim_page_commands.h"
#include "ui/dialogs/dialog_outcome.h"
#include "ui/page_host.h"
#include "ui/widgets/qt_helpers.h"
#include "ui/widgets/refused_field.h"

namespace vantrel::ui {

namespace {

void Empty(QComboBox* box, bool enabled) {
  const QSignalBlocker block(box);
  box->clear();
  box->setEnabled(enabled);
}

}  // namespace

// ---- "Настройка шага" ----

StepEditorDialog::StepEditorDialog(PageHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setWindowTitle("Настройка шага");
  setModal(false);
  setBox = new QComboBox(this);
  typeBox = new QComboBox(this);
  varBox = new QComboBox(this);
  numEdit = new QLineEdit(this);
  paramBox = new QComboBox(this);
  valueEdit = new QLineEdit(this);
  activeBox = new QComboBox(this);
  delayEdit = new QLineEdit(this);
  applyButton = new QPushButton("Изменить", this);
  auto* cancel = new QPushButton("Отмена", this);

  auto* varGroup = new QGroupBox("Переменная", this);
  auto* vf = new QFormLayout(varGroup);
  vf->addRow("Набор переменных", setBox);
  vf->addRow("Тип переменной", typeBox);
  vf->addRow("Переменная", varBox);
  vf->addRow("Номер шага", numEdit);
  auto* setGroup = new QGroupBox("Установить", this);
  auto* sf = new QFormLayout(setGroup);
  sf->addRow("Параметр", paramBox);
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(valueEdit);
  valueRow->addWidget(activeBox);
  sf->addRow("Значение", valueRow);
  sf->addRow("Задержка шага", delayEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(applyButton);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(varGroup);
  layout->addWidget(setGroup);
  layout->addLayout(buttons);
  activeBox->hide();

  connect(setBox, &QComboBox::activated, this, [this] { SetChosen(); });
  connect(typeBox, &QComboBox::activated, this, [this] { TypeChosen(); });
  connect(varBox, &QComboBox::activated, this, [this] { VarChosen(); });
  connect(paramBox, &QComboBox::activated, this, [this] { ParamChosen(); });
  connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void StepEditorDialog::Open(bool edit, int pos) {
  TScenario& scn = host_.Run().scenario;
  const TStepEditorFields f = StepEditorOpen(scn, edit, pos);
  Empty(setBox, true);
  for (QComboBox* box : {typeBox, varBox, paramBox, activeBox}) Empty(box, false);
  for (QLineEdit* e : {valueEdit, delayEdit, numEdit}) {
    e->clear();
    e->setEnabled(false);
  }
  const TProcessor* proc = host_.Ws().CurrentProc();
  FillCombo(setBox, proc ? StepEditorSets(*proc) : std::vector<std::string>{});
  if (scn.EditMode) {
    // The lists are chosen in cascade, as the user would choose them.
    const auto choose = [](QComboBox* box, const std::string& text) {
      const QSignalBlocker block(box);
      box->setCurrentIndex(box->findText(Q(text)));
    };
    choose(setBox, f.VSName);
    SetChosen();
    choose(typeBox, f.VarType);
    TypeChosen();
    choose(varBox, f.VarName);
    VarChosen();
    {
      const QSignalBlocker block(paramBox);
      paramBox->setCurrentIndex(f.ParamIndex < paramBox->count() ? f.ParamIndex : -1);
    }
    ParamChosen();
    numEdit->setText(Q(f.NumText));
    numEdit->setEnabled(false);
    if (f.ParamIndex == kParamReqMode) {
      const QSignalBlocker block(activeBox);
      activeBox->setCurrentIndex(f.Active ? 0 : 1);
    } else {
      valueEdit->setText(Q(f.ValueText));
    }
    delayEdit->setText(Q(f.DelayText));
  }
  show();
  raise();
}

void StepEditorDialog::SetChosen() {
  Empty(typeBox, true);
  for (QComboBox* box : {varBox, paramBox, activeBox}) Empty(box, false);
  delayEdit->setEnabled(true);
  numEdit->setEnabled(true);
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (proc && setBox->currentIndex() >= 0)
    FillCombo(typeBox, StepEditorTypes(*proc, setBox->currentIndex() + 1));
}

void StepEditorDialog::TypeChosen() {
  Empty(varBox, typeBox->currentIndex() >= 0);
  Empty(paramBox, false);
  Empty(activeBox, false);
  valueEdit->clear();
  valueEdit->setEnabled(false);
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (proc && typeBox->currentIndex() >= 0) {
    FillCombo(varBox, StepEditorVariables(*proc, setBox->currentIndex() + 1,
                                          typeBox->currentText().toStdString()));
  }
}

void StepEditorDialog::VarChosen() {
  paramBox->setEnabled(varBox->currentIndex() >= 0);
  valueEdit->clear();
  valueEdit->setEnabled(false);
  std::vector<std::string> params, actives;
  for (std::string_view p : kScenarioParams) params.emplace_back(p);
  for (std::string_view a : kStepActiveTexts) actives.emplace_back(a);
  FillCombo(paramBox, params);
  FillCombo(activeBox, actives);
}

void StepEditorDialog::ParamChosen() {
  const int index = paramBox->currentIndex();
  activeBox->setEnabled(index >= 0);
  valueEdit->setEnabled(index >= 0);
  activeBox->setVisible(index == kParamReqMode);
  valueEdit->setVisible(index != kParamReqMode);
}

void StepEditorDialog::Apply() {
  TStepEditorFields f;
  f.VSName = setBox->currentText().toStdString();
  f.VarType = typeBox->currentText().toStdString();
  f.VarName = varBox->currentText().toStdString();
  f.NumText = numEdit->text().toStdString();
  f.ParamIndex = paramBox->currentIndex();
  f.ValueText = valueEdit->text().toStdString();
  f.Active = activeBox->currentIndex() == 0;
  f.DelayText = delayEdit->text().toStdString();
  const Status s = StepEditorApply(host_.Ws(), host_.Run().scenario, f);
  if (!s) {
    host_.Prompt().Warn(s.message());
    QLineEdit* const fields[] = {numEdit, valueEdit, delayEdit};
    if (s.field() >= 0 && s.field() < 3) MarkRefused(fields[s.field()]);
  }
  emit ScenarioChanged();
}

// ---- "Новый сценарий" ----

NewScenarioDialog::NewScenarioDialog(PageHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
  setWindowTitle("Новый сценарий");
  nameEdit = new QLineEdit(this);
  commentEdit = new QLineEdit(this);
  okButton = new QPushButton("Ок", this);
  cancelButton = new QPushButton("Отмена", this);
  auto* form = new QFormLayout;
  form->addRow("Имя", nameEdit);
  form->addRow("Комментарий", commentEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(okButton, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] {
    nameEdit->clear();
    commentEdit->clear();
    close();
  });
}

void NewScenarioDialog::Ok() {
  const Status s = ScenarioNew(host_.Ws(), host_.Run().scenario, nameEdit->text().toStdString(),
                               commentEdit->text().toStdString());
  if (!s) {
    host_.Prompt().Warn(s.message());
    return;
  }
  close();
  emit ScenarioChanged();
}

// ---- "Значение переменной" ----

ValueDialog::ValueDialog(PageHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setModal(false);
  valueEdit = new QLineEdit(this);
  minEdit = new QLineEdit(this);
  maxEdit = new QLineEdit(this);
  secondEdit = new QLineEdit(this);
  secondLabel = new QLabel(this);
  minLabel_ = new QLabel("Минимум", this);
  maxLabel_ = new QLabel("Максимум", this);
  modeBox = new QComboBox(this);
  modeBox->addItems({"Active", "Inactive", "Simulate"});
  optBox = new QCheckBox("Оптимизация включена", this);
  applyButton = new QPushButton("Изменить", this);
  cancelButton = new QPushButton("Отмена", this);
  attributesButton = new QPushButton("Весь список свойств", this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Значение", this), 0, 0);
  grid->addWidget(valueEdit, 0, 1);
  grid->addWidget(minLabel_, 1, 0);
  grid->addWidget(minEdit, 1, 1);
  grid->addWidget(maxLabel_, 2, 0);
  grid->addWidget(maxEdit, 2, 1);
  grid->addWidget(secondLabel, 3, 0);
  grid->addWidget(secondEdit, 3, 1);
  grid->addWidget(new QLabel("Зад. состояние", this), 4, 0);
  grid->addWidget(modeBox, 4, 1);
  grid->addWidget(optBox, 5, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(attributesButton);
  buttons->addStretch();
  buttons->addWidget(applyButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
  connect(attributesButton, &QPushButton::clicked, this,
          [this] { emit AttributeListAsked(Resolve()); });
}

void ValueDialog::Open(int varPos) {
  Workspace& ws = host_.Ws();
  const TProcessor* proc = ws.CurrentProc();
  if (!proc || !proc->PVs.Valid(varPos)) return;
  target_ = CurrentTarget(ws, TargetItem::None, varPos);
  shown_ = ValueDialogOpen(*proc, varPos);
  setWindowTitle(Q(shown_.caption));
  valueEdit->setText(Q(shown_.value));
  minEdit->setText(Q(shown_.min));
  maxEdit->setText(Q(shown_.max));
  secondEdit->setText(Q(shown_.second));
  secondLabel->setText(Q(shown_.secondTitle));
  valueEdit->setEnabled(shown_.valueEnabled);
  secondEdit->setEnabled(shown_.secondEnabled);
  minEdit->setEnabled(true);
  maxEdit->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{minEdit, maxEdit, secondEdit, secondLabel,
                                                    minLabel_, maxLabel_})
    w->setVisible(shown_.limitsShown);
  {
    const QSignalBlocker block(modeBox);
    modeBox->setCurrentIndex(shown_.mode);
  }
  optBox->setVisible(shown_.optShown);
  optBox->setChecked(shown_.optChecked);
  show();
  raise();
}

int ValueDialog::Resolve() {
  Workspace& ws = host_.Ws();
  int pos = 0;
  RunOnTarget(ws, target_, [&] {
    pos = ws.CurVar;
    return EditReply{};
  });
  return pos;
}

void ValueDialog::Apply() {
  const auto edited = [](const QLineEdit* e,
                         const std::string& shown) -> std::optional<std::string> {
    const std::string text = e->text().toStdString();
    if (text == shown) return std::nullopt;
    return text;
  };
  ValueDialogEdits edits;
  if (shown_.valueEnabled) edits.value = edited(valueEdit, shown_.value);
  if (shown_.limitsShown) {
    edits.min = edited(minEdit, shown_.min);
    edits.max = edited(maxEdit, shown_.max);
    if (shown_.secondEnabled) edits.second = edited(secondEdit, shown_.second);
  }
  if (modeBox->currentIndex() != shown_.mode) edits.mode = modeBox->currentIndex();
  edits.optChecked = optBox->isChecked();
  const TargetRun run = ValueDialogOk(host_.Ws(), target_, edits);
  if (ShowOutcome(host_, run)) {
    close();
    return;
  }
  QLineEdit* const fields[] = {valueEdit, minEdit, maxEdit, secondEdit};
  const int bad = run.reply.badField;
  if (bad >= 0 && bad < static_cast<int>(std::size(fields))) MarkRefused(fields[bad]);
}

}  // namespace vantrel::ui
