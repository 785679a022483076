#include "ui/widgets/grid_model.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

namespace vantrel::ui {

namespace {
constexpr int kTextMargin = 2;  // pixels between a cell's edge and its text
// Rows measured for the column widths: enough for every page grid, and a long imported table
// does not pay for measuring rows far below the screen.
constexpr int kMeasuredRows = 500;

QFont CellFont(const QModelIndex& index, const QFont& font) {
  const QVariant f = index.data(Qt::FontRole);
  return f.isValid() ? f.value<QFont>() : font;
}

// The width a cell needs for its whole text.
int TextWidth(const QModelIndex& index, const QFont& font) {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return 0;
  return QFontMetrics(CellFont(index, font)).horizontalAdvance(text) + 2 * kTextMargin + 1;
}
}  // namespace

bool GridCellCut(const QModelIndex& index, const QFont& font, int width) {
  return TextWidth(index, font) > width;
}

void GridModel::SetGrid(int rows, int columns, CellFn cell) {
  beginResetModel();
  rows_ = std::max(rows, 0);
  columns_ = std::max(columns, 0);
  cell_ = std::move(cell);
  endResetModel();
}

void GridModel::Refresh() {
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

GridCell GridModel::Cell(int row, int column) const {
  if (!cell_ || row < 0 || column < 0 || row >= rows_ || column >= columns_) return {};
  return cell_(row, column);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return QString::fromStdString(Cell(index.row(), index.column()).text);
    case Qt::BackgroundRole: {
      const GridCell c = Cell(index.row(), index.column());
      if (!c.background) return {};
      return QColor(c.background->r, c.background->g, c.background->b);
    }
    case Qt::TextAlignmentRole: {
      const CellAlign a = Cell(index.row(), index.column()).align;
      const Qt::Alignment h = a == CellAlign::Center  ? Qt::AlignHCenter
                              : a == CellAlign::Right ? Qt::AlignRight
                                                      : Qt::AlignLeft;
      return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    case Qt::FontRole: {
      if (!Cell(index.row(), index.column()).bold) return {};
      QFont f;
      f.setBold(true);
      return f;
    }
    default:
      return {};
  }
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  // Drawn straight onto the painter, as the owner-drawn grids do: the item views' own text
  // layout would make painting a screenful of cells cost several times computing every cell.
  const QRect& r = option.rect;
  const QVariant bg = index.data(Qt::BackgroundRole);
  if (bg.isValid()) painter->fillRect(r, bg.value<QColor>());
  painter->save();
  painter->setFont(CellFont(index, option.font));
  painter->setPen(Qt::black);
  auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
  if (GridCellCut(index, option.font, r.width())) {
    align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
  }
  painter->drawText(r.adjusted(kTextMargin, 0, -kTextMargin, 0),
                    static_cast<int>(align) | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  // The selected cell keeps its colour and gets a frame.
  if (option.state & QStyle::State_Selected) {
    painter->setPen(option.palette.color(QPalette::Highlight));
    painter->drawRect(r.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event && event->type() == QEvent::ToolTip && index.isValid() &&
      GridCellCut(index, option.font, option.rect.width())) {
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       option.rect);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void FitColumns(QTableView* view, std::span<const int> minimum) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const int rows = std::min(model->rowCount(), kMeasuredRows);
  for (int c = 0; c < model->columnCount(); ++c) {
    int width = c < static_cast<int>(minimum.size())
                    ? minimum[static_cast<size_t>(c)]
                    : view->horizontalHeader()->defaultSectionSize();
    for (int r = 0; r < rows; ++r)
      width = std::max(width, TextWidth(model->index(r, c), view->font()));
    view->setColumnWidth(c, width);
  }
}

void FitColumnsOnReset(QTableView* view) {
  QObject::connect(view->model(), &QAbstractItemModel::modelReset, view,
                   [view] { FitColumns(view); });
}

GridModel* SetUpGrid(QTableView* view) {
  auto* model = new GridModel(view);
  view->setModel(model);
  view->setItemDelegate(new GridDelegate(view));
  view->horizontalHeader()->hide();
  view->verticalHeader()->hide();
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setStretchLastSection(true);
  FitColumnsOnReset(view);
  return model;
}

}  // namespace vantrel::ui
