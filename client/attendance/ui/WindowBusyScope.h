// A window's busy state for the life of a scope: set on entry, cleared on
// leaving, unless the window went meanwhile (a wait inside the scope lets
// close requests through).
#pragma once

#include <QPointer>

namespace hostra {

// The window declares `friend class WindowBusyScope<Window>;` and a private
// `void setBusy(bool)`.
template <class Window>
class WindowBusyScope {
public:
    explicit WindowBusyScope(Window& window) : m_window(&window) { window.setBusy(true); }
    ~WindowBusyScope()
    {
        if (m_window)
            m_window->setBusy(false);
    }
    WindowBusyScope(const WindowBusyScope&) = delete;
    WindowBusyScope& operator=(const WindowBusyScope&) = delete;

private:
    QPointer<Window> m_window;
};

}  // namespace hostra
