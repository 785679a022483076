/*
 * Implements the graph report's series chooser and its one-row editor. Both use a row of cascading
 * lists (processor, set, type, variable, parameter) with unit, comment and colour fields.
 * SeriesFieldsBox runs the cascade: choosing an entry refills the next list from the workspace and
 * empties every list below it. TFormVarLoad keeps the chosen rows in rows_ and redraws its grid
 * from them after each add, remove, edit or colour change. TForm11 rewrites one row with a field
 * box of its own. The single ColourChooser held by TFormVarLoad is passed by reference to both
 * field boxes, so replacing it through SetColourChooser changes what all of them use.
 */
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
  // The pop-up's minimum width is the widest entry plus a vertical scroll bar, so a name still
  // fits when the pop-up needs to scroll.
  combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) +
                                 combo->view()->verticalScrollBar()->sizeHint().width());
}

QComboBox* NameList(const char* objectName) {
  auto* combo = new QComboBox;
  combo->setObjectName(objectName);
  // AdjustToContents lets the closed list grow to its longest entry, and ElideNone stops the
  // pop-up from shortening entries.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo->view()->setTextElideMode(Qt::ElideNone);
  return combo;
}

void Empty(QComboBox* combo) {
  // Clears both the entries and any typed text of the editable parameter list, with the combo's
  // signals blocked while it does so.
  const QSignalBlocker block(combo);
  combo->clear();
  combo->setEditText(QString());
}

void ChooseText(QComboBox* combo, const std::string& text) {
  const QSignalBlocker block(combo);
  // findText gives -1 when the text is not listed, which leaves no entry chosen; the cascade then
  // reads currentIndex()+1 as 0 for that list.
  combo->setCurrentIndex(combo->findText(Q(text)));
}

// Puts the caption above the field in a margin-free box, so the labelled fields line up in one
// row.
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
  // The lambda keeps only the parent pointer, so each call builds a fresh modal QColorDialog.
  // QColor channels lie in 0..255, so the casts to uint8_t keep their values.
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
  // Every cell is first painted white, so rows without a colour show no swatch. Row 0 is skipped
  // because grid row r shows rows_[r-1] and row 0 holds no series.
  painter->fillRect(option.rect, Qt::white);
  const QVariant bg = index.data(Qt::BackgroundRole);
  if (index.row() >= 1 && bg.isValid()) {
    painter->fillRect(option.rect.adjusted(3, 3, -3, -3), bg.value<QColor>());
  }
}

SeriesFieldsBox::SeriesFieldsBox(Workspace& ws, ColourChooser& colour, bool multiLineComment,
                                 QWidget* parent)
    : QWidget(parent), ws_(ws), colour_(colour) {
  procCombo_ = NameList("seriesProcessor");
  setCombo_ = NameList("seriesSet");
  typeCombo_ = NameList("seriesType");
  varCombo_ = NameList("seriesVariable");
  paramCombo_ = NameList("seriesParameter");
  // The parameter list is the only editable one. Fields and Texts read its current text, so a name
  // that is typed in but not listed is still passed on.
  paramCombo_->setEditable(true);
  unitEdit_ = new QLineEdit;
  unitEdit_->setObjectName("seriesUnit");
  colourButton_ = new QPushButton;
  colourButton_->setObjectName("seriesColour");
  colourButton_->setFixedSize(40, 22);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->addWidget(Labelled("Процессор", procCombo_));
  row->addWidget(Labelled("Набор", setCombo_));
  row->addWidget(Labelled("Тип", typeCombo_));
  row->addWidget(Labelled("Переменная", varCombo_));
  row->addWidget(Labelled("Параметр", paramCombo_));
  row->addWidget(Labelled("Ед.изм", unitEdit_));
  row->addWidget(Labelled("Цвет", colourButton_));
  lay->addLayout(row);
  if (multiLineComment) {
    commentMemo_ = new QPlainTextEdit;
    commentMemo_->setObjectName("seriesCommentMemo");
    lay->addWidget(Labelled("Коментарий", commentMemo_));
  } else {
    commentEdit_ = new QLineEdit;
    commentEdit_->setObjectName("seriesComment");
    lay->addWidget(Labelled("Коментарий", commentEdit_));
  }
  connect(procCombo_, &QComboBox::activated, this, [this] { ProcChosen(); });
  connect(setCombo_, &QComboBox::activated, this, [this] { SetChosen(); });
  connect(typeCombo_, &QComboBox::activated, this, [this] { TypeChosen(); });
  connect(varCombo_, &QComboBox::activated, this, [this] { VarChosen(); });
  connect(colourButton_, &QPushButton::clicked, this, [this] {
    // The colour dialog opens 200 pixels left of and 150 pixels above the cursor.
    const QPoint at = QCursor::pos() + QPoint(-200, -150);
    // The chooser starts from the current swatch text. Cancel returns nothing and leaves the
    // colour unchanged.
    if (const auto c = colour_(GraphColourFromText(colourText_), at)) {
      SetColour(GraphColourText(*c));
    }
  });
}

