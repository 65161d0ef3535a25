// The monthly attendance report "定期报表": one row per employee of the staff
// detail database (all of them, or those the user's condition rows select)
// with seven figures counted in the month databases of a date range: late
// arrivals, early departures, days of leave, of truancy, of business trips
// and of holiday, and hours of overtime.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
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

// The departments (items of the staff detail database without 库说明, at most
// the first 100 positions), the employee numbers of every department in
// order (at most 500 per department), and the number of rows the report
// fills when it lists all staff: the database's record count less the three
// description records. Numbers beyond that count are dropped; rows beyond the
// numbers have no employee.
struct StaffKeys {
    QStringList departments;
    QStringList keys;
    int slotCount = 0;
};
StaffKeys LoadStaffKeys(ProtocolApi& api);

// The counters: each the text of one report cell for the employee number.
// An empty number counts nothing.
QString CountLate(ProtocolApi& api, const MonthRange& range, const QString& employee);
QString CountEarly(ProtocolApi& api, const MonthRange& range, const QString& employee);
QString SumLeave(ProtocolApi& api, const MonthRange& range, const QString& employee);
QString SumTruancy(ProtocolApi& api, const MonthRange& range, const QString& employee);
QString SumTrip(ProtocolApi& api, const MonthRange& range, const QString& employee);
QString SumHoliday(ProtocolApi& api, const MonthRange& range, const QString& employee);
QString SumOvertime(ProtocolApi& api, const MonthRange& range, const QString& employee);

// Runs the report: without user rows, one row per slot (an employee found in
// no department keeps empty 编号, 姓名 and 所在部门), stopRequested asked after
// every employee; with user rows (numbered from 00), one row per employee
// they select in the staff detail database, department by department,
// stopRequested asked after every department. Each finished row goes to the
// sink. Returns the number of rows.
int RunMonthlyReport(ProtocolApi& api, const MonthRange& range, const QString& userRows,
                     const std::function<bool()>& stopRequested, const std::function<void(const QStringList&)>& sink);

}  // namespace hostra
