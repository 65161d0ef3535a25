// The day statistics over small shift, clock and absence tables: attendance,
// hours, lateness with its limit, overnight periods, overtime, absence
// classes, shift groups, the blanking and 脱岗统计, the rounding at every
// addition, each employee counted from its own records wherever they stand,
// and the store of both items with their text.
#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/ShiftGrid.h"
#include "client/core/ParameterSet.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

// Builds one shift grid row by position, so the cell order must match ShiftGridHeaders(). The
// employee name is 员工 plus the number, the same form Day::compute() gives its people. With valid
// false the validity cell is left blank, which is how a test makes a period that does not apply
// today.
QStringList ShiftRow(const QString& number, const QString& name, const QString& start, const QString& end,
                     bool valid = true)
{
    return {number,
            QStringLiteral("员工") + number,
            name,
            QStringLiteral("常规"),
            start,
            end,
            QStringLiteral("30"),
            QStringLiteral("30"),
            QStringLiteral("1111111"),
            QStringLiteral("1"),
            valid ? QStringLiteral("有效") : QString(),
            QStringLiteral("前厅部")};
}

// Builds one clock record; the defaults give an ordinary, unmarked record of the 早班 shift, so a
// test spells out only what differs. Overtime records pass a blank shift name and the mode 加班.
QStringList ClockRow(const QString& number, const QString& time, const QString& direction,
                     const QString& status = QStringLiteral("正常"), const QString& shift = QStringLiteral("早班"),
                     const QString& mode = QStringLiteral("常规"), const QString& mark = QString())
{
    // The row is sized from the headers and filled by column constants, so cells that are not
    // named stay blank. The mode is the exception: it is set by the fixed index 8 and has to
    // follow by hand if the columns move.
    QStringList row(RevisionGridHeaders().size());
    row[revision_col::kMark] = mark;
    row[revision_col::kNumber] = number;
    row[revision_col::kTime] = time;
    row[revision_col::kStatus] = status;
    row[revision_col::kShiftName] = shift;
    row[8] = mode;
    row[revision_col::kDirection] = direction;
    return row;
}

// Only the employee number, shift, class and amount vary. The amount is text as typed into the
// grid, so tests can also pass a negative number or letters.
QStringList AbsenceRow(const QString& number, const QString& shift, const QString& leaveClass, const QString& amount)
{
    return {QStringLiteral("1"), number, QString(), shift, leaveClass, amount, QString(), QString(), QString()};
}

// The input of one day's computation, filled in by each test. The order of employees fixes the
// order of the result rows: stats[i] and shifts[i] belong to employees[i].
struct Day {
    QList<QStringList> shifts;
    QList<QStringList> clock;
    QList<QStringList> absences;
    QStringList employees = {QStringLiteral("A"), QStringLiteral("B")};
    // Both inputs start at 30. The lateness test overrides lateLimit, and the absence test relies
    // on the default when 45 minutes of early leave come out as 30.
    StatsInputs inputs{QStringLiteral("30"), QStringLiteral("30")};

    // The tables are built anew from the row lists at each call and the Day itself is not changed.
    // A test may therefore edit one cell and compute again, as the overtime test does.
    DayStatistics compute() const
    {
        TextTable s{ShiftGridHeaders(), shifts};
        TextTable c{RevisionGridHeaders(), clock};
        TextTable a{AbsenceGridHeaders(), absences};
        QList<QPair<QString, QString>> people;
        for (const QString& e : employees)
            people.append({e, QStringLiteral("员工") + e});
        return ComputeDayStatistics(s, c, a, people, inputs);
    }
};

// The figures of a statistics row by caption, only the non-empty ones.
QMap<QString, QString> Figures(const QStringList& row)
{
    // Columns 0 and 1 hold number and name, so figures start at column 2. Dropping blank cells
    // makes a comparison strict both ways: a figure that is missing and a figure that should not
    // be there both fail the test.
    QMap<QString, QString> figures;
    for (int c = 2; c < row.size(); ++c) {
        if (!row[c].isEmpty())
            figures.insert(DayStatsHeaders().at(c), row[c]);
    }
    return figures;
}