void SeriesFieldsBox::Reset(const std::string& colour) {
  // Only the processor list is refilled here; the lists below it stay empty until a processor is
  // chosen.
  Fill(procCombo_, ChooserProcessors(ws_));
  for (QComboBox* c : {setCombo_, typeCombo_, varCombo_, paramCombo_}) Empty(c);
  unitEdit_->clear();
  if (commentEdit_) commentEdit_->clear();
  if (commentMemo_) commentMemo_->clear();
  SetColour(colour);
}

void SeriesFieldsBox::ProcChosen() {
  // List indexes are turned into 1-based numbers: the third processor, index 2, is sent as 3, and
  // no choice (-1) is sent as 0. The lists below are emptied so that entries from an earlier
  // processor cannot remain.
  Fill(setCombo_, ChooserSets(ws_, procCombo_->currentIndex() + 1));
  for (QComboBox* c : {typeCombo_, varCombo_, paramCombo_}) Empty(c);
}

void SeriesFieldsBox::SetChosen() {
  Fill(typeCombo_,
       ChooserTypes(ws_, procCombo_->currentIndex() + 1, setCombo_->currentIndex() + 1));
  for (QComboBox* c : {varCombo_, paramCombo_}) Empty(c);
}

void SeriesFieldsBox::TypeChosen() {
  std::vector<std::string> names;
  // The type is passed by its text, not by its index, together with the 1-based processor and set
  // numbers.
  for (const ChooserVar& v :
       ChooserVariables(ws_, procCombo_->currentIndex() + 1, setCombo_->currentIndex() + 1,
                        typeCombo_->currentText().toStdString())) {
    names.push_back(v.name);
  }
  Fill(varCombo_, names);
  Empty(paramCombo_);
}

void SeriesFieldsBox::VarChosen() {
  // The parameter candidates depend only on the chosen type's text, not on the variable.
  Fill(paramCombo_, ChooserParameters(typeCombo_->currentText().toStdString()));
}

void SeriesFieldsBox::SetColour(const std::string& text) {
  colourText_ = text;
  // The colour text goes straight into the button's style sheet as its background.
  colourButton_->setStyleSheet(QString("background-color: %1;").arg(Q(text)));
}

std::string SeriesFieldsBox::CommentText() const {
  // The constructor creates exactly one of the two comment widgets, so only one of these branches
  // can apply to a given box.
  if (commentEdit_) return commentEdit_->text().toStdString();
  return commentMemo_ ? commentMemo_->toPlainText().toStdString() : std::string();
}

void SeriesFieldsBox::Preselect(const SeriesChoiceRow& row) {
  // The order of these steps matters. ChooseText blocks signals, so each matching *Chosen call
  // must be made by hand, and each call fills the next list from the entries already chosen above
  // it.
  Reset(row[kChoiceColour]);
  ChooseText(procCombo_, row[kChoiceProcessor]);
  ProcChosen();
  ChooseText(setCombo_, row[kChoiceSet]);
  SetChosen();
  ChooseText(typeCombo_, row[kChoiceType]);
  TypeChosen();
  ChooseText(varCombo_, row[kChoiceVariable]);
  VarChosen();
  {
    // The parameter is both looked up and set as edit text, so a value that is not in the list
    // still shows as typed.
    const QSignalBlocker block(paramCombo_);
    paramCombo_->setCurrentIndex(paramCombo_->findText(Q(row[kChoiceParameter])));
    paramCombo_->setEditText(Q(row[kChoiceParameter]));
  }
  unitEdit_->setText(Q(row[kChoiceUnit]));
  if (commentEdit_) commentEdit_->setText(Q(row[kChoiceComment]));
  if (commentMemo_) commentMemo_->setPlainText(Q(row[kChoiceComment]));
}

