#include "client/shell/WhenIdle.h"

#include "client/core/EventPump.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>
#include <QTimer>

namespace hostra {

namespace {

constexpr int kLookAgainMs = 50;

void RunWhenIdleAfter(QObject* context, std::function<void()> run, int delayMs)
{
    QTimer::singleShot(delayMs, context, [context, run = std::move(run)]() mutable {
        if (!ClientIdle()) {
            RunWhenIdleAfter(context, std::move(run), kLookAgainMs);
            return;
        }
        run();
    });
}

}  // namespace

bool ClientIdle()
{
    return !WaitInProgress() && !QApplication::activeModalWidget();
}

void RunWhenIdle(QObject* context, std::function<void()> run)
{
    RunWhenIdleAfter(context, std::move(run), 0);
}

bool CloseWhenIdle(QWidget* window, QCloseEvent* event)
{
    if (!WaitInProgress())
        return false;
    event->ignore();
    RunWhenIdle(window, [window] { window->close(); });
    return true;
}

}  // namespace hostra
