// The local time of log stamps: the zone is looked up once an hour, not per line.
#include "shared/text/TimeStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

namespace tavo {
namespace {

// A zone given by its offsets, counting its look-ups.
struct ScriptedZone {
    qint64 changeAt = 0;    // from this UTC second on the offset is `after`
    int before = 0;
    int after = 0;
    int lookups = 0;

    LocalOffsetCache::Lookup lookup()
    {
        return [this](qint64 utc) {
            ++lookups;
            return utc < changeAt ? before : after;
        };
    }
};

// 2024-03-31 01:00:00 UTC: central Europe moves from +1 to +2 h at 02:00 local.
constexpr qint64 kSpringForward = 1711846800;

TEST(LocalOffsetCache, LooksTheZoneUpOncePerLocalHourAndFollowsItsChangeOnTheHour)
{
    ScriptedZone zone{kSpringForward, 3600, 7200};
    LocalOffsetCache cache(zone.lookup());

    // 00:00:00 to 00:59:59 UTC is 01:00 to 01:59 local: one look-up for the hour.
    for (qint64 t = kSpringForward - 3600; t < kSpringForward; t += 7)
        ASSERT_EQ(cache.offsetAt(t), 3600) << t;
    EXPECT_EQ(zone.lookups, 1);

    // The change is taken on the hour it happens, not later.
    EXPECT_EQ(cache.offsetAt(kSpringForward), 7200);
    EXPECT_EQ(cache.offsetAt(kSpringForward + 3599), 7200);
    EXPECT_EQ(zone.lookups, 2);
    EXPECT_EQ(cache.offsetAt(kSpringForward + 3600), 7200);
    EXPECT_EQ(zone.lookups, 3);

    // A clock set back leaves the hour: looked up afresh.
    EXPECT_EQ(cache.offsetAt(kSpringForward - 10), 3600);
    EXPECT_EQ(zone.lookups, 4);
}

TEST(LocalOffsetCache, KeepsTheLocalHourOfZonesOffByHalfAndQuarterHours)
{
    struct Case {
        int offset;
        qint64 hourStartsAt;  // a UTC second at which a local hour starts
    };
    // +10:30 (Lord Howe), +5:45 (Nepal), -3:30 (Newfoundland)
    const Case cases[] = {{37800, 1700001000}, {20700, 1700000100}, {-12600, 1700001000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        ASSERT_EQ((c.hourStartsAt + c.offset) % 3600, 0);
        ScriptedZone zone{0, c.offset, c.offset};
        LocalOffsetCache cache(zone.lookup());
        cache.offsetAt(c.hourStartsAt - 1);
        cache.offsetAt(c.hourStartsAt - 3600);
        EXPECT_EQ(zone.lookups, 1);
        cache.offsetAt(c.hourStartsAt);
        EXPECT_EQ(zone.lookups, 2);
        cache.offsetAt(c.hourStartsAt + 3599);
        EXPECT_EQ(zone.lookups, 2);
    }
}

// The system's zone through the TZ variable (POSIX rules need no zone files).
class SystemZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_saved = QByteArray(tz);
    }
    void TearDown() override
    {
        if (m_saved)
            ::setenv("TZ", m_saved->constData(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    static void SetZone(const char* tz)
    {
        ::setenv("TZ", tz, 1);
    }

private:
    std::optional<QByteArray> m_saved;
};

TEST_F(SystemZone, AChangedZoneIsTakenAtTheNextHour)
{
    const qint64 hour = 1700002800;  // a whole UTC hour
    SetZone("CST-8");
    LocalOffsetCache cache;
    EXPECT_EQ(cache.offsetAt(hour), 8 * 3600);
    SetZone("EST+5");
    EXPECT_EQ(cache.offsetAt(hour + 3599), 8 * 3600);  // the hour keeps its offset
    EXPECT_EQ(cache.offsetAt(hour + 3600), -5 * 3600);
}

TEST_F(SystemZone, TheLocalTimeOfDayIsTheClocksLocalTime)
{
    SetZone("XYZ-5:45");
    ::tzset();
    // On a thread of its own, whose offset is looked up afresh; read between
    // two readings of Qt's own local clock (not across midnight).
    QTime before, now, after;
    QString stamp;
    std::thread([&] {
        before = QDateTime::currentDateTime().time();
        now = LocalTimeOfDay();
        after = QDateTime::currentDateTime().time();
        stamp = GetTimeStamp();
    }).join();
    if (after < before)
        GTEST_SKIP() << "midnight passed";
    EXPECT_LE(before.msecsSinceStartOfDay(), now.msecsSinceStartOfDay() + 1);
    EXPECT_LE(now.msecsSinceStartOfDay(), after.msecsSinceStartOfDay() + 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d$")).match(stamp).hasMatch())
        << stamp.toStdString();
}

}  // namespace
}  // namespace tavo
