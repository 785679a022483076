#include "ui/dialogs/var_load_form.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/prompter.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

// The lists hold names that differ only in their middle ("ProcValue", "CalcValue", "CorrValue"):
// each list and its pop-up are as wide as their longest entry and every entry has its whole
// name as a tooltip, so no name is ever shortened.
void Fill(QComboBox* combo, const std::vector<std::string>& items) {
  FillCombo(combo, items);
  const QSignalBlocker block(combo);
  for (int i = 0; i < combo->count(); ++i) {
    combo->setItemData(i, combo->itemText(i), Qt::ToolTipRole);
  }
  combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) +
                                 combo->view()->verticalScrollBar()->sizeHint().width());
}

QComboBox* NameList() {
  auto* combo = new QComboBox;
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo->view()->setTextElideMode(Qt::ElideNone);
  return combo;
}

void Empty(QComboBox* combo) {
  const QSignalBlocker block(combo);
  combo->clear();
  combo->setEditText(QString());
}

void ChooseText(QComboBox* combo, const std::string& text) {
  const QSignalBlocker block(combo);
  combo->setCurrentIndex(combo->findText(Q(text)));
}

QWidget* Labelled(const char* caption, QWidget* field) {
  auto* box = new QWidget;
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(new QLabel(caption));
  lay->addWidget(field);
  return box;
}

}  // namespace

ColourChooser QtColourChooser(QWidget* parent) {
  return [parent](Rgb current, QPoint at) -> std::optional<Rgb> {
    QColorDialog dialog(QColor(current.r, current.g, current.b), parent);
    dialog.move(at);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor c = dialog.selectedColor();
    return Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue())};
  };
}

void SwatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  painter->fillRect(option.rect, Qt::white);
  const QVariant bg = index.data(Qt::BackgroundRole);
  if (index.row() >= 1 && bg.isValid()) {
    painter->fillRect(option.rect.adjusted(3, 3, -3, -3), bg.value<QColor>());
  }
}

SeriesFieldsBox::SeriesFieldsBox(Workspace& ws, ColourChooser& colour, bool multiLineComment,
                                 QWidget* parent)
    : QWidget(parent), ws_(ws), colour_(colour) {
  procCombo = NameList();
  setCombo = NameList();
  typeCombo = NameList();
  varCombo = NameList();
  paramCombo = NameList();
  paramCombo->setEditable(true);
  unitEdit = new QLineEdit;
  colourButton = new QPushButton;
  colourButton->setFixedSize(40, 22);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->addWidget(Labelled("Процессор", procCombo));
  row->addWidget(Labelled("Набор", setCombo));
  row->addWidget(Labelled("Тип", typeCombo));
  row->addWidget(Labelled("Переменная", varCombo));
  row->addWidget(Labelled("Параметр", paramCombo));
  row->addWidget(Labelled("Ед.изм", unitEdit));
  row->addWidget(Labelled("Цвет", colourButton));
  lay->addLayout(row);
  if (multiLineComment) {
    commentMemo = new QPlainTextEdit;
    lay->addWidget(Labelled("Коментарий", commentMemo));
  } else {
    commentEdit = new QLineEdit;
    lay->addWidget(Labelled("Коментарий", commentEdit));
  }
  connect(procCombo, &QComboBox::activated, this, [this] { ProcChosen(); });
  connect(setCombo, &QComboBox::activated, this, [this] { SetChosen(); });
  connect(typeCombo, &QComboBox::activated, this, [this] { TypeChosen(); });
  connect(varCombo, &QComboBox::activated, this, [this] { VarChosen(); });
  connect(colourButton, &QPushButton::clicked, this, [this] {
    const QPoint at = QCursor::pos() + QPoint(-200, -150);
    if (const auto c = colour_(GraphColourFromText(colourText_), at)) {
      SetColour(GraphColourText(*c));
    }
  });
}

void SeriesFieldsBox::Reset(const std::string& colour) {
  Fill(procCombo, ChooserProcessors(ws_));
  for (QComboBox* c : {setCombo, typeCombo, varCombo, paramCombo}) Empty(c);
  unitEdit->clear();
  if (commentEdit) commentEdit->clear();
  if (commentMemo) commentMemo->clear();
  SetColour(colour);
}

