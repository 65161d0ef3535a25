// Typing as a clerk types: one key at a time from a timer, with the event
// loop running between the keys, so that a key may come while the window
// waits for the server (as real keys do), not only between two of its
// handlers. And a server that answers slowly enough for keys to come then.
#pragma once

#include "client/core/EventPump.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/KeyboardInput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace hostra::test {

// Types the text into whatever window has the keyboard when each key comes,
// one key every intervalMs ("\r" is Enter, "\x1b" Esc, "\b" Backspace, "\t"
// Tab), as the platform gives keys: to the top-level window, which hands
// them to its focus widget. Each key is queued as the window system queues
// one, so it is taken by whatever event loop runs next: the window's own
// wait for the server, when one runs. Runs the event loop until the last key
// is in and no wait runs; false when that took longer than timeoutMs, or no
// window had the keyboard. duringWaits, when given, counts the keys that came
// while the client waited.
inline bool TypePaced(const QString& text, int intervalMs, int* duringWaits = nullptr, int timeoutMs = 10000)
{
    qsizetype next = 0;
    int pending = 0;
    bool lost = false;
    QEventLoop loop;
    QTimer keys;
    keys.setInterval(intervalMs);
    QObject::connect(&keys, &QTimer::timeout, &loop, [&] {
        if (next >= text.size()) {
            keys.stop();
            return;
        }
        QPointer<QWindow> target = QGuiApplication::focusWindow();
        if (!target) {
            lost = true;
            loop.quit();
            return;
        }
        const QChar c = text.at(next++);
        int key = KeyFor(c);
        if (c == QLatin1Char('\r'))
            key = Qt::Key_Return;
        else if (c == QChar(0x1b))
            key = Qt::Key_Escape;
        else if (c == QLatin1Char('\b'))
            key = Qt::Key_Backspace;
        else if (c == QLatin1Char('\t'))
            key = Qt::Key_Tab;
        // Press and release each come by themselves, as the window system
        // queues them: a press that starts a wait gets its release inside it.
        for (const QTest::KeyAction action : {QTest::Press, QTest::Release}) {
            ++pending;
            QTimer::singleShot(0, &loop, [&, target, key, c, action] {
                --pending;
                if (action == QTest::Press && duringWaits && WaitInProgress())
                    ++*duringWaits;
                if (target)
                    QTest::sendKeyEvent(action, target, Qt::Key(key), QString(c), Qt::NoModifier);
            });
        }
    });
    QTimer done;
    done.setInterval(5);
    QObject::connect(&done, &QTimer::timeout, &loop, [&] {
        if (next >= text.size() && pending == 0 && !WaitInProgress())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    keys.start();
    done.start();
    loop.exec();
    // The last keys, and typing held during a wait, are taken now.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    return !lost && next >= text.size() && pending == 0;
}

// Every read and write is answered only after a wait of delayMs, taken as the
// client takes a wait for a reply: timers and sockets run, typed keys are
// held back.
class SlowReplies final : public ForwardingProtocolApi {
public:
    SlowReplies(ProtocolApi& inner, int delayMs) : ForwardingProtocolApi(inner), m_delayMs(delayMs) {}
    int waits = 0;

protected:
    void readDone() override
    {
        ForwardingProtocolApi::readDone();
        wait();
    }
    bool mayWrite() override
    {
        wait();
        return true;
    }

private:
    void wait()
    {
        ++waits;
        WaitUntil([] { return false; }, m_delayMs);
    }
    int m_delayMs;
};

}  // namespace hostra::test
