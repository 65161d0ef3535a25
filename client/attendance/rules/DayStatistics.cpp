/*
 * Turns one day's shift periods, clock events and absences into totals per employee and writes
 * them to the day's statistics database. ComputeDayStatistics groups the records by employee, then
 * walks the valid periods, matching events and absences to a period by shift name, and fills two
 * grids whose rows run parallel. It works on a copy of the clock rows and reports the directions
 * it set as changes instead of saving them. StoreDayStatistics is a separate later step:
 * GridItemText turns a grid into tagged text under its captions, and the two texts are stored as
 * two items.
 */
#include "client/attendance/rules/DayStatistics.h"

#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceCalendar.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/WholeItemStore.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QHash>
#include <QTime>
#include <algorithm>
#include <optional>

namespace hostra {

namespace {

const QString kClockIn = QStringLiteral("上班");
const QString kClockOut = QStringLiteral("下班");
const QString kOvertime = QStringLiteral("加班");
const QString kCount = QStringLiteral("#0");
const QString kTenths = QStringLiteral("#0.0");

// The statistics grid's columns.
enum StatsCol {
    // Columns 0 and 1 hold 编号 and 姓名 and are filled directly. These values index the captions of
    // DayStatsHeaders, so a column moved here has to move there and in DayStatsFormat too.
    kAttended = 2,
    kOnDuty = 3,
    kWork = 4,
    kOvertimeCount = 5,
    kOvertimeHours = 6,
    kLateCount = 7,
    kLateMinutes = 8,
    kEarlyCount = 9,
    kEarlyMinutes = 10,
    kLeaveCount = 11,
    kLeaveDays = 12,
    kSickCount = 13,
    kSickDays = 14,
    kAbsentCount = 15,
    kAbsentDays = 16,
    kOffPost = 17,
};

// A column that was not found (negative) and a row too short for the column both read as an empty
// cell, so the callers need no checks of their own.
QString Cell(const QStringList& row, int col)
{
    return col >= 0 ? row.value(col) : QString();
}

// Seconds since midnight of an "HH:mm:ss" text; nothing for another text.
// The digits' value of a two-digit field below the bound; -1 otherwise.
int TwoDigits(QChar tens, QChar ones, int bound)
{
    // The explicit range admits the ASCII digits alone, which the subtraction of '0' below relies
    // on; other Unicode digits give -1.
    if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9')
        return -1;
    const int value = (tens.unicode() - u'0') * 10 + (ones.unicode() - u'0');
    return value < bound ? value : -1;
}

std::optional<int> Seconds(const QString& time)
{
    // The times a grid holds are "HH:mm:ss": read at once, without the
    // date-time parser a day's statistics would otherwise spend most of
    // their time in. Any other text takes the parser's way.
    if (time.size() == 8 && time.at(2) == u':' && time.at(5) == u':') {
        const int h = TwoDigits(time.at(0), time.at(1), 24);
        const int m = TwoDigits(time.at(3), time.at(4), 60);
        const int s = TwoDigits(time.at(6), time.at(7), 60);
        if (h >= 0 && m >= 0 && s >= 0)
            return h * 3600 + m * 60 + s;
    }
    // Reached by other shapes and by fields out of range. "9:05:00" fails the first format, passes
    // the second and gives 32700; "25:00:00" fails both and gives nothing.
    QTime t = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(time, QStringLiteral("H:m:s"));
    if (!t.isValid())
        return std::nullopt;
    return t.msecsSinceStartOfDay() / 1000;
}

// Hours between two times of day; nothing when either is no time.
std::optional<double> Hours(const QString& from, const QString& to)
{
    const std::optional<int> a = Seconds(from);
    const std::optional<int> b = Seconds(to);
    if (!a || !b)
        return std::nullopt;
    // The difference is signed: 22:00:00 to 06:00:00 gives -16, which is why an overnight period
    // is measured separately on either side of midnight.
    return (*b - *a) / 3600.0;
}

constexpr int kDaySeconds = 24 * 3600;

// Minutes late or early, floored at 0 and capped by a limit that is not 0.
double CappedMinutes(double minutes, const QString& limit)
{
    if (minutes < 0)
        minutes = 0;
    const double cap = tavo::Val(tavo::AsciiNumberText(limit));
    // With 45 minutes, a limit of 30 gives 30, while a limit of 0 means no cap and leaves 45.
    if (cap != 0 && cap < minutes)
        minutes = cap;
    return minutes;
}

// One absence counts for at most a whole day: 0.5 stays 0.5 and 3 becomes 1.
double DayAmount(const QString& text)
{
    return std::clamp(tavo::Val(text), 0.0, 1.0);
}

}  // namespace

// The order must follow StatsCol. The captions also become the element names of the stored item,
// so renaming one changes the stored text as well as the grid.
const QStringList& DayStatsHeaders()
{
    static const QStringList headers = {
        QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("出勤次数"), QStringLiteral("在岗时间"),
        QStringLiteral("工作时间"), QStringLiteral("加班次数"), QStringLiteral("加班小时"), QStringLiteral("迟到次数"),
        QStringLiteral("迟到分钟"), QStringLiteral("早退次数"), QStringLiteral("早退分钟"), QStringLiteral("事假次数"),
        QStringLiteral("事假天数"), QStringLiteral("病假次数"), QStringLiteral("病假天数"), QStringLiteral("缺勤次数"),
        QStringLiteral("缺勤天数"), QStringLiteral("脱岗统计")};
    return headers;
}

const QStringList& DayShiftStatsHeaders()
{
    static const QStringList headers = [] {
        QStringList h = {QStringLiteral("编号"), QStringLiteral("姓名")};
        // Four columns per shift kind, the first kind starting at column 2 and the next at column
        // 6. ComputeDayStatistics addresses them by offset from the name: +1 次数, +2 时间 (the
        // planned hours), +3 在岗 (the hours present).
        for (int n = 1; n <= kShiftKinds; ++n) {
            for (const QString& part :
                 {QStringLiteral("名称"), QStringLiteral("次数"), QStringLiteral("时间"), QStringLiteral("在岗")})
                h.append(part + QString::number(n));
        }
        return h;
    }();
    return headers;
}

QString DayStatsFormat(int col)
{
    // Hours and days keep one decimal, counts and minutes none. 编号, 姓名 and a column out of range
    // get an empty format.
    switch (col) {
    case kOnDuty:
    case kWork:
    case kOvertimeHours:
    case kLeaveDays:
    case kSickDays:
    case kAbsentDays:
    case kOffPost:
        return kTenths;
    default:
        return col >= kAttended && col <= kOffPost ? kCount : QString();
    }
}

void AddToFigure(QStringList& row, int col, double x, const QString& format)
{
    if (col < 0 || col >= row.size())
        return;
    // The cell itself holds the running sum as formatted text. Digits the format drops are gone
    // before the next addition, so adding two parts one after the other can differ from adding
    // their sum.
    row[col] = FormatNumber(tavo::Val(row.at(col)) + x, format);
}

QString OffPostHours(const QStringList& row)
{
    // Integer units keep the sum exact until the two rounding steps. A day counts as 8 hours of 60
    // minutes, which brings days and minutes to one measure before they are added.
    const auto units = [&](int col) { return tavo::Money::Read(row.value(col)).units(); };
    // Ten-thousandths of a minute, then of an hour, rounded half away from zero.
    const qint64 minutes = (units(kLeaveDays) + units(kSickDays) + units(kAbsentDays)) * 8 * 60 +
                           units(kEarlyMinutes) + units(kLateMinutes);
    // Half the divisor is added away from zero because integer division truncates. One leave day
    // and 30 late minutes make 5100000 units of a minute, 85000 units of an hour, then 85 tenths:
    // "8.5".
    const qint64 hours = (minutes >= 0 ? minutes + 30 : minutes - 30) / 60;
    const qint64 tenths = (hours >= 0 ? hours + 500 : hours - 500) / 1000;
    const qint64 whole = tenths / 10;
    const qint64 decimal = tenths % 10;
    // The sign is written separately since -5 tenths have a whole part of 0, which would lose it;
    // the remainder is negative too, hence qAbs on both parts.
    return (tenths < 0 ? QStringLiteral("-") : QString()) + QString::number(qAbs(whole)) + QLatin1Char('.') +
           QString::number(qAbs(decimal));
}

DayStatistics ComputeDayStatistics(const TextTable& shifts, const TextTable& clockIn, const TextTable& absences,
                                   const QList<QPair<QString, QString>>& employees, const StatsInputs& inputs)
{
    DayStatistics result;
    // The two grids get one row per employee in the same order, so a single row index serves both.
    // An employee with no records still gets a row.
    for (const auto& [number, name] : employees) {
        QStringList stats(DayStatsHeaders().size());
        stats[0] = number;
        stats[1] = name;
        result.stats.append(stats);
        QStringList kinds(DayShiftStatsHeaders().size());
        kinds[0] = number;
        kinds[1] = name;
        result.shifts.append(kinds);
    }

    const int sNumber = shifts.col(QStringLiteral("编号"));
    const int sShift = shifts.col(QStringLiteral("班次名称"));
    const int sStart = shifts.col(QStringLiteral("开始时间"));
    const int sEnd = shifts.col(QStringLiteral("结束时间"));
    const int sValid = shifts.col(QStringLiteral("有效"));
    const int cMark = clockIn.col(QStringLiteral("标记"));
    const int cNumber = clockIn.col(QStringLiteral("编号"));
    const int cTime = clockIn.col(QStringLiteral("实到时间"));
    const int cStatus = clockIn.col(QStringLiteral("状态"));
    const int cShift = clockIn.col(QStringLiteral("班次名称"));
    const int cMode = clockIn.col(QStringLiteral("考勤方式"));
    const int cDirection = clockIn.col(QStringLiteral("考勤功能"));
    const int aNumber = absences.col(QStringLiteral("编号"));
    const int aShift = absences.col(QStringLiteral("班次名称"));
    const int aClass = absences.col(QStringLiteral("缺勤类别"));
    const int aAmount = absences.col(QStringLiteral("缺勤折算"));

    // A working copy: directions set during the walk are seen by later periods, while the caller's
    // table stays as it was. Rows must not be inserted or reordered here, because the index lists
    // below and the reported changes refer to them by position.
    QList<QStringList> clock = clockIn.rows;
    const auto setDirection = [&](int row, const QString& text) {
        if (cDirection < 0)
            return;
        // A row may be shorter than the header, so it is filled up to the direction column before
        // that cell is indexed.
        while (clock[row].size() <= cDirection)
            clock[row].append(QString());
        // An unchanged direction is not reported, so clockChanges holds real differences alone.
        if (clock[row][cDirection] == text)
            return;
        clock[row][cDirection] = text;
        result.clockChanges.append({row, cDirection, text});
    };

    // Gathered once: each employee's statistics row (the first of its 编号),
    // clock rows in time order (so the first arrival and departure found are
    // the earliest; equal times in the order given) and absence rows in list
    // order, so a period looks only at its own employee's records.
    QHash<QString, int> statsRow;
    for (int r = 0; r < employees.size(); ++r) {
        if (!statsRow.contains(employees.at(r).first))
            statsRow.insert(employees.at(r).first, r);
    }
    QHash<QString, QList<int>> clockOf;
    QStringList times;
    times.reserve(clock.size());
    for (int i = 0; i < clock.size(); ++i) {
        clockOf[Cell(clock.at(i), cNumber)].append(i);
        times.append(Cell(clock.at(i), cTime));
    }
    // The times are compared as text, which follows the clock as long as they are zero-padded
    // "HH:mm:ss".
    for (QList<int>& rows : clockOf)
        std::stable_sort(rows.begin(), rows.end(), [&times](int a, int b) { return times.at(a) < times.at(b); });
    QHash<QString, QList<int>> absencesOf;
    for (int a = 0; a < absences.rows.size(); ++a)
        absencesOf[Cell(absences.rows.at(a), aNumber)].append(a);
    // A named empty list makes both arms of the conditionals in the loops below lvalues of one
    // type, so an employee's list is walked in place without a copy.
    const QList<int> none;

    QString overtimeHolder;
    for (const QStringList& period : shifts.rows) {
        if (Cell(period, sValid).isEmpty())
            continue;
        const QString number = Cell(period, sNumber);
        const QString shiftName = Cell(period, sShift);
        const QString start = Cell(period, sStart);
        const QString end = Cell(period, sEnd);
        // Text comparison again. Equal times count as overnight too, so 08:00:00 to 08:00:00 is
        // split at midnight into 16 and 8 hours.
        const bool overnight = start >= end;
        // The holder bars a second overtime count over consecutive periods of one employee; the
        // next employee's period releases it. This relies on an employee's periods standing
        // together in the shift table.
        if (number != overtimeHolder)
            overtimeHolder.clear();
        const int t = statsRow.value(number, -1);
        // A period of someone outside the employee list has no row to add to.
        if (t < 0)
            continue;
        // The reference stays good because rows are not added to result.stats once the walk has
        // begun.
        QStringList& stats = result.stats[t];

        bool attended = false;
        int in = -1;
        int out = -1;
        bool overtimeSeen = false;
        QString overtimeBegin;
        QString overtimeEnd;
        const auto own = clockOf.constFind(number);
        for (const int i : own != clockOf.cend() ? *own : none) {
            const QStringList& row = clock.at(i);
            // A record carrying a mark, such as 删除, is still in the table but counts for nothing.
            if (!Cell(row, cMark).isEmpty())
                continue;
            const QString time = Cell(row, cTime);
            if (Cell(row, cShift) == shiftName) {
                // The first event under the period's shift name counts the attendance, whatever
                // its direction; further events of the period do not count it again.
                if (!attended) {
                    AddToFigure(stats, kAttended, 1, kCount);
                    attended = true;
                }
                const QString direction = Cell(row, cDirection);
                // The earliest arrival is the one kept, and lateness is judged on that event
                // alone. A later 上班 event marked late adds nothing.
                if (direction == kClockIn && in < 0) {
                    in = i;
                    if (Cell(row, cStatus) == kLateClass) {
                        AddToFigure(stats, kLateCount, 1, kCount);
                        AddToFigure(stats, kLateMinutes, CappedMinutes(CompuMin(time) - CompuMin(start), inputs.lateLimit),
                                    kCount);
                    }
                }
                if (direction == kClockOut && out < 0) {
                    out = i;
                    if (Cell(row, cStatus) == kEarlyClass) {
                        AddToFigure(stats, kEarlyCount, 1, kCount);
                        AddToFigure(stats, kEarlyMinutes, CappedMinutes(CompuMin(end) - CompuMin(time), inputs.earlyLimit),
                                    kCount);
                    }
                }
            }
            // Tested apart from the shift name, so one event can pass through both blocks.
            if (Cell(row, cMode) == kOvertime) {
                // Only events whose direction is open or already the one
                // wanted stand in for an arrival or a departure.
                QString direction = Cell(row, cDirection);
                // An event before the period's start becomes the arrival and gets its direction
                // set. One at or after the start is remembered as a possible beginning of overtime
                // but leaves the arrival open.
                if (in < 0 && out < 0 && (direction == kClockIn || direction.isEmpty())) {
                    overtimeBegin = time;
                    if (time < start) {
                        setDirection(i, kClockIn);
                        // The local copy has to follow the change. Left empty, it would let the
                        // same event pass the next test as the departure as well.
                        direction = kClockIn;
                        in = i;
                    }
                }
                // A departure needs an arrival first. Later candidates replace overtimeEnd until
                // one lies after the period's end and closes it.
                if (in >= 0 && out < 0 && (direction == kClockOut || direction.isEmpty())) {
                    overtimeEnd = time;
                    if (time > end) {
                        setDirection(i, kClockOut);
                        out = i;
                    }
                }
                overtimeSeen = true;
            }
            // An arrival and a departure found through overtime alone do not end the search: a
            // later event may still carry the shift name and turn the period into an attended one.
            if (in >= 0 && out >= 0 && attended)
                break;
        }

        // Overtime is counted here when none of the events walked carries this period's shift name
        // and both a beginning and an end were found; an attended period adds none.
        if (overtimeHolder.isEmpty() && overtimeSeen && !attended && !overtimeBegin.isEmpty() &&
            !overtimeEnd.isEmpty()) {
            overtimeHolder = number;
            AddToFigure(stats, kOvertimeCount, 1, kCount);
            if (const std::optional<double> hours = Hours(overtimeBegin, overtimeEnd))
                AddToFigure(stats, kOvertimeHours, *hours + (overnight ? 24 : 0), kTenths);
        }

        if (attended) {
            // What this period adds to 在岗时间 and 工作时间, addition by addition.
            QList<double> onDuty;
            QList<double> work;
            const QString inTime = in >= 0 ? Cell(clock.at(in), cTime) : QString();
            const QString outTime = out >= 0 ? Cell(clock.at(out), cTime) : QString();
            // A day period needs both events for its time on duty, but its planned hours count
            // once it is attended, even with one event missing.
            if (!overnight) {
                if (in >= 0 && out >= 0) {
                    if (const std::optional<double> h = Hours(inTime, outTime))
                        onDuty.append(*h);
                }
                if (const std::optional<double> h = Hours(start, end))
                    work.append(*h);
            } else {
                // The evening side, up to midnight. For a period 22:00:00 to 06:00:00 and an
                // arrival at 21:55:00 this gives about 2.08 hours on duty and 2 planned.
                if (in >= 0) {
                    const std::optional<int> a = Seconds(inTime);
                    const std::optional<int> s = Seconds(start);
                    if (a)
                        onDuty.append((kDaySeconds - *a) / 3600.0);
                    if (s)
                        work.append((kDaySeconds - *s) / 3600.0);
                }
                // The morning side, from midnight. A departure at 06:05:00 gives about 6.08 hours
                // on duty and 6 planned. A side without its event adds neither figure.
                if (out >= 0) {
                    const std::optional<int> b = Seconds(outTime);
                    const std::optional<int> e = Seconds(end);
                    if (b)
                        onDuty.append(*b / 3600.0);
                    if (e)
                        work.append(*e / 3600.0);
                }
            }
            // The parts are added one by one here and again in the shift grid below, so both grids
            // go through the same formatting steps.
            for (const double h : onDuty)
                AddToFigure(stats, kOnDuty, h, kTenths);
            for (const double h : work)
                AddToFigure(stats, kWork, h, kTenths);

            QStringList& kinds = result.shifts[t];
            int c = -1;
            for (int k = 0; k < kShiftKinds && c < 0; ++k) {
                const int col = 2 + 4 * k;
                // Groups fill from the left, so reaching an empty one means the name does not
                // stand further right, and the period may open it.
                if (kinds.at(col).isEmpty() || kinds.at(col) == shiftName)
                    c = col;
            }
            if (c < 0) {
                // The employee already has as many shift names as the grid has groups. The period
                // is left out of the shift grid and counted, while its figures in the main
                // statistics stand.
                ++result.tooManyKinds;
            } else {
                kinds[c] = shiftName;
                // Arrival and departure are half an attendance each, so a period with both adds
                // 1.0 and one with a single event 0.5.
                if (in >= 0)
                    AddToFigure(kinds, c + 1, 0.5, kTenths);
                if (out >= 0)
                    AddToFigure(kinds, c + 1, 0.5, kTenths);
                for (const double h : onDuty)
                    AddToFigure(kinds, c + 3, h, kTenths);
                for (const double h : work)
                    AddToFigure(kinds, c + 2, h, kTenths);
            }
        }

        const auto ownAbsences = absencesOf.constFind(number);
        // Runs whether or not the period was attended, so an absence counts without a clock event.
        for (const int a : ownAbsences != absencesOf.cend() ? *ownAbsences : none) {
            const QStringList& absence = absences.rows.at(a);
            if (Cell(absence, aShift) != shiftName)
                continue;
            const QString leaveClass = Cell(absence, aClass);
            const QString amount = Cell(absence, aAmount);
            // The meaning of 缺勤折算 depends on the class: minutes for late and early, capped by the
            // same limits as clocked ones, but a part of a day for 事假, 病假 and 旷工.
            if (leaveClass == kLateClass) {
                AddToFigure(stats, kLateCount, 1, kCount);
                AddToFigure(stats, kLateMinutes, CappedMinutes(tavo::Val(amount), inputs.lateLimit), kCount);
            } else if (leaveClass == kEarlyClass) {
                AddToFigure(stats, kEarlyCount, 1, kCount);
                AddToFigure(stats, kEarlyMinutes, CappedMinutes(tavo::Val(amount), inputs.earlyLimit), kCount);
            } else if (leaveClass == QStringLiteral("事假")) {
                AddToFigure(stats, kLeaveCount, 1, kCount);
                AddToFigure(stats, kLeaveDays, DayAmount(amount), kTenths);
            } else if (leaveClass == QStringLiteral("病假")) {
                AddToFigure(stats, kSickCount, 1, kCount);
                AddToFigure(stats, kSickDays, DayAmount(amount), kTenths);
            } else if (leaveClass == QStringLiteral("旷工")) {
                AddToFigure(stats, kAbsentCount, 1, kCount);
                AddToFigure(stats, kAbsentDays, DayAmount(amount), kTenths);
            } else if (leaveClass == QStringLiteral("出差") || leaveClass == QStringLiteral("换休") ||
                       leaveClass == QStringLiteral("培训") || leaveClass == QStringLiteral("特班") ||
                       leaveClass == QStringLiteral("施工")) {
                // These classes count as attendance without hours, and the shift grid is not
                // touched. A class not named in this chain adds nothing.
                AddToFigure(stats, kAttended, 1, kCount);
            }
        }
    }

    for (QStringList& stats : result.stats) {
        // Starts after 编号 and 姓名, so a number that reads as 0 is not wiped.
        for (int c = kAttended; c < stats.size(); ++c) {
            if (tavo::Val(stats.at(c)) == 0)
                stats[c].clear();
        }
        // Filled after the blanking, so a total of zero still shows as "0.0" where the other zero
        // figures are blank.
        stats[kOffPost] = OffPostHours(stats);
    }
    return result;
}

QString AttendanceStatsDayDb(const QString& day)
{
    // Gives an empty path for a text of another length or an invalid date, which
    // StoreDayStatistics takes as nothing to write to. For 9 March 2024 the KqtjLj setting is
    // followed by 2403\240309.rvl.
    if (day.size() != 10)
        return {};
    const QDate date = AttendanceDate(day);
    if (!date.isValid())
        return {};
    return ParaTexts().Text(QStringLiteral("KqtjLj")) + date.toString(QStringLiteral("yyMM")) + QLatin1Char('\\') +
           date.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".rvl");
}

