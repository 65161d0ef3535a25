// Attendance over a period: the day statistics stored by the daily revision
// (items 当天统计数据 and 当天班次数据 of each day's statistics database)
// summed per employee over a range of days.
//
// The attendance table has 21 columns: 序号, 编号, 姓名, the 16 figures
// 出勤次数 … 工作时间 (summed "#0.0" during the run, brought to their own
// format by the final pass) and 所在部门, 职务. The shift table starts with
// one group (名称1, 次数1, 时间1, 在岗1) and grows by a group of four columns
// whenever a shift name finds no group in its row, while it has fewer than
// 100 columns. Rows are matched to day records by 编号 (column 1).
#pragma once

#include "client/attendance/rules/AutoCheck.h"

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

// Adds one day's DayStatsRecords into the attendance table: per record, the
// first row whose 编号 matches (none: the record is skipped), every figure
// column read as a number plus the record's value, "#0.0". 脱岗统计 takes
// a value with a decimal point as hours and one without as minutes; an empty
// value adds nothing there.
void SumDayTj(TextTable& table, const QStringList& records);

// Adds one day's DayShiftStatsRecords into the shift table: per record, up
// to five shift names (名称1 … 名称5, an empty one ends the record), each
// into the first group of its row that is empty or holds that name; the
// count is brought to a whole number at every addition ("#0"), the hours
// "#0.0".
void SumDayBc(TextTable& table, const QStringList& records);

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