ChooserFields SeriesFieldsBox::Fields() const {
  ChooserFields f;
  // These are the same 1-based numbers used in the cascade; an empty list gives 0.
  f.proc = procCombo_->currentIndex() + 1;
  f.set = setCombo_->currentIndex() + 1;
  f.type = typeCombo_->currentIndex() + 1;
  f.var = varCombo_->currentIndex() + 1;
  f.parameter = paramCombo_->currentText().toStdString();
  f.unit = unitEdit_->text().toStdString();
  f.comment = CommentText();
  f.colour = colourText_;
  return f;
}

SeriesChoiceRow SeriesFieldsBox::Texts() const {
  const ChooserFields f = Fields();
  // Ten texts in row order: colour, the processor, set, type and variable texts, parameter, unit,
  // comment, an order of "0" and the processor number.
  SeriesChoiceRow row{f.colour,
                      procCombo_->currentText().toStdString(),
                      setCombo_->currentText().toStdString(),
                      typeCombo_->currentText().toStdString(),
                      varCombo_->currentText().toStdString(),
                      f.parameter,
                      f.unit,
                      f.comment,
                      "0",
                      std::to_string(f.proc)};
  // The order is replaced only when the chosen variable lies within the list re-read for the
  // current processor, set and type. For example, f.var 2 with three variables takes
  // vars[1].order.
  const std::vector<ChooserVar> vars =
      ChooserVariables(ws_, f.proc, f.set, typeCombo_->currentText().toStdString());
  if (f.var >= 1 && f.var <= static_cast<int>(vars.size())) {
    row[kChoiceOrder] = std::to_string(vars[static_cast<size_t>(f.var) - 1].order);
  }
  return row;
}

TForm11::TForm11(Workspace& ws, ColourChooser& colour, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Редактировать переменную");
  // The editor uses the multi-line comment; the chooser below uses the one-line comment.
  fields_ = new SeriesFieldsBox(ws, colour, true);
  fields_->setObjectName("editorFields");
  cancelButton_ = new QPushButton("Отмена");
  cancelButton_->setObjectName("editorCancel");
  saveButton_ = new QPushButton("Сохранить");
  saveButton_->setObjectName("editorSave");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(fields_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton_);
  buttons->addWidget(saveButton_);
  lay->addLayout(buttons);
  // Reject and accept end the exec call in Edit with the matching result.
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(saveButton_, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<SeriesChoiceRow> TForm11::Edit(const SeriesChoiceRow& row) {
  // Preselect resets the fields to this row on every call, so nothing from an earlier edit
  // remains. On Cancel the caller's row is left untouched.
  fields_->Preselect(row);
  if (exec() != QDialog::Accepted) return std::nullopt;
  return fields_->Texts();
}

TFormVarLoad::TFormVarLoad(Workspace& ws, Prompter& prompt, QWidget* parent)
    : QDialog(parent), colourChooser_(QtColourChooser(this)), ws_(ws), prompt_(prompt) {
  setWindowTitle("Выбор переменной");
  fields_ = new SeriesFieldsBox(ws, colourChooser_, false);
  fields_->setObjectName("chooserFields");
  addButton_ = new QPushButton("Добавить");
  addButton_->setObjectName("chooserAdd");
  grid_ = new QTableView;
  grid_->setObjectName("chooserGrid");
  model_ = SetUpGrid(grid_);
  // The delegate is parented to the grid and draws only column 0.
  grid_->setItemDelegateForColumn(0, new SwatchDelegate(grid_));
  cancelButton_ = new QPushButton("Отмена");
  cancelButton_->setObjectName("chooserCancel");
  saveButton_ = new QPushButton("Сохранить");
  saveButton_->setObjectName("chooserSave");
  editor_ = new TForm11(ws, colourChooser_, this);
  editor_->setObjectName("seriesEditor");

  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(fields_, 1);
  top->addWidget(addButton_, 0, Qt::AlignBottom);
  lay->addLayout(top);
  lay->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton_);
  buttons->addWidget(saveButton_);
  lay->addLayout(buttons);
  resize(1000, 450);

  connect(addButton_, &QPushButton::clicked, this, [this] { AddClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(saveButton_, &QPushButton::clicked, this, &QDialog::accept);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // indexAt gives -1 outside any row. RemoveRow and EditRow ignore rows outside 1..rows_.size(),
  // so row 0 and empty space do nothing.
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const int row = grid_->indexAt(pos).row();
    QMenu menu;
    QAction* remove = menu.addAction("Удалить переменную");
    QAction* edit = menu.addAction("Редактировать переменную");
    // exec blocks until the menu closes. Dismissing it returns null, which matches neither action.
    QAction* chosen = menu.exec(grid_->viewport()->mapToGlobal(pos));
    if (chosen == remove) RemoveRow(row);
    if (chosen == edit) EditRow(row);
  });
  connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    // The swatch column of a row opens the colour dialog, as in the report's grid_.
    const auto r = static_cast<size_t>(index.row());
    // Only swatch cells of series rows are handled, and grid row r maps to rows_[r-1]. For
    // example, a click on row 2 recolours rows_[1].
    if (index.column() != 0 || index.row() < 1 || r > rows_.size()) return;
    // The colour dialog opens 10 pixels right of and 150 pixels above the cursor.
    const QPoint at = QCursor::pos() + QPoint(10, -150);
    if (const auto c = colourChooser_(GraphColourFromText(rows_[r - 1][kChoiceColour]), at)) {
      rows_[r - 1][kChoiceColour] = GraphColourText(*c);
      RefreshGrid();
    }
  });
  RefreshGrid();
}

