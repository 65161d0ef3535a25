// The monthly attendance report "定期报表": one row per employee of the staff
// detail database (all of them, or those the user's condition rows select)
// with seven figures counted in the month databases of a date range: late
// arrivals, early departures, days of leave, of truancy, of business trips
// and of holiday, and hours of overtime.
//
// The report reads each department of the staff detail database and each
// item of every month database once, whole, and works out every row from
// what it read: the searches it would send for each employee (编号 等于 the
// employee, the counter's flag, the date range) run on the held items with
// the server's own record walk and condition evaluation (HeldItem), and each
// employee's records are gathered in one walk over each item. So the rows,
// their figures and their order are those of the searches, while the
// requests no longer grow with the staff.
#pragma once

#include "client/common/rules/HeldItem.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace hostra {

class ProtocolApi;

// 编号, 姓名, 所在部门, then the seven figures 迟到次数 … 加班时间.
const QStringList& MonthlyReportHeaders();

// The month databases and the date-range rows of a run.
struct MonthRange {
    QStringList months;
    QString dateRows;
};
MonthRange MakeMonthRange(const QDate& first, const QDate& last);

// The staff detail database as the report reads it: the departments (items
// without 库说明, at most the first 100 positions), each department's item
// read whole, the employee numbers of every department in order (at most 500
// per department), and the number of rows the report fills when it lists all
// staff: the database's record count less the three description records.
// Numbers beyond that count are dropped; rows beyond the numbers have no
// employee. A department whose read failed holds nothing and is named in
// unreadable; a count or a department list that could not be read is said
// (countRead, listRead false: 0 and no department).
struct StaffKeys {
    QStringList departments;
    QList<HeldItem> items;  // one per department
    QStringList keys;
    int slotCount = 0;
    QStringList unreadable;
    bool countRead = true;
    bool listRead = true;
};
StaffKeys LoadStaffKeys(ProtocolApi& api);

// The seven figures of the employees asked for, gathered from the month
// databases of the range: each month's three items read once, each record
// counted for the employees whose 编号 it holds, as the counters' searches
// would have found it. A month whose read failed adds nothing and is named in
// unreadableMonths(); a month without database adds nothing either.
class MonthTallies {
public:
    // stopRequested is asked after every month; a stop leaves the tallies
    // incomplete (stopped() tells).
    static MonthTallies Read(ProtocolApi& api, const MonthRange& range, const QStringList& employees,
                             const std::function<bool()>& stopRequested = {});

    const QStringList& unreadableMonths() const { return m_unreadable; }
    // The months read whose database is there.
    int monthsRead() const { return m_read; }
    bool stopped() const { return m_stopped; }

    // One figure: a count, or whole days and hours.
    struct Figure {
        int count = 0;
        int hours = 0;
    };
    using Figures = std::array<Figure, 7>;
    // The employee's figures, all 0 for an employee not asked for.
    Figures of(const QString& employee) const { return m_figures.value(employee); }

private:
    QHash<QString, Figures> m_figures;
    QStringList m_unreadable;
    int m_read = 0;
    bool m_stopped = false;
};

// The counters: each the text of one report cell for the employee number
// (0次, 0天0小时, 0小时 for an employee without records or an empty number).
QString CountLate(const MonthTallies& tallies, const QString& employee);
QString CountEarly(const MonthTallies& tallies, const QString& employee);
QString SumLeave(const MonthTallies& tallies, const QString& employee);
QString SumTruancy(const MonthTallies& tallies, const QString& employee);
QString SumTrip(const MonthTallies& tallies, const QString& employee);
QString SumHoliday(const MonthTallies& tallies, const QString& employee);
QString SumOvertime(const MonthTallies& tallies, const QString& employee);

// What a run made: its rows, and the databases it could not read (the month
// databases, then the staff departments), whose records the rows lack. A run
// that could read none of what it lists or counts makes no row (notRun):
// the staff count when it lists all staff, the department list, every
// department, or every month of the range that has a database.
struct MonthlyReportRun {
    int rows = 0;
    QStringList unreadableMonths;
    QStringList unreadableDepartments;
    bool staffCountUnread = false;
    bool departmentListUnread = false;
    bool notRun = false;
};

// Runs the report: without user rows, one row per slot (an employee found in
// no department keeps empty 编号, 姓名 and 所在部门), stopRequested asked after
// every employee; with user rows (numbered from 00), one row per employee
// they select in the staff detail database, department by department,
// stopRequested asked after every department. stopRequested is also asked
// after every month read: a stop then ends the run before its first row.
// Each finished row goes to the sink. Staff that could not be read at all
// end the run before the months are read.
MonthlyReportRun RunMonthlyReport(ProtocolApi& api, const MonthRange& range, const QString& userRows,
                                  const std::function<bool()>& stopRequested,
                                  const std::function<void(const QStringList&)>& sink);

}  // namespace hostra
