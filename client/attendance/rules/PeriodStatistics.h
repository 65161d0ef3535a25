// Attendance over a period: the day statistics stored by the daily revision
// (items 当天统计数据 and 当天班次数据 of each day's statistics database)
// summed per employee over a range of days.
//
// The attendance table has 21 columns: 序号, 编号, 姓名, the 16 figures
// 出勤次数 … 工作时间 (summed "#0.0" during the run, brought to their own
// format by the final pass) and 所在部门, 职务. The shift table starts with
// one group (名称1, 次数1, 时间1, 在岗1) and grows by a group of four columns
// whenever a shift name finds no group in its row, while it has fewer than
// 100 columns. Rows are matched to day records by 编号 (column 1), through
// a map built once per run (EmployeeRows), so a day costs its records, not
// its records times the staff.
//
// A day counts only whole: its 当天统计数据 and 当天班次数据 both hold
// records, or neither does (it adds nothing). A day saved in part (one item
// written, the other refused) is left out of the period and named
// (ReadDayStats), never summed as a day without attendance.
#pragma once

#include "client/attendance/rules/AutoCheck.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

class ProtocolApi;

const QStringList& PeriodStatsHeaders();
// 序号, 编号, 姓名, then 名称g, 次数g, 时间g, 在岗g for g = 1 … groups.
QStringList PeriodShiftHeaders(int groups);
inline constexpr int kFirstFigureCol = 3;
inline constexpr int kShiftGrowthLimit = 100;  // the shift table grows only below this many columns

// The departments of the staff summary database: its item names up to
// position maxItems, 库说明 left out, the first empty name ending the list
// (nothing when the list cannot be read).
QStringList StaffDepartments(ProtocolApi& api, int maxItems);
// The same for another staff database (the detail database has the same
// items).
QStringList StaffDepartments(ProtocolApi& api, const QString& database, int maxItems);

// The summary records of a department's employees, in the item's order, at
// most maxRecords (the first empty key ends the list); nothing when the list
// or a record cannot be read ("" for a record the server no longer has).
std::optional<QStringList> DepartmentRecords(ProtocolApi& api, const QString& department, int maxRecords);

// A table row from a summary record: column 0 empty, every other column the
// record's own value of the tag its caption names.
QStringList RowFromRecord(const QString& record, const QStringList& header);

// The day's records of an item, keys "1", "2", … read in turn (through the
// buffered read) up to the first missing or empty one, however many there
// are (a day of more than 10,000 employees sums whole); none for a text that
// is not a ten-character date. Nothing (no list) when a record cannot be
// read: a day read in part would sum short.
std::optional<QStringList> ReadDayStatsRecords(ProtocolApi& api, const QString& day, const QString& item);

// What one day's stored statistics give a period: both items read whole.
struct DayStatsRead {
    enum class Kind {
        Nothing,    // neither item holds a record: the day adds nothing
        Whole,      // both hold records: the day is summed
        HalfSaved,  // one holds records, the other none: left out, named
        Unread,     // a record could not be read: left out, named
    };
    Kind kind = Kind::Nothing;
    QStringList stats;   // 当天统计数据's records
    QStringList shifts;  // 当天班次数据's records
};
// Reads the day's 当天统计数据, then (when it was read) its 当天班次数据.
DayStatsRead ReadDayStats(ProtocolApi& api, const QString& day);

// Each employee's row of a table: the first row holding that 编号 in
// column 1, by number. Built once per run, before its days are summed (the
// run adds no rows and moves none).
using EmployeeRows = QHash<QString, int>;
EmployeeRows RowsByNumber(const TextTable& table);

// Adds one day's DayStatsRecords into the attendance table: per record, the
// row of its 编号 (none: the record is skipped), every figure column read as
// a number plus the record's value, "#0.0". 脱岗统计 takes a value with a
// decimal point as hours and one without as minutes; an empty value adds
// nothing there. rows: RowsByNumber of the table.
void SumDayTj(TextTable& table, const EmployeeRows& rows, const QStringList& records);

// Adds one day's DayShiftStatsRecords into the shift table: per record, up
// to five shift names (名称1 … 名称5, an empty one ends the record), each
// into the first group of its row that is empty or holds that name; the
// count is brought to a whole number at every addition ("#0"), the hours
// "#0.0". rows: RowsByNumber of the table.
void SumDayBc(TextTable& table, const EmployeeRows& rows, const QStringList& records);

// A run's start: every figure of the attendance table emptied, the rows
// labelled "合计" by an earlier run removed; the shift table cut back to one
// group with its figures emptied.
void ClearPeriodStats(TextTable& stats, TextTable& shifts);

// The final pass: figures of 0 or less emptied, the others brought to their
// column's format (counts and minutes "#0", 加班小时, the days and 脱岗统计
// "#0.0", 在岗时间 and 工作时间 as summed). After a stop it ends after its
// first cell.
void FinishPeriodStats(TextTable& stats, bool stopped);

// The columns the run totals, and their formats.
inline const QString kPeriodCountTotals =
    QStringLiteral("出勤次数,加班次数,迟到次数,迟到分钟,早退次数,早退分钟,事假次数,病假次数,缺勤次数");
inline const QString kPeriodHourTotals = QStringLiteral("工作时间,在岗时间,加班小时,事假天数,病假天数,缺勤天数,脱岗统计");

// The columns (from 1) whose caption occurs anywhere inside the list: the
// period window's SetTotal matches by substring.
QList<int> ColumnsNamedIn(const QStringList& header, const QString& columns);

}  // namespace hostra