using F = QMap<QString, QString>;

}  // namespace

// A's two records stand with the departure first, so the result must not depend on row order. From
// 07:30 to 12:30 gives 5.0 hours on duty, while the hours worked are the shift's own 4.0.
TEST(DayStatistics, AnAttendedShiftAndASickDay)
{
    Day day;
    day.shifts = {ShiftRow("A", "早班", "08:00:00", "12:00:00"), ShiftRow("B", "早班", "08:00:00", "12:00:00")};
    day.clock = {ClockRow("A", "12:30:00", "下班"), ClockRow("A", "07:30:00", "上班")};
    day.absences = {AbsenceRow("B", "早班", "病假", "1.0")};
    const DayStatistics s = day.compute();
    ASSERT_EQ(s.stats.size(), 2);
    EXPECT_EQ(s.stats[0].mid(0, 2), (QStringList{"A", "员工A"}));
    EXPECT_EQ(Figures(s.stats[0]),
              (F{{"出勤次数", "1"}, {"在岗时间", "5.0"}, {"工作时间", "4.0"}, {"脱岗统计", "0.0"}}));
    // After number and name come groups of four cells: shift name, attendance, hours worked and
    // hours on duty. A has one kind of shift, so the remaining cells from index 6 on must be
    // blank.
    EXPECT_EQ(s.shifts[0].mid(0, 6), (QStringList{"A", "员工A", "早班", "1.0", "4.0", "5.0"}));
    EXPECT_TRUE(s.shifts[0].mid(6).join(QString()).isEmpty());
    // One sick day weighs eight hours in 脱岗统计: 1.0 day gives 8.0.
    EXPECT_EQ(Figures(s.stats[1]), (F{{"病假次数", "1"}, {"病假天数", "1.0"}, {"脱岗统计", "8.0"}}));
    EXPECT_EQ(s.shifts[1].mid(2).join(QString()), QString());  // not attended: no group
    EXPECT_EQ(s.tooManyKinds, 0);
}

// The limit cuts the minutes, not the count or the hours. Arriving at 09:10 for 08:00 is 70
// minutes, which a limit of 30 brings down to 30 and a limit of 0 leaves at 70.
TEST(DayStatistics, LatenessIsCappedByTheLimitUnlessItIsZero)
{
    struct Case {
        const char* arrival;
        const char* limit;
        F expected;
    };
    // 脱岗统计 follows the capped minutes: 20, 30 and 70 minutes give 0.3, 0.5 and 1.2 hours. Hours on
    // duty come from the records, 08:20 to 17:08 being 8.8 and 09:10 to 17:08 being 7.97, shown as
    // 8.0. Hours worked stay at the shift's 9.0 however late the arrival is.
    const Case cases[] = {
        {"08:20:00", "30",
         F{{"出勤次数", "1"}, {"在岗时间", "8.8"}, {"工作时间", "9.0"}, {"迟到次数", "1"}, {"迟到分钟", "20"}, {"脱岗统计", "0.3"}}},
        {"09:10:00", "30",
         F{{"出勤次数", "1"}, {"在岗时间", "8.0"}, {"工作时间", "9.0"}, {"迟到次数", "1"}, {"迟到分钟", "30"}, {"脱岗统计", "0.5"}}},
        {"09:10:00", "0",
         F{{"出勤次数", "1"}, {"在岗时间", "8.0"}, {"工作时间", "9.0"}, {"迟到次数", "1"}, {"迟到分钟", "70"}, {"脱岗统计", "1.2"}}},
        // A limit typed in full-width digits still caps.
        {"09:10:00", "３０",
         F{{"出勤次数", "1"}, {"在岗时间", "8.0"}, {"工作时间", "9.0"}, {"迟到次数", "1"}, {"迟到分钟", "30"}, {"脱岗统计", "0.5"}}},
    };
    for (const Case& c : cases) {
        Day day;
        day.employees = {QStringLiteral("A")};
        day.shifts = {ShiftRow("A", "全天班", "08:00:00", "17:00:00")};
        // Arrival and limit go through fromUtf8 because the table holds them as char pointers and
        // one limit has full-width digits. The departure at 17:08 is after the shift's end, so no
        // early leave mixes into the figures.
        day.clock = {ClockRow("A", QString::fromUtf8(c.arrival), "上班", "迟到", "全天班"),
                     ClockRow("A", "17:08:00", "下班", "正常", "全天班")};
        day.inputs.lateLimit = QString::fromUtf8(c.limit);
        const DayStatistics s = day.compute();
        EXPECT_EQ(Figures(s.stats[0]), c.expected) << c.arrival << " " << c.limit;
    }
    // The first group of the 08:20 case.
    Day day;
    day.employees = {QStringLiteral("A")};
    day.shifts = {ShiftRow("A", "全天班", "08:00:00", "17:00:00")};
    day.clock = {ClockRow("A", "08:20:00", "上班", "迟到", "全天班"), ClockRow("A", "17:08:00", "下班", "正常", "全天班")};
    EXPECT_EQ(day.compute().shifts[0].mid(2, 4), (QStringList{"全天班", "1.0", "9.0", "8.8"}));
}

