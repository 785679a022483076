#include <gtest/gtest.h>

#include <QTableView>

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

}  // namespace
}  // namespace vantrel::ui
