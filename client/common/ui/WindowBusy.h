// A window's busy state: set while one of its loads or saves runs. The
// client's waits let close requests through (the title bar's close, Alt+F4,
// the main menu's exit closing the operator's windows), so a close can come
// in the middle of a save. Made while the window is busy, a close is held:
// the work goes on to its end, with its own message and log line, and then
// the window is closed as its own close closes it (a window that asks before
// closing asks then). A close is neither lost nor allowed to cut a save off.
//
// The state belongs to the window (a child object of it): a load begun in one
// handler, a save in another and a nested load inside the save all count,
// and the window is busy until the last of them has ended.
#pragma once

#include <QPointer>

class QObject;
class QWidget;

namespace hostra {

// The window is busy for as long as this lives: held by a save or a load
// that starts and ends in one handler.
class WindowBusy {
public:
    explicit WindowBusy(QWidget* window);
    ~WindowBusy();
    WindowBusy(const WindowBusy&) = delete;
    WindowBusy& operator=(const WindowBusy&) = delete;

private:
    QPointer<QObject> m_state;
};

// The same state as a window's own flag, set and cleared like a bool by work
// whose start and end lie in different places (a load that ends where a
// later step finds it done).
class WindowBusyFlag {
public:
    explicit WindowBusyFlag(QWidget* window) : m_window(window) {}
    ~WindowBusyFlag() { *this = false; }
    WindowBusyFlag(const WindowBusyFlag&) = delete;
    WindowBusyFlag& operator=(const WindowBusyFlag&) = delete;

    WindowBusyFlag& operator=(bool busy);
    operator bool() const { return m_held; }

private:
    QWidget* m_window;
    QPointer<QObject> m_state;
    bool m_held = false;
};

// Whether a load or a save of the window runs.
bool IsWindowBusy(const QWidget* window);
// Whether a close came while the window was busy and is still to be made
// (it is made once the window is no longer busy).
bool CloseIsHeld(const QWidget* window);

}  // namespace hostra
