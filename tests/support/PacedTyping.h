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
#include <QTimer>

namespace hostra::test {

// Types the text into whatever widget has the focus when each key comes, one
// key every intervalMs ("\r" is Enter, "\x1b" Esc, "\b" Backspace). Each key is queued as
// the window system queues one, so it is taken by whatever event loop runs
// next: the window's own wait for the server, when one runs. Runs the event
// loop until the last key is in and no wait runs; false when that took longer
// than timeoutMs, or no widget had the focus. duringWaits, when given, counts
// the keys that came while the client waited.
inline bool TypePaced(const QString& text, int intervalMs, int* duringWaits = nullptr, int timeoutMs = 10000)
{
    qsizetype next = 0;
    bool lost = false;
    QEventLoop loop;
    QTimer keys;
    keys.setInterval(intervalMs);
    QObject::connect(&keys, &QTimer::timeout, &loop, [&] {
        if (next >= text.size()) {
            keys.stop();
            return;
        }
        QWidget* target = QApplication::focusWidget();
        if (!target) {
            lost = true;
            loop.quit();
            return;
        }
        if (duringWaits && WaitInProgress())
            ++*duringWaits;
        const QChar c = text.at(next++);
        int key = KeyFor(c);
        if (c == QLatin1Char('\r'))
            key = Qt::Key_Return;
        else if (c == QChar(0x1b))
            key = Qt::Key_Escape;
        else if (c == QLatin1Char('\b'))
            key = Qt::Key_Backspace;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    });
    QTimer done;
    done.setInterval(5);
    QObject::connect(&done, &QTimer::timeout, &loop, [&] {
        if (next >= text.size() && !WaitInProgress())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    keys.start();
    done.start();
    loop.exec();
    // The last keys, and typing held during a wait, are taken now.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    return !lost && next >= text.size();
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
