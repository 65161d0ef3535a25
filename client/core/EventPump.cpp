#include "client/core/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <memory>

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

// A field text is typed into. The client core has no widgets: the classes
// are known by name, and an editable combo box by its property.
bool IsTextField(const QObject* o)
{
    if (!o || !o->isWidgetType())
        return false;
    if (o->inherits("QLineEdit") || o->inherits("QAbstractSpinBox") || o->inherits("QTextEdit") ||
        o->inherits("QPlainTextEdit"))
        return true;
    return o->inherits("QComboBox") && o->property("editable").toBool();
}

// A top-level widget's window: the platform gives it the clerk's keys and
// clicks first, and it hands each on, a key to its focus widget, a click to
// the widget under the pointer. Input is judged where it is handed, so the
// window itself lets it by.
bool IsWidgetWindow(const QObject* o)
{
    return o && o->isWindowType() && o->inherits("QWidgetWindow");
}

bool IsKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// Typing into a text field: held back while the client waits, handed on
// after. A key a shortcut takes never reaches the field: the shortcut is
// kept out meanwhile, and the key goes with it.
bool IsTyping(const QObject* receiver, QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        return IsTextField(receiver);
    default:
        return false;
    }
}

bool IsEnterKey(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return true;
    const QString text = key->text();
    return text == QLatin1String("\r") || text == QLatin1String("\n");
}

// Return, Enter and Escape end an entry or start what it is for: typed during
// a wait they are dropped, never replayed after it.
bool IsCommandKey(const QEvent* event)
{
    if (!IsKey(event->type()))
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return IsEnterKey(key) || key->key() == Qt::Key_Escape || key->text() == QLatin1String("\x1b");
}

// The object is one of those registered, or lies inside one.
bool WithinAny(const QObject* object, const QList<QPointer<QObject>>& registered)
{
    for (const QObject* o = object; o; o = o->parent()) {
        for (const QPointer<QObject>& r : registered) {
            if (r && r.data() == o)
                return true;
        }
    }
    return false;
}

// Return or Enter typed into a field that keeps its Enter through a wait
// (HoldEnterWhileWaiting): held with its typing.
bool IsKeptEnter(const QEvent* event, const QObject* receiver, const QList<QPointer<QObject>>& fields)
{
    return IsKey(event->type()) && IsEnterKey(static_cast<const QKeyEvent*>(event)) && WithinAny(receiver, fields);
}

