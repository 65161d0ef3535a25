// The shift-period rule over shift rows as the employee record holds them.
#include "client/attendance/rules/ShiftPeriodRule.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Builds shift rows as tagged text, runs the shift-period rule on them at a given minute and
// weekday, and compares the outcome with tables of expected decisions. A test fills Row values,
// Shifts turns them into the text the rule parses, Decide adds the clock arguments, and Decision
// joins direction, status and method so one string comparison covers all three. The cases sit on
// the minutes either side of each band edge, so a bound moved by one minute fails. The tests share
// only the constant evening row, which they copy before changing it.
struct Row {
    QString name, start, end, early, late, method, mask;
};

// The 考勤时段 value of the rows, numbered "01" on.
QString Shifts(const QList<Row>& rows)
{
    QString text;
    int n = 0;
    for (const Row& r : rows) {
        // Two digits padded with zero, so the first row is tagged 01 and the tenth 10; the counter
        // rises before use because numbering starts at one.
        const QString tag = QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0'));
        QString value;
        const QList<QPair<QString, QString>> cells{
            {QStringLiteral("班次名称"), r.name},  {QStringLiteral("开始时间"), r.start},
            {QStringLiteral("可提前"), r.early},   {QStringLiteral("结束时间"), r.end},
            {QStringLiteral("可延迟"), r.late},    {QStringLiteral("考勤方式"), r.method},
            {QStringLiteral("星期设定"), r.mask}};
        // An empty cell is left out altogether instead of being written as an empty tag, so a Row
        // with an empty mask or method tests the rule on a missing tag.
        for (const auto& [cell, v] : cells) {
            if (!v.isEmpty())
                value += QStringLiteral("<%1>%2</%1>\r\n").arg(cell, v);
        }
        text += QStringLiteral("<%1>\r\n%2</%1>\r\n").arg(tag, value);
    }
    return text;
}

qint16 At(const char* hhmm)
{
    // Minutes since midnight: "13:39" gives 13 * 60 + 39 = 819. The text must hold a colon, since
    // the second part is read unchecked; the latest time, 23:59, is 1439 and fits 16 bits.
    const QStringList parts = QString::fromLatin1(hhmm).split(QLatin1Char(':'));
    return qint16(parts.at(0).toInt() * 60 + parts.at(1).toInt());
}

// Weekday 2 (Tuesday) unless said otherwise.
ShiftOutcome Decide(const QList<Row>& rows, const char* now, int weekday = 2, qint16 clockMinutes = -1)
{
    // The clock text gets zero seconds. A negative clockMinutes means the clock agrees with now; a
    // test passes its own value only to set the two apart.
    const QString text = QString::fromLatin1(now) + QStringLiteral(":00");
    return ShiftPeriodRule(At(now), weekday, Shifts(rows), text, clockMinutes < 0 ? At(now) : clockMinutes);
}

QString Decision(const ShiftOutcome& o)
{
    return o.direction + QLatin1Char('/') + o.status + QLatin1Char('/') + o.method;
}

// With 20 minutes before and 10 after, this row is open from 13:40 to 22:10. Its empty mask makes
// it apply Monday to Friday only, which the default Tuesday meets.
const Row kEvening{QStringLiteral("晚班"), QStringLiteral("14:00:00"), QStringLiteral("22:00:00"), QStringLiteral("20"),
                   QStringLiteral("10"),   QStringLiteral("常规"),     QString()};

}  // namespace

TEST(ShiftPeriodRule, LateUsesTheDelayToleranceAndEarlyTheAdvanceOne)
{
    // Each tolerance serves both bounds: 20 minutes before 14:00 open the on-time arrival and 20
    // before 22:00 the early leave, while the 10 after allow lateness until 14:10 and leaving
    // until 22:10. Between 14:11 and 21:39 the row is open but in no band, hence 工作中.
    const struct {
        const char* now;
        const char16_t* decision;
    } cases[] = {
        {"13:39", u"未知/正常/加班"}, {"13:40", u"上班/正常/常规"}, {"14:00", u"上班/正常/常规"},
        {"14:01", u"上班/迟到/常规"}, {"14:10", u"上班/迟到/常规"}, {"14:11", u"上班/工作中/常规"},
        {"21:39", u"上班/工作中/常规"}, {"21:40", u"下班/早退/常规"}, {"21:59", u"下班/早退/常规"},
        {"22:00", u"下班/正常/常规"}, {"22:10", u"下班/正常/常规"}, {"22:11", u"未知/正常/加班"},
    };
    for (const auto& c : cases) {
        const ShiftOutcome o = Decide({kEvening}, c.now);
        EXPECT_EQ(Decision(o), QString::fromUtf16(c.decision)) << c.now;
        // Outside the window row is 0 and the name must be empty, so the fallback can't carry over
        // the name of a row it passed.
        EXPECT_EQ(o.shiftName, o.row == 1 ? QStringLiteral("晚班") : QString()) << c.now;
    }
}

