// The series chooser of the graph report ("Выбор переменной", TFormVarLoad) and its row editor
// (TForm11): cascaded lists of processor, set, type, variable and attribute key for the current
// application, and the rows chosen so far. What the lists hold and what "Добавить" accepts come
// from reports/series_chooser. Their fields carry object names ("chooserFields", "seriesProcessor",
// "editorSave", ...) by which tests find them.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "model/grid_cell.h"
#include "model/workspace.h"
#include "reports/graph_report.h"
#include "reports/series_chooser.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace vantrel::ui {

class GridModel;
class Prompter;

// Asks for a colour, starting from `current`, the dialog's top-left corner at `at` (screen
// coordinates); nothing on Cancel. Tests replace the real dialog.
using ColourChooser = std::function<std::optional<Rgb>(Rgb current, QPoint at)>;
ColourChooser QtColourChooser(QWidget* parent);

// Column 0 of the series grids: the row's colour inset by 3 pixels on every side.
class SwatchDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// The row of fields both dialogs share, with the cascade between the lists.
class SeriesFieldsBox : public QWidget {
  Q_OBJECT
 public:
  SeriesFieldsBox(Workspace& ws, ColourChooser& colour, bool multiLineComment,
                  QWidget* parent = nullptr);

  // Every list and both texts cleared, the swatch set to `colour`; the processors of the current
  // application.
  void Reset(const std::string& colour);
  void SetColour(const std::string& text);
  // The lists built for `row` and its entries chosen, with its colour, unit and comment.
  void Preselect(const SeriesChoiceRow& row);
  ChooserFields Fields() const;
  // All ten texts as the fields hold them now, unchecked.
  SeriesChoiceRow Texts() const;

 private:
  void ProcChosen();
  void SetChosen();
  void TypeChosen();
  void VarChosen();
  std::string CommentText() const;

  Workspace& ws_;
  ColourChooser& colour_;
  std::string colourText_;
  QComboBox* procCombo_;
  QComboBox* setCombo_;
  QComboBox* typeCombo_;
  QComboBox* varCombo_;
  QComboBox* paramCombo_;
  QLineEdit* unitEdit_;
  QPushButton* colourButton_;
  QLineEdit* commentEdit_ = nullptr;       // the chooser's one-line comment
  QPlainTextEdit* commentMemo_ = nullptr;  // the editor's multi-line comment
};

class TForm11 : public QDialog {
  Q_OBJECT
 public:
  TForm11(Workspace& ws, ColourChooser& colour, QWidget* parent = nullptr);
  // Shows the editor for `row`; the edited texts on "Сохранить", nothing on "Отмена".
  std::optional<SeriesChoiceRow> Edit(const SeriesChoiceRow& row);

 private:
  SeriesFieldsBox* fields_;
  QPushButton* cancelButton_;
  QPushButton* saveButton_;
};

class TFormVarLoad : public QDialog {
  Q_OBJECT
 public:
  TFormVarLoad(Workspace& ws, Prompter& prompt, QWidget* parent = nullptr);

  // initVarLoadWindow with the page's rows; then the dialog runs modally. True on "Сохранить".
  bool Choose(const std::vector<SeriesChoiceRow>& rows);
  const std::vector<SeriesChoiceRow>& Rows() const { return rows_; }
  void ClearRows();  // clearGrid

  // Handlers, public so that tests can drive them as the buttons and the pop-up menu do.
  void AddClicked();
  void RemoveRow(int row);  // grid row, 1-based
  void EditRow(int row);

  // What asks for a colour (the real dialog unless a test put another in).
  void SetColourChooser(ColourChooser chooser) { colourChooser_ = std::move(chooser); }

 private:
  void RefreshGrid();

  ColourChooser colourChooser_;  // the fields and the editor hold it by reference
  Workspace& ws_;
  Prompter& prompt_;
  SeriesFieldsBox* fields_;
  QPushButton* addButton_;
  QTableView* grid_;
  GridModel* model_;
  QPushButton* cancelButton_;
  QPushButton* saveButton_;
  TForm11* editor_;
  std::vector<SeriesChoiceRow> rows_;
};

}  // namespace vantrel::ui
