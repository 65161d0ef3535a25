#include "client/common/ui/WindowHelpers.h"

#include "client/core/ClockService.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace hostra {

void ExplodeWindow(QWidget* window, int steps)
{
    if (!window)
        return;
    window->show();
    if (steps <= 0)
        return;
    const QRect full = window->geometry();
    QRect start(0, 0, std::max(full.width() / steps, 1), std::max(full.height() / steps, 1));
    start.moveCenter(full.center());
    auto* animation = new QPropertyAnimation(window, "geometry", window);
    animation->setDuration(std::clamp(steps, 1, 250));
    animation->setStartValue(start);
    animation->setEndValue(full);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DelayMs(int ms)
{
    const auto secondsOfDay = [] { return Clock().now().time().msecsSinceStartOfDay() / 1000.0; };
    const double start = secondsOfDay();
    const double limit = ms / 1000.0;
    for (;;) {
        const double passed = secondsOfDay() - start;
        if (passed < 0 || passed > limit)
            return;  // done, or the clock passed midnight
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(2);  // pending events ran; no need to spin the processor
    }
}

void FocusNext(QWidget* control)
{
    if (!control)
        return;
    // Disabling the control that has the focus hands it to the next control in
    // tab order.
    control->setEnabled(false);
    control->setEnabled(true);
}

}  // namespace hostra
