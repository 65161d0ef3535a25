// Small steps of the windows: the opening animation, a wait that lets
// events run, and moving the focus on.
#pragma once

class QWidget;

namespace hostra {

// Shows the window; with steps > 0 it grows from its centre to its full size
// in a short animation.
void ExplodeWindow(QWidget* window, int steps);

// Waits while pending events (other than user input) run, by the client's
// clock: until more than ms / 1000 seconds have passed, or at once when the
// time of day wraps past midnight.
void DelayMs(int ms);

// Moves the focus from the control to the next one in tab order.
void FocusNext(QWidget* control);

}  // namespace hostra