void SeriesFieldsBox::ProcChosen() {
  Fill(setCombo, ChooserSets(ws_, procCombo->currentIndex() + 1));
  for (QComboBox* c : {typeCombo, varCombo, paramCombo}) Empty(c);
}

void SeriesFieldsBox::SetChosen() {
  Fill(typeCombo, ChooserTypes(ws_, procCombo->currentIndex() + 1, setCombo->currentIndex() + 1));
  for (QComboBox* c : {varCombo, paramCombo}) Empty(c);
}

void SeriesFieldsBox::TypeChosen() {
  std::vector<std::string> names;
  for (const ChooserVar& v :
       ChooserVariables(ws_, procCombo->currentIndex() + 1, setCombo->currentIndex() + 1,
                        typeCombo->currentText().toStdString())) {
    names.push_back(v.name);
  }
  Fill(varCombo, names);
  Empty(paramCombo);
}

void SeriesFieldsBox::VarChosen() {
  Fill(paramCombo, ChooserParameters(typeCombo->currentText().toStdString()));
}

void SeriesFieldsBox::SetColour(const std::string& text) {
  colourText_ = text;
  colourButton->setStyleSheet(QString("background-color: %1;").arg(Q(text)));
}

std::string SeriesFieldsBox::CommentText() const {
  if (commentEdit) return commentEdit->text().toStdString();
  return commentMemo ? commentMemo->toPlainText().toStdString() : std::string();
}

void SeriesFieldsBox::Preselect(const SeriesChoiceRow& row) {
  Reset(row[kChoiceColour]);
  ChooseText(procCombo, row[kChoiceProcessor]);
  ProcChosen();
  ChooseText(setCombo, row[kChoiceSet]);
  SetChosen();
  ChooseText(typeCombo, row[kChoiceType]);
  TypeChosen();
  ChooseText(varCombo, row[kChoiceVariable]);
  VarChosen();
  {
    const QSignalBlocker block(paramCombo);
    paramCombo->setCurrentIndex(paramCombo->findText(Q(row[kChoiceParameter])));
    paramCombo->setEditText(Q(row[kChoiceParameter]));
  }
  unitEdit->setText(Q(row[kChoiceUnit]));
  if (commentEdit) commentEdit->setText(Q(row[kChoiceComment]));
  if (commentMemo) commentMemo->setPlainText(Q(row[kChoiceComment]));
}

ChooserFields SeriesFieldsBox::Fields() const {
  ChooserFields f;
  f.proc = procCombo->currentIndex() + 1;
  f.set = setCombo->currentIndex() + 1;
  f.type = typeCombo->currentIndex() + 1;
  f.var = varCombo->currentIndex() + 1;
  f.parameter = paramCombo->currentText().toStdString();
  f.unit = unitEdit->text().toStdString();
  f.comment = CommentText();
  f.colour = colourText_;
  return f;
}

SeriesChoiceRow SeriesFieldsBox::Texts() const {
  const ChooserFields f = Fields();
  SeriesChoiceRow row{f.colour,
                      procCombo->currentText().toStdString(),
                      setCombo->currentText().toStdString(),
                      typeCombo->currentText().toStdString(),
                      varCombo->currentText().toStdString(),
                      f.parameter,
                      f.unit,
                      f.comment,
                      "0",
                      std::to_string(f.proc)};
  const std::vector<ChooserVar> vars =
      ChooserVariables(ws_, f.proc, f.set, typeCombo->currentText().toStdString());
  if (f.var >= 1 && f.var <= static_cast<int>(vars.size())) {
    row[kChoiceOrder] = std::to_string(vars[static_cast<size_t>(f.var) - 1].order);
  }
  return row;
}

