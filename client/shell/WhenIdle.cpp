/*
 * Defers work by a timer that keeps looking until no server wait runs and no modal window is up.
 * HoldWhileWaiting and CloseWhenIdle build on it: they step in only during a wait, and a property
 * on the holder marks work already held.
 */
#include "client/shell/WhenIdle.h"

#include "client/core/EventPump.h"
#include "client/core/ServerTicks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>
#include <QTimer>
#include <QVariant>

namespace hostra {

namespace {

constexpr int kLookAgainMs = 50;
// Set on a holder while its held work waits to run.
constexpr char kHolding[] = "hostraHoldsWork";

void RunWhenIdleAfter(QObject* context, std::function<void()> run, int delayMs)
{
    ServerSingleShot(delayMs, context, [context, run = std::move(run)]() mutable {
        if (!ClientIdle()) {
            // Each look is a fresh single shot; run is moved along, so it is called once at most.
            RunWhenIdleAfter(context, std::move(run), kLookAgainMs);
            return;
        }
        run();
    });
}

}  // namespace

bool ClientIdle()
{
    return !WaitInProgress() && !QApplication::activeModalWidget();
}

void RunWhenIdle(QObject* context, std::function<void()> run)
{
    RunWhenIdleAfter(context, std::move(run), 0);
}

bool HoldWhileWaiting(QObject* holder, std::function<void()> run)
{
    if (!WaitInProgress())
        return false;
    if (holder->property(kHolding).toBool())
        return true;
    holder->setProperty(kHolding, true);
    RunWhenIdle(holder, [holder, run = std::move(run)] {
        // Free again before the work runs: the work may ask anew.
        holder->setProperty(kHolding, QVariant());
        run();
    });
    return true;
}

bool CloseWhenIdle(QWidget* window, QCloseEvent* event)
{
    if (!WaitInProgress())
        return false;
    event->ignore();
    // This close sends a new close event; with no wait running then, CloseWhenIdle returns false
    // and the window can close.
    HoldWhileWaiting(window, [window] { window->close(); });
    return true;
}

}  // namespace hostra
