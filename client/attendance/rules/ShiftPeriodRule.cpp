/*
 * Decides what a clock event at a given minute of the day means for an employee's shift periods. A
 * first pass looks for a period whose start or end the time falls near, giving clock-in or
 * clock-out with normal, late or early status. If none decides, a second pass accepts any period
 * whose window holds the time as working, and failing that the event is overtime. Periods are
 * tried in table order, so the first match wins.
 */
#include "client/attendance/rules/ShiftPeriodRule.h"

#include "client/personnel/rules/EmployeeSubTable.h"
#include "shared/text/TextUtil.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace hostra {

namespace {

constexpr int kMaxRows = 99;
// Appended to each stored mask. An empty mask thus applies at positions 1 to 5, and a full
// seven-character mask is unaffected, since its own characters come first.
const QString kMaskTail = QStringLiteral("1111100");

const QStringList& DecidingMethods()
{
    static const QStringList methods{QStringLiteral("常规"), QStringLiteral("时间"), QStringLiteral("倒班"),
                                     QStringLiteral("登记")};
    return methods;
}

// A tolerance: the leading number rounded half to even, kept inside 16 bits.
int Tolerance(const QString& text)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. Clamping comes before the cast
    // because converting a double outside int's range is undefined.
    const double rounded = std::nearbyint(tavo::Val(text));
    return int(std::clamp(rounded, double(std::numeric_limits<qint16>::min()),
                          double(std::numeric_limits<qint16>::max())));
}

int Minutes(const QString& time, qint16 clockMinutes)
{
    // A time such as "08:30:00" gives 8 * 60 + 30 = 510; text of another length, an empty one
    // included, is replaced by the clock's minutes.
    if (time.size() != 8)
        return clockMinutes;
    return int(qint16(int(tavo::Val(time.mid(0, 2))) * 60 + int(tavo::Val(time.mid(3, 2)))));
}

// Start, end, and the tolerances before and after, all in minutes.
struct Bounds {
    int s = 0, e = 0, a = 0, d = 0;

    bool inWindow(int t) const
    {
        if (s < e)
            return s - a <= t && t <= e + d;
        // A period over midnight: 22:00 to 06:00 with tolerances of 10 holds times from 1310 on or
        // up to 370. Equal start and end give no window at all.
        if (s > e)
            return t >= s - a || t <= e + d;
        return false;
    }
};

struct RowView {
    QString name, start, end, early, late, method, mask;
};

// The mask kept here already carries the tail, and Chosen hands it on in that form.
RowView View(const EmployeeRow& row)
{
    return {row.cell(QStringLiteral("班次名称")), row.cell(QStringLiteral("开始时间")),
            row.cell(QStringLiteral("结束时间")), row.cell(QStringLiteral("可提前")),
            row.cell(QStringLiteral("可延迟")),   row.cell(QStringLiteral("考勤方式")),
            row.cell(QStringLiteral("星期设定")) + kMaskTail};
}

bool AppliesOn(const RowView& row, int weekday)
{
    return weekday >= 1 && row.mask.mid(weekday - 1, 1) == QStringLiteral("1");
}

Bounds BoundsOf(const RowView& row, qint16 clockMinutes)
{
    return {Minutes(row.start, clockMinutes), Minutes(row.end, clockMinutes), Tolerance(row.early),
            Tolerance(row.late)};
}

ShiftOutcome Chosen(const RowView& row, int number, const QString& direction, const QString& status)
{
    return {direction, status, row.name, row.method, row.start, row.end, row.early, row.late, row.mask, number};
}

}  // namespace

ShiftOutcome ShiftPeriodRule(qint16 now, int weekday, const QString& shifts, const QString& nowText,
                             qint16 clockMinutes)
{
    QList<RowView> rows;
    const EmployeeSubTable table = EmployeeSubTable::Parse(EmployeeTable::Shifts, shifts);
    for (const EmployeeRow& row : table.leadingRows()) {
        if (rows.size() == kMaxRows)
            break;
        rows.append(View(row));
    }
    const int t = now;

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RowView& row = rows.at(i);
        if (!AppliesOn(row, weekday))
            continue;
        const Bounds b = BoundsOf(row, clockMinutes);
        // Periods with another method are passed over here but can still match as working in the
        // second pass.
        if (!b.inWindow(t) || !DecidingMethods().contains(row.method))
            continue;
        // Counts every row read, those not applying today included, so it is the row's place in
        // the table; 0 is left for the overtime outcome.
        const int number = int(i + 1);
        // The order settles overlaps. For 08:00 to 12:00 with tolerances of 10, 475 is a normal
        // clock-in, 485 late, 715 early and 725 a normal clock-out. 600 matches none of these, so
        // later rows are tried before the second pass.
        if (b.s - b.a <= t && t <= b.s)
            return Chosen(row, number, kClockIn, kStatusNormal);
        if (b.e <= t && t <= b.e + b.d)
            return Chosen(row, number, kClockOut, kStatusNormal);
        if (b.s < t && t <= b.s + b.d)
            return Chosen(row, number, kClockIn, kStatusLate);
        if (b.e - b.a <= t && t < b.e)
            return Chosen(row, number, kClockOut, kStatusEarly);
    }

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RowView& row = rows.at(i);
        if (AppliesOn(row, weekday) && BoundsOf(row, clockMinutes).inWindow(t))
            return Chosen(row, int(i + 1), kClockIn, kStatusWorking);
    }

    // No period holds the time, so the current time stands as both start and end.
    return {kDirectionUnknown, kStatusNormal,    QString(),
            kMethodOvertime,   nowText,          nowText,
            QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("1111111"),
            0};
}

}  // namespace hostra
