#include "client/core/ClockService.h"
#include "client/core/ServerClock.h"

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

// The server's time and date of one moment, read through a server whose
// clock runs on 200 ms with each request: near midnight the date read after
// the time may be the next day's, and both are then read again; far from it
// the login's two reads suffice.
TEST(ServerClock, TimeAndDateBelongToOneMomentOfTheServer)
{
    struct Case {
        const char* what;
        QDateTime serverAt;
        QList<int> unanswered;  // the requests (0-based) not answered
        QDateTime clockAfter;   // from a client clock at 2031-03-01 12:00
        int requests;
    } cases[] = {
        {"just before midnight: read again after it", QDateTime(QDate(2031, 3, 1), QTime(23, 59, 59, 900)), {},
         QDateTime(QDate(2031, 3, 2), QTime(0, 0, 0)), 5},
        {"near midnight, the same day", QDateTime(QDate(2031, 3, 1), QTime(23, 59, 58, 0)), {},
         QDateTime(QDate(2031, 3, 1), QTime(23, 59, 58)), 3},
        {"far from midnight: time, then date", QDateTime(QDate(2031, 3, 1), QTime(8, 30, 0)), {},
         QDateTime(QDate(2031, 3, 1), QTime(8, 30, 0)), 2},
        {"the date not answered: the time alone", QDateTime(QDate(2031, 3, 5), QTime(8, 30, 0)), {1},
         QDateTime(QDate(2031, 3, 1), QTime(8, 30, 0)), 2},
        {"near midnight, the second time not answered: the date left", QDateTime(QDate(2031, 3, 1), QTime(23, 59, 59, 900)),
         {2}, QDateTime(QDate(2031, 3, 1), QTime(23, 59, 59)), 3},
    };
    for (const Case& c : cases) {
        QDateTime server = c.serverAt;
        int requests = 0;
        const auto answer = [&](const QString& format) {
            const bool answered = !c.unanswered.contains(requests++);
            const QString text = answered ? server.toString(format) : QString();
            server = server.addMSecs(200);
            return text;
        };
        const ServerMoment moment = ReadServerMoment([&] { return answer(QStringLiteral("HH:mm:ss")); },
                                                     [&] { return answer(QStringLiteral("yyyy-MM-dd")); });
        FixedClock clock(QDateTime(QDate(2031, 3, 1), QTime(12, 0)));
        if (moment.time.isValid())
            clock.setTime(moment.time);
        if (moment.date.isValid())
            clock.setDate(moment.date);
        EXPECT_EQ(clock.now(), c.clockAfter) << c.what;
        EXPECT_EQ(requests, c.requests) << c.what;
    }
}

// A window gone during a read stops the reading: no date is taken.
TEST(ServerClock, AReaderThatStopsTakesNoDate)
{
    int reads = 0;
    const ServerMoment moment = ReadServerMoment([&] { ++reads; return QStringLiteral("10:00:00"); },
                                                 [&] { ++reads; return QStringLiteral("2031-03-01"); },
                                                 [] { return false; });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(moment.time, QTime(10, 0));
    EXPECT_FALSE(moment.date.isValid());
}

// A time read alone (its date's reply lost) goes on the desk's own date only
// when the two clocks stand on one side of midnight; the desk runs a little
// behind the server, so 23:59:59.8 and 00:00:00 are two days apart, and
// putting one on the other's date moves the desk a whole day.
TEST(ServerClock, ATimeAloneAcrossMidnightKeepsTheDesksClock)
{
    struct Case {
        const char* what;
        QDateTime desk;
        ServerMoment moment;
        QDateTime deskAfter;
    } cases[] = {
        {"the desk behind midnight", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800)), {QTime(0, 0, 0), {}},
         QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800))},
        {"the desk past midnight", QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 500)), {QTime(23, 59, 59), {}},
         QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 500))},
        {"minutes apart", QDateTime(QDate(2026, 12, 17), QTime(10, 0)), {QTime(10, 5), {}},
         QDateTime(QDate(2026, 12, 17), QTime(10, 5))},
        {"twelve hours apart", QDateTime(QDate(2026, 12, 17), QTime(21, 0)), {QTime(9, 0), {}},
         QDateTime(QDate(2026, 12, 17), QTime(9, 0))},
        {"a second more than twelve hours", QDateTime(QDate(2026, 12, 17), QTime(21, 0)), {QTime(8, 59, 59), {}},
         QDateTime(QDate(2026, 12, 17), QTime(21, 0))},
        {"time and date of one moment", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800)),
         {QTime(0, 0, 0), QDate(2026, 12, 18)}, QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0))},
        {"nothing read", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800)), {},
         QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800))},
    };
    for (const Case& c : cases) {
        FixedClock desk(c.desk);
        const bool set = SetClockFromMoment(desk, c.moment);
        EXPECT_EQ(desk.now(), c.deskAfter) << c.what;
        EXPECT_EQ(set, c.deskAfter != c.desk) << c.what;
    }
}
