/*
 * Wraps callbacks so that WaitInProgress is asked when the timer fires, not when it is connected;
 * Qt drops a callback once its context object is destroyed, before or during the timer's run.
 */
#include "client/core/ServerTicks.h"

#include "client/core/EventPump.h"

namespace hostra {

QMetaObject::Connection ConnectServerTick(QTimer* timer, QObject* context, std::function<void()> tick)
{
    return QObject::connect(timer, &QTimer::timeout, context, [tick = std::move(tick)] {
        if (WaitInProgress())
            return;
        tick();
    });
}

void ServerSingleShot(int ms, QObject* context, std::function<void()> run)
{
    QTimer::singleShot(ms, context, [context, run = std::move(run)] {
        if (WaitInProgress())
            RunAfterWaits(context, run);
        else
            run();
    });
}

}  // namespace hostra