QString GridItemText(const QStringList& header, const QList<QStringList>& rows)
{
    // Written in one pass into one text, as element after element added with
    // SetTagValue would read: names trimmed, nameless columns skipped, and a
    // name given twice keeps its first place with the later cell's text.
    QStringList names;
    QList<int> slot;  // the element of each column; -1 for no name
    for (const QString& caption : header) {
        const QString name = caption.trimmed();
        slot.append(name.isEmpty() ? -1 : int(names.indexOf(name)));
        // A name not met before is still -1 here and receives the next free slot; a repeated
        // caption already has the slot of its first column.
        if (!name.isEmpty() && slot.last() < 0) {
            slot.last() = int(names.size());
            names.append(name);
        }
    }
    qsizetype tags = 0;
    for (const QString& name : names)
        tags += 2 * name.size() + 7;  // <name></name> and the line break
    qsizetype size = 0;
    for (const QStringList& row : rows) {
        // The 16 covers the row's own tags and line break for row numbers up to four digits (7 + 2
        // * 4 = 15). The size is only an estimate for reserve; a longer text simply grows.
        size += tags + 16;
        for (const QString& cell : row)
            size += cell.size();
    }
    QString item;
    item.reserve(size);
    QStringList own(header.size());
    QStringList last(names.size());
    QList<bool> placed(names.size());
    for (int i = 0; i < rows.size(); ++i) {
        last.fill(QString());
        placed.fill(false);
        for (int c = 0; c < header.size(); ++c) {
            own[c] = tavo::SanitizeFieldText(rows.at(i).value(c));
            // An empty cell does not overwrite an earlier one of the same name. Captions A, B, A
            // with x, y, z give A the text z, written before B.
            if (!own.at(c).isEmpty() && slot.at(c) >= 0)
                last[slot.at(c)] = own.at(c);
        }
        QString key;
        for (int c = 0; c < header.size(); ++c) {
            const int n = slot.at(c);
            // Empty cells get no element, so a repeated name stands where its first filled column
            // is.
            if (n < 0 || own.at(c).isEmpty() || placed.at(n))
                continue;
            // The empty key doubles as the sign that the row is not opened yet. A row without text
            // writes nothing, yet numbering goes by position: if row 2 is empty, the elements are
            // 1 and 3.
            if (key.isEmpty()) {
                key = QString::number(i + 1);
                if (!item.isEmpty())
                    item += QStringLiteral("\r\n");
                item += QLatin1Char('<') + key + QLatin1Char('>');
            } else {
                item += QStringLiteral("\r\n");
            }
            item += QLatin1Char('<');
            item += names.at(n);
            item += QLatin1Char('>');
            item += last.at(n);
            item += QStringLiteral("</");
            item += names.at(n);
            item += QLatin1Char('>');
            placed[n] = true;
        }
        if (!key.isEmpty())
            item += QStringLiteral("</") + key + QLatin1Char('>');
    }
    return item;
}

