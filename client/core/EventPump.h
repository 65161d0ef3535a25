// How the client lets timers and sockets run while it waits: inside the wait
// for a reply and inside long loops (YieldEvents). User input is kept out
// meanwhile, so no button can start a second command, except window close
// requests and input to the stop controls a busy window has registered.
//
// What is typed into a text field meanwhile is not lost. A key is judged
// where the clerk typed it: the platform hands it to the top-level window,
// which hands it to its focus widget, and there it is held when that widget
// is a text field. Held keys are handed to the field they were typed into, in
// the order typed, once the wait is over and the event loop is back at the
// top; a Tab or Backtab among them moves the focus then and takes the keys
// after it along. Return, Enter and Escape are dropped, never replayed (they
// would start a command after the one waited for), and so are clicks and
// keys to anything but a text field. A click during a wait moves the focus
// as a click does (the keys after it go to the field clicked, the keys
// before it stay with the field they were typed into); keys held for a field
// that lost the focus otherwise (to a message box, say) go nowhere. A field
// whose Enter belongs to no wait (the login's name and password) has its
// Return and Enter held with its typing instead (HoldEnterWhileWaiting).
#pragma once

#include <functional>

class QObject;

namespace hostra {

// YieldEvents pumps at most once per interval (200 ms unless set); the time of
// the last pump is one value for the whole client, and the first call pumps.
void SetYieldInterval(int ms);
int YieldInterval();
void YieldEvents();

// Pumps pending events now, with user input kept out.
void PumpEvents();

// Runs a local event loop until done() holds or timeoutMs has passed; returns
// done(). The loop checks done() every few milliseconds and after every call
// of WakeWaits().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
// Lets running waits look at their condition at once (after a reply or a
// state change).
void WakeWaits();

// A stop button (or any control) that stays usable while the client waits:
// input reaches it and the objects below it. A control that must not act
// inside a wait holds what it does until the wait is over (the main menu's
// power button holds the exit). Registrations end by themselves when the
// control is destroyed.
void RegisterStopControl(QObject* control);
void UnregisterStopControl(QObject* control);

// A field whose Enter starts nothing the wait is about: it moves on, or starts
// what the clerk typed the field for. Return and Enter typed into it during a
// wait are held in order with its typing and handed on after the wait, like
// Tab, instead of being dropped; Escape still is. The login's name and
// password take it, so a login typed while the login fetches its user list
// (over a reconnection, say) goes out once that is over. Registrations end
// by themselves when the field is destroyed.
void HoldEnterWhileWaiting(QObject* field);

// While one exists, user input reaches only registered stop controls, and
// typing into text fields is held until the last one ends.
class BusyInputGuard {
public:
    BusyInputGuard();
    ~BusyInputGuard();
    BusyInputGuard(const BusyInputGuard&) = delete;
    BusyInputGuard& operator=(const BusyInputGuard&) = delete;
};

// Whether keys typed into the field (or a field inside it, as the line edit
// of an editable combo box) are held, to be handed on once the wait is over.
// A key's release alone types nothing.
bool TypingHeldFor(const QObject* field);

// True while a BusyInputGuard exists: inside WaitUntil, PumpEvents and
// YieldEvents. Timer ticks that would talk to the server return at once then,
// so no server work starts inside another window's wait.
bool WaitInProgress();

// Runs `run` from the event loop once no wait runs: soon when none runs now,
// else right after the outermost wait has ended; put off again when a wait
// has begun meanwhile, and dropped when the context is gone. Timer work that
// talks to the server waits so (ServerTicks.h).
void RunAfterWaits(QObject* context, std::function<void()> run);

}  // namespace hostra
