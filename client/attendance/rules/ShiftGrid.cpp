/*
 * Flattens the staff detail database into one row per employee and shift period, and works out
 * which weekday's shifts a date uses. Loading goes department by department, parsing each record
 * and repeating the employee's own fields on each period row. The validity column stays empty
 * here; ShiftDayOf gives the weekday position and ShiftValidOn tests a period's mask at that
 * position.
 */
#include "client/attendance/rules/ShiftGrid.h"

#include "client/attendance/rules/WholeItemRecords.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"

namespace hostra {

const QStringList& ShiftGridHeaders()
{
    // kShiftGridMaskCol (8) and kShiftGridValidCol (10) index into this order, so a caption
    // inserted before them must move those constants too.
    static const QStringList headers = {
        QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("班次名称"), QStringLiteral("考勤方式"),
        QStringLiteral("开始时间"), QStringLiteral("结束时间"), QStringLiteral("可提前"),   QStringLiteral("可延迟"),
        QStringLiteral("星期设定"), QStringLiteral("缺勤折算"), kShiftValid,                QStringLiteral("所在部门")};
    return headers;
}

QList<QStringList> LoadShiftGridRows(ProtocolApi& api, const QString& detailDb, int maxItems, int maxRecords,
                                     const std::function<void(const QList<QStringList>&)>& afterDepartment,
                                     bool* read)
{
    const QStringList& headers = ShiftGridHeaders();
    QList<QStringList> rows;
    const CheckedList items = StaffDepartmentsOf(api, detailDb, maxItems);
    bool whole = items.answered();
    for (const QString& item : items.entries) {
        const CheckedRead department = ReadChecked(api, detailDb, QString(), item);
        // One failed department makes the whole result incomplete, but the loop goes on and still
        // gathers the others.
        whole = whole && department.answered();
        const QString text = department.value;
        int records = 0;
        // Walked whatever its size: a large department's staff is longer than
        // a lookup of tagged text takes.
        for (const ItemRecord& element : WholeItemRecords(text)) {
            // Counts records, not rows: an employee with three periods uses one of maxRecords, and
            // one without periods uses one as well.
            if (records++ >= maxRecords)
                break;
            const EmployeeRecord employee = EmployeeRecord::FromText(element.value);
            const QList<EmployeeRow> periods = employee.table(EmployeeTable::Shifts).leadingRows();
            for (int k = 0; k < periods.size() && k < kShiftRowLimit; ++k) {
                QStringList row;
                row.reserve(headers.size());
                row << employee.scalar(QStringLiteral("编号")) << employee.scalar(QStringLiteral("姓名"));
                for (qsizetype c = 2; c < headers.size() - 1; ++c)
                    row << periods.at(k).cell(headers.at(c));  // 有效 is no cell of a period: ""
                row << employee.scalar(QStringLiteral("所在部门"));
                rows.append(row);
            }
        }
        // Called for a department that added nothing too, with the rows of all departments so far.
        if (afterDepartment)
            afterDepartment(rows);
    }
    if (read)
        *read = whole;
    return rows;
}

ShiftDay ShiftDayOf(const QString& date, const WorkdayLookup& workdays, const ClockService& clock)
{
    ShiftDay day;
    qint16 own = 7;
    day.weekday = SetWeek(date, own, clock);
    QString converted;
    // The result has three cases: above 0 a special working day, 0 an ordinary one, below 0 a
    // calendar that could not be read.
    const qint16 workday = CheckGzr(workdays, date, converted);
    day.special = workday > 0;
    day.calendarRead = workday >= 0;
    // A Saturday worked in place of a Friday takes Friday's shifts, while weekday keeps the date's
    // own name.
    day.appliedWeekday = converted.isEmpty() ? day.weekday : converted;
    day.position = WeekToPos(day.appliedWeekday);
    return day;
}

bool ShiftValidOn(const QString& mask, int position)
{
    // Positions count from 1. With "1111100", position 5 applies and 6 does not; the bounds are
    // tested first so that at() stays inside the text.
    return position >= 1 && position <= mask.size() && mask.at(position - 1) == QLatin1Char('1');
}

}  // namespace hostra
