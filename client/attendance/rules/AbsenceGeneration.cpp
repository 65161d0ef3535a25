/*
 * Walks the day's shift rows in table order and derives the absence rows from a working copy of
 * the clock rows. A direction filled in or a shift name moved in that copy is seen by the shifts
 * after it, so the order of the shift rows matters. The steps for a shift build on each other:
 * pairing, overtime for a missing side, relabelling of rotating shifts, then the outcome. The
 * input tables stay as they were; edits go out as a change list, and running again after a
 * relabelling is left to the caller.
 */
#include "client/attendance/rules/AbsenceGeneration.h"

#include "client/attendance/rules/AbsenceList.h"
#include "client/common/rules/CmnGrdRules.h"
#include "shared/text/TextUtil.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostra {

namespace {

// Cells are compared with these exactly. 加班 is looked for in a clock row's 考勤方式, 倒班 in a shift's.
const QString kClockIn = QStringLiteral("上班");
const QString kClockOut = QStringLiteral("下班");
const QString kOvertime = QStringLiteral("加班");
const QString kRotating = QStringLiteral("倒班");

// The columns of the two tables, looked up once.
struct ShiftCols {
    int number, name, shift, mode, start, end, early, late, factor, valid;
    explicit ShiftCols(const TextTable& t)
        : number(t.col(QStringLiteral("编号"))), name(t.col(QStringLiteral("姓名"))),
          shift(t.col(QStringLiteral("班次名称"))), mode(t.col(QStringLiteral("考勤方式"))),
          start(t.col(QStringLiteral("开始时间"))), end(t.col(QStringLiteral("结束时间"))),
          early(t.col(QStringLiteral("可提前"))), late(t.col(QStringLiteral("可延迟"))),
          factor(t.col(QStringLiteral("缺勤折算"))), valid(t.col(QStringLiteral("有效")))
    {
    }
};

struct ClockCols {
    int mark, number, time, shift, mode, direction;
    explicit ClockCols(const TextTable& t)
        : mark(t.col(QStringLiteral("标记"))), number(t.col(QStringLiteral("编号"))),
          time(t.col(QStringLiteral("实到时间"))), shift(t.col(QStringLiteral("班次名称"))),
          mode(t.col(QStringLiteral("考勤方式"))), direction(t.col(QStringLiteral("考勤功能")))
    {
    }
};

// A negative column and a row too short both give empty text. With sc.valid negative, for example,
// no shift counts as valid and the absence list comes out empty.
QString Cell(const QStringList& row, int col)
{
    return col >= 0 ? row.value(col) : QString();
}

}  // namespace

// An allowance of 30 with a limit of 15 gives 15 by limit. With a limit of 30 or 0 it gives 30 and
// byLimit stays false, so the note names the shift's allowance.
LimitedMinutes ApplyMinuteLimit(const QString& allowance, const QString& limit)
{
    // Held as a 16-bit whole number, as the terminal's minutes are.
    const double rounded = std::nearbyint(tavo::Val(allowance));
    // An allowance that is not finite counts as 0, and one out of range goes to the nearest bound,
    // 40000 to 32767; converting such a double to qint16 directly would be undefined.
    const qint16 minutes = qint16(std::clamp(std::isfinite(rounded) ? rounded : 0.0,
                                             double(std::numeric_limits<qint16>::min()),
                                             double(std::numeric_limits<qint16>::max())));
    // A limit typed with an input method's full-width digits is the same limit.
    const QString typed = tavo::AsciiNumberText(limit);
    const double cap = tavo::Val(typed);
    if (cap != 0 && cap < minutes)
        return {tavo::SanitizeFieldText(typed), true};
    return {QString::number(minutes), false};
}

