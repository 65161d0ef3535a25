// Work that must not run inside another's: it waits until the client is
// back at the top of its event loop, no wait for the server running (a save,
// a load) and no modal window up (a message box, a dialog an operation
// asks through).
#pragma once

#include <functional>

class QCloseEvent;
class QObject;
class QWidget;

namespace hostra {

// Whether the client is idle so: no wait running, no modal window shown.
bool ClientIdle();

// Runs `run` once the client is idle (at once from the event loop when it
// is), looking again every so often meanwhile; nothing when the context is
// gone by then.
void RunWhenIdle(QObject* context, std::function<void()> run);

// Work asked while a wait for the server runs (a save) is held and run once
// the client is idle, never inside the wait. A holder holds one piece of
// work at most: asked again before the held one has run, nothing more is
// held (a second click, or the close box after the power button, adds
// nothing). True when the work was held (or one is held already): the
// caller does nothing now; false when no wait runs.
bool HoldWhileWaiting(QObject* holder, std::function<void()> run);

// A close asked while a wait for the server runs (a save) is not made inside
// it: the event is ignored and the window closed again once the client is
// idle (held as HoldWhileWaiting holds, the window the holder). True when
// the close was put off so.
bool CloseWhenIdle(QWidget* window, QCloseEvent* event);

}  // namespace hostra