TForm11::TForm11(Workspace& ws, ColourChooser& colour, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Редактировать переменную");
  fields = new SeriesFieldsBox(ws, colour, true);
  cancelButton = new QPushButton("Отмена");
  saveButton = new QPushButton("Сохранить");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(fields);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton);
  buttons->addWidget(saveButton);
  lay->addLayout(buttons);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(saveButton, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<SeriesChoiceRow> TForm11::Edit(const SeriesChoiceRow& row) {
  fields->Preselect(row);
  if (exec() != QDialog::Accepted) return std::nullopt;
  return fields->Texts();
}

TFormVarLoad::TFormVarLoad(Workspace& ws, Prompter& prompt, QWidget* parent)
    : QDialog(parent), colourChooser(QtColourChooser(this)), ws_(ws), prompt_(prompt) {
  setWindowTitle("Выбор переменной");
  fields = new SeriesFieldsBox(ws, colourChooser, false);
  addButton = new QPushButton("Добавить");
  grid = new QTableView;
  model_ = SetUpGrid(grid);
  grid->setItemDelegateForColumn(0, new SwatchDelegate(grid));
  cancelButton = new QPushButton("Отмена");
  saveButton = new QPushButton("Сохранить");
  editor = new TForm11(ws, colourChooser, this);

  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(fields, 1);
  top->addWidget(addButton, 0, Qt::AlignBottom);
  lay->addLayout(top);
  lay->addWidget(grid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton);
  buttons->addWidget(saveButton);
  lay->addLayout(buttons);
  resize(1000, 450);

  connect(addButton, &QPushButton::clicked, this, [this] { AddClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(saveButton, &QPushButton::clicked, this, &QDialog::accept);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const int row = grid->indexAt(pos).row();
    QMenu menu;
    QAction* remove = menu.addAction("Удалить переменную");
    QAction* edit = menu.addAction("Редактировать переменную");
    QAction* chosen = menu.exec(grid->viewport()->mapToGlobal(pos));
    if (chosen == remove) RemoveRow(row);
    if (chosen == edit) EditRow(row);
  });
  connect(grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
    // The swatch column of a row opens the colour dialog, as in the report's grid.
    const auto r = static_cast<size_t>(index.row());
    if (index.column() != 0 || index.row() < 1 || r > rows_.size()) return;
    const QPoint at = QCursor::pos() + QPoint(10, -150);
    if (const auto c = colourChooser(GraphColourFromText(rows_[r - 1][kChoiceColour]), at)) {
      rows_[r - 1][kChoiceColour] = GraphColourText(*c);
      RefreshGrid();
    }
  });
  RefreshGrid();
}

void TFormVarLoad::RefreshGrid() {
  model_->SetGrid(static_cast<int>(rows_.size()) + 1, 8,
                  [this](int r, int c) { return ChooserGridCell(rows_, r, c); });
  static constexpr int kWidths[] = {20, 100, 100, 50, 100, 100, 50, 300};
  FitColumns(grid, kWidths);
}

bool TFormVarLoad::Choose(const std::vector<SeriesChoiceRow>& rows) {
  rows_ = rows;
  if (rows_.size() > static_cast<size_t>(kGraphSeriesMax)) rows_.resize(kGraphSeriesMax);
  fields->Reset(ChooserNextColour(rows_));
  RefreshGrid();
  return exec() == QDialog::Accepted;
}

void TFormVarLoad::ClearRows() {
  rows_.clear();
  RefreshGrid();
}

void TFormVarLoad::AddClicked() {
  const ChooserAdd add = ChooserAddRow(ws_, fields->Fields(), static_cast<int>(rows_.size()));
  if (!add.row) {
    if (add.full) {
      prompt_.Warn(add.message);
    } else {
      prompt_.Inform(add.message);
    }
    return;
  }
  rows_.push_back(*add.row);
  fields->SetColour(ChooserNextColour(rows_));  // the next series gets a colour of its own
  RefreshGrid();
}

void TFormVarLoad::RemoveRow(int row) {
  if (row < 1 || row > static_cast<int>(rows_.size())) return;
  if (!prompt_.Confirm(ChooserRemoveQuestion(rows_[static_cast<size_t>(row) - 1]))) return;
  rows_.erase(rows_.begin() + (row - 1));
  RefreshGrid();
}

void TFormVarLoad::EditRow(int row) {
  if (row < 1 || row > static_cast<int>(rows_.size())) return;
  if (const auto edited = editor->Edit(rows_[static_cast<size_t>(row) - 1])) {
    rows_[static_cast<size_t>(row) - 1] = *edited;
    RefreshGrid();
  }
}

}  // namespace vantrel::ui
