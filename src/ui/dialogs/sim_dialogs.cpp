/*
 * Holds three dialogs of the simulation page. StepEditorDialog chains four combos (set, type,
 * variable, parameter): each choice clears and disables the lists below it and refills the next
 * one from the current processor. Open replays that chain for an existing step. NewScenarioDialog
 * passes a name and comment to ScenarioNew and closes only on success. ValueDialog shows the
 * fields of ValueDialogOpen for one variable and remembers them with a DialogTarget; its Apply
 * sends ValueDialogOk only the text fields that differ from those shown.
 */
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
  // The blocker keeps clearing from emitting change signals while the cascade is being reset.
  const QSignalBlocker block(box);
  box->clear();
  box->setEnabled(enabled);
}

}  // namespace

// ---- "Настройка шага" ----

StepEditorDialog::StepEditorDialog(PageHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setWindowTitle("Настройка шага");
  setModal(false);
  setBox_ = new QComboBox(this);
  setBox_->setObjectName("stepSet");
  typeBox_ = new QComboBox(this);
  typeBox_->setObjectName("stepType");
  varBox_ = new QComboBox(this);
  varBox_->setObjectName("stepVar");
  numberEdit_ = new QLineEdit(this);
  numberEdit_->setObjectName("stepNumber");
  paramBox_ = new QComboBox(this);
  paramBox_->setObjectName("stepParam");
  valueEdit_ = new QLineEdit(this);
  valueEdit_->setObjectName("stepValue");
  activeBox_ = new QComboBox(this);
  activeBox_->setObjectName("stepActive");
  delayEdit_ = new QLineEdit(this);
  delayEdit_->setObjectName("stepDelay");
  applyButton_ = new QPushButton("Изменить", this);
  applyButton_->setObjectName("stepApply");
  auto* cancel = new QPushButton("Отмена", this);

  auto* varGroup = new QGroupBox("Переменная", this);
  auto* vf = new QFormLayout(varGroup);
  vf->addRow("Набор переменных", setBox_);
  vf->addRow("Тип переменной", typeBox_);
  vf->addRow("Переменная", varBox_);
  vf->addRow("Номер шага", numberEdit_);
  auto* setGroup = new QGroupBox("Установить", this);
  auto* sf = new QFormLayout(setGroup);
  sf->addRow("Параметр", paramBox_);
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(valueEdit_);
  valueRow->addWidget(activeBox_);
  sf->addRow("Значение", valueRow);
  sf->addRow("Задержка шага", delayEdit_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(applyButton_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(varGroup);
  layout->addWidget(setGroup);
  layout->addLayout(buttons);
  // Starts hidden; ParamChosen shows it in place of the value edit only for parameter
  // kParamReqMode.
  activeBox_->hide();

  // activated fires only on user picks, so the programmatic selections in Open do not cascade;
  // Open calls these handlers itself.
  connect(setBox_, &QComboBox::activated, this, [this] { SetChosen(); });
  connect(typeBox_, &QComboBox::activated, this, [this] { TypeChosen(); });
  connect(varBox_, &QComboBox::activated, this, [this] { VarChosen(); });
  connect(paramBox_, &QComboBox::activated, this, [this] { ParamChosen(); });
  connect(applyButton_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void StepEditorDialog::Open(bool edit, int pos) {
  TScenario& scn = host_.Run().scenario;
  const StepEditorFields f = StepEditorOpen(scn, edit, pos);
  // Every opening starts from scratch: only the set list is enabled, the other lists are emptied
  // and disabled, and the three edits are cleared and disabled.
  Empty(setBox_, true);
  for (QComboBox* box : {typeBox_, varBox_, paramBox_, activeBox_}) Empty(box, false);
  for (QLineEdit* e : {valueEdit_, delayEdit_, numberEdit_}) {
    e->clear();
    e->setEnabled(false);
  }
  const TProcessor* proc = host_.Ws().CurrentProc();
  // With no current processor the set list stays empty and nothing below it can be chosen.
  FillCombo(setBox_, proc ? StepEditorSets(*proc) : std::vector<std::string>{});
  if (scn.EditMode) {
    // The lists are chosen in cascade, as the user would choose them.
    const auto choose = [](QComboBox* box, const std::string& text) {
      const QSignalBlocker block(box);
      // findText gives -1 for a missing text, so nothing is selected; the next handler then sees
      // index -1 and leaves its list empty.
      box->setCurrentIndex(box->findText(Q(text)));
    };
    choose(setBox_, f.VSName);
    SetChosen();
    choose(typeBox_, f.VarType);
    TypeChosen();
    choose(varBox_, f.VarName);
    VarChosen();
    {
      const QSignalBlocker block(paramBox_);
      // An index past the list becomes -1. For example, ParamIndex 7 with 5 parameters leaves no
      // parameter chosen, and ParamChosen disables the value fields.
      paramBox_->setCurrentIndex(f.ParamIndex < paramBox_->count() ? f.ParamIndex : -1);
    }
    ParamChosen();
    numberEdit_->setText(Q(f.NumText));
    // Disabled after SetChosen enabled it, so an edited step keeps its number.
    numberEdit_->setEnabled(false);
    if (f.ParamIndex == kParamReqMode) {
      const QSignalBlocker block(activeBox_);
      // Index 0 means active, the same mapping that Apply reads back.
      activeBox_->setCurrentIndex(f.Active ? 0 : 1);
    } else {
      valueEdit_->setText(Q(f.ValueText));
    }
    delayEdit_->setText(Q(f.DelayText));
  }
  show();
  raise();
}

void StepEditorDialog::SetChosen() {
  Empty(typeBox_, true);
  for (QComboBox* box : {varBox_, paramBox_, activeBox_}) Empty(box, false);
  // The delay and number edits become usable once a set is chosen, even if no type list follows.
  delayEdit_->setEnabled(true);
  numberEdit_->setEnabled(true);
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (proc && setBox_->currentIndex() >= 0)
    FillCombo(typeBox_, StepEditorTypes(*proc, setBox_->currentIndex() + 1));
}

void StepEditorDialog::TypeChosen() {
  // The variable list is usable only when a type is chosen; the lists below it and the value are
  // reset.
  Empty(varBox_, typeBox_->currentIndex() >= 0);
  Empty(paramBox_, false);
  Empty(activeBox_, false);
  valueEdit_->clear();
  valueEdit_->setEnabled(false);
  const TProcessor* proc = host_.Ws().CurrentProc();
  if (proc && typeBox_->currentIndex() >= 0) {
    // Passes the set number and the type's text, not the type index.
    FillCombo(varBox_, StepEditorVariables(*proc, setBox_->currentIndex() + 1,
                                           typeBox_->currentText().toStdString()));
  }
}

void StepEditorDialog::VarChosen() {
  // Enabled only when a variable is chosen; the active combo stays disabled until ParamChosen.
  paramBox_->setEnabled(varBox_->currentIndex() >= 0);
  valueEdit_->clear();
  valueEdit_->setEnabled(false);
  std::vector<std::string> params, actives;
  // The parameter and active lists come from fixed tables and are refilled on every variable
  // choice.
  for (std::string_view p : kScenarioParams) params.emplace_back(p);
  for (std::string_view a : kStepActiveTexts) actives.emplace_back(a);
  FillCombo(paramBox_, params);
  FillCombo(activeBox_, actives);
}

void StepEditorDialog::ParamChosen() {
  const int index = paramBox_->currentIndex();
  // Both value inputs are usable only while a parameter is chosen; index -1 disables them.
  activeBox_->setEnabled(index >= 0);
  valueEdit_->setEnabled(index >= 0);
  // Exactly one of the two value inputs is visible, chosen by whether the parameter is
  // kParamReqMode.
  activeBox_->setVisible(index == kParamReqMode);
  valueEdit_->setVisible(index != kParamReqMode);
}

void StepEditorDialog::Apply() {
  StepEditorFields f;
  f.VSName = setBox_->currentText().toStdString();
  f.VarType = typeBox_->currentText().toStdString();
  f.VarName = varBox_->currentText().toStdString();
  f.NumText = numberEdit_->text().toStdString();
  f.ParamIndex = paramBox_->currentIndex();
  f.ValueText = valueEdit_->text().toStdString();
  // Index 0 is "active" here, matching Open; index -1 reads as inactive.
  f.Active = activeBox_->currentIndex() == 0;
  f.DelayText = delayEdit_->text().toStdString();
  const Status s = StepEditorApply(host_.Ws(), host_.Run().scenario, f);
  if (!s) {
    host_.Prompt().Warn(s.message());
    QLineEdit* const fields[] = {numberEdit_, valueEdit_, delayEdit_};
    // Field indices 0, 1 and 2 stand for number, value and delay; any other index marks nothing.
    if (s.field() >= 0 && s.field() < 3) MarkRefused(fields[s.field()]);
  }
  // ScenarioChanged is emitted after either outcome, and the dialog stays open in both cases.
  emit ScenarioChanged();
}

// ---- "Новый сценарий" ----

NewScenarioDialog::NewScenarioDialog(PageHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
  setWindowTitle("Новый сценарий");
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName("scenarioName");
  commentEdit_ = new QLineEdit(this);
  commentEdit_->setObjectName("scenarioComment");
  okButton_ = new QPushButton("Ок", this);
  okButton_->setObjectName("scenarioOk");
  cancelButton_ = new QPushButton("Отмена", this);
  cancelButton_->setObjectName("scenarioCancel");
  auto* form = new QFormLayout;
  form->addRow("Имя", nameEdit_);
  form->addRow("Комментарий", commentEdit_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(okButton_, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] {
    // Cancel clears both fields so the next opening starts empty; Ok does not clear them.
    nameEdit_->clear();
    commentEdit_->clear();
    close();
  });
}

void NewScenarioDialog::Ok() {
  const Status s = ScenarioNew(host_.Ws(), host_.Run().scenario, nameEdit_->text().toStdString(),
                               commentEdit_->text().toStdString());
  // On refusal the texts stay and the dialog stays open for correction.
  if (!s) {
    host_.Prompt().Warn(s.message());
    return;
  }
  // Closes before emitting ScenarioChanged, so page handlers see the dialog gone.
  close();
  emit ScenarioChanged();
}

// ---- "Значение переменной" ----

ValueDialog::ValueDialog(PageHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setModal(false);
  valueEdit_ = new QLineEdit(this);
  valueEdit_->setObjectName("value");
  minEdit_ = new QLineEdit(this);
  minEdit_->setObjectName("valueMin");
  maxEdit_ = new QLineEdit(this);
  maxEdit_->setObjectName("valueMax");
  secondEdit_ = new QLineEdit(this);
  secondEdit_->setObjectName("valueSecond");
  secondLabel_ = new QLabel(this);
  secondLabel_->setObjectName("valueSecondTitle");
  minLabel_ = new QLabel("Минимум", this);
  maxLabel_ = new QLabel("Максимум", this);
  modeBox_ = new QComboBox(this);
  modeBox_->setObjectName("valueMode");
  // The item order gives the mode numbers that Open and Apply compare with shown_.mode.
  modeBox_->addItems({"Active", "Inactive", "Simulate"});
  optBox_ = new QCheckBox("Оптимизация включена", this);
  optBox_->setObjectName("valueOptimisation");
  applyButton_ = new QPushButton("Изменить", this);
  applyButton_->setObjectName("valueApply");
  cancelButton_ = new QPushButton("Отмена", this);
  cancelButton_->setObjectName("valueCancel");
  attributesButton_ = new QPushButton("Весь список свойств", this);
  attributesButton_->setObjectName("valueAttributes");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Значение", this), 0, 0);
  grid->addWidget(valueEdit_, 0, 1);
  grid->addWidget(minLabel_, 1, 0);
  grid->addWidget(minEdit_, 1, 1);
  grid->addWidget(maxLabel_, 2, 0);
  grid->addWidget(maxEdit_, 2, 1);
  grid->addWidget(secondLabel_, 3, 0);
  grid->addWidget(secondEdit_, 3, 1);
  grid->addWidget(new QLabel("Зад. состояние", this), 4, 0);
  grid->addWidget(modeBox_, 4, 1);
  grid->addWidget(optBox_, 5, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(attributesButton_);
  buttons->addStretch();
  buttons->addWidget(applyButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(applyButton_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::close);
  connect(attributesButton_, &QPushButton::clicked, this,
          [this] { emit AttributeListAsked(Resolve()); });
}

void ValueDialog::Open(int varPos) {
  Workspace& ws = host_.Ws();
  const TProcessor* proc = ws.CurrentProc();
  // With no current processor or an invalid position the dialog keeps its old contents and stays
  // as it was.
  if (!proc || !proc->PVs.Valid(varPos)) return;
  target_ = CurrentTarget(ws, TargetItem::None, varPos);
  shown_ = ValueDialogOpen(*proc, varPos);
  setWindowTitle(Q(shown_.caption));
  valueEdit_->setText(Q(shown_.value));
  minEdit_->setText(Q(shown_.min));
  maxEdit_->setText(Q(shown_.max));
  secondEdit_->setText(Q(shown_.second));
  secondLabel_->setText(Q(shown_.secondTitle));
  valueEdit_->setEnabled(shown_.valueEnabled);
  secondEdit_->setEnabled(shown_.secondEnabled);
  minEdit_->setEnabled(true);
  maxEdit_->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{minEdit_, maxEdit_, secondEdit_, secondLabel_,
                                                    minLabel_, maxLabel_})
    w->setVisible(shown_.limitsShown);
  {
    // Blocks signals so setting the shown mode emits no change signals.
    const QSignalBlocker block(modeBox_);
    modeBox_->setCurrentIndex(shown_.mode);
  }
  optBox_->setVisible(shown_.optShown);
  optBox_->setChecked(shown_.optChecked);
  show();
  raise();
}

int ValueDialog::Resolve() {
  Workspace& ws = host_.Ws();
  int pos = 0;
  // pos stays 0 unless RunOnTarget runs the lambda. The lambda only reads CurVar and returns an
  // empty reply, so nothing is edited.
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
  // Disabled or hidden fields are skipped entirely, whatever they contain.
  if (shown_.valueEnabled) edits.value = edited(valueEdit_, shown_.value);
  if (shown_.limitsShown) {
    edits.min = edited(minEdit_, shown_.min);
    edits.max = edited(maxEdit_, shown_.max);
    if (shown_.secondEnabled) edits.second = edited(secondEdit_, shown_.second);
  }
  if (modeBox_->currentIndex() != shown_.mode) edits.mode = modeBox_->currentIndex();
  // The checkbox state is always sent; the mode is sent only when it differs from the one shown.
  edits.optChecked = optBox_->isChecked();
  const TargetRun run = ValueDialogOk(host_.Ws(), target_, edits);
  if (ShowOutcome(host_, run)) {
    close();
    return;
  }
  QLineEdit* const fields[] = {valueEdit_, minEdit_, maxEdit_, secondEdit_};
  const int bad = run.reply.badField;
  // badField 0 to 3 picks value, min, max or second; other values mark nothing, and the dialog
  // stays open.
  if (bad >= 0 && bad < static_cast<int>(std::size(fields))) MarkRefused(fields[bad]);
}

}  // namespace vantrel::ui
