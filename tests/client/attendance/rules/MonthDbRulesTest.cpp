// The month databases' pure rules: numbers as the report reads them, the
// month list of a range, the condition rows and the column rules of the three
// record lists.
#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/common/rules/QueryCondition.h"
#include "client/core/ParameterSet.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Checks the month rules as plain functions, with no server or store: parsing numbers, naming the
// month files of a date range, building condition rows and turning a record's tags into list
// cells. The condition tests go a full circle: rows are built as text, wrapped, then parsed back
// by ReadConditionText, so builder and reader are held to the same format. Only the month list
// test needs this fixture, because the folder in its paths comes from the parameter texts that
// SetUp installs.
class MonthDbRules : public ::testing::Test {
protected:
    void SetUp() override { SetParaTexts(&texts); }
    // The installed pointer aims at a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    void TearDown() override { SetParaTexts(nullptr); }
    ParameterTextMap texts;
};

QList<tavo::ConditionRow> Rows(const QString& rows)
{
    return ReadConditionText(WrapConditions(rows));
}

// The user rows numbered from 02, read after the two date-range rows.
QList<tavo::ConditionRow> UserRowsAfterDates(const QString& rows)
{
    // The date range takes the first two rows, so dropping them leaves the user rows starting at
    // index 0.
    return Rows(DateRangeRows(QDate(2009, 1, 1), QDate(2009, 1, 31)) + rows).mid(2);
}

}  // namespace