TEST(ShiftPeriodRule, TheChosenRowFillsTheFieldsAndNoRowGivesTheFallback)
{
    const ShiftOutcome chosen = Decide({kEvening}, "14:05");
    EXPECT_EQ(chosen.row, 1);
    EXPECT_EQ(chosen.start, QStringLiteral("14:00:00"));
    EXPECT_EQ(chosen.end, QStringLiteral("22:00:00"));
    EXPECT_EQ(chosen.early, QStringLiteral("20"));
    EXPECT_EQ(chosen.late, QStringLiteral("10"));
    // The row has no mask of its own, so the outcome shows the Monday-to-Friday default.
    EXPECT_EQ(chosen.weekMask, QStringLiteral("1111100"));

    // No rows at all and a row whose window excludes 09:00 must end alike. The seconds in 09:00:17
    // show that start and end are copied from the clock text, not rebuilt from the minutes.
    for (const QString& shifts : {QString(), Shifts({kEvening})}) {
        const ShiftOutcome none = ShiftPeriodRule(At("09:00"), 2, shifts, QStringLiteral("09:00:17"), At("09:00"));
        EXPECT_EQ(Decision(none), QStringLiteral("未知/正常/加班"));
        EXPECT_EQ(none.row, 0);
        EXPECT_EQ(none.shiftName, QString());
        EXPECT_EQ(none.start, QStringLiteral("09:00:17"));
        EXPECT_EQ(none.end, QStringLiteral("09:00:17"));
        EXPECT_EQ(none.early, QStringLiteral("10"));
        EXPECT_EQ(none.late, QStringLiteral("10"));
        EXPECT_EQ(none.weekMask, QStringLiteral("1111111"));
    }
}

TEST(ShiftPeriodRule, EveryDecidingMethodGivesTheSameBandsAndAnotherDecidesNothing)
{
    const struct {
        const char* now;
        const char16_t* decision;
    } cases[] = {{"07:30", u"上班/正常"}, {"08:00", u"上班/正常"}, {"08:01", u"上班/迟到"}, {"08:30", u"上班/迟到"},
                 {"08:31", u"上班/工作中"}, {"17:29", u"上班/工作中"}, {"17:30", u"下班/早退"},
                 {"17:59", u"下班/早退"}, {"18:00", u"下班/正常"}, {"18:30", u"下班/正常"}, {"18:31", u"未知/正常"},
                 {"07:29", u"未知/正常"}};
    // The method is left out of the comparison: a decided case returns the row's own, while 07:29
    // and 18:31 fall outside the window and return 加班.
    for (const char16_t* method : {u"常规", u"时间", u"倒班", u"登记"}) {
        const Row day{QStringLiteral("全天班"), QStringLiteral("08:00:00"), QStringLiteral("18:00:00"),
                      QStringLiteral("30"),     QStringLiteral("30"),       QString::fromUtf16(method), QString()};
        for (const auto& c : cases) {
            const ShiftOutcome o = Decide({day}, c.now);
            EXPECT_EQ(o.direction + QLatin1Char('/') + o.status, QString::fromUtf16(c.decision)) << c.now;
        }
    }
    // 弹性 (or no method): in the window, decided only by the second pass.
    for (const QString& method : {QStringLiteral("弹性"), QString()}) {
        Row flexible = kEvening;
        flexible.name = QStringLiteral("自由班");
        flexible.method = method;
        // These minutes would be on time, late, leaving early and leaving on time under a deciding
        // method; here all four give the same answer.
        for (const char* now : {"13:40", "14:05", "21:50", "22:10"}) {
            const ShiftOutcome o = Decide({flexible}, now);
            EXPECT_EQ(o.direction + QLatin1Char('/') + o.status, QStringLiteral("上班/工作中")) << now;
            EXPECT_EQ(o.shiftName, QStringLiteral("自由班"));
            EXPECT_EQ(o.method, method);
        }
        EXPECT_EQ(Decision(Decide({flexible}, "22:11")), QStringLiteral("未知/正常/加班"));
    }
}