// Two separate reasons to count nothing. A's period is valid but its only record carries the mark
// 删除, so its 迟到 status is not counted either. B's record and absence are in order but the period
// is not valid, so both are passed over.
TEST(DayStatistics, MarkedRecordsAndPeriodsNotValidTodayCountNothing)
{
    Day day;
    day.shifts = {ShiftRow("A", "早班", "08:00:00", "12:00:00"), ShiftRow("B", "早班", "08:00:00", "12:00:00", false)};
    day.clock = {ClockRow("A", "07:30:00", "上班", "迟到", "早班", "常规", "删除"), ClockRow("B", "07:30:00", "上班")};
    day.absences = {AbsenceRow("B", "早班", "事假", "1")};
    const DayStatistics s = day.compute();
    // 脱岗统计 is written even when nothing else is, so a row without any figures still shows 0.0.
    EXPECT_EQ(Figures(s.stats[0]), (F{{"脱岗统计", "0.0"}}));
    EXPECT_EQ(Figures(s.stats[1]), (F{{"脱岗统计", "0.0"}}));
}

// The period ends at a smaller clock time than it starts, so the day holds two pieces of it: 00:00
// to 06:00 and 22:00 to 24:00, together 8.0 hours worked. The two pieces still make a single
// attendance.
TEST(DayStatistics, AnOvernightPeriodCountsTheHoursOfThisCalendarDay)
{
    Day day;
    day.employees = {QStringLiteral("A")};
    day.shifts = {ShiftRow("A", "夜班", "22:00:00", "06:00:00")};
    // Within this day the departure at 06:10 comes before the arrival at 21:55, so the two cannot
    // simply be subtracted. The morning runs from midnight to 06:10, which is 6.17 hours, and the
    // evening from 21:55 to midnight, which is 2.08, rounded to 2.1 when it is added.
    day.clock = {ClockRow("A", "21:55:00", "上班", "正常", "夜班"), ClockRow("A", "06:10:00", "下班", "正常", "夜班")};
    const DayStatistics s = day.compute();
    // 2.1 from the evening, then 2.1 + 6.17 for the morning; no lateness, no early leave.
    EXPECT_EQ(Figures(s.stats[0]), (F{{"出勤次数", "1"}, {"在岗时间", "8.3"}, {"工作时间", "8.0"}, {"脱岗统计", "0.0"}}));
    EXPECT_EQ(s.shifts[0].mid(2, 4), (QStringList{"夜班", "1.0", "8.0", "8.3"}));
}

