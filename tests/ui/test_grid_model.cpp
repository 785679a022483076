// The grid model: the computed cells with their colours and alignment, as a view sees them.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <array>

#include "ui/widgets/edit_grid_model.h"
#include "ui/widgets/grid_model.h"

namespace vantrel::ui {
namespace {

TEST(GridModel, ShowsTheComputedCellsWithTheirColoursAndAlignment) {
  QTableView view;
  GridModel* model = SetUpGrid(&view);
  model->SetGrid(3, 2, [](int r, int c) {
    GridCell cell;
    cell.text = std::to_string(r) + ":" + std::to_string(c);
    if (r == 0) cell.background = kColourSkyBlue;
    if (c == 1) cell.align = CellAlign::Center;
    return cell;
  });
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_EQ(model->columnCount(), 2);
  EXPECT_EQ(model->index(2, 1).data().toString(), "2:1");
  EXPECT_EQ(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(166, 202, 240));
  EXPECT_FALSE(model->index(1, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_EQ(model->index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  // Out of range asks nothing of the cell function.
  EXPECT_EQ(model->Cell(5, 5).text, "");
  view.resize(200, 100);
  view.show();
  view.repaint();  // the delegate paints every cell without a crash
}

// Columns fit their longest text with the given widths as the minimum, the last one takes the free
// width, and a cell still too narrow (a column the user made narrower) shows its beginning and
// has its whole text as the tooltip.
TEST(GridModel, ColumnsFitTheirTextsAndCutCellsTellTheWholeText) {
  const std::array<std::string, 3> longest = {"MV", "Управляющие воздействия (3)", "Ед.изм."};
  QTableView view;
  GridModel* model = SetUpGrid(&view);
  model->SetGrid(3, 3, [&longest](int r, int c) {
    GridCell cell;
    cell.text = r == 0 ? longest[static_cast<size_t>(c)] : "x";
    cell.align = CellAlign::Center;
    return cell;
  });
  static constexpr int kMinimum[] = {60, 40, 40};
  FitColumns(&view, kMinimum);
  view.resize(900, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QFontMetrics fm(view.font());
  EXPECT_EQ(view.columnWidth(0), 60);  // "MV" is narrower than the minimum
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(view.columnWidth(c), fm.horizontalAdvance(QString::fromStdString(longest[c]))) << c;
  }
  EXPECT_EQ(view.columnViewportPosition(2) + view.columnWidth(2), view.viewport()->width());

  view.setColumnWidth(1, 30);
  const QRect cut = view.visualRect(model->index(0, 1));
  QHelpEvent help(QEvent::ToolTip, cut.center(), view.viewport()->mapToGlobal(cut.center()));
  QCoreApplication::sendEvent(view.viewport(), &help);
  EXPECT_EQ(QToolTip::text(), "Управляющие воздействия (3)");
  view.repaint();  // the cut caption is drawn from its left edge
}

// A view asks for several roles of a cell at once (the delegate for four, the column fitting for
// two): the cell is computed once for them all, and a text the user typed shows through them.
TEST(GridModel, SeveralRolesComeFromOneComputationOfTheCell) {
  int computed = 0;
  EditGridModel model([](int r, int) { return r > 0; });
  model.SetGrid(2, 1, [&computed](int r, int) {
    ++computed;
    GridCell cell;
    cell.text = r == 0 ? "Имя" : "1.5";
    cell.bold = r == 0;
    cell.background = kColourSkyBlue;
    return cell;
  });
  ASSERT_TRUE(model.setData(model.index(1, 0), "2.25", Qt::EditRole));
  struct Case {
    int row;
    const char* text;
    bool bold;
  };
  for (const Case& c : {Case{0, "Имя", true}, Case{1, "2.25", false}}) {
    std::array<QModelRoleData, 4> roles{
        QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::FontRole),
        QModelRoleData(Qt::BackgroundRole), QModelRoleData(Qt::TextAlignmentRole)};
    computed = 0;
    model.index(c.row, 0).multiData(roles);
    EXPECT_EQ(computed, 1) << c.text;
    EXPECT_EQ(roles[0].data().toString(), QString::fromUtf8(c.text));
    EXPECT_EQ(roles[1].data().isValid() && roles[1].data().value<QFont>().bold(), c.bold);
    EXPECT_EQ(roles[2].data().value<QColor>(), QColor(166, 202, 240)) << c.text;
    EXPECT_TRUE(roles[3].data().isValid()) << c.text;
  }
}

// The fitting measures a text once per font: the same words in the grid's font and in bold each
// get the width of their own font.
TEST(GridModel, ColumnsFitBoldAndPlainTextsEachInTheirFont) {
  const QString words = QStringLiteral("Управляющие воздействия");
  QTableView view;
  GridModel* model = SetUpGrid(&view);
  model->SetGrid(4, 3, [&words](int r, int c) {
    GridCell cell;
    cell.text = c == 2 ? "" : words.toStdString();
    cell.bold = c == 0 && r > 1;  // the plain words first, then the same in bold
    return cell;
  });
  static constexpr int kMinimum[] = {10, 10, 10};
  FitColumns(&view, kMinimum);
  const QFont bold = model->index(2, 0).data(Qt::FontRole).value<QFont>();
  const int plainWidth = QFontMetrics(view.font()).horizontalAdvance(words);
  const int boldWidth = QFontMetrics(bold).horizontalAdvance(words);
  ASSERT_GT(boldWidth, plainWidth);  // else the case tells nothing
  EXPECT_GE(view.columnWidth(0), boldWidth);
  EXPECT_GE(view.columnWidth(1), plainWidth);
  EXPECT_LT(view.columnWidth(1), boldWidth);
}

}  // namespace
}  // namespace vantrel::ui
