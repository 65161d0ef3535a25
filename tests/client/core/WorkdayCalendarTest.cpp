// The workday calendar's rules of adding and deleting: no server needed.
#include "tests/client/core/WorkdayTestSupport.h"

using namespace hostra;
using namespace hostra::test;

namespace {

using Row = WorkdayCalendar::Row;
using Added = WorkdayCalendar::AddResult;

// The rules of adding and deleting need no server.
class NullChannel : public CommandChannel {
public:
    // Answers each command as if there were no connection, so a rule that leaned on the server
    // would show up as a failing test.
    QString SendCommand(const QString&) override { return kNoConnectionReply; }
};

// Holds a calendar that works on its rows in memory only. Tests change it with add() and remove(),
// then compare the rows or the text that itemText() builds from them.
class CalendarRulesTest : public ::testing::Test {
protected:
    // Takes the dates in row order, so one comparison checks both the content and the sorting.
    QStringList dates() const
    {
        QStringList list;
        for (const Row& row : calendar.rows())
            list.append(row[WorkdayCalendar::Date]);
        return list;
    }

    // Members are built in the order declared: the api needs the channel, and the calendar needs
    // the api, parameters, clock and session.
    NullChannel channel;
    ServApi api{channel};
    ParameterSet parameters;
    FixedClock clock{QDateTime(QDate(2031, 4, 1), QTime(9, 0))};
    LoginSession session;
    WorkdayCalendar calendar{api, parameters, clock, session};
};

TEST_F(CalendarRulesTest, AddsInDateOrderAndRefusesDuplicates)
{
    EXPECT_EQ(calendar.add(QStringLiteral("法定假日"), D("2031-05-05"), kSunday), Added::Added);
    EXPECT_EQ(calendar.add(QStringLiteral("法定假日"), D("2031-05-01"), kSunday), Added::Added);
    int row = -1;
    // The 4th belongs between the 1st and the 5th already there, so the reported row is 1; the
    // December date below goes to the end, row 3.
    EXPECT_EQ(calendar.add(QStringLiteral("调休加班"), D("2031-05-04"), kMonday, &row), Added::Added);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(calendar.add(QStringLiteral("公司假日"), D("2031-12-31"), kSunday, &row), Added::Added);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(dates(), (QStringList{"2031-05-01", "2031-05-04", "2031-05-05", "2031-12-31"}));
    EXPECT_EQ(calendar.rows().at(1), (Row{QStringLiteral("调休加班"), QStringLiteral("2031-05-04"), kMonday}));
    EXPECT_TRUE(calendar.dirty());

    // The date alone makes a duplicate: note and weekday both differ here, yet the row is refused
    // and the first one keeps its note. An empty note or weekday is ignored instead.
    EXPECT_EQ(calendar.add(QStringLiteral("公司假日"), D("2031-05-05"), kMonday), Added::Duplicate);
    EXPECT_EQ(calendar.add(QString(), D("2031-06-01"), kMonday), Added::Ignored);
    EXPECT_EQ(calendar.add(QStringLiteral("公司假日"), D("2031-06-01"), QString()), Added::Ignored);
    EXPECT_EQ(calendar.rows().size(), 4);
    EXPECT_EQ(calendar.rows().at(2)[WorkdayCalendar::Note], QStringLiteral("法定假日"));
}

TEST_F(CalendarRulesTest, TypedMarkupIsDefusedBeforeItReachesARecord)
{
    // Half-width angle brackets become full-width ones already in the row, so the only real tags
    // in the item text are the calendar's own.
    calendar.add(QStringLiteral("<说明>假</说明>"), D("2031-05-01"), kSunday);
    EXPECT_EQ(calendar.rows().at(0)[WorkdayCalendar::Note], QStringLiteral("＜说明＞假＜/说明＞"));
    EXPECT_EQ(calendar.itemText(), QStringLiteral("<001><说明>＜说明＞假＜/说明＞</说明>\r\n<日期>2031-05-01</日期>\r\n"
                                                  "<换算星期>星期天</换算星期></001>"));
}

TEST_F(CalendarRulesTest, DeletingHandsTheCellsBackAndAddingRestoresTheRow)
{
    calendar.add(QStringLiteral("法定假日"), D("2031-05-01"), kSunday);
    const Row taken = calendar.remove(0);
    EXPECT_EQ(taken, (Row{QStringLiteral("法定假日"), QStringLiteral("2031-05-01"), kSunday}));
    EXPECT_TRUE(calendar.rows().isEmpty());
    // Removing from an empty calendar gives back an empty row.
    EXPECT_EQ(calendar.remove(0), Row{});
    // Cells 0 and 2 are the note and the weekday; the date goes in as a QDate, not as the cell's
    // text.
    EXPECT_EQ(calendar.add(taken[0], D("2031-05-01"), taken[2]), Added::Added);
    EXPECT_EQ(calendar.rows().size(), 1);
}

TEST_F(CalendarRulesTest, KeysCountRowsFromOneWithThreeDigits)
{
    for (int d = 1; d <= 3; ++d)
        calendar.add(QStringLiteral("公司假日"), QDate(2031, 5, d), kSunday);
    const QString text = calendar.itemText();
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(text, 1), QStringLiteral("001"));
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(text, 3), QStringLiteral("003"));
    // The inner call cuts out record 002, the outer one takes its date, so the second row must sit
    // under the second key.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(text, QStringLiteral("002")), QStringLiteral("日期")),
              QStringLiteral("2031-05-02"));
}

TEST_F(CalendarRulesTest, DateConditionIsOneEqualsRow)
{
    // A static call, so the condition depends on nothing but the date text passed in.
    EXPECT_EQ(WorkdayCalendar::DateCondition(QStringLiteral("2031-05-04")),
              QStringLiteral("<记录查询条件>\r\n<00>\r\n<关系>或者</关系>\r\n<对象>日期</对象>\r\n<条件>等于</条件>\r\n"
                             "<目标>2031-05-04</目标>\r\n</00>\r\n</记录查询条件>\r\n"));
}

}  // namespace
