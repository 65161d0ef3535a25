#include "client/core/ClockService.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(ClockService, ServerTimeThenDateMovesOnlyTheClientClock)
{
    QDateTime pc(QDate(2031, 2, 28), QTime(23, 59, 0));
    ServerOffsetClock clock;
    clock.setPcClock([&pc] { return pc; });
    EXPECT_EQ(clock.now(), pc);

    // The login: first the server's time, then its date.
    clock.setTime(QTime(2, 30, 0));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2031, 2, 28), QTime(2, 30, 0)));
    clock.setDate(QDate(2031, 3, 1));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2031, 3, 1), QTime(2, 30, 0)));
    EXPECT_EQ(clock.today(), QDate(2031, 3, 1));
    EXPECT_DOUBLE_EQ(clock.secondsSinceMidnight(), 2 * 3600 + 30 * 60);

    // The offset stays while the PC clock runs on.
    pc = pc.addSecs(90);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2031, 3, 1), QTime(2, 31, 30)));
    EXPECT_EQ(clock.pcNow(), pc);

    clock.setPcClock({});
    clock.resetOffset();
    EXPECT_LE(std::abs(clock.now().msecsTo(QDateTime::currentDateTime())), 2000);
}

TEST(ClockService, FixedClockMovesItsDateAndTime)
{
    FixedClock clock(QDateTime(QDate(2024, 3, 7), QTime(8, 0, 5)));
    clock.setDate(QDate(2024, 3, 9));
    clock.setTime(QTime(17, 1, 2));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 3, 9), QTime(17, 1, 2)));
}
