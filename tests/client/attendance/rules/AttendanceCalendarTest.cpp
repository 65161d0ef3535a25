// Minutes of a time, weekday names and positions, and the special-day lookup.
#include "client/attendance/rules/AttendanceCalendar.h"
#include "client/attendance/rules/ShiftGrid.h"
#include "client/core/ClockService.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// A Sunday, 10:20:30.
const FixedClock kClock{QDateTime(QDate(2024, 1, 7), QTime(10, 20, 30))};

}  // namespace

// A time counts only at eight characters, HH:mm:ss; any other length yields the minutes of the
// clock handed in.
TEST(CompuMin, CountsHoursAndMinutesAndTakesTheClockForAnyOtherLength)
{
    // 08:05:59 gives 8 * 60 + 5 = 485, the seconds dropped. 7x:3y:00 still gives 7 * 60 + 3 = 423,
    // while letters alone count as 0. Seven or nine characters and the empty text take the clock's
    // 10:20, which is 620.
    const struct {
        const char16_t* time;
        int minutes;
    } cases[] = {
        {u"08:05:59", 485}, {u"00:00:00", 0}, {u"23:59:59", 1439}, {u"ab:cd:ef", 0}, {u"7x:3y:00", 423},
        {u"8:05:00", 620},  {u"", 620},       {u"08:05:000", 620},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompuMin(QString::fromUtf16(c.time), kClock), c.minutes) << QString::fromUtf16(c.time).toStdString();
}

TEST(WeekToPos, MondayIsOneAndEveryOtherNameSeven)
{
    // Position 7 is also the answer for a name that is not known, so a 7 by itself does not prove
    // that a Sunday was named.
    const struct {
        const char16_t* name;
        int position;
    } cases[] = {{u"星期一", 1}, {u"星期二", 2}, {u"星期三", 3}, {u"星期四", 4}, {u"星期五", 5},
                 {u"星期六", 6}, {u"星期天", 7}, {u"星期日", 7}, {u"", 7},       {u"Monday", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(WeekToPos(QString::fromUtf16(c.name)), c.position);
}

TEST(SetWeek, NamesTheWeekdayAndFallsBackToTheClocksToday)
{
    // An impossible date such as 2024-02-30 and an empty one both take the clock's day, a Sunday,
    // hence 7.
    const struct {
        const char16_t* date;
        const char16_t* name;
        int position;
    } cases[] = {
        {u"2024-01-01", u"星期一", 1}, {u"2024-01-06", u"星期六", 6}, {u"2031-05-06", u"星期二", 2},
        {u"2024/1/3", u"星期三", 3},   {u"2024-02-30", u"星期天", 7}, {u"", u"星期天", 7},
    };
    for (const auto& c : cases) {
        // Zero is no valid position, so a call that left it unset would show.
        qint16 position = 0;
        EXPECT_EQ(SetWeek(QString::fromUtf16(c.date), position, kClock), QString::fromUtf16(c.name));
        EXPECT_EQ(position, c.position);
    }
}

TEST(CheckGzr, AsksTheLookupAndClearsTheWeekdayWhenNotASpecialDay)
{
    const WorkdayLookup table = [](const QString& date, QString& weekday) {
        if (date == QStringLiteral("2024-01-07")) {
            weekday = QStringLiteral("星期一");
            return 1;
        }
        if (date == QStringLiteral("2024-01-14"))
            return 1;  // a record without 换算星期
        // Text written along with a 0 must not reach the caller.
        weekday = QStringLiteral("stale");
        return 0;
    };
    QString weekday = QStringLiteral("old");
    EXPECT_EQ(CheckGzr(table, QStringLiteral("2024-01-07"), weekday), 1);
    EXPECT_EQ(weekday, QStringLiteral("星期一"));
    // The weekday still holds the previous call's answer and this lookup does not write it, so the
    // empty result shows that old text is not carried over.
    EXPECT_EQ(CheckGzr(table, QStringLiteral("2024-01-14"), weekday), 1);
    EXPECT_EQ(weekday, QString());
    weekday = QStringLiteral("old");
    EXPECT_EQ(CheckGzr(table, QStringLiteral("2024-01-08"), weekday), 0);
    EXPECT_EQ(weekday, QString());

    // A lookup that got no answer stays apart from an ordinary day.
    const WorkdayLookup unread = [](const QString&, QString&) { return -1; };
    EXPECT_EQ(CheckGzr(unread, QStringLiteral("2024-01-08"), weekday), -1);
    // With -1 the day is not special either; calendarRead alone tells it from an ordinary day.
    const ShiftDay day = ShiftDayOf(QStringLiteral("2024-01-08"), unread, Clock());
    EXPECT_FALSE(day.calendarRead);
    EXPECT_FALSE(day.special);
}
