// The statistics of one day, per employee, from the day's three lists: the
// shift periods (有效 marking those of the day), the clock records and the
// absence list. One row per employee of the statistics grid (DayStatsRecord:
// counts, minutes, hours, days and 脱岗统计) and one of the shift grid
// (DayShiftStatsRecord: up to five shift kinds with count and hours).
//
// Accumulation: a figure lives as its cell's text; adding x reads the cell's
// leading number, adds x and writes the sum back in the column's format
// ("#0" or "#0.0", halves away from zero), so every addition is rounded at
// once and the next builds on the rounded value.
//
// The day's statistics are stored in the day's statistics database,
// KqtjLj + yyMM + "\" + yyMMdd + ".rvl", items 当天统计数据 and 当天班次数据,
// elements "1", "2", … per grid row tagged by the captions.
#pragma once

#include "client/attendance/rules/AbsenceGeneration.h"
#include "client/attendance/rules/AutoCheck.h"
#include "client/common/rules/SettledWrite.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

class ProtocolApi;

inline const QString kDayStatsItem = QStringLiteral("当天统计数据");
inline const QString kDayShiftStatsItem = QStringLiteral("当天班次数据");

// 编号, 姓名, 出勤次数 … 缺勤天数, 脱岗统计 (18).
const QStringList& DayStatsHeaders();
// 编号, 姓名, then 名称n, 次数n, 时间n, 在岗n for n = 1 to 5 (22).
const QStringList& DayShiftStatsHeaders();
inline constexpr int kShiftKinds = 5;

// The format of a statistics column ("#0" or "#0.0"; "" for 编号, 姓名).
QString DayStatsFormat(int col);

// Adds x to the figure in the cell, as the accumulation rule says.
void AddToFigure(QStringList& row, int col, double x, const QString& format);

// 脱岗统计 of a statistics row: ((事假天数 + 病假天数 + 缺勤天数) × 8 × 60 +
// 早退分钟 + 迟到分钟) ÷ 60 hours, in fixed point with four decimals, "#0.0".
QString OffPostHours(const QStringList& row);

struct StatsInputs {
    QString lateLimit;   // CdXe
    QString earlyLimit;  // ZtXe
};

struct DayStatistics {
    QList<QStringList> stats;   // 18 cells per employee
    QList<QStringList> shifts;  // 22 cells per employee
    // Overtime events paired as arrival or departure: their 考勤功能.
    QList<ClockCellChange> clockChanges;
    // Attended periods that found no free shift group (a sixth kind).
    int tooManyKinds = 0;
};

// FreshTj's computation. employees: the 编号 and 姓名 of the grids' rows, in
// order. Clock rows are walked in order of 实到时间 (stable); shift rows in
// the order given; every absence row of a valid period is counted.
DayStatistics ComputeDayStatistics(const TextTable& shifts, const TextTable& clock, const TextTable& absences,
                                   const QList<QPair<QString, QString>>& employees, const StatsInputs& inputs);

// The day's statistics database; "" unless day is a ten-character date.
QString AttendanceStatsDayDb(const QString& day);

// An item's text from grid rows: element i per row, holding the row's
// non-empty cells tagged by the captions; an all-empty row gives none.
QString GridItemText(const QStringList& header, const QList<QStringList>& rows);

struct StatsStore {
    bool addressed = false;
    bool statsStored = false;
    bool shiftsStored = false;
    // Not known whether it stands: kept (pending).
    bool statsUnconfirmed = false;
    bool shiftsUnconfirmed = false;
};

// SaveTj's store: creates the database and the two items when missing and
// replaces each item whole in one write (once more when known not written;
// WholeItemStore.h). An item store that cannot be settled is kept in
// pending, when given.
StatsStore StoreDayStatistics(ProtocolApi& api, const QString& day, const QList<QStringList>& stats,
                              const QList<QStringList>& shifts, UnconfirmedWrites* pending = nullptr);

}  // namespace hostra
