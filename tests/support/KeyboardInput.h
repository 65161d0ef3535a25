// Keyboard input as the window system delivers it: every key goes to
// QApplication::focusWidget(), never straight to a widget real keys would not
// reach (the line edit inside an editable combo box gets its keys from the
// box, past its own event filters). A window under test is shown and made
// active first, so that the focus is where the window put it.
//
// The Window… helpers take the platform's own path: the key or click is given
// to the top-level window, which Qt hands to its focus widget (a click to the
// widget under the pointer), through the shortcuts as real input goes. Typing
// during a wait for the server is tested that way only.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <gtest/gtest.h>

namespace hostra::test {

namespace keyboard_detail {

// Lets pending events run until the condition holds (at most ms).
template <class Condition>
bool Settle(Condition done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace keyboard_detail

// Shows the window and makes it the active one; true once it is.
inline bool ShowActive(QWidget* window)
{
    window = window->window();
    if (!window->isVisible())
        window->show();
    QApplication::setActiveWindow(window);
    return keyboard_detail::Settle([window] { return window->isActiveWindow(); }, 5000);
}

// Puts the focus on the widget as a click or Tab would (its window shown and
// active); true once QApplication::focusWidget() is the widget, or the
// widget its focus goes to.
inline bool FocusOn(QWidget* widget)
{
    if (!ShowActive(widget))
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    QWidget* expected = widget;
    while (expected->focusProxy())
        expected = expected->focusProxy();
    return keyboard_detail::Settle([expected] { return QApplication::focusWidget() == expected; }, 5000);
}

// One key pressed and released on the focus widget. The release goes where
// the focus is after the press (a key may move it).
inline void PressKey(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(now, &release);
    }
}

// The key that types the character on a plain keyboard (0 for others, whose
// text alone arrives, as from an input method's single character).
inline int KeyFor(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return Qt::Key_0 + (u - '0');
    if (u >= 'a' && u <= 'z')
        return Qt::Key_A + (u - 'a');
    if (u >= 'A' && u <= 'Z')
        return Qt::Key_A + (u - 'A');
    if (u == ' ')
        return Qt::Key_Space;
    if (u == ',')
        return Qt::Key_Comma;
    if (u == '.')
        return Qt::Key_Period;
    if (u == '-')
        return Qt::Key_Minus;
    return 0;
}

// Types the text character by character into the focus widget.
inline void TypeText(const QString& text)
{
    for (const QChar c : text)
        PressKey(KeyFor(c), QString(c));
}

inline void PressEnterKey() { PressKey(Qt::Key_Return, QStringLiteral("\r")); }

// The platform's window of the widget's top-level window (created when the
// window was shown).
inline QWindow* PlatformWindow(QWidget* widget)
{
    return widget ? widget->window()->windowHandle() : nullptr;
}

// One key pressed and released as the platform gives it: to the window that
// has the keyboard (QGuiApplication::focusWindow()), or to the given widget's
// window. Qt hands it to that window's focus widget.
inline void WindowKey(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      QWidget* inWindow = nullptr)
{
    QWindow* window = inWindow ? PlatformWindow(inWindow) : QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), text, modifiers);
}

// Types the text character by character as the platform gives the keys ("\r"
// is Return, "\t" Tab, "\x1b" Escape, "\b" Backspace).
inline void WindowType(const QString& text, QWidget* inWindow = nullptr)
{
    for (const QChar c : text) {
        int key = KeyFor(c);
        if (c == QLatin1Char('\r'))
            key = Qt::Key_Return;
        else if (c == QLatin1Char('\t'))
            key = Qt::Key_Tab;
        else if (c == QChar(0x1b))
            key = Qt::Key_Escape;
        else if (c == QLatin1Char('\b'))
            key = Qt::Key_Backspace;
        WindowKey(key, QString(c), Qt::NoModifier, inWindow);
    }
}

// A left click at pos of the widget (its centre by default), given to its
// top-level window at that place, as the platform gives a click.
inline void WindowClick(QWidget* widget, QPoint pos = QPoint(-1, -1))
{
    QWindow* window = PlatformWindow(widget);
    ASSERT_NE(window, nullptr) << "the widget's window is not shown";
    if (pos.x() < 0)
        pos = widget->rect().center();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, widget->mapTo(widget->window(), pos));
}
inline void PressEscapeKey() { PressKey(Qt::Key_Escape, QStringLiteral("\x1b")); }

// The title bar's close (or Alt+F4) as the platform asks for it: a close
// request to the widget's top-level window. True when the window took it.
inline bool TitleBarClose(QWidget* widget)
{
    QWindow* window = PlatformWindow(widget);
    return window && window->close();
}

}  // namespace hostra::test
