#include "client/common/ui/WindowBusy.h"

#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

namespace hostra {

namespace {

// The busy state of one window, a child of it: it watches the window's close
// requests and holds those that come while the window is busy.
class BusyState : public QObject {
    Q_OBJECT
public:
    explicit BusyState(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

    static BusyState* Of(const QWidget* window)
    {
        return window ? window->findChild<BusyState*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    static BusyState* For(QWidget* window)
    {
        if (!window)
            return nullptr;
        BusyState* state = Of(window);
        return state ? state : new BusyState(window);
    }

    bool busy() const { return m_depth > 0; }
    bool closeHeld() const { return m_closeHeld; }

    void begin() { ++m_depth; }

    void end()
    {
        if (m_depth == 0 || --m_depth > 0 || !m_closeHeld)
            return;
        // Made once the handler that ended the work has returned: it may
        // still touch the window on its way out.
        QMetaObject::invokeMethod(this, [this] { makeHeldClose(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != QEvent::Close || m_depth == 0)
            return false;
        // Before the window's own close handling: nothing is asked and
        // nothing is let go while the work runs.
        m_closeHeld = true;
        event->ignore();
        return true;
    }

private:
    void makeHeldClose()
    {
        // Busy again meanwhile: the end of that work makes it.
        if (m_depth > 0 || !m_closeHeld)
            return;
        m_closeHeld = false;
        m_window->close();
    }

    QWidget* m_window;
    int m_depth = 0;
    bool m_closeHeld = false;
};

void Begin(QObject* state)
{
    if (auto* busy = qobject_cast<BusyState*>(state))
        busy->begin();
}

void End(QObject* state)
{
    if (auto* busy = qobject_cast<BusyState*>(state))
        busy->end();
}

}  // namespace

WindowBusy::WindowBusy(QWidget* window) : m_state(BusyState::For(window))
{
    Begin(m_state);
}

WindowBusy::~WindowBusy()
{
    End(m_state);
}

WindowBusyFlag& WindowBusyFlag::operator=(bool busy)
{
    if (busy == m_held)
        return *this;
    m_held = busy;
    if (busy) {
        m_state = BusyState::For(m_window);
        Begin(m_state);
    } else {
        End(m_state);
        m_state = nullptr;
    }
    return *this;
}

bool IsWindowBusy(const QWidget* window)
{
    const BusyState* state = BusyState::Of(window);
    return state && state->busy();
}

bool CloseIsHeld(const QWidget* window)
{
    const BusyState* state = BusyState::Of(window);
    return state && state->closeHeld();
}

}  // namespace hostra

#include "WindowBusy.moc"
