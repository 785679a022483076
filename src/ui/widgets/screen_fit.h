// Top-level windows that stay on their screen: on a laptop's 1366 x 768 a window larger than the
// screen hides its own title bar, close button or right-hand controls.
#pragma once

class QWidget;

namespace vantrel::ui {

// Shrinks `window` (a shown top-level widget) to the free area of its screen, frame included,
// and moves it so that its whole frame lies inside that area.
void KeepOnScreen(QWidget* window);

}  // namespace vantrel::ui
