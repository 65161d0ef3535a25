// The shift-period rule: from the time of an event, the day's weekday position
// and the employee's shift rows (the value of 考勤时段), whether the event is a
// clock-in or a clock-out, on time, late, early or in the middle of a shift,
// and under which row.
//
// Each row gives S = 开始时间 and E = 结束时间 in minutes since midnight, and
// the tolerances A = 可提前 and D = 可延迟 (leading number, rounded half to
// even). Nothing wraps at midnight. A row applies on a day when its mask
// (星期设定 followed by "1111100") holds "1" at the day's position and the
// time lies in its window: S - A … E + D, or for S > E from S - A on and up to
// E + D; never for S = E. The bands, in order: clock-in on time S - A … S,
// clock-out on time E … E + D, late S < t ≤ S + D, early E - A ≤ t < E.
//
// First pass: the first row whose method is 常规, 时间, 倒班 or 登记 and one of
// whose bands holds decides. Second pass: the first row whose window holds
// gives 上班 / 工作中. Otherwise 未知 / 正常 with the method 加班.
#pragma once

#include <QString>

namespace hostra {

inline const QString kClockIn = QStringLiteral("上班");
inline const QString kClockOut = QStringLiteral("下班");
inline const QString kDirectionUnknown = QStringLiteral("未知");
inline const QString kStatusNormal = QStringLiteral("正常");
inline const QString kStatusLate = QStringLiteral("迟到");
inline const QString kStatusEarly = QStringLiteral("早退");
inline const QString kStatusWorking = QStringLiteral("工作中");
inline const QString kMethodOvertime = QStringLiteral("加班");

// The rule's findings: the terminal's shift fields.
struct ShiftOutcome {
    QString direction;  // 考勤功能 (Kqgn)
    QString status;     // 状态 (Kqzt)
    QString shiftName;  // 班次名称 (Bcmc), "" when no row applies
    QString method;     // 考勤方式 (Kqfs)
    QString start;      // 开始时间 (Kssj)
    QString end;        // 结束时间 (Jssj)
    QString early;      // 可提前 (Tqsj)
    QString late;       // 可延迟 (Ycsj)
    QString weekMask;   // effective 星期设定 (Xqsd)
    int row = 0;        // the chosen row's number (1 = "01"), 0 when none applies
};

// now: minutes since midnight; weekday: 1 (Monday) … 7 (Sunday); shifts: the
// 考勤时段 value (rows "01" … "99", up to the first missing one); nowText: the
// time shown for "now" (the fields of the no-row outcome); clockMinutes: the
// client clock's minutes, taken for a row bound that is not eight characters
// long.
ShiftOutcome ShiftPeriodRule(qint16 now, int weekday, const QString& shifts, const QString& nowText,
                             qint16 clockMinutes);

}  // namespace hostra
