#include "client/core/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QTimer>

namespace hostra {

namespace {

constexpr int kPollMs = 10;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

class InputFilter : public QObject {
public:
    QList<QPointer<QObject>> stops;
    int depth = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsUserInput(event->type()))
            return false;
        for (QObject* o = watched; o; o = o->parent()) {
            for (const QPointer<QObject>& stop : stops) {
                if (stop && stop.data() == o)
                    return false;
            }
        }
        return true;
    }
};

InputFilter& Filter()
{
    static InputFilter* filter = new InputFilter;  // lives as long as the program
    return *filter;
}

struct YieldClock {
    QElapsedTimer last;
    int intervalMs = 200;
};

YieldClock& Yield()
{
    static YieldClock clock;
    return clock;
}

// Running waits listen to this object; WakeWaits makes it signal.
class WaitNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

WaitNotifier& Notifier()
{
    static WaitNotifier* notifier = new WaitNotifier;
    return *notifier;
}

}  // namespace

BusyInputGuard::BusyInputGuard()
{
    InputFilter& f = Filter();
    if (f.depth++ == 0 && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(&f);
}

BusyInputGuard::~BusyInputGuard()
{
    InputFilter& f = Filter();
    if (--f.depth == 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(&f);
}

bool WaitInProgress()
{
    return Filter().depth > 0;
}

void RegisterStopControl(QObject* control)
{
    InputFilter& f = Filter();
    f.stops.removeAll(nullptr);
    if (control && !f.stops.contains(control))
        f.stops.append(control);
}

void UnregisterStopControl(QObject* control)
{
    InputFilter& f = Filter();
    f.stops.removeAll(control);
    f.stops.removeAll(nullptr);
}

void SetYieldInterval(int ms)
{
    Yield().intervalMs = ms;
}

int YieldInterval()
{
    return Yield().intervalMs;
}

void PumpEvents()
{
    BusyInputGuard guard;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void YieldEvents()
{
    YieldClock& clock = Yield();
    if (clock.last.isValid() && clock.last.elapsed() <= clock.intervalMs)
        return;
    clock.last.start();
    PumpEvents();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    const auto check = [&] {
        if (done() || elapsed.elapsed() >= timeoutMs)
            loop.quit();
    };
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    // Queued: the condition is looked at once the signalling handler has finished.
    QObject::connect(&Notifier(), &WaitNotifier::changed, &loop, check, Qt::QueuedConnection);
    BusyInputGuard guard;
    poll.start();
    loop.exec();
    return done();
}

void WakeWaits()
{
    emit Notifier().changed();
}

}  // namespace hostra

#include "EventPump.moc"