void TFormVarLoad::RefreshGrid() {
  // The grid has one row more than rows_ (row 0 holds no series) and eight columns. Every cell
  // text comes from ChooserGridCell.
  model_->SetGrid(static_cast<int>(rows_.size()) + 1, 8,
                  [this](int r, int c) { return ChooserGridCell(rows_, r, c); });
  // One width for each of the eight columns, in column order.
  static constexpr int kWidths[] = {20, 100, 100, 50, 100, 100, 50, 300};
  FitColumns(grid_, kWidths);
}

bool TFormVarLoad::Choose(const std::vector<SeriesChoiceRow>& rows) {
  // rows_ keeps whatever was added, removed or edited even if the dialog is cancelled. The caller
  // tells the two apart by the return value. Input longer than kGraphSeriesMax is cut to that many
  // rows.
  rows_ = rows;
  if (rows_.size() > static_cast<size_t>(kGraphSeriesMax)) rows_.resize(kGraphSeriesMax);
  fields_->Reset(ChooserNextColour(rows_));
  RefreshGrid();
  return exec() == QDialog::Accepted;
}

void TFormVarLoad::ClearRows() {
  rows_.clear();
  RefreshGrid();
}

void TFormVarLoad::AddClicked() {
  // The current row count is passed so that ChooserAddRow can judge whether the list is full. When
  // no row comes back, its message is shown as a warning if the list is full and as information
  // otherwise, and rows_ is left unchanged.
  const ChooserAdd add = ChooserAddRow(ws_, fields_->Fields(), static_cast<int>(rows_.size()));
  if (!add.row) {
    if (add.full) {
      prompt_.Warn(add.message);
    } else {
      prompt_.Inform(add.message);
    }
    return;
  }
  rows_.push_back(*add.row);
  fields_->SetColour(ChooserNextColour(rows_));  // the next series gets a colour of its own
  RefreshGrid();
}

void TFormVarLoad::RemoveRow(int row) {
  // Rows are 1-based: grid row 1 removes rows_[0]. Nothing is removed unless the user confirms.
  if (row < 1 || row > static_cast<int>(rows_.size())) return;
  if (!prompt_.Confirm(ChooserRemoveQuestion(rows_[static_cast<size_t>(row) - 1]))) return;
  rows_.erase(rows_.begin() + (row - 1));
  RefreshGrid();
}

void TFormVarLoad::EditRow(int row) {
  if (row < 1 || row > static_cast<int>(rows_.size())) return;
  // The editor runs modally, and the row is replaced only on "Сохранить".
  if (const auto edited = editor_->Edit(rows_[static_cast<size_t>(row) - 1])) {
    rows_[static_cast<size_t>(row) - 1] = *edited;
    RefreshGrid();
  }
}

}  // namespace vantrel::ui
