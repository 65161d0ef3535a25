/*
 * Decides which shift period a clock event falls in for one employee. The moment is fixed first,
 * because its date selects the weekday and its time feeds the rule; the employee's stored record
 * then supplies the shift rows. All of it meets in ShiftPeriodRule, whose outcome is returned with
 * the time, date and weekday used.
 */
#include "client/attendance/rules/MatchKqsd.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerClock.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"

#include <QDate>
#include <QTime>

namespace hostra {

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

}  // namespace

ShiftDecision MatchKqsd(ProtocolApi& api, const ClockService& clock, const WorkdayLookup& workdays,
                        const QString& summaryDb, const QString& department, const QString& number)
{
    ShiftDecision decision;
    // Time and date of one moment: a time read before the server's midnight
    // never goes with the date read after it.
    const ServerMoment moment = ReadServerMoment(api, {}, UnusableAnswer::AskedAgain);
    QString time = moment.time.toString(kTimeFormat);
    QString date = moment.date.toString(kDateFormat);
    // One invalid half discards both, so a server date is never paired with a client time.
    if (!moment.time.isValid() || !moment.date.isValid()) {
        const QDateTime now = clock.now();
        time = now.time().toString(kTimeFormat);
        date = now.date().toString(kDateFormat);
        decision.serverClock = false;
    }
    decision.time = time;
    decision.date = date;

    qint16 position = 7;
    QString special;
    const qint16 workday = CheckGzr(workdays, date, special);
    // Only a result of 1 takes the weekday from the calendar; any other, a negative one included,
    // takes it from the date.
    if (workday == 1) {
        decision.weekday = special;
        position = WeekToPos(special);
    } else {
        decision.weekday = SetWeek(date, position, clock);
    }

    QString shifts;
    const CheckedRead stored = ReadChecked(api, summaryDb, department, number);
    // A calendar that could not be read leaves the day's shifts unknown too.
    decision.recordRead = stored.answered() && workday >= 0;
    // With no stored text, shifts stays empty and the rule below still runs, so callers need
    // recordRead to tell an unread record from one without shifts.
    if (!stored.value.isEmpty()) {
        const EmployeeSummaryRecord record = EmployeeSummaryRecord::Parse(stored.value);
        const QString birthday = record.field(QStringLiteral("生日"));
        // Ten characters is the length of "yyyy-MM-dd"; only the length is tested, not whether the
        // text is a date.
        if (birthday.size() == 10)
            decision.birthday = birthday;
        shifts = record.field(QStringLiteral("考勤时段"));
    }
    decision.outcome = ShiftPeriodRule(CompuMin(time, clock), position, shifts, time, CompuMin(QString(), clock));
    return decision;
}

}  // namespace hostra