// The overtime records name no shift and neither period has regular records, so there is no
// attendance, only overtime. 07:00 to 19:00 gives 12.0 hours, and this must not appear again for
// the 晚班 period of the same employee.
TEST(DayStatistics, OvertimeAroundAShiftWithoutRecordsIsCountedOncePerEmployee)
{
    Day day;
    day.employees = {QStringLiteral("A")};
    day.shifts = {ShiftRow("A", "全天班", "08:00:00", "17:00:00"), ShiftRow("A", "晚班", "18:00:00", "22:00:00")};
    day.clock = {ClockRow("A", "19:00:00", QString(), "正常", QString(), "加班"),
                 ClockRow("A", "07:00:00", "上班", "正常", QString(), "加班")};
    const DayStatistics s = day.compute();
    EXPECT_EQ(Figures(s.stats[0]), (F{{"加班次数", "1"}, {"加班小时", "12.0"}, {"脱岗统计", "0.0"}}));
    // The open direction of the later event becomes 下班; the second period
    // adds no further overtime.
    EXPECT_EQ(s.clockChanges, (QList<ClockCellChange>{{0, revision_col::kDirection, QStringLiteral("下班")}}));
    // The terminal's 未知 direction never stands in.
    day.clock[0][revision_col::kDirection] = QStringLiteral("未知");
    // Only a blank direction is filled in. With 未知 in its place the 07:00 arrival finds no
    // partner, and no overtime is counted at all.
    EXPECT_EQ(Figures(day.compute().stats[0]), (F{{"脱岗统计", "0.0"}}));
}

// Each class raises its own count even when its amount is unusable: -1 for 旷工 and abc for 迟到 give
// a count of 1 and no amount. The 出差 and 公务 rows together show as one attendance.
TEST(DayStatistics, AbsenceClassesCountAsTheirColumnsSay)
{
    Day day;
    day.employees = {QStringLiteral("A")};
    day.shifts = {ShiftRow("A", "早班", "08:00:00", "12:00:00")};
    // The amounts are bounded: 1.5 days of 事假 become 1.0 and 45 minutes of 早退 become 30. 脱岗统计 is
    // then 1.0 × 8 + 30 / 60 = 8.5. The last two rows must leave no trace, one naming a shift A
    // does not have and the other an employee who is not in the list.
    day.absences = {AbsenceRow("A", "早班", "事假", "1.5"),  AbsenceRow("A", "早班", "旷工", "-1"),
                    AbsenceRow("A", "早班", "出差", "1"),    AbsenceRow("A", "早班", "公务", "1"),
                    AbsenceRow("A", "早班", "早退", "45"),   AbsenceRow("A", "早班", "迟到", "abc"),
                    AbsenceRow("A", "晚班", "病假", "1"),    AbsenceRow("B", "早班", "病假", "1")};
    EXPECT_EQ(Figures(day.compute().stats[0]), (F{{"出勤次数", "1"},
                                                  {"事假次数", "1"},
                                                  {"事假天数", "1.0"},
                                                  {"缺勤次数", "1"},
                                                  {"早退次数", "1"},
                                                  {"早退分钟", "30"},
                                                  {"迟到次数", "1"},
                                                  {"脱岗统计", "8.5"}}));
}

