// The server window's outline: it follows the tab control's area, with a
// notch 10 pixels wide and 20 high at the top left and at the bottom right,
// bevelled corners of 3 pixels beside the notches and at the top right, and a
// square bottom-left corner.
#pragma once

#include <QPolygon>
#include <QRect>

namespace tavo {

// The 12 corners (the last repeats the first), in window pixels, for the tab
// control's rectangle (left, top, width, height) and the window's height:
// x0 = left + 2, y0 = windowHeight - height - 3 + top, x1 = x0 + width,
// y1 = y0 + height + 1. Filled odd-even.
QPolygon WindowOutline(const QRect& tabArea, int windowHeight);

}  // namespace tavo
