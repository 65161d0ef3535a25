// The attendance day databases: one per calendar day, KqxxPath + "yyMM\" +
// "yyMMdd.rvl", holding the items 上班记录 (one clock record per event) and
// 缺勤记录 (the day's absence list).
#pragma once

#include <QDate>
#include <QString>

namespace hostra {

class ProtocolApi;

inline const QString kClockItem = QStringLiteral("上班记录");
inline const QString kAbsenceItem = QStringLiteral("缺勤记录");

// The clock records of a day its lists show at most; the day's absences and
// statistics are drawn from all of them.
inline constexpr int kMaxListedDayRecords = 10000;

// A date as the attendance windows pass it: "yyyy-MM-dd", also with one-digit
// month or day and with "/" or "." between the parts. Invalid for anything
// else.
QDate AttendanceDate(const QString& text);

// The day database of that date under the current KqxxPath text; "" for an
// invalid date.
QString AttendanceDayDb(const QDate& date);

// One per window: names the day database of a date and creates it, with its
// two items, the first time the window meets that name. The name is
// remembered only once the day is known to exist: the creation succeeded, or
// it was refused and the server then tells the database's length. A creation
// whose reply was lost or refused for another reason leaves the name
// unremembered, so the next call asks again and no day is lost to one failed
// request.
class DayDbNamer {
public:
    explicit DayDbNamer(ProtocolApi& api) : m_api(api) {}

    // The day database of the date text; "" (nothing sent) when the text is
    // no date.
    QString CreateRVL(const QString& date);

    // Creates the named day database when it is missing (a store into it was
    // refused): true when this creation made it, so that the store is worth
    // one more try. The name is remembered then.
    bool CreateMissing(const QString& name);

    // The name last known to exist ("" before the first).
    const QString& lastName() const { return m_last; }

private:
    ProtocolApi& m_api;
    QString m_last;
};

}  // namespace hostra
