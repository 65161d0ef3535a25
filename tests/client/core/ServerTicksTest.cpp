// Timer work that talks to the server never runs inside a wait: a repeating
// timer's tick there is skipped and the timer goes on ticking; a single shot
// due there runs once right after the outermost wait, put off again by a wait
// begun before it could run (a save's next request).
#include "client/core/EventPump.h"
#include "client/core/ServerTicks.h"
#include "tests/support/TestWait.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace hostra;

namespace {

// Runs the event loop as the top of the program does: no wait.
bool AtTheTop(const std::function<bool()>& done)
{
    return ::WaitFor(done, 10000);
}

// A wait for the server that lasts until `ticks` of the timer have come.
void WaitThrough(const QTimer& timer, int ticks)
{
    int seen = 0;
    const QMetaObject::Connection counting = QObject::connect(&timer, &QTimer::timeout, [&seen] { ++seen; });
    WaitUntil([&seen, ticks] { return seen >= ticks; }, 10000);
    QObject::disconnect(counting);
    EXPECT_GE(seen, ticks);
}

}  // namespace

TEST(ServerTicks, ATickInsideAWaitIsSkippedAndTheTimerTicksOnAfterIt)
{
    QObject owner;
    QTimer timer;
    timer.setInterval(5);
    int ran = 0;
    bool ranInWait = false;
    ConnectServerTick(&timer, &owner, [&] {
        ++ran;
        ranInWait = ranInWait || WaitInProgress();
    });
    timer.start();
    WaitThrough(timer, 3);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(timer.isActive());
    // Nested waits (a long loop's pump inside a request's wait) alike.
    bool nestedDone = false;
    QTimer::singleShot(0, [&] {
        WaitThrough(timer, 2);
        nestedDone = true;
    });
    WaitUntil([&] { return nestedDone; }, 10000);
    EXPECT_EQ(ran, 0);

    ASSERT_TRUE(AtTheTop([&] { return ran >= 2; }));
    EXPECT_FALSE(ranInWait);
}

// A window's receiver and slot, as the windows connect theirs.
class Ticked : public QObject {
public:
    int ticks = 0;
    void Timer1_Timer() { ++ticks; }
};

TEST(ServerTicks, ASingleShotDueInsideAWaitRunsOnceRightAfterIt)
{
    Ticked window;
    bool ranInWait = false;
    int ran = 0;
    ServerSingleShot(0, &window, [&] {
        ++ran;
        ranInWait = ranInWait || WaitInProgress();
    });
    ServerSingleShot(0, &window, &Ticked::Timer1_Timer);
    // The wait outlasts the moment both were due.
    bool later = false;
    QTimer::singleShot(30, [&later] { later = true; });
    WaitUntil([&later] { return later; }, 10000);
    ASSERT_TRUE(later);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(window.ticks, 0);

    // The save's next request waits before the event loop is back at the
    // top: the work is put off to its end.
    later = false;
    QTimer::singleShot(30, [&later] { later = true; });
    WaitUntil([&later] { return later; }, 10000);
    EXPECT_EQ(ran, 0);

    ASSERT_TRUE(AtTheTop([&] { return ran > 0 && window.ticks > 0; }));
    EXPECT_FALSE(ranInWait);
    // Once each.
    bool settled = false;
    QTimer::singleShot(20, [&settled] { settled = true; });
    AtTheTop([&settled] { return settled; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(window.ticks, 1);
}

TEST(ServerTicks, ASingleShotDueOutsideAWaitRunsAtOnceAndOneWhoseContextWentNever)
{
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    int keptRan = 0;
    int goneRan = 0;
    ServerSingleShot(0, kept.get(), [&keptRan] { ++keptRan; });
    ASSERT_TRUE(AtTheTop([&] { return keptRan == 1; }));

    // Put off inside a wait, then gone before it could run.
    ServerSingleShot(0, gone.get(), [&goneRan] { ++goneRan; });
    bool later = false;
    QTimer::singleShot(20, [&later] { later = true; });
    WaitUntil([&later] { return later; }, 10000);
    gone.reset();
    bool settled = false;
    QTimer::singleShot(20, [&settled] { settled = true; });
    AtTheTop([&settled] { return settled; });
    EXPECT_EQ(goneRan, 0);
}
