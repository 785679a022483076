/*
 * Shrinks a top-level window to its screen's free area, then moves its frame inside it.
 */
#include "ui/widgets/screen_fit.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vantrel::ui {

void KeepOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  // The frame's decoration size, subtracted so that the client size plus frame fits the free area.
  const QSize frame = window->frameGeometry().size() - window->size();
  window->resize(window->size().boundedTo(free.size() - frame));
  const QRect f = window->frameGeometry();
  // Clamps the frame into the free area: free left 0, width 1366, frame 400 wide at 1200 moves to
  // 966.
  const int x = std::max(free.left(), std::min(f.left(), free.left() + free.width() - f.width()));
  const int y = std::max(free.top(), std::min(f.top(), free.top() + free.height() - f.height()));
  window->move(x, y);  // a window's position is that of its frame
}

}  // namespace vantrel::ui