// The shift row has 22 cells, two for the employee and five groups of four. Six different shift
// names therefore leave one without a group; it is reported in tooManyKinds and still counts in
// the attendance figure, which reaches 6.
TEST(DayStatistics, ASixthShiftKindFindsNoGroup)
{
    Day day;
    day.employees = {QStringLiteral("A")};
    for (int k = 1; k <= 6; ++k) {
        // The six half-hour periods start at 07:00, 08:00 and so on to 12:00, so they do not
        // overlap and each has exactly one record, an arrival at its start.
        const QString name = QStringLiteral("班%1").arg(k);
        const QString start = QStringLiteral("%1:00:00").arg(k + 6, 2, 10, QLatin1Char('0'));
        const QString end = QStringLiteral("%1:30:00").arg(k + 6, 2, 10, QLatin1Char('0'));
        day.shifts.append(ShiftRow("A", name, start, end));
        day.clock.append(ClockRow("A", start, "上班", "正常", name));
    }
    const DayStatistics s = day.compute();
    EXPECT_EQ(s.tooManyKinds, 1);
    EXPECT_EQ(Figures(s.stats[0]).value("出勤次数"), QStringLiteral("6"));
    // The fifth group starts at index 2 + 4 × 4 = 18, so the last group that exists holds 班5 and
    // 班6 has not overwritten it.
    EXPECT_EQ(s.shifts[0][18], QStringLiteral("班5"));
    // The attendance cell of the group is 0.5 for a period with an arrival but no departure;
    // periods with both records show 1.0 in the other tests.
    EXPECT_EQ(s.shifts[0][19], QStringLiteral("0.5"));
}

// The cell's text is the running total, so rounding errors carry over from one addition to the
// next. Summing first and rounding once would give different figures.
TEST(DayStatistics, EveryAdditionIsRoundedToItsColumnAtOnce)
{
    QStringList row(18);
    AddToFigure(row, 3, 0.25, QStringLiteral("#0.0"));
    EXPECT_EQ(row[3], QStringLiteral("0.3"));
    AddToFigure(row, 3, 0.25, QStringLiteral("#0.0"));
    EXPECT_EQ(row[3], QStringLiteral("0.6"));  // 0.55 at the second step, not 0.5
    // With no decimals the effect is larger: 0.5 becomes 1, then 1 + 0.5 = 1.5 becomes 2, although
    // the two amounts add up to 1. Halves round up.
    AddToFigure(row, 2, 0.5, QStringLiteral("#0"));
    AddToFigure(row, 2, 0.5, QStringLiteral("#0"));
    EXPECT_EQ(row[2], QStringLiteral("2"));

    // 脱岗统计 in fixed point: 9 minutes are 0.15 hours, shown 0.2.
    QStringList off(18);
    // 0.15 has no exact binary form and is stored slightly below its value, so rounding it as a
    // double to one decimal would give 0.1. That is why this figure needs fixed point.
    off[8] = QStringLiteral("9");
    EXPECT_EQ(OffPostHours(off), QStringLiteral("0.2"));
    // Column 8 holds minutes and column 12 days: 30 / 60 + 1.0 × 8 = 8.5. Blank cells count as
    // zero, as the empty row shows.
    off[8] = QStringLiteral("30");
    off[12] = QStringLiteral("1.0");
    EXPECT_EQ(OffPostHours(off), QStringLiteral("8.5"));
    EXPECT_EQ(OffPostHours(QStringList(18)), QStringLiteral("0.0"));
}

