// The absence generation over small shift and clock tables: the outcome of
// each case, the limit rule, overtime standing in for a missing event, the
// rotating-shift relabel, the numbering of the rows, and each employee decided
// by its own records wherever they stand in the day.
#include "client/attendance/rules/AbsenceGeneration.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/ShiftGrid.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// The defaults make a plain full-day shift, 08:00 to 17:00 and valid today, so a test states just
// the fields its case turns on. Times and minutes are kept as text, the form the grid cells take.
struct Shift {
    QString number = QStringLiteral("0001");
    QString name = QStringLiteral("全天班");
    QString mode = QStringLiteral("常规");
    QString start = QStringLiteral("08:00:00");
    QString end = QStringLiteral("17:00:00");
    // The minutes the shift itself allows for leaving early, with late below as its twin for
    // arriving. They become the row's amount unless the typed limit is lower: 15 against a limit
    // of 30 gives 15, against 10 gives 10.
    QString early = QStringLiteral("15");
    QString late = QStringLiteral("20");
    // Becomes the amount of a row for a shift without records, written with one decimal: "1" comes
    // out as "1.0".
    QString factor = QStringLiteral("1");
    bool valid = true;
};

// The tests fill the members by position: time, direction, shift, mode. Number and mark stand last
// so that short lists leave them at their defaults. Every member is a string, so a changed order
// would still compile and put texts in the wrong cells.
struct Event {
    QString time;
    QString direction;
    QString shift = QStringLiteral("全天班");
    QString mode = QStringLiteral("常规");
    QString number = QStringLiteral("0001");
    // A record marked 删除 does not count for its shift: an employee with no other record is treated
    // as having none.
    QString mark;
};

// Cells are placed by position, so their order must follow ShiftGridHeaders(). The employee's name
// is made from the number, 0001 giving 员工0001, and the expected rows rely on that.
TextTable Shifts(const QList<Shift>& shifts)
{
    TextTable t;
    t.header = ShiftGridHeaders();
    for (const Shift& s : shifts)
        t.rows.append({s.number, QStringLiteral("员工") + s.number, s.name, s.mode, s.start, s.end, s.early, s.late,
                       QStringLiteral("1111111"), s.factor, s.valid ? QStringLiteral("有效") : QString(),
                       QStringLiteral("前厅部")});
    return t;
}

TextTable Clock(const QList<Event>& events)
{
    TextTable t;
    t.header = RevisionGridHeaders();
    for (const Event& e : events) {
        // The row gets the header's full width first, because the indexed writes below need cells
        // that exist. Columns not written stay empty.
        QStringList row(t.header.size());
        row[revision_col::kMark] = e.mark;
        row[revision_col::kNumber] = e.number;
        row[revision_col::kTime] = e.time;
        row[revision_col::kShiftName] = e.shift;
        // The mode goes in by a literal index while its neighbours use revision_col names, so a
        // change of the grid's columns has to be followed here by hand.
        row[8] = e.mode;
        row[revision_col::kDirection] = e.direction;
        t.rows.append(row);
    }
    return t;
}

// The late limit comes before the early one and the class last, while the struct takes the class
// first. Inputs("30", "10") therefore lowers the early limit only. Both defaults lie above the
// shift's own 15 and 20 minutes, which leaves the shift's minutes in force.
GenerationInputs Inputs(const QString& late = QStringLiteral("30"), const QString& early = QStringLiteral("30"),
                        const QString& defaultClass = QStringLiteral("事假"))
{
    return {defaultClass, late, early, QStringLiteral("王经理"), QStringLiteral("2031-07-01")};
}

// Class, amount and note of the only row, or "none".
QString Outcome(const AbsenceGeneration& g)
{
    if (g.absences.isEmpty())
        return QStringLiteral("none");
    // A non-fatal check: with several rows the test is marked failed but still goes on with the
    // first row's text. The index is valid because an empty list has returned above.
    EXPECT_EQ(g.absences.size(), 1);
    return g.absences[0][4] + QLatin1Char('|') + g.absences[0][5] + QLatin1Char('|') + g.absences[0][6];
}

}  // namespace

