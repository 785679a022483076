// The grid model: the computed cells with their colours and alignment, as a view sees them.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <array>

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

}  // namespace
}  // namespace vantrel::ui
