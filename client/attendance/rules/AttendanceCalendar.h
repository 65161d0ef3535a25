// The calendar helpers of the attendance rules: minutes of a time of day,
// weekday names and positions (Monday 1 … Sunday 7), and the special working
// days. Every "now" comes from the client's clock.
#pragma once

#include <QString>
#include <functional>

namespace hostra {

class ClockService;

// h × 60 + m of "hh:mm:ss" (the numbers at the start of characters 1-2 and
// 4-5, 0 where none; seconds dropped). A text not exactly eight characters
// long stands for the clock's current time.
qint16 CompuMin(const QString& time, const ClockService& clock);
qint16 CompuMin(const QString& time);

// "星期一" 1 … "星期六" 6; anything else (星期天, 星期日, "") 7.
qint16 WeekToPos(const QString& weekday);

// The weekday name of the date text ("星期天", "星期一" …) and its position;
// a text that is no date stands for the clock's today.
QString SetWeek(const QString& date, qint16& position, const ClockService& clock);
QString SetWeek(const QString& date, qint16& position);

// The special-working-day lookup: 1 and the date's 换算星期, or 0 and "".
using WorkdayLookup = std::function<int(const QString& date, QString& weekday)>;

// CheckGzr through the lookup given; an empty lookup asks the program's
// calendar (CheckGzr of client/core/WorkdayCalendar.h).
qint16 CheckGzr(const WorkdayLookup& lookup, const QString& date, QString& weekday);

}  // namespace hostra
