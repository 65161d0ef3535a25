// Work that must not run inside another's: it waits until the client is
// back at the top of its event loop, no wait for the server running (a save,
// a load) and no modal window up (a message box, a dialog an operation
// asks through).
#pragma once

#include <functional>

class QObject;

namespace hostra {

// Whether the client is idle so: no wait running, no modal window shown.
bool ClientIdle();

// Runs `run` once the client is idle (at once from the event loop when it
// is), looking again every so often meanwhile; nothing when the context is
// gone by then.
void RunWhenIdle(QObject* context, std::function<void()> run);

}  // namespace hostra