// Runs one fake store through a first save, a refused one, a repeated one, one with a lost answer
// and one with a bad date. The steps build on each other, since each looks at what the one before
// left in the store.
TEST(DayStatisticsStore, BothItemsAreReplacedWholeInTheDaysStatisticsDatabase)
{
    ParameterTextMap texts;
    SetParaTexts(&texts);
    FakeRvlStore store;
    // The path is made of two-digit parts of the date: folder 3106 for year and month, file 310630
    // for the day.
    const QString db = QStringLiteral("Kqtj\\3106\\310630.rvl");
    EXPECT_EQ(AttendanceStatsDayDb(QStringLiteral("2031-06-30")), db);
    QStringList a(18), b(18), k(22);
    a[0] = QStringLiteral("A");
    a[2] = QStringLiteral("1");
    a[17] = QStringLiteral("0.0");
    b[0] = QStringLiteral("B");
    b[17] = QStringLiteral("8.0");
    k[0] = QStringLiteral("A");
    k[2] = QStringLiteral("早班");
    StatsStore stored = StoreDayStatistics(store, QStringLiteral("2031-06-30"), {a, b}, {k});
    EXPECT_TRUE(stored.statsStored && stored.shiftsStored);
    const QString first = store.record(db, kDayStatsItem, QStringLiteral("1")).value_or(QString());
    // Only cells 0, 2 and 17 of the first row are filled. The blank name and the other blank cells
    // get no element, so the third tag is already 脱岗统计.
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(first, 1), QStringLiteral("编号"));
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(first, 2), QStringLiteral("出勤次数"));
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(first, 3), QStringLiteral("脱岗统计"));
    EXPECT_EQ(GetTagValue(store.record(db, kDayStatsItem, QStringLiteral("2")).value_or(QString()),
                          QStringLiteral("脱岗统计")),
              QStringLiteral("8.0"));
    EXPECT_EQ(GetTagValue(store.record(db, kDayShiftStatsItem, QStringLiteral("1")).value_or(QString()),
                          QStringLiteral("名称1")),
              QStringLiteral("早班"));

    // A second store replaces the items whole; a refused write is said per item.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>x</ERROR>"), 2);
    stored = StoreDayStatistics(store, QStringLiteral("2031-06-30"), {b}, {k});
    EXPECT_FALSE(stored.statsStored);
    EXPECT_TRUE(stored.shiftsStored);
    EXPECT_TRUE(store.record(db, kDayStatsItem, QStringLiteral("2")).has_value());  // as it was
    stored = StoreDayStatistics(store, QStringLiteral("2031-06-30"), {b}, {k});
    EXPECT_TRUE(stored.statsStored);
    // Two rows were stored before and one now. Record 2 has to disappear, otherwise an employee no
    // longer in the list would keep old figures.
    EXPECT_FALSE(store.record(db, kDayStatsItem, QStringLiteral("2")).has_value());
    EXPECT_EQ(GetTagValue(store.record(db, kDayStatsItem, QStringLiteral("1")).value_or(QString()),
                          QStringLiteral("编号")),
              QStringLiteral("B"));

    // The statistics' answer lost and the item not readable: not known, kept.
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    // The store carries out the write but answers with a timeout. The caller cannot tell this from
    // a lost write without reading the item back.
    store.scriptReplyAfterServing(cmd::kSetRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    // Exactly as many reads fail as the settling makes. The outcome stays open during the call,
    // and the reads work again by the time settleAll() runs.
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>无法连接服务器</ERROR>"), WriteSettleTiming().reads);
    UnconfirmedWrites pending = test::FreshWrites();
    stored = StoreDayStatistics(store, QStringLiteral("2031-06-30"), {a}, {k}, &pending);
    // Not stored and unconfirmed together mean the outcome is unknown, unlike the refusal above.
    // The write is kept in pending under its database and item until it can be checked.
    EXPECT_FALSE(stored.statsStored);
    EXPECT_TRUE(stored.statsUnconfirmed);
    EXPECT_TRUE(stored.shiftsStored);
    EXPECT_FALSE(stored.shiftsUnconfirmed);
    ASSERT_TRUE(pending.find(db, QString(), kDayStatsItem).has_value());
    EXPECT_TRUE(pending.settleAll(store));  // it stands
    WriteSettleTiming() = saved;

    // The request log is emptied first so that an empty log afterwards proves the point: a date
    // with a one-digit month is turned down before anything is sent.
    store.clearRequests();
    stored = StoreDayStatistics(store, QStringLiteral("2031-6-30"), {a}, {k});
    EXPECT_FALSE(stored.addressed);
    EXPECT_TRUE(store.requests().isEmpty());
    // The installed map is a local variable of this test, so the pointer has to be withdrawn
    // before the map goes out of scope.
    SetParaTexts(nullptr);
}