TEST(ShiftPeriodRule, TheFirstDecidingRowWinsAndAnOpenRowOnlyInTheSecondPass)
{
    const Row morning{QStringLiteral("上午班"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00"),
                      QStringLiteral("30"),     QStringLiteral("30"),       QStringLiteral("常规"), QString()};
    const Row afternoon{QStringLiteral("下午班"), QStringLiteral("12:00:00"), QStringLiteral("18:00:00"),
                        QStringLiteral("30"),     QStringLiteral("30"),       QStringLiteral("常规"), QString()};
    // Noon is the morning row's on-time leave and also the afternoon row's on-time arrival; the
    // earlier row wins. It keeps winning until its tolerance ends at 12:30. At 12:31 the afternoon
    // row is past its own lateness band too, so it is taken as an open row.
    EXPECT_EQ(Decision(Decide({morning, afternoon}, "12:00")), QStringLiteral("下班/正常/常规"));
    EXPECT_EQ(Decide({morning, afternoon}, "12:20").shiftName, QStringLiteral("上午班"));
    EXPECT_EQ(Decide({morning, afternoon}, "12:31").shiftName, QStringLiteral("下午班"));

    // Row 01 is open at 10:00 but in no band; row 02 decides.
    const Row late{QStringLiteral("值班"), QStringLiteral("09:50:00"), QStringLiteral("20:00:00"),
                   QStringLiteral("5"),    QStringLiteral("15"),       QStringLiteral("常规"), QString()};
    // Ten minutes after 09:50 is within the 15 allowed, so row 02 is late, and a band in a later
    // row beats an earlier row that is merely open.
    const ShiftOutcome o = Decide({morning, late}, "10:00");
    EXPECT_EQ(Decision(o), QStringLiteral("上班/迟到/常规"));
    EXPECT_EQ(o.shiftName, QStringLiteral("值班"));
    EXPECT_EQ(o.row, 2);
    EXPECT_EQ(o.start, QStringLiteral("09:50:00"));
}

TEST(ShiftPeriodRule, AcrossMidnightTheBandsDoNotWrap)
{
    const Row night{QStringLiteral("夜班"), QStringLiteral("22:00:00"), QStringLiteral("06:00:00"),
                    QStringLiteral("10"),   QStringLiteral("10"),       QStringLiteral("倒班"), QStringLiteral("1111111")};
    // The window runs from 21:50 through midnight to 06:10, so 23:00 and 02:00 both count as
    // inside although the end is the smaller number.
    const struct {
        const char* now;
        const char16_t* decision;
    } cases[] = {{"21:50", u"上班/正常"}, {"22:00", u"上班/正常"}, {"22:01", u"上班/迟到"}, {"22:10", u"上班/迟到"},
                 {"23:00", u"上班/工作中"}, {"02:00", u"上班/工作中"}, {"05:50", u"下班/早退"},
                 {"05:59", u"下班/早退"}, {"06:00", u"下班/正常"}, {"06:10", u"下班/正常"}, {"06:11", u"未知/正常"},
                 {"21:49", u"未知/正常"}};
    for (const auto& c : cases) {
        const ShiftOutcome o = Decide({night}, c.now);
        EXPECT_EQ(o.direction + QLatin1Char('/') + o.status, QString::fromUtf16(c.decision)) << c.now;
    }
    const Row small{QStringLiteral("零点班"), QStringLiteral("00:05:00"), QStringLiteral("08:00:00"),
                    QStringLiteral("10"),     QStringLiteral("10"),       QStringLiteral("常规"), QStringLiteral("1111111")};
    // Ten minutes before 00:05 would be 23:55 of the day before; the band isn't carried back over
    // midnight, so 23:58 finds no row.
    EXPECT_EQ(Decision(Decide({small}, "23:58")), QStringLiteral("未知/正常/加班"));
    const Row empty{QStringLiteral("空班"), QStringLiteral("08:00:00"), QStringLiteral("08:00:00"),
                    QStringLiteral("30"),   QStringLiteral("30"),       QStringLiteral("常规"), QStringLiteral("1111111")};
    // Equal start and end make a shift without length, which decides nothing even at its exact
    // minute.
    EXPECT_EQ(Decision(Decide({empty}, "08:00")), QStringLiteral("未知/正常/加班"));
}

TEST(ShiftPeriodRule, TheWeekdayMaskIsFollowedByMondayToFriday)
{
    Row row = kEvening;
    // The rule reads the digit at the weekday's place in the row's mask with 1111100 appended. For
    // "11" that is 111111100, so day 3 and day 7 both find a 1; a mask of seven digits or more is
    // never affected by the appended part.
    const struct {
        const char16_t* mask;
        int weekday;
        bool applies;
    } cases[] = {{u"", 5, true},          {u"", 6, false},       {u"", 7, false},         {u"0000001", 7, true},
                 {u"0000001", 1, false},  {u"11", 2, true},      {u"11", 3, true},        {u"11", 7, true},
                 {u"1000000000", 1, true}, {u"1000000000", 2, false}};
    for (const auto& c : cases) {
        row.mask = QString::fromUtf16(c.mask);
        const ShiftOutcome o = Decide({row}, "14:00", c.weekday);
        EXPECT_EQ(o.row == 1, c.applies) << QString::fromUtf16(c.mask).toStdString() << " " << c.weekday;
        if (c.applies)
            EXPECT_EQ(o.weekMask, QString::fromUtf16(c.mask) + QStringLiteral("1111100"));
    }
}

TEST(ShiftPeriodRule, TolerancesRoundHalfToEvenAndMalformedBoundsTakeTheClock)
{
    Row row = kEvening;
    // A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The second value also
    // shows that a leading space and trailing text are accepted.
    row.late = QStringLiteral("2.5");  // 2 minutes late allowed
    EXPECT_EQ(Decision(Decide({row}, "14:02")), QStringLiteral("上班/迟到/常规"));
    EXPECT_EQ(Decision(Decide({row}, "14:03")), QStringLiteral("上班/工作中/常规"));
    row.late = QStringLiteral(" 3.5分");  // 4
    EXPECT_EQ(Decision(Decide({row}, "14:04")), QStringLiteral("上班/迟到/常规"));
    row.late = QStringLiteral("abc");  // 0: 22:00 only
    EXPECT_EQ(Decision(Decide({row}, "22:01")), QStringLiteral("未知/正常/加班"));
    row.late = QStringLiteral("99999999");  // kept inside 16 bits, no overflow
    EXPECT_EQ(Decision(Decide({row}, "23:59")), QStringLiteral("下班/正常/常规"));

    // A start written "8:00:00" stands for the clock's time: with the clock
    // in step, the row's window gives an on-time clock-in.
    Row sloppy = kEvening;
    sloppy.start = QStringLiteral("8:00:00");
    // In the case after this one the clock says 14:55, so the start becomes 14:55 and 15:00 is
    // five minutes late, within the ten allowed.
    EXPECT_EQ(Decision(Decide({sloppy}, "15:00")), QStringLiteral("上班/正常/常规"));
    // With the clock elsewhere, the bound follows the clock, not the text.
    EXPECT_EQ(Decision(Decide({sloppy}, "15:00", 2, At("14:55"))), QStringLiteral("上班/迟到/常规"));
}

TEST(ShiftPeriodRule, RowsEndAtTheFirstGap)
{
    QString shifts = Shifts({kEvening});
    // Row 02 is missing. Row 03 starts at exactly the minute asked and would give an on-time
    // arrival if it were read, so row 0 proves that reading stopped at the gap.
    shifts += QStringLiteral("<03>\r\n<班次名称>三号</班次名称>\r\n<开始时间>08:00:00</开始时间>\r\n"
                             "<结束时间>12:00:00</结束时间>\r\n<考勤方式>常规</考勤方式>\r\n</03>\r\n");
    const ShiftOutcome o = ShiftPeriodRule(At("08:00"), 2, shifts, QStringLiteral("08:00:00"), At("08:00"));
    EXPECT_EQ(o.row, 0);
    EXPECT_EQ(o.method, QStringLiteral("加班"));
}
