// Where the client's windows appear: always wholly inside the screen's
// available area (clear of panels), dialogs over their owner, the login
// window in the middle.
#pragma once

#include <QRect>

class QWidget;

namespace hostra {

// The frame moved the least so that it lies inside the area; a frame larger
// than the area keeps its top left corner inside it.
QRect FitInside(const QRect& frame, const QRect& area);

// The screen area the window may use: its screen's available geometry.
QRect AvailableArea(const QWidget* window);

// Moves the window in when part of it lies outside its available area. A
// window not yet shown takes the size it will show with first.
void KeepOnScreen(QWidget* window);
// Centres the window over its owner's window (over the screen without one),
// then keeps it on the screen.
void CentreOnOwner(QWidget* window, const QWidget* owner);
// Centres the window on its screen's available area.
void CentreOnScreen(QWidget* window);

}  // namespace hostra