// The main check compares two runs: an employee's rows from the mixed day must equal those from a
// day holding only that employee's records. This guards any grouping or indexing by employee
// against taking in a neighbour's rows.
TEST(DayStatistics, EachEmployeeIsCountedFromItsOwnRecordsWhateverTheirPlaceInTheDay)
{
    // Clock and absence rows of three employees mixed, shifts grouped by
    // employee as the shift grid holds them; B's statistics row stands twice.
    Day day;
    day.employees = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("B")};
    day.shifts = {ShiftRow("A", "早班", "08:00:00", "12:00:00"), ShiftRow("A", "午班", "13:00:00", "17:00:00"),
                  ShiftRow("B", "早班", "08:00:00", "12:00:00"), ShiftRow("C", "早班", "08:00:00", "12:00:00"),
                  ShiftRow("C", "晚班", "18:00:00", "22:00:00")};
    day.clock = {ClockRow("B", "08:25:00", "上班", "迟到"),
                 ClockRow("A", "12:05:00", "下班"),
                 ClockRow("C", "07:00:00", "上班", "正常", QString(), "加班"),
                 ClockRow("A", "07:55:00", "上班"),
                 ClockRow("B", "07:40:00", "上班"),
                 ClockRow("A", "13:10:00", "上班", "迟到", "午班"),
                 ClockRow("C", "23:00:00", QString(), "正常", QString(), "加班"),
                 ClockRow("A", "16:30:00", "下班", "早退", "午班"),
                 ClockRow("B", "11:59:00", "下班")};
    day.absences = {AbsenceRow("C", "晚班", "事假", "1"), AbsenceRow("A", "午班", "迟到", "12"),
                    AbsenceRow("B", "早班", "病假", "0.5"), AbsenceRow("A", "早班", "出差", "1")};
    const DayStatistics whole = day.compute();
    ASSERT_EQ(whole.stats.size(), 4);

    // The loop stops at three because the fourth entry is B again, which by design does not equal
    // B computed alone.
    for (int e = 0; e < 3; ++e) {
        const QString number = day.employees[e];
        SCOPED_TRACE(number.toStdString());
        Day alone;
        alone.employees = {number};
        // The rows are copied in their original order, so only the other employees' rows are
        // missing and the two runs stay comparable.
        for (const QStringList& row : day.shifts)
            if (row[0] == number)
                alone.shifts.append(row);
        for (const QStringList& row : day.clock)
            if (row[revision_col::kNumber] == number)
                alone.clock.append(row);
        for (const QStringList& row : day.absences)
            if (row[1] == number)
                alone.absences.append(row);
        const DayStatistics own = alone.compute();
        EXPECT_EQ(whole.stats[e], own.stats[0]);
        EXPECT_EQ(whole.shifts[e], own.shifts[0]);
    }
    // B's earliest arrival counts: no lateness from the 08:25 one.
    EXPECT_EQ(Figures(whole.stats[1]),
              (F{{"出勤次数", "1"}, {"在岗时间", "4.3"}, {"工作时间", "4.0"}, {"病假次数", "1"},
                 {"病假天数", "0.5"}, {"脱岗统计", "4.0"}}));
    // The second row of B gets nothing.
    EXPECT_EQ(Figures(whole.stats[3]), (F{{"脱岗统计", "0.0"}}));
    EXPECT_EQ(whole.shifts[3].mid(2).join(QString()), QString());
}

