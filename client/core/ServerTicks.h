// Timer work that talks to the server. The client's waits (the wait for a
// reply, YieldEvents in long loops) run the event loop, so timers tick inside
// them; a tick that sent a request there would start server work inside
// another window's wait. Every timer whose tick can reach the server, itself
// or through what it calls, is connected here and never straight to
// QTimer::timeout or QTimer::singleShot (tests/client/core/TimerTicksTest.cpp
// lists every timer of the client and fails on one it does not know):
//  - a repeating timer's tick that comes while a wait runs is skipped: the
//    timer ticks again soon, and that tick does what it would have done (the
//    step a window stands at, a poll, a countdown stays where it is);
//  - a single shot due while a wait runs is put off, and runs once right
//    after the wait (RunAfterWaits): it has no next tick.
// A modal box's own loop is no wait: ticks run there as at the top (a folio's
// claims are renewed while the operation holding them asks the clerk).
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <functional>

namespace hostra {

// Connects the timer's ticks to `tick`, run with the context alive and no
// wait running; a tick inside a wait is skipped.
QMetaObject::Connection ConnectServerTick(QTimer* timer, QObject* context, std::function<void()> tick);

template <class Receiver, class Owner>
QMetaObject::Connection ConnectServerTick(QTimer* timer, Receiver* receiver, void (Owner::*tick)())
{
    return ConnectServerTick(timer, receiver, [receiver, tick] { (receiver->*tick)(); });
}

// Runs `run` once after `ms`, never inside a wait: due inside one, it runs
// right after it; nothing when the context is gone.
void ServerSingleShot(int ms, QObject* context, std::function<void()> run);

template <class Receiver, class Owner>
void ServerSingleShot(int ms, Receiver* receiver, void (Owner::*run)())
{
    ServerSingleShot(ms, receiver, [receiver, run] { (receiver->*run)(); });
}

}  // namespace hostra
