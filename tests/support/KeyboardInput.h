// Keyboard input as the window system delivers it: every key goes to
// QApplication::focusWidget(), never straight to a widget real keys would not
// reach (the line edit inside an editable combo box gets its keys from the
// box, past its own event filters). A window under test is shown and made
// active first, so that the focus is where the window put it.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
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
inline void PressEscapeKey() { PressKey(Qt::Key_Escape, QStringLiteral("\x1b")); }

}  // namespace hostra::test
