#include "ui/widgets/grid_model.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <array>

namespace vantrel::ui {

namespace {
constexpr int kTextMargin = 2;  // pixels between a cell's edge and its text
// Rows measured for the column widths: enough for every page grid, and a long imported table
// does not pay for measuring rows far below the screen.
constexpr int kMeasuredRows = 500;

// A cell's text and the font it is drawn in (its own, or `font`), from one computation of the
// cell.
struct CellText {
  QString text;
  QFont font;
};
CellText TextOf(const QModelIndex& index, const QFont& font) {
  std::array<QModelRoleData, 2> roles{QModelRoleData(Qt::DisplayRole),
                                      QModelRoleData(Qt::FontRole)};
  index.multiData(roles);
  const QVariant& own = roles[1].data();
  return {roles[0].data().toString(), own.isValid() ? own.value<QFont>() : font};
}

// The width a cell needs for its whole text.
int TextWidth(const QString& text, const QFontMetrics& metrics) {
  if (text.isEmpty()) return 0;
  return metrics.horizontalAdvance(text) + 2 * kTextMargin + 1;
}
}  // namespace

bool GridCellCut(const QModelIndex& index, const QFont& font, int width) {
  const CellText t = TextOf(index, font);
  return TextWidth(t.text, QFontMetrics(t.font)) > width;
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
  return CellData(Cell(index.row(), index.column()), index, role);
}

void GridModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
  if (!index.isValid()) {
    for (QModelRoleData& d : roleDataSpan) d.clearData();
    return;
  }
  const GridCell cell = Cell(index.row(), index.column());
  for (QModelRoleData& d : roleDataSpan) d.setData(CellData(cell, index, d.role()));
}

QVariant GridModel::CellData(const GridCell& cell, const QModelIndex&, int role) const {
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return QString::fromStdString(cell.text);
    case Qt::BackgroundRole:
      if (!cell.background) return {};
      return QColor(cell.background->r, cell.background->g, cell.background->b);
    case Qt::TextAlignmentRole: {
      const Qt::Alignment h = cell.align == CellAlign::Center  ? Qt::AlignHCenter
                              : cell.align == CellAlign::Right ? Qt::AlignRight
                                                               : Qt::AlignLeft;
      return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    case Qt::FontRole: {
      if (!cell.bold) return {};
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
  std::array<QModelRoleData, 4> roles{QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::FontRole),
                                      QModelRoleData(Qt::BackgroundRole),
                                      QModelRoleData(Qt::TextAlignmentRole)};
  index.multiData(roles);
  const QString text = roles[0].data().toString();
  const QFont font = roles[1].data().isValid() ? roles[1].data().value<QFont>() : option.font;
  const QRect& r = option.rect;
  if (roles[2].data().isValid()) painter->fillRect(r, roles[2].data().value<QColor>());
  painter->save();
  painter->setFont(font);
  painter->setPen(Qt::black);
  auto align = roles[3].data().value<Qt::Alignment>();
  if (TextWidth(text, QFontMetrics(font)) > r.width()) {
    align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
  }
  painter->drawText(r.adjusted(kTextMargin, 0, -kTextMargin, 0),
                    static_cast<int>(align) | Qt::TextSingleLine, text);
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

namespace {
// The widths of many cells' texts, as GridCellCut measures them: each text measured once per font
// (a grid repeats its names, numbers and words), with the metrics of the last cell's font.
class TextWidths {
 public:
  explicit TextWidths(const QFont& font) : viewFont_(font), font_(font), metrics_(font) {}

  int operator()(const QModelIndex& index) {
    const CellText t = TextOf(index, viewFont_);
    if (t.text.isEmpty()) return 0;
    if (t.font != font_) {
      font_ = t.font;
      metrics_ = QFontMetrics(font_);
      if (font_ != viewFont_) otherWidths_.clear();
    }
    QHash<QString, int>& known = font_ == viewFont_ ? viewFontWidths_ : otherWidths_;
    const auto it = known.constFind(t.text);
    if (it != known.constEnd()) return *it;
    return *known.insert(t.text, TextWidth(t.text, metrics_));
  }

 private:
  const QFont viewFont_;
  QFont font_;  // the font of metrics_ and, when not the view's, of otherWidths_
  QFontMetrics metrics_;
  QHash<QString, int> viewFontWidths_, otherWidths_;
};
}  // namespace

void FitColumns(QTableView* view, std::span<const int> minimum) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const int rows = std::min(model->rowCount(), kMeasuredRows);
  TextWidths measure(view->font());
  for (int c = 0; c < model->columnCount(); ++c) {
    int width = c < static_cast<int>(minimum.size())
                    ? minimum[static_cast<size_t>(c)]
                    : view->horizontalHeader()->defaultSectionSize();
    for (int r = 0; r < rows; ++r) width = std::max(width, measure(model->index(r, c)));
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