TEST(AbsenceGeneration, AnEmployeeWithoutRecordsOfTheAfternoonShiftGetsTheDefaultClassForIt)
{
    Shift morning;
    morning.name = QStringLiteral("早班");
    morning.end = QStringLiteral("12:00:00");
    morning.factor = QStringLiteral("0.5");
    // Copied after the morning's edits, so the half-day factor of 0.5 carries over; only the name
    // and the hours are then replaced.
    Shift afternoon = morning;
    afternoon.name = QStringLiteral("午班");
    afternoon.start = QStringLiteral("13:00:00");
    afternoon.end = QStringLiteral("17:00:00");
    // Both records name 早班, so they complete the morning and leave 午班 with none, although the
    // employee was there that day.
    Event in{QStringLiteral("07:55:00"), QStringLiteral("上班"), QStringLiteral("早班")};
    Event out{QStringLiteral("12:05:00"), QStringLiteral("下班"), QStringLiteral("早班")};
    const AbsenceGeneration g =
        GenerateAbsences(Shifts({morning, afternoon}), Clock({in, out}), Inputs("30", "30", QStringLiteral("病假")));
    ASSERT_EQ(g.absences.size(), 1);
    // The whole row is compared, to fix the column order: sequence, number, name, shift, class,
    // amount, note, reviser, date. The note repeats the default class, so it changes with the
    // input.
    EXPECT_EQ(g.absences[0], (QStringList{"1", "0001", "员工0001", "午班", "病假", "0.5", "没有任何考勤纪录,默认为病假",
                                          "王经理", "2031-07-01"}));
    EXPECT_TRUE(g.changes.isEmpty());
    EXPECT_FALSE(g.adjusted);
}

