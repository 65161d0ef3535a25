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

// A close asked while a wait for the server runs (a save) is not made inside
// it: the event is ignored and the window closed again once the client is
// idle. True when the close was put off so.
bool CloseWhenIdle(QWidget* window, QCloseEvent* event);

}  // namespace hostra
