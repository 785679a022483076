// The product's picture, shown on the start page and in the about box: a small drawing kept in the
// program itself, so that the window needs no resource files.
#pragma once

#include <QPixmap>

namespace vantrel::ui {

// The picture `size` pixels square.
QPixmap ProductPicture(int size);

}  // namespace vantrel::ui
