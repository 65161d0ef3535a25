// The shift grid of the daily revision: one row per shift period of every
// employee of the staff detail database, departments in the database's
// order, employees in their item's order, periods 01, 02, …, so the rows of
// one employee lie next to each other. Column 有效 marks the periods that
// apply on the day revised.
#pragma once

#include "client/attendance/rules/AttendanceCalendar.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

class ClockService;
class ProtocolApi;

inline const QString kShiftValid = QStringLiteral("有效");

// 编号, 姓名, 班次名称, 考勤方式, 开始时间, 结束时间, 可提前, 可延迟, 星期设定,
// 缺勤折算, 有效, 所在部门.
const QStringList& ShiftGridHeaders();
inline constexpr int kShiftGridMaskCol = 8;
inline constexpr int kShiftGridValidCol = 10;
inline constexpr int kShiftRowLimit = 1000;

// The rows of the detail database's employees: its items up to position
// maxItems (库说明 skipped), up to maxRecords records each, up to
// kShiftRowLimit periods each; 有效 empty. afterDepartment is called after
// every department with the rows so far (the window shows the progress).
// An item list or an item that cannot be read adds no row, and sets read
// (when given) false: the rows then lack employees.
QList<QStringList> LoadShiftGridRows(ProtocolApi& api, const QString& detailDb, int maxItems, int maxRecords,
                                     const std::function<void(const QList<QStringList>&)>& afterDepartment = {},
                                     bool* read = nullptr);

// What the day's date says about the shifts: its own weekday name (Xqt),
// whether it is a special working day (TsGzr), the weekday whose shifts
// apply (Hsxq: the calendar's 换算星期, else the own weekday) and that
// weekday's position 1 … 7.
struct ShiftDay {
    QString weekday;
    bool special = false;
    QString appliedWeekday;
    int position = 7;
    // false: the workday calendar could not be read; the day is taken as an
    // ordinary one and must not be decided on.
    bool calendarRead = true;
};
ShiftDay ShiftDayOf(const QString& date, const WorkdayLookup& workdays, const ClockService& clock);

// Whether a period with that mask (as stored) applies at the weekday
// position: its character there is "1". An empty or short mask never does.
bool ShiftValidOn(const QString& mask, int position);

}  // namespace hostra
