// The windows an operator's work opened at this desk, closed when he leaves
// it (the menu's exit, the menu's close, another operator's login after a
// lost session): every window shown but the desk's own (the login window,
// the menu, the background, the transport window) and those that work on
// without an operator (WindowRegistry::markWorksWithoutOperator, with the
// windows they own). Each closes as its own close does: one that asks
// before closing asks, one that hides itself hides.
#pragma once

#include <QList>

class QWidget;

namespace hostra {

class WindowRegistry;

// The windows shown that CloseOperatorWindows closes, owned ones before
// their owners.
QList<QWidget*> OperatorWindows(const QList<const QWidget*>& desk, const WindowRegistry& windows);

// Closes them one by one, each by its own close; false at the first that is
// still shown after it (the clerk kept it, or it is busy): the ones after it
// stay as they are. A window a close brings up is closed as well.
bool CloseOperatorWindows(const QList<const QWidget*>& desk, const WindowRegistry& windows);

}  // namespace hostra