// GridItemText must give the same text, character for character, as the slow way of setting each
// element in turn. The reference keeps SetTagValue as the authority for odd headers such as
// repeated, padded or empty names.
TEST(DayStatisticsStore, AnItemsTextReadsAsElementAfterElementSetOneByOne)
{
    // The reference: every non-empty cell set into its row, every row into
    // the item, one SetTagValue at a time.
    const auto reference = [](const QStringList& header, const QList<QStringList>& rows) {
        QString item;
        for (int i = 0; i < rows.size(); ++i) {
            QString value;
            for (int c = 0; c < header.size(); ++c) {
                // value(c) gives an empty string past the end of a short row. Emptiness is judged
                // after sanitising, so a cell with nothing left gets no element.
                const QString cell = tavo::SanitizeFieldText(rows[i].value(c));
                if (!cell.isEmpty())
                    value = tavo::ClientTag::SetTagValue(value, header[c], cell);
            }
            // An empty row adds nothing but still uses up its number, because the element name
            // comes from the row's place in the list.
            if (!value.isEmpty())
                item = tavo::ClientTag::SetTagValue(item, QString::number(i + 1), value);
        }
        return item;
    };
    struct Case {
        const char* what;
        QStringList header;
        QList<QStringList> rows;
    };
    QStringList stats(18);
    stats[0] = QStringLiteral("A");
    stats[2] = QStringLiteral("1");
    stats[17] = QStringLiteral("0.0");
    QStringList kinds(22);
    kinds[0] = QStringLiteral("B");
    kinds[2] = QStringLiteral("早<班>");
    kinds[3] = QStringLiteral("1.0");
    const QList<Case> cases = {
        {"the statistics", DayStatsHeaders(), {stats, QStringList(18), stats}},
        {"the shift kinds, brackets in a cell", DayShiftStatsHeaders(), {kinds}},
        {"no rows", DayStatsHeaders(), {}},
        {"only empty rows", DayStatsHeaders(), {QStringList(18), QStringList(3)}},
        {"short rows", DayStatsHeaders(), {{QStringLiteral("C")}, {QString(), QStringLiteral("丙")}}},
        {"a name twice, one blank-padded, one empty",
         {QStringLiteral("编号"), QStringLiteral(" 姓名 "), QString(), QStringLiteral("编号"), QStringLiteral("姓名")},
         {{QStringLiteral("1"), QString(), QStringLiteral("x"), QStringLiteral("2"), QStringLiteral("乙")},
          {QString(), QStringLiteral("甲"), QString(), QStringLiteral("3"), QString()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GridItemText(c.header, c.rows), reference(c.header, c.rows));
    }
    // A literal check that does not lean on the reference: the empty second row leaves a gap from
    // 1 to 3, and neighbouring elements are separated by a line break on both levels.
    EXPECT_EQ(GridItemText({QStringLiteral("编号"), QStringLiteral("姓名")},
                           {{QStringLiteral("A"), QStringLiteral("甲")}, {}, {QStringLiteral("B")}}),
              QStringLiteral("<1><编号>A</编号>\r\n<姓名>甲</姓名></1>\r\n<3><编号>B</编号></3>"));
}

// The expected value is worked out with QTime itself, so the test holds the computation to Qt's
// reading of odd texts and not to a list written by hand.
TEST(DayStatistics, ClockTimesAreReadAsTheTimeParserReadsThem)
{
    // The hours on duty from a clock-in at each text to 12:00:00: what
    // QTime makes of the text as "HH:mm:ss", else as "H:m:s", else none.
    for (const char* in : {"07:30:00", "00:00:01", "23:59:59", "7:30:0", "07:30", "07:60:00", "24:00:00", "7a:30:00",
                           "０7:30:00", " 7:30:00", "07:30:00 "}) {
        SCOPED_TRACE(in);
        const QString text = QString::fromUtf8(in);
        Day day;
        day.employees = {QStringLiteral("A")};
        // The period covers the whole day, so no clock-in text falls outside it.
        day.shifts = {ShiftRow("A", "早班", "00:00:00", "23:59:59")};
        day.clock = {ClockRow("A", text, "上班"), ClockRow("A", "12:00:00", "下班")};
        QTime at = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        if (!at.isValid())
            at = QTime::fromString(text, QStringLiteral("H:m:s"));
        // The seconds up to 12:00:00 are divided by 3600 and shown with one decimal: 07:30:00
        // gives 16200 / 3600 = 4.5. A text that neither format accepts, such as 07:30 without
        // seconds, must leave the figure blank.
        const QString expected =
            at.isValid() ? QString::number((12 * 3600 - at.msecsSinceStartOfDay() / 1000) / 3600.0, 'f', 1) : QString();
        EXPECT_EQ(Figures(day.compute().stats[0]).value(QStringLiteral("在岗时间")), expected == "0.0" ? "" : expected);
    }
}
