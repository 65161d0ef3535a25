// The absence generation of a day: from the shift grid (every employee's
// shift periods, 有效 marking those of the day) and the day's clock records,
// the absence list rebuilt from scratch. Per valid shift it pairs the
// employee's clock-in and clock-out of that shift, lets unscheduled (加班)
// events before the start or after the end stand in for a missing one,
// relabels a rotating shift's arrival or departure taken under the wrong
// shift, and writes a row when something is missing:
//  A  clock-in and clock-out: no row;
//  B  no record of the shift: the default class with the shift's 缺勤折算
//     (modes 常规 and 登记 only);
//  C  no clock-out: 早退, D  no clock-in: 迟到 (day shifts only), the
//     minutes by the limit rule;
//  E  records of the shift but neither: the default class, half the 缺勤折算.
// Marked clock rows (标记 not empty) take part in nothing. Times are compared
// as "HH:mm:ss" texts.
#pragma once

#include "client/attendance/rules/AutoCheck.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

struct GenerationInputs {
    QString defaultClass;  // QsLb
    QString lateLimit;     // CdXe, minutes
    QString earlyLimit;    // ZtXe, minutes
    QString reviser;
    QString date;  // 修订日期 "yyyy-MM-dd"
};

// A cell of the clock table changed by a computation (row indexes
// table.rows).
struct ClockCellChange {
    int row = -1;
    int col = -1;
    QString text;
    bool operator==(const ClockCellChange&) const = default;
};

struct AbsenceGeneration {
    // The new list: nine cells per row (序号 1, 2, … in shift-grid order).
    QList<QStringList> absences;
    // The clock cells changed, in order: 考勤功能 of overtime taken as arrival
    // or departure, 班次名称 of relabelled rows.
    QList<ClockCellChange> changes;
    // The clock rows relabelled, in order: written back to their records.
    QList<int> relabelled;
    // Some shift was relabelled: the generation should be run again.
    bool adjusted = false;
};

// The generation over the shift grid's rows (captions 编号, 姓名, 班次名称,
// 考勤方式, 开始时间, 结束时间, 可提前, 可延迟, 缺勤折算, 有效) and the clock
// grid's rows (标记, 编号, 实到时间, 班次名称, 考勤方式, 考勤功能), scanned in the
// order given.
AbsenceGeneration GenerateAbsences(const TextTable& shifts, const TextTable& clock, const GenerationInputs& inputs);

// The minutes a missing clock-in or clock-out counts and why (cases C and D):
// the shift's allowance rounded to whole minutes (halves to even), capped by
// a limit that is not 0; the limit's own text when it caps.
struct LimitedMinutes {
    QString amount;
    bool byLimit = false;
};
LimitedMinutes ApplyMinuteLimit(const QString& allowance, const QString& limit);

}  // namespace hostra
