/*
 * Renders a small SVG drawing, kept as a string constant, onto a square pixmap of the size asked
 * for, so no image file is needed.
 */
#include "ui/widgets/picture.h"

#include <QPainter>
#include <QSvgRenderer>

namespace vantrel::ui {

namespace {

// A process trend reaching its set point, over a grid.
constexpr char kSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <rect x="2" y="2" width="60" height="60" rx="8" fill="#1f4e79"/>
  <g stroke="#3d6e9c" stroke-width="1">
    <line x1="8" y1="20" x2="56" y2="20"/><line x1="8" y1="32" x2="56" y2="32"/>
    <line x1="8" y1="44" x2="56" y2="44"/>
  </g>
  <line x1="8" y1="22" x2="56" y2="22" stroke="#f2c14e" stroke-width="2" stroke-dasharray="4 3"/>
  <path d="M8 52 C 18 52, 20 14, 30 20 S 42 24, 56 22" fill="none" stroke="#7fd17f"
        stroke-width="3.5" stroke-linecap="round"/>
</svg>)";

}  // namespace

QPixmap ProductPicture(int size) {
  QPixmap pixmap(size, size);
  // Starts transparent, so the corners outside the drawing's rounded rectangle stay see-through.
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QByteArray{kSvg});
  QPainter painter(&pixmap);
  // With no target rectangle the 64 x 64 viewBox is scaled to the whole pixmap: a size of 128
  // doubles every coordinate.
  renderer.render(&painter);
  return pixmap;
}

}  // namespace vantrel::ui