StatsStore StoreDayStatistics(ProtocolApi& api, const QString& day, const QList<QStringList>& stats,
                              const QList<QStringList>& shifts, UnconfirmedWrites* pending)
{
    StatsStore result;
    const QString database = AttendanceStatsDayDb(day);
    // The result goes back with addressed unset, before the server is asked for anything.
    if (database.isEmpty())
        return result;
    result.addressed = true;
    api.CreateDatabase(database);
    const auto store = [&](const QString& item, const QString& text, bool& unconfirmed) {
        const WriteState state = StoreWholeItem(api, database, item, text);
        // An unsettled write returns false like a refused one; the unconfirmed flag tells them
        // apart. Its text is kept when the caller gave a pending list, otherwise the flag is the
        // only trace.
        if (state == WriteState::Unknown) {
            unconfirmed = true;
            if (pending)
                pending->keep({database, QString(), item, text, std::nullopt});
        }
        return state == WriteState::Written;
    };
    // The two items are written independently: the second is tried even when the first did not
    // succeed, so one may stand without the other, and the result reports them separately.
    result.statsStored = store(kDayStatsItem, GridItemText(DayStatsHeaders(), stats), result.statsUnconfirmed);
    result.shiftsStored =
        store(kDayShiftStatsItem, GridItemText(DayShiftStatsHeaders(), shifts), result.shiftsUnconfirmed);
    return result;
}

}  // namespace hostra
