// The shift-period rule around one clock event: the server's time and date,
// the weekday (or the one a special working day counts as), the employee's
// summary record with its shift rows and birthday, then ShiftPeriodRule.
#pragma once

#include "client/attendance/rules/AttendanceCalendar.h"
#include "client/attendance/rules/ShiftPeriodRule.h"

#include <QString>

namespace hostra {

class ClockService;
class ProtocolApi;

struct ShiftDecision {
    QString time;      // "HH:mm:ss" of the event (Dqsj)
    QString date;      // "yyyy-MM-dd" of the event (Dqrq)
    QString weekday;   // the weekday name, or a special day's 换算星期 (Xqt)
    QString birthday;  // the employee's 生日 when ten characters long, else ""
    bool serverClock = true;  // false: the server's answers were unusable
    // false: the employee's record, or the workday calendar, could not be
    // read, and the outcome tells nothing of the employee's shifts.
    bool recordRead = true;
    ShiftOutcome outcome;
};

// The employee is the record `number` of item `department` in the staff
// summary database. The server's time and date are one moment
// (ReadServerMoment), each asked once more when its answer is not a valid
// "HH:mm:ss" / "yyyy-MM-dd"; when either is still unusable (or cannot be
// tied to the other), time and date both come from the client's clock (one
// reading), so no bad text ever reaches a record, its key or its database. A
// missing record, or one without shift rows, gives the no-row outcome and no
// birthday; so does one that cannot be read, which recordRead tells.
ShiftDecision MatchKqsd(ProtocolApi& api, const ClockService& clock, const WorkdayLookup& workdays,
                        const QString& summaryDb, const QString& department, const QString& number);

}  // namespace hostra