TEST(MonthDbNumbers, WholeNumbersRoundHalvesToEvenAndRefuseWords)
{
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {{"2", 2},       {"2.5", 2},         {"1.5", 2},   {"0.5", 0},        {" 3.5 ", 4},
                 {"-1.5", -2},   {"2.6", 3},         {"", std::nullopt}, {"迟开会", std::nullopt},
                 {"4小时", std::nullopt}, {"2.5abc", std::nullopt}};
    // A half goes to the even neighbour: 1.5 and 2.5 both give 2, 3.5 gives 4. Text after the
    // digits refuses the whole value, and nullopt keeps "no number" apart from a real 0, which
    // "0.5" yields.
    for (const auto& c : cases)
        EXPECT_EQ(WholeNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(MonthDbNumbers, TheLeadingNumberOfAText)
{
    // Unlike WholeNumber, this keeps the fraction and ignores what follows the digits. Text
    // without a leading number gives 0.0, so a caller cannot tell it from a written zero.
    EXPECT_EQ(LeadingNumber(QStringLiteral("4小时")), 4.0);
    EXPECT_EQ(LeadingNumber(QStringLiteral("2.5小时")), 2.5);
    EXPECT_EQ(LeadingNumber(QStringLiteral("小时")), 0.0);
    EXPECT_EQ(LeadingNumber(QString()), 0.0);
}

TEST_F(MonthDbRules, TheMonthListHoldsTheCalendarMonthsOfTheRange)
{
    const struct {
        const char* name;
        QDate first, last;
        QStringList months;  // yyMM
    } cases[] = {
        {"one month", QDate(2009, 1, 1), QDate(2009, 1, 31), {"0901"}},
        {"across a new year", QDate(2025, 12, 15), QDate(2026, 2, 3), {"2512", "2601", "2602"}},
        {"a whole year from March", QDate(2026, 3, 1), QDate(2027, 2, 28),
         {"2603", "2604", "2605", "2606", "2607", "2608", "2609", "2610", "2611", "2612", "2701", "2702"}},
        {"into a new century", QDate(2099, 11, 30), QDate(2100, 1, 1), {"9911", "9912", "0001"}},
        // The days do not count, the months do.
        {"a first day after the last in one month", QDate(2009, 1, 20), QDate(2009, 1, 5), {"0901"}},
        {"a first month after the last", QDate(2009, 3, 1), QDate(2009, 2, 28), {}},
        {"no first day", QDate(), QDate(2009, 2, 28), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        // The default folder applies here because the texts hold no KqxxPath yet; the override
        // below must therefore come after this loop.
        for (const QString& month : c.months)
            expected.append(QStringLiteral("Kqxx\\") + month + QStringLiteral(".rvl"));
        EXPECT_EQ(BuildMonthList(c.first, c.last), expected);
    }
    // The value replaces the folder as it stands, so it has to bring its own trailing backslash.
    texts.set(QStringLiteral("KqxxPath"), QStringLiteral("考勤\\"));
    EXPECT_EQ(BuildMonthList(QDate(2031, 5, 1), QDate(2031, 5, 6)), QStringList{QStringLiteral("考勤\\3105.rvl")});
}

TEST(MonthDbConditions, TheDateRangeSelectsRecordNamesFromAfterTheFirstMidnightToTheLastDay)
{
    const QList<tavo::ConditionRow> rows = Rows(DateRangeRows(QDate(2009, 1, 2), QDate(2009, 1, 31)));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].relation, QStringLiteral("并且"));
    EXPECT_EQ(rows[0].field, QStringLiteral("记录名"));
    EXPECT_EQ(rows[0].word, QStringLiteral("大于"));
    // The name is yyMMddHHmmss and the comparison is strict, so a record at exactly 00:00:00 on
    // January 2 is left out and 090102000001 is the first one taken.
    EXPECT_EQ(rows[0].target, QStringLiteral("090102000000"));
    EXPECT_EQ(rows[1].word, QStringLiteral("不大于"));
    // Hour 30 lies past any real time: 090131235959 is still inside, while 090201000000 is already
    // greater.
    EXPECT_EQ(rows[1].target, QStringLiteral("090131300000"));
}

TEST(MonthDbConditions, UserRowsEndAtTheFirstRowWithoutObjectAndCannotForgeRows)
{
    const QList<QStringList> grid = {
        {"关系", "对象", "条件", "目标"},
        {"", "所在部门", "等于", "前厅部"},
        {"或者", "姓名", "包含", "张</目标></02><03><对象>编号"},
        {"", "", "", ""},
        {"并且", "编号", "等于", "0009"}};
    // The first grid row holds captions and is skipped. The blank fourth row ends the reading, so
    // the 0009 row after it never becomes a condition.
    const QString rows = UserConditionRows(grid, 2);
    const QList<tavo::ConditionRow> read = UserRowsAfterDates(rows);
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(rows.startsWith(QStringLiteral("<02>")));
    EXPECT_TRUE(rows.contains(QStringLiteral("<03>")));
    EXPECT_FALSE(rows.contains(QStringLiteral("<关系></关系>")));  // an empty relation is left out
    EXPECT_EQ(read[0].field, QStringLiteral("所在部门"));
    EXPECT_EQ(read[0].target, QStringLiteral("前厅部"));
    EXPECT_EQ(read[1].relation, QStringLiteral("或者"));
    // Angle brackets in a target turn full-width, so the typed closing tag cannot end the field
    // and open a row of its own.
    EXPECT_EQ(read[1].target, QStringLiteral("张＜/目标＞＜/02＞＜03＞＜对象＞编号"));

    // The lists give a row without relation the one that keeps it effective.
    const QList<tavo::ConditionRow> listed = UserRowsAfterDates(UserConditionRows(grid, 2, kListRowRelation));
    // The third argument fills only a missing relation; the second row keeps its own 或者.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].relation, QStringLiteral("并且"));
    EXPECT_EQ(listed[1].relation, QStringLiteral("或者"));

    EXPECT_TRUE(UserConditionRows({grid.first()}, 0).isEmpty());
    // Numbers end at 99.
    QList<QStringList> many = {grid.first()};
    // 120 rows are more than two-digit numbers can hold. Starting at 02 leaves 02 to 99, which is
    // 98 rows; starting at 00 leaves 100. The rest are dropped.
    for (int i = 0; i < 120; ++i)
        many.append({"或者", "编号", "等于", QString::number(i)});
    EXPECT_EQ(UserRowsAfterDates(UserConditionRows(many, 2)).size(), 98);
    EXPECT_EQ(Rows(UserConditionRows(many, 0)).size(), 100);
}

TEST(MonthDbLists, EachListFillsItsColumnsByTheHeaderOfColumnSeven)
{
    const QString clockOut = QStringLiteral(
        "<编号>0001</编号><姓名>张三</姓名><所在部门>前厅部</所在部门><照片>090105170000.JPG</照片>"
        "<日期>2009-01-05</日期><下班时间>17:00:00</下班时间><离开时间>19:00:00</离开时间><早退>%1</早退>"
        "<备注>%2</备注>");
    const MonthListKind& out = ClockOutListKind();
    // With 否 for leaving early, the remark "2" is shown as overtime hours; the 是 record below
    // shows its worded remark unchanged.
    EXPECT_EQ(MonthListRow(out.headers, out.tags, clockOut.arg(QStringLiteral("否"), QStringLiteral("2"))),
              (QStringList{"0001", "张三", "前厅部", "090105170000.JPG", "2009-01-05", "17:00:00", "19:00:00", "否",
                           "加班2小时"}));
    EXPECT_EQ(MonthListRow(out.headers, out.tags, clockOut.arg(QStringLiteral("是"), QStringLiteral("迟开会"))).last(),
              QStringLiteral("迟开会"));

    const MonthListKind& in = ClockInListKind();
    const QStringList late = MonthListRow(
        in.headers, in.tags,
        QStringLiteral("<编号>0002</编号><应到时间>08:00:00</应到时间><实到时间>08:10:00</实到时间><迟到>是</迟到>"));
    // Tags absent from the record leave empty cells, so the row keeps its nine columns and later
    // values stay under their headers.
    EXPECT_EQ(late, (QStringList{"0002", "", "", "", "", "08:00:00", "08:10:00", "是", ""}));

    const MonthListKind& absence = AbsenceListKind();
    EXPECT_EQ(absence.headers.at(4), QStringLiteral("缺勤天数"));
    const struct {
        const char* days;
        const char* cell;
    } dayCases[] = {{"2", "2天"}, {"4小时", "4小时"}, {"", "天"}};
    // A bare number gets the day mark, a value already in hours stays as written, and an empty one
    // leaves the mark alone.
    for (const auto& c : dayCases) {
        const QString value = QStringLiteral("<编号>0003</编号><缺勤事由>请假</缺勤事由><天数>%1</天数><批准人>王经理</批准人>")
                                  .arg(QString::fromUtf8(c.days));
        const QStringList row = MonthListRow(absence.headers, absence.tags, value);
        EXPECT_EQ(row.at(4), QString::fromUtf8(c.cell)) << c.days;
        EXPECT_EQ(row.at(7), QStringLiteral("王经理"));
    }
    // A failed read: empty cells, except the day mark of the absence list.
    EXPECT_EQ(MonthListRow(absence.headers, absence.tags, QStringLiteral("<ERROR>记录不存在</ERROR>")),
              (QStringList{"", "", "", "", "天", "", "", "", ""}));
    // Another header fills nothing.
    QStringList other = in.headers;
    // Index 7, counted from zero, selects the filling rule. With an unknown caption there, even
    // the 编号 present in the record stays out of its cell.
    other[7] = QStringLiteral("状态");
    EXPECT_EQ(MonthListRow(other, in.tags, clockOut.arg(QStringLiteral("否"), QStringLiteral("2"))), QStringList(9));
}