// Tab and Backtab move the focus on.
bool MovesFocus(const QEvent* event)
{
    if (!IsKey(event->type()))
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool HasFocus(const QObject* o)
{
    return o && o->property("focus").toBool() && o->property("enabled").toBool();
}

// A field the clerk can still type into, focus or not: shown, enabled, and
// in the window that has the keyboard.
bool StillTypable(const QObject* o)
{
    return o && o->property("visible").toBool() && o->property("enabled").toBool() &&
           o->property("isActiveWindow").toBool();
}

// Keeps user input out while the client waits, except what reaches a stop
// control. Typing into a text field is not dropped: it is held, and handed to
// the field, in the order typed, once the outermost wait is over and the
// event loop is back at the top, so a clerk's keys neither get lost nor run a
// handler inside another's wait.
class InputFilter : public QObject {
public:
    QList<QPointer<QObject>> stops;
    // Fields whose Enter is held through a wait, not dropped.
    QList<QPointer<QObject>> enterKept;
    int depth = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event == m_handing)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn && m_delivering && watched->isWidgetType())
            m_focusIn = watched;
        if (type == QEvent::FocusOut && !m_delivering &&
            static_cast<const QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            clickedAway(watched);
        if (IsWidgetWindow(watched))
            return false;
        const bool typing = IsTyping(watched, type);
        if (!typing && !IsUserInput(type))
            return false;
        if (depth == 0) {
            // Typing that comes before the held keys are handed on goes
            // behind them; anything else is free again.
            if (typing && !m_held.isEmpty() && !m_delivering && type != QEvent::ShortcutOverride) {
                hold(watched, event);
                return true;
            }
            return false;
        }
        if (WithinAny(watched, stops))
            return false;
        if (!typing)
            return true;
        // The field may take the key from a shortcut (it does for what it
        // types); the key itself then comes and is held.
        if (type == QEvent::ShortcutOverride)
            return false;
        if (IsCommandKey(event) && !IsKeptEnter(event, watched, enterKept))
            return true;
        hold(watched, event);
        return true;
    }

    bool holdsTypingFor(const QObject* field) const
    {
        for (const Held& held : m_held) {
            // A key let go types nothing.
            const QEvent::Type type = held.event->type();
            if (type != QEvent::KeyPress && type != QEvent::InputMethod)
                continue;
            for (const QObject* o = held.receiver.data(); o; o = o->parent()) {
                if (o == field)
                    return true;
            }
        }
        return false;
    }

    void begin()
    {
        if (depth++ == 0)
            update();
    }

    void end()
    {
        if (--depth > 0)
            return;
        if (!m_held.isEmpty() && !m_posted) {
            m_posted = true;
            QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
        }
        postAfterWaits();
        update();
    }

    void afterWaits(QObject* context, std::function<void()> run)
    {
        m_afterWaits.append(AfterWait{context, std::move(run)});
        if (depth == 0)
            postAfterWaits();
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::shared_ptr<QEvent> event;
        // The clerk clicked another field after typing this one.
        bool leftByClick = false;
    };

    void hold(QObject* receiver, QEvent* event)
    {
        m_held.append(Held{receiver, std::shared_ptr<QEvent>(event->clone())});
        update();
    }

    // A click took the focus from the field: what was typed into it before
    // stays its own.
    void clickedAway(const QObject* field)
    {
        for (Held& held : m_held) {
            if (held.receiver == field)
                held.leftByClick = true;
        }
    }

    // Installed while a wait runs, while typing is held, and while it is
    // handed on (to follow the focus a Tab moves).
    void update()
    {
        QCoreApplication* app = QCoreApplication::instance();
        const bool wanted = depth > 0 || !m_held.isEmpty() || m_delivering;
        if (!app || wanted == m_installed)
            return;
        if (wanted)
            app->installEventFilter(this);
        else
            app->removeEventFilter(this);
        m_installed = wanted;
    }

    // Hands the held typing on, each key to the field it was typed into while
    // that field still has the focus, or lost it only to the clerk's own
    // click; a Tab or Backtab handed on takes the keys after it to where it
    // moved the focus, and one whose field was clicked away from is dropped
    // with the keys typed after it there. Typing into a field that lost the
    // focus otherwise (a message box, another window) goes nowhere.
    void deliver()
    {
        m_posted = false;
        if (depth > 0 || m_delivering)
            return;  // the end of that wait hands them on
        m_delivering = true;
        // Each field typed into and the field a Tab among its keys moved to.
        QList<QPair<QPointer<QObject>, QPointer<QObject>>> movedOn;
        QList<QPointer<QObject>> tabDropped;
        while (!m_held.isEmpty() && depth == 0) {
            const Held next = m_held.takeFirst();
            QObject* typedInto = next.receiver;
            if (!typedInto)
                continue;
            QObject* target = typedInto;
            for (const auto& moved : movedOn) {
                if (moved.first == typedInto)
                    target = moved.second;
            }
            if (!IsTextField(target))
                continue;
            if (!HasFocus(target)) {
                if (!next.leftByClick || target != typedInto || !StillTypable(target) ||
                    tabDropped.contains(typedInto))
                    continue;
                // The click came after the Tab: the focus is where the clerk
                // clicked, and the keys meant for the field after it are
                // dropped with the Tab.
                if (MovesFocus(next.event.get())) {
                    tabDropped.append(typedInto);
                    continue;
                }
            }
            m_focusIn = nullptr;
            m_handing = next.event.get();
            QCoreApplication::sendEvent(target, next.event.get());
            m_handing = nullptr;
            if (m_focusIn && m_focusIn != target) {
                movedOn.removeIf([typedInto](const auto& moved) { return moved.first == typedInto; });
                movedOn.append({typedInto, m_focusIn});
            }
        }
        m_delivering = false;
        if (!m_held.isEmpty() && depth == 0 && !m_posted) {
            m_posted = true;
            QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
        }
        update();
    }

    // Work put off until no wait runs (RunAfterWaits).
    struct AfterWait {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    void postAfterWaits()
    {
        if (m_afterPosted || m_afterWaits.isEmpty())
            return;
        m_afterPosted = true;
        QMetaObject::invokeMethod(this, [this] { runAfterWaits(); }, Qt::QueuedConnection);
    }

    // From the event loop: a wait begun since the post (the next request of
    // a save) puts the work off to its own end, which posts it again.
    void runAfterWaits()
    {
        m_afterPosted = false;
        while (depth == 0 && !m_afterWaits.isEmpty()) {
            const AfterWait next = m_afterWaits.takeFirst();
            if (next.context)
                next.run();
        }
    }

    QList<Held> m_held;
    QList<AfterWait> m_afterWaits;
    bool m_afterPosted = false;
    const QEvent* m_handing = nullptr;
    QPointer<QObject> m_focusIn;
    bool m_delivering = false;
    bool m_posted = false;
    bool m_installed = false;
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

BusyInputGuard::BusyInputGuard() { Filter().begin(); }

BusyInputGuard::~BusyInputGuard() { Filter().end(); }

bool TypingHeldFor(const QObject* field)
{
    return field && Filter().holdsTypingFor(field);
}

bool WaitInProgress()
{
    return Filter().depth > 0;
}

void RunAfterWaits(QObject* context, std::function<void()> run)
{
    if (context && run)
        Filter().afterWaits(context, std::move(run));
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

void HoldEnterWhileWaiting(QObject* field)
{
    InputFilter& f = Filter();
    f.enterKept.removeAll(nullptr);
    if (field && !f.enterKept.contains(field))
        f.enterKept.append(field);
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
