// Waiting by the client clock, moving the focus on and opening a window.
#include "client/common/ui/WindowHelpers.h"
#include "client/core/ClockService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// A clock that moves on by a step at every reading.
class SteppingClock : public ClockService {
public:
    // The first reading returns the start time unchanged; the step is added only afterwards. A
    // wait measured by this clock therefore ends after a fixed number of readings, however fast
    // the machine is.
    SteppingClock(QDateTime start, qint64 stepMs) : m_at(std::move(start)), m_step(stepMs) {}
    QDateTime now() const override
    {
        ++readings;
        const QDateTime at = m_at;
        m_at = m_at.addMSecs(m_step);
        return at;
    }
    // Mutable because now() is const in the interface, yet each reading has to be counted and has
    // to move the time on.
    mutable int readings = 0;

private:
    mutable QDateTime m_at;
    qint64 m_step;
};

}  // namespace

TEST(DelayMs, WaitsByTheClientClockWhilePendingEventsRun)
{
    SteppingClock clock(QDateTime(QDate(2024, 3, 7), QTime(12, 0)), 100);
    SetClock(&clock);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // At exactly 0.5 s the delay still goes on, so it ends only once more than the requested time
    // has passed.
    DelayMs(500);
    SetClock(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(clock.readings, 7);  // start, then 0.1 .. 0.5 s waited, 0.6 s ends
}

TEST(DelayMs, EndsEarlyWhenTheClockPassesMidnight)
{
    SteppingClock clock(QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 800)), 100);
    SetClock(&clock);
    // Only 200 ms have passed at the third reading, but the time of day has dropped below its
    // start, and that ends the wait.
    DelayMs(500);
    SetClock(nullptr);
    EXPECT_EQ(clock.readings, 3);  // 23:59:59.8, 23:59:59.9, then 00:00:00.0 ends it
}

TEST(FocusNext, MovesTheFocusToTheNextControl)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    ASSERT_EQ(window.focusWidget(), first);
    FocusNext(first);
    EXPECT_EQ(window.focusWidget(), second);
    EXPECT_TRUE(first->isEnabled());
}

TEST(ExplodeWindow, ShowsTheWindowAndGrowsItToItsSize)
{
    QWidget window;
    const QRect full(100, 100, 300, 200);
    window.setGeometry(full);
    ExplodeWindow(&window, 1000);
    EXPECT_TRUE(window.isVisible());
    auto* animation = window.findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr);
    // Setting the animation's time by hand checks both ends of the growth without waiting for it
    // to play.
    animation->setCurrentTime(0);
    EXPECT_LT(window.geometry().width(), full.width());
    EXPECT_EQ(window.geometry().center(), full.center());
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(window.geometry(), full);

    QWidget plain;
    // With 0 the window is simply shown and no animation is created.
    ExplodeWindow(&plain, 0);
    EXPECT_TRUE(plain.isVisible());
    EXPECT_EQ(plain.findChild<QPropertyAnimation*>(), nullptr);
}