AbsenceGeneration GenerateAbsences(const TextTable& shifts, const TextTable& clockIn, const GenerationInputs& inputs)
{
    const ShiftCols sc(shifts);
    const ClockCols cc(clockIn);
    QList<QStringList> clock = clockIn.rows;
    AbsenceGeneration result;
    const QString defaultClass = tavo::SanitizeFieldText(inputs.defaultClass);

    // A short row is padded first, so that the cell exists to be compared; a text already in place
    // leaves no entry in changes. The write may detach the shared list, so a reference taken from
    // clock.at must not be used after this call.
    const auto setClock = [&](int row, int col, const QString& text) {
        if (col < 0)
            return;
        while (clock[row].size() <= col)
            clock[row].append(QString());
        if (clock[row][col] == text)
            return;
        clock[row][col] = text;
        result.changes.append({row, col, text});
    };
    const auto unmarked = [&](int row) { return Cell(clock.at(row), cc.mark).isEmpty(); };

    // Each employee's clock rows and shift rows, in table order, gathered
    // once: a shift looks only at its own employee's rows.
    QHash<QString, QList<int>> clockOf;
    for (int r = 0; r < clock.size(); ++r)
        clockOf[Cell(clock.at(r), cc.number)].append(r);
    QHash<QString, QList<int>> shiftsOf;
    for (int k = 0; k < shifts.rows.size(); ++k)
        shiftsOf[Cell(shifts.rows.at(k), sc.number)].append(k);
    // Lives outside the loop because ownClock refers to it for an employee without clock rows.
    const QList<int> none;
    QSet<int> relabelledRows;

    for (int i = 0; i < shifts.rows.size(); ++i) {
        const QStringList& shift = shifts.rows.at(i);
        if (Cell(shift, sc.valid).isEmpty())
            continue;
        const QString number = Cell(shift, sc.number);
        const QString shiftName = Cell(shift, sc.shift);
        const QString start = Cell(shift, sc.start);
        const QString end = Cell(shift, sc.end);
        const QString mode = Cell(shift, sc.mode);
        const auto own = clockOf.constFind(number);
        const QList<int>& ownClock = own != clockOf.cend() ? *own : none;
        // Row indexes in clock, -1 while not found. With arrivals at 07:58 and 08:01 and then a
        // departure at 17:02, the later arrival replaces the earlier one and the scan ends at the
        // departure.
        int in = -1;
        int out = -1;
        bool hasRecord = false;

        // Pairing: the last arrival and departure met until both are known.
        for (int j = 0; j < ownClock.size() && (in < 0 || out < 0); ++j) {
            const int r = ownClock.at(j);
            if (!unmarked(r))
                continue;
            const QStringList& row = clock.at(r);
            if (Cell(row, cc.shift) != shiftName)
                continue;
            // Set before the direction is looked at: a row of this shift with neither direction is
            // still a record and can lead to the half-amount outcome.
            hasRecord = true;
            const QString direction = Cell(row, cc.direction);
            if (direction == kClockIn)
                in = r;
            else if (direction == kClockOut)
                out = r;
        }

        // Overtime before the start stands in for the arrival, after the end
        // for the departure.
        const auto overtime = [&](bool before, const QString& direction) {
            // The shift name is not compared here, so the first fitting overtime row of the
            // employee is taken, whatever shift it is filed under.
            for (const int r : ownClock) {
                if (!unmarked(r))
                    continue;
                const QStringList& row = clock.at(r);
                const QString time = Cell(row, cc.time);
                const QString current = Cell(row, cc.direction);
                if (Cell(row, cc.mode) == kOvertime && (before ? time < start : time > end) &&
                    (current.isEmpty() || current == direction)) {
                    // A row with its direction written no longer fits a search for the opposite
                    // one.
                    setClock(r, cc.direction, direction);
                    return r;
                }
            }
            return -1;
        };
        // Without a record of the shift, overtime is not consulted and the shift stays in the
        // no-record outcome.
        if (in < 0 && hasRecord)
            in = overtime(true, kClockIn);
        if (out < 0 && hasRecord)
            out = overtime(false, kClockOut);

        // A rotating shift: a departure after the start, recorded under
        // another shift of the employee that begins or ends with this one.
        if (hasRecord && in >= 0 && out < 0 && mode == kRotating) {
            bool relabelled = false;
            for (int j = 0; j < ownClock.size() && !relabelled; ++j) {
                const int r = ownClock.at(j);
                const QStringList& row = clock.at(r);
                if (!unmarked(r) || !(Cell(row, cc.time) > start) || Cell(row, cc.direction) != kClockOut)
                    continue;
                const QString other = Cell(row, cc.shift);
                for (const int k : shiftsOf.value(number)) {
                    const QStringList& candidate = shifts.rows.at(k);
                    if (Cell(candidate, sc.valid).isEmpty() || Cell(candidate, sc.shift) != other)
                        continue;
                    int target = -1;
                    QString label;
                    if (Cell(candidate, sc.start) == start) {
                        target = in;
                        label = other;
                    } else if (Cell(candidate, sc.end) == end) {
                        target = r;
                        label = shiftName;
                    } else {
                        continue;
                    }
                    setClock(target, cc.shift, label);
                    // Two shifts may relabel the same row: changes then holds both steps,
                    // relabelled holds the row once.
                    if (!relabelledRows.contains(target)) {
                        relabelledRows.insert(target);
                        result.relabelled.append(target);
                    }
                    relabelled = true;
                    break;
                }
            }
            if (relabelled) {
                // The shift now counts as having no record. Its mode is 倒班, which the outcome
                // below skips, so no absence row is written for it in this run.
                hasRecord = false;
                out = -1;
                result.adjusted = true;
            }
        }

        // The outcome.
        AbsenceRecord record;
        record.number = number;
        record.name = Cell(shift, sc.name);
        record.shift = shiftName;
        record.reviser = tavo::SanitizeFieldText(inputs.reviser);
        record.date = inputs.date;
        // Compared as texts: 22:00:00 to 06:00:00 is not a day shift, and with one side missing no
        // row is written for it.
        const bool dayShift = start < end;
        if (!hasRecord) {
            if (mode != QStringLiteral("常规") && mode != QStringLiteral("登记"))
                continue;
            record.leaveClass = defaultClass;
            record.amount = FormatNumber(tavo::Val(Cell(shift, sc.factor)), QStringLiteral("#0.0"));
            record.note = QStringLiteral("没有任何考勤纪录,默认为") + defaultClass;
        } else if (in >= 0 && out >= 0) {
            continue;
        } else if (in >= 0) {
            if (!dayShift)
                continue;
            // The arrival is known and the departure missing, so the early allowance and limit
            // apply; the next branch uses the late ones.
            const LimitedMinutes m = ApplyMinuteLimit(Cell(shift, sc.early), inputs.earlyLimit);
            record.leaveClass = kEarlyClass;
            record.amount = m.amount;
            record.note = m.byLimit ? QStringLiteral("没有下班考勤纪录,默认为早退,使用限额分钟数")
                                    : QStringLiteral("没有下班考勤纪录,默认为早退,使用时段中可提前分钟数");
        } else if (out >= 0) {
            if (!dayShift)
                continue;
            const LimitedMinutes m = ApplyMinuteLimit(Cell(shift, sc.late), inputs.lateLimit);
            record.leaveClass = kLateClass;
            record.amount = m.amount;
            record.note = m.byLimit ? QStringLiteral("没有上班考勤纪录,默认为迟到,使用限额分钟数")
                                    : QStringLiteral("没有上班考勤纪录,默认为迟到,使用时段中可延迟分钟数");
        } else {
            record.leaveClass = defaultClass;
            record.amount = FormatNumber(tavo::Val(Cell(shift, sc.factor)) / 2, QStringLiteral("#0.0"));
            record.note = QStringLiteral("不能判断上班下班,有中途考勤纪录，默认") + defaultClass + QStringLiteral(",应该确定");
        }
        // Numbered from the rows already written, so skipped shifts leave no gap in 序号.
        result.absences.append(record.cells(QString::number(result.absences.size() + 1)));
    }
    return result;
}

}  // namespace hostra
