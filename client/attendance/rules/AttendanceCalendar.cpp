/*
 * Turns the time, weekday and date texts of the attendance rules into numbers and names. A time or
 * date text that cannot be used falls back to the clock instead of failing, and the overloads
 * without a clock pass Clock() on. One Monday-first table serves both directions between weekday
 * name and position.
 */
#include "client/attendance/rules/AttendanceCalendar.h"

#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/core/ClockService.h"
#include "client/core/WorkdayCalendar.h"
#include "shared/text/TextUtil.h"

#include <QStringList>

namespace hostra {

namespace {

const QStringList& WeekdayNames()
{
    // Monday first, as positions count.
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                   QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                                   QStringLiteral("星期天")};
    return names;
}

int LeadingNumber(const QString& text)
{
    return int(tavo::Val(text));
}

}  // namespace

qint16 CompuMin(const QString& time, const ClockService& clock)
{
    const QString text = time.size() == 8 ? time : clock.now().time().toString(QStringLiteral("HH:mm:ss"));
    // "08:30:00" gives 8 × 60 + 30 = 510; the separators are skipped by place, not checked.
    return qint16(LeadingNumber(text.mid(0, 2)) * 60 + LeadingNumber(text.mid(3, 2)));
}

qint16 CompuMin(const QString& time)
{
    return CompuMin(time, Clock());
}

qint16 WeekToPos(const QString& weekday)
{
    const qsizetype at = WeekdayNames().indexOf(weekday);
    return at >= 0 && at < 6 ? qint16(at + 1) : qint16(7);
}

QString SetWeek(const QString& date, qint16& position, const ClockService& clock)
{
    // An invalid date has dayOfWeek 0, which would index the names at -1, so today must replace it
    // first.
    QDate day = AttendanceDate(date);
    if (!day.isValid())
        day = clock.today();
    position = qint16(day.dayOfWeek());  // Qt counts Monday 1 … Sunday 7 as well
    return WeekdayNames().at(position - 1);
}

QString SetWeek(const QString& date, qint16& position)
{
    return SetWeek(date, position, Clock());
}

qint16 CheckGzr(const WorkdayLookup& lookup, const QString& date, QString& weekday)
{
    weekday.clear();
    const int found = lookup ? lookup(date, weekday) : CheckGzr(date, weekday);
    if (found != 1) {
        // Drops whatever the lookup left, so a name comes back only with 1.
        weekday.clear();
        // A lookup that got no answer is no ordinary day.
        return found < 0 ? -1 : 0;
    }
    return 1;
}

}  // namespace hostra