// Each case runs one shift with its own few records, so whatever row comes out belongs to that
// shift alone.
TEST(AbsenceGeneration, TheOutcomeOfOneShiftByItsRecordsAndLimits)
{
    struct Case {
        const char* what;
        Shift shift;
        QList<Event> events;
        GenerationInputs inputs;
        QString expected;
    };
    Shift timed;
    timed.mode = QStringLiteral("时间");
    Shift rotating;
    rotating.mode = QStringLiteral("倒班");
    Shift registered;
    registered.mode = QStringLiteral("登记");
    // An end earlier than the start makes the shift overnight. It keeps the default name, so the
    // records below do belong to it, yet a single one gives no row, where a day shift would get 早退
    // or 迟到.
    Shift night;
    night.start = QStringLiteral("22:00:00");
    night.end = QStringLiteral("06:00:00");
    Shift invalid;
    invalid.valid = false;
    const Event in{QStringLiteral("07:58:00"), QStringLiteral("上班")};
    const Event out{QStringLiteral("17:05:00"), QStringLiteral("下班")};
    Event markedIn = in;
    markedIn.mark = QStringLiteral("删除");
    // Same time and direction as the arrival that counts; only the shift name differs. This shows
    // that a record is matched to a shift of this kind by name and not by its time.
    Event otherShift = in;
    otherShift.shift = QStringLiteral("晚班");
    // The usual outcome of a missing departure: the shift's 15 minutes, since the typed limit of
    // 30 is higher. The note says which of the two figures was used.
    const QString early = QStringLiteral("早退|15|没有下班考勤纪录,默认为早退,使用时段中可提前分钟数");
    const QString late = QStringLiteral("迟到|20|没有上班考勤纪录,默认为迟到,使用时段中可延迟分钟数");
    const QString missing = QStringLiteral("事假|1.0|没有任何考勤纪录,默认为事假");
    // A limit replaces the shift's minutes when it is lower and above zero: 10 wins over 15, while
    // 0 and an empty limit count as no limit and leave 15. A missing departure goes by the early
    // limit, a missing arrival by the late one. The notes are compared literally, so the mix of
    // half-width and full-width commas matters.
    const Case cases[] = {
        {"both", Shift{}, {in, out}, Inputs(), QStringLiteral("none")},
        {"two arrivals and a departure", Shift{}, {in, in, out}, Inputs(), QStringLiteral("none")},
        {"arrival only", Shift{}, {in}, Inputs(), early},
        {"arrival only, limit 10", Shift{}, {in}, Inputs("30", "10"),
         QStringLiteral("早退|10|没有下班考勤纪录,默认为早退,使用限额分钟数")},
        {"arrival only, limit 10 typed full-width", Shift{}, {in}, Inputs("30", "１０"),
         QStringLiteral("早退|10|没有下班考勤纪录,默认为早退,使用限额分钟数")},
        {"arrival only, limit 0", Shift{}, {in}, Inputs("30", "0"), early},
        {"arrival only, limit empty", Shift{}, {in}, Inputs("30", ""), early},
        {"departure only", Shift{}, {out}, Inputs(), late},
        {"departure only, limit 5", Shift{}, {out}, Inputs("5", "30"),
         QStringLiteral("迟到|5|没有上班考勤纪录,默认为迟到,使用限额分钟数")},
        {"nothing", Shift{}, {}, Inputs(), missing},
        {"nothing, 登记", registered, {}, Inputs(), missing},
        {"nothing, 时间", timed, {}, Inputs(), QStringLiteral("none")},
        {"nothing, 倒班", rotating, {}, Inputs(), QStringLiteral("none")},
        {"marked records only", Shift{}, {markedIn}, Inputs(), missing},
        {"records of another shift only", Shift{}, {otherShift}, Inputs(), missing},
        {"a shift not valid today", invalid, {}, Inputs(), QStringLiteral("none")},
        {"overnight, arrival only", night, {in}, Inputs(), QStringLiteral("none")},
        {"overnight, departure only", night, {out}, Inputs(), QStringLiteral("none")},
        {"undecided", Shift{}, {{QStringLiteral("12:00:00"), QStringLiteral("未知")}}, Inputs(),
         QStringLiteral("事假|0.5|不能判断上班下班,有中途考勤纪录，默认事假,应该确定")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(GenerateAbsences(Shifts({c.shift}), Clock(c.events), c.inputs)), c.expected) << c.what;

    // The allowance is taken in whole minutes, a half to the even neighbour.
    Shift halves;
    halves.early = QStringLiteral("12.5");
    // The limit of 30 is out of play here, so the amount is the rounded allowance. Rounding halves
    // upwards would give 13 for 12.5.
    EXPECT_EQ(Outcome(GenerateAbsences(Shifts({halves}), Clock({in}), Inputs())).section('|', 1, 1), "12");
    // The counterpart to the case above: cutting off the fraction would give 13 for 13.5, so the
    // two together admit only rounding to the even neighbour.
    halves.early = QStringLiteral("13.5");
    EXPECT_EQ(Outcome(GenerateAbsences(Shifts({halves}), Clock({in}), Inputs())).section('|', 1, 1), "14");
}

TEST(AbsenceGeneration, OvertimeBeforeTheStartCompletesAShiftThatHasADeparture)
{
    // The record names neither a direction nor a shift. Only its mode, 加班, and its time before
    // 08:00 let it serve as the arrival.
    Event overtime{QStringLiteral("07:30:00"), QString(), QString(), QStringLiteral("加班")};
    const Event out{QStringLiteral("17:05:00"), QStringLiteral("下班")};
    AbsenceGeneration g = GenerateAbsences(Shifts({Shift{}}), Clock({overtime, out}), Inputs());
    EXPECT_TRUE(g.absences.isEmpty());
    // A change addresses its cell by the row's index in the clock table: row 0, the overtime
    // record, is to get the direction 上班. Filling in a direction is no relabelling, hence the
    // empty list below.
    EXPECT_EQ(g.changes, (QList<ClockCellChange>{{0, revision_col::kDirection, QStringLiteral("上班")}}));
    EXPECT_TRUE(g.relabelled.isEmpty());

    // Exactly at the start it does not count as before.
    overtime.time = QStringLiteral("08:00:00");
    g = GenerateAbsences(Shifts({Shift{}}), Clock({overtime, out}), Inputs());
    // With the overtime not counted, the shift has a departure only and gets the late row.
    EXPECT_EQ(Outcome(g).section('|', 0, 0), QStringLiteral("迟到"));
    EXPECT_TRUE(g.changes.isEmpty());

    // Late overtime after the end stands in for the departure.
    const Event in{QStringLiteral("07:58:00"), QStringLiteral("上班")};
    const Event after{QStringLiteral("19:00:00"), QStringLiteral("下班"), QString(), QStringLiteral("加班")};
    g = GenerateAbsences(Shifts({Shift{}}), Clock({in, after}), Inputs());
    EXPECT_TRUE(g.absences.isEmpty());

    // Overtime alone is no record of the shift.
    g = GenerateAbsences(Shifts({Shift{}}), Clock({overtime, after}), Inputs());
    // The overtime record still holds the 08:00 set further up. Neither it nor the 19:00 one names
    // the shift, so the shift counts as having no records and gets the full-day default.
    EXPECT_EQ(Outcome(g), QStringLiteral("事假|1.0|没有任何考勤纪录,默认为事假"));
    EXPECT_TRUE(g.changes.isEmpty());
}

TEST(AbsenceGeneration, ARotatingArrivalUnderTheWrongShiftIsRelabelledAndTheRunAsksForAnother)
{
    Shift x;
    x.name = QStringLiteral("X班");
    x.mode = QStringLiteral("倒班");
    x.end = QStringLiteral("16:00:00");
    // Y keeps X's mode and its 08:00 start and differs in name and end. An arrival at 07:58
    // therefore suits both shifts, and only the departure at 20:05 tells which one was worked.
    Shift y = x;
    y.name = QStringLiteral("Y班");
    y.end = QStringLiteral("20:00:00");
    const Event arrival{QStringLiteral("07:58:00"), QStringLiteral("上班"), QStringLiteral("X班"), x.mode};
    const Event departure{QStringLiteral("20:05:00"), QStringLiteral("下班"), QStringLiteral("Y班"), x.mode};
    const AbsenceGeneration g = GenerateAbsences(Shifts({x, y}), Clock({arrival, departure}), Inputs());
    // X becomes a shift without records (倒班: no row); Y then pairs.
    EXPECT_TRUE(g.absences.isEmpty());
    // Row 0 is the arrival: it takes the name its departure carries, after which Y has both
    // records.
    EXPECT_EQ(g.changes, (QList<ClockCellChange>{{0, revision_col::kShiftName, QStringLiteral("Y班")}}));
    EXPECT_EQ(g.relabelled, QList<int>{0});
    EXPECT_TRUE(g.adjusted);

    // A shift of the same end: the departure takes this shift's name.
    Shift z = x;
    z.name = QStringLiteral("Z班");
    // Z starts at 06:00 but ends at 16:00 like X. The arrival at 07:58 stays with X, and this time
    // the departure, clock row 1, is the record renamed.
    z.start = QStringLiteral("06:00:00");
    const Event early{QStringLiteral("16:02:00"), QStringLiteral("下班"), QStringLiteral("Z班"), x.mode};
    const AbsenceGeneration h = GenerateAbsences(Shifts({x, z}), Clock({arrival, early}), Inputs());
    EXPECT_EQ(h.changes, (QList<ClockCellChange>{{1, revision_col::kShiftName, QStringLiteral("X班")}}));
    EXPECT_EQ(h.relabelled, QList<int>{1});
    // Z has lost its record and is decided as a shift without any (倒班: no row).
    EXPECT_TRUE(h.absences.isEmpty());
}

TEST(AbsenceGeneration, RowsAreNumberedInShiftGridOrder)
{
    Shift a;
    Shift b;
    b.number = QStringLiteral("0002");
    Shift c;
    c.number = QStringLiteral("0003");
    c.mode = QStringLiteral("时间");
    Shift d;
    d.number = QStringLiteral("0004");
    const AbsenceGeneration g = GenerateAbsences(Shifts({a, b, c, d}), Clock({}), Inputs());
    // The 时间 shift of 0003 gets no row without records, and the count does not skip a number for
    // it: 0004 follows as 3.
    ASSERT_EQ(g.absences.size(), 3);
    QStringList seq, numbers;
    for (const QStringList& row : g.absences) {
        seq << row[0];
        numbers << row[1];
    }
    EXPECT_EQ(seq, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(numbers, (QStringList{"0001", "0002", "0004"}));
}

namespace {

// The rows of a table that belong to one employee, and where they stand.
struct OwnRows {
    TextTable table;
    // Runs parallel to table.rows: at[i] is the index in the full table of the row now standing at
    // i.
    QList<int> at;
};

// Keeps the rows in their original order, so an order that matters within one employee's records
// is not disturbed. The column is a parameter because the shift and clock tables hold the number
// in different places.
OwnRows RowsOf(const TextTable& table, int numberCol, const QString& number)
{
    OwnRows own;
    own.table.header = table.header;
    for (int r = 0; r < table.rows.size(); ++r) {
        if (table.rows[r][numberCol] == number) {
            own.table.rows.append(table.rows[r]);
            own.at.append(r);
        }
    }
    return own;
}

}  // namespace

// The day is generated once as a whole and once per employee with only that employee's rows. Both
// must agree, which fails as soon as one employee's records influence another's result.
TEST(AbsenceGeneration, EachEmployeeIsDecidedByItsOwnRecordsWhateverTheirPlaceInTheDay)
{
    // 0001: a rotating arrival relabelled by its departure; 0002, listed
    // first, holds a shift of the departure's name that ends with 0001's
    // arrival shift (0001's own would relabel the departure instead); 0003
    // pairs an overtime arrival; 0004 has two arrivals, the later one kept;
    // 0005 has no record at all.
    Shift x;
    x.name = QStringLiteral("X班");
    x.mode = QStringLiteral("倒班");
    x.end = QStringLiteral("16:00:00");
    Shift y = x;
    y.name = QStringLiteral("Y班");
    y.end = QStringLiteral("20:00:00");
    Shift other = y;
    other.number = QStringLiteral("0002");
    other.start = QStringLiteral("09:00:00");
    other.end = QStringLiteral("16:00:00");
    Shift third;
    third.number = QStringLiteral("0003");
    Shift fourth;
    fourth.number = QStringLiteral("0004");
    Shift fifth;
    fifth.number = QStringLiteral("0005");
    const TextTable shifts = Shifts({other, x, y, third, fourth, fifth});
    const auto event = [](const char* number, const char* time, const char* direction, const QString& shift,
                          const QString& mode = QStringLiteral("常规")) {
        // The four texts go in by position; the number lies behind them in Event and is set on its
        // own.
        Event e{QString::fromUtf8(time), QString::fromUtf8(direction), shift, mode};
        e.number = QString::fromUtf8(number);
        return e;
    };
    const QString allDay = QStringLiteral("全天班");
    // The employees' rows are interleaved and not in order of time. 0001, for example, holds rows
    // 1 and 6, and 0003 holds rows 0 and 5.
    const TextTable clock = Clock({event("0003", "07:30:00", "", QString(), QStringLiteral("加班")),
                                   event("0001", "07:58:00", "上班", QStringLiteral("X班"), x.mode),
                                   event("0004", "08:10:00", "上班", allDay),
                                   event("0002", "08:00:00", "上班", QStringLiteral("Y班"), x.mode),
                                   event("0004", "08:20:00", "上班", allDay),
                                   event("0003", "17:05:00", "下班", allDay),
                                   event("0001", "20:05:00", "下班", QStringLiteral("Y班"), x.mode),
                                   event("0004", "17:30:00", "下班", allDay)});

    const AbsenceGeneration whole = GenerateAbsences(shifts, clock, Inputs());
    QList<QStringList> expected;
    QList<ClockCellChange> changes;
    QList<int> relabelled;
    // Follows the employees' order in the shift table, 0002 first, because the whole run's rows
    // and changes come out in that order and are compared as lists.
    for (const char* number : {"0002", "0001", "0003", "0004", "0005"}) {
        const QString n = QString::fromUtf8(number);
        const OwnRows own = RowsOf(clock, revision_col::kNumber, n);
        const AbsenceGeneration alone = GenerateAbsences(RowsOf(shifts, 0, n).table, own.table, Inputs());
        // The sequence number is cut off, since a run for one employee starts again at 1.
        for (const QStringList& row : alone.absences)
            expected.append(row.mid(1));
        // Rows in these changes count within the employee's own table and are mapped back to the
        // day's: for 0001, row 0 becomes at[0], which is 1.
        for (const ClockCellChange& change : alone.changes)
            changes.append({own.at[change.row], change.col, change.text});
        for (int row : alone.relabelled)
            relabelled.append(own.at[row]);
    }
    QList<QStringList> got;
    for (const QStringList& row : whole.absences)
        got.append(row.mid(1));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(whole.changes, changes);
    EXPECT_EQ(whole.relabelled, relabelled);
    // What the day holds: 0001 relabelled, 0002 leaving early, 0005 absent;
    // 0003 and 0004 complete.
    EXPECT_EQ(relabelled, QList<int>{1});
    // Fixed values besides the comparison, which two equally wrong runs would also pass. 0001's
    // change comes before 0003's although its clock row is the higher one, because the order is
    // that of the shift table.
    EXPECT_EQ(changes, (QList<ClockCellChange>{{1, revision_col::kShiftName, QStringLiteral("Y班")},
                                              {0, revision_col::kDirection, QStringLiteral("上班")}}));
    ASSERT_EQ(got.size(), 2);
    // 0002 has an arrival under Y班 and no departure of its own. The Y班 departure of 0001 does not
    // fill the gap, so the row is 早退.
    EXPECT_EQ(got[0].mid(0, 4), (QStringList{"0002", "员工0002", "Y班", "早退"}));
    EXPECT_EQ(got[1].mid(0, 4), (QStringList{"0005", "员工0005", "全天班", "事假"}));
}
