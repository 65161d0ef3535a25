// The rules behind the common result grid and the common query window.
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CmnGrdRules.h"
#include "client/common/ui/CmnQueryRules.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

// Each word the grid waits on has its own interval, and text that matches none of them exactly
// gives 0.
TEST(CmnGrdRules, CommandWordsAndTheirIntervals)
{
    EXPECT_EQ(CommandInterval("Fresh"), 500);
    EXPECT_EQ(CommandInterval("Check"), 500);
    EXPECT_EQ(CommandInterval("Wait"), 1000);
    EXPECT_EQ(CommandInterval("Show"), 200);
    // The match is exact: "check" fails on its case and "Wait " on its trailing space, so neither
    // inherits the interval of the word it resembles.
    for (const char* other : {"", "Abort", "check", "Wait "})
        EXPECT_EQ(CommandInterval(QString::fromLatin1(other)), 0) << other;
}

TEST(CmnGrdRules, AlignmentCycleOfFiveClicks)
{
    QString entry = QStringLiteral("金额");
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        // Each result is fed back in as the next input, so the five passes walk the whole cycle:
        // the old suffix is replaced, not added to, and the fifth click leaves the bare caption
        // the loop began with.
        entry = NextAlignmentEntry(entry);
        seen << entry;
    }
    EXPECT_EQ(seen, QStringList({"金额->", "金额<-", "金额<>", "金额 -", "金额"}));
    // An entry without a caption still takes the first suffix of the cycle.
    EXPECT_EQ(NextAlignmentEntry(QString()), "->");
}

TEST(CmnGrdRules, GetCellValueKeepsDigitsAndPoints)
{
    // Text with digits loses everything but its digits and points, so "-5" becomes 5 and "1,234"
    // becomes 1234. What remains is read up to a second point: "1.2.3" gives 1.2, and "..5" stops
    // before its digit and gives 0. Text with neither digits nor points counts as its number of
    // characters, 3 for "abc" and 2 for "房间".
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"12", 12}, {u"¥30.5", 30.5}, {u"abc", 3}, {u"-5", 5}, {u"1.2.3", 1.2},
        {u"", 0},    {u"1,234", 1234}, {u"房间", 2},  {u"..5", 0}, {u"A3.50元", 3.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GetCellValue(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(CmnGrdRules, NumberPatterns)
{
    EXPECT_EQ(FormatNumber(150.5, "#0.00"), "150.50");
    EXPECT_EQ(FormatNumber(0, "#0.00"), "0.00");
    EXPECT_EQ(FormatNumber(15.1666, "#0.00"), "15.17");
    // Halves round away from zero on both sides; rounding to even would give 2 and -2 here.
    EXPECT_EQ(FormatNumber(2.5, "#0"), "3");
    EXPECT_EQ(FormatNumber(-2.5, "#0"), "-3");
    EXPECT_EQ(FormatNumber(1234567.891, "#,##0.00"), "1,234,567.89");
    EXPECT_EQ(PlainNumber(45.5), "45.5");
    EXPECT_EQ(PlainNumber(300), "300");
    // As a double this sum is slightly above 0.3, and the plain form must not show that tail.
    EXPECT_EQ(PlainNumber(0.1 + 0.2), "0.3");
}

TEST(CmnGrdRules, StatisticsOfAMixedColumn)
{
    FlexGrid grid;
    // The amounts count as 12, 30.5 and, for "abc", its length 3. That makes the sum 45.5 and the
    // average 45.5 / 3 = 15.1666, shown as 15.17; it also makes "abc" the smallest cell.
    FillGrid(grid, {{"房号", "金额"}, {"101", "12"}, {"102", "¥30.5"}, {"103", "abc"}});
    const ColumnStatistics s = ComputeColumnStatistics(grid, 1);
    EXPECT_EQ(s.cols, 2);
    EXPECT_EQ(s.rows, 3);
    EXPECT_EQ(s.largest, "¥30.5");
    EXPECT_EQ(s.smallest, "abc");
    EXPECT_DOUBLE_EQ(s.sum, 45.5);
    EXPECT_EQ(s.average, "15.17");
}

TEST(CmnGrdRules, StatisticsTiesKeepTheUpperCell)
{
    FlexGrid grid;
    // The cells count as 1, 9, 9 and 1, so both extremes are tied and only the order of the rows
    // decides. The result is the cell's text, which is how the test can tell the tied cells apart.
    FillGrid(grid, {{"金额"}, {"1"}, {"¥9"}, {"9元"}, {"-1"}});
    const ColumnStatistics s = ComputeColumnStatistics(grid, 0);
    EXPECT_EQ(s.largest, "¥9");
    EXPECT_EQ(s.smallest, "1");  // "-1" counts 1 as well, below it

    FlexGrid captionOnly;
    FillGrid(captionOnly, {{"金额"}});
    EXPECT_EQ(ComputeColumnStatistics(captionOnly, 0).rows, 0);
}

TEST(CmnGrdRules, SetTotalAddsThenRefreshesTheTotalRow)
{
    FlexGrid grid;
    FillGrid(grid, {{"房号", "金额", "押金"}, {"101", "100", "20"}, {"102", "50.5", "30"}});
    SetTotal(grid, "金额,押金", "#0.00");
    ASSERT_EQ(grid.Rows(), 4);
    // Column starts below the caption row unless a third argument names another first row.
    EXPECT_EQ(Column(grid, 0), QStringList({"101", "102", "合计"}));
    EXPECT_EQ(grid.TextMatrix(3, 1), "150.50");
    EXPECT_EQ(grid.TextMatrix(3, 2), "50.00");

    grid.SetTextMatrix(1, 1, "200");
    // The second call must recognise its own 合计 row, refresh it and leave it out of the sum: 200 +
    // 50.5 = 250.50. Adding the old total of 150.50 would give 401.00.
    SetTotal(grid, "金额,押金", "#0.00");
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(3, 1), "250.50");
    EXPECT_EQ(grid.TextMatrix(3, 2), "50.00");
}

TEST(CmnGrdRules, SetTotalMatchesCaptionTailsAndSkipsColumnZero)
{
    FlexGrid grid;
    FillGrid(grid, {{"金额", "金额", "押金"}, {"7", "100", "20"}});
    // Column 0 is captioned 金额 as well, yet its cell in the total row takes the 合计 label and not
    // the sum 7.
    SetTotal(grid, "押金额", "#0");
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 0), "合计");
    EXPECT_EQ(grid.TextMatrix(2, 1), "100");  // 金额 is the tail of 押金额
    EXPECT_EQ(grid.TextMatrix(2, 2), "");     // 押金, is not in 押金额,

    FlexGrid empty;
    FillGrid(empty, {{"房号", "金额"}});
    // A grid without data rows still gets its total row, with a formatted zero.
    SetTotal(empty, "金额", "#0.00");
    ASSERT_EQ(empty.Rows(), 2);
    EXPECT_EQ(empty.TextMatrix(1, 0), "合计");
    EXPECT_EQ(empty.TextMatrix(1, 1), "0.00");
}

TEST(CmnGrdRules, CntTotalTotalsARangeOnceAndRefreshesInPlace)
{
    FlexGrid grid;
    FillGrid(grid, {{"姓名", "出勤", "迟到", "早退"}, {"甲", "20", "1", "x"}, {"乙", "21.5", "2", "3"}});
    // The range includes both ends, so columns 2 and 3 are totalled and 出勤 stays blank. The "x"
    // adds nothing: 早退 comes to 3, not to the 4 it would be if text counted by its length as in
    // GetCellValue.
    CntTotal(grid, 2, 3, "#0");
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(3, 0), "合计");
    EXPECT_EQ(grid.TextMatrix(3, 1), "");
    EXPECT_EQ(grid.TextMatrix(3, 2), "3");
    EXPECT_EQ(grid.TextMatrix(3, 3), "3");
    grid.SetTextMatrix(2, 3, "5");
    CntTotal(grid, 2, 3, "#0");
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(3, 3), "5");
}

TEST(CmnQueryRules, ConditionCompleteness)
{
    // 为空 and 最小 need no target, while 包含 does. A missing field or operator makes a condition
    // incomplete whatever the rest holds.
    EXPECT_TRUE(ConditionComplete("姓名", "为空", ""));
    EXPECT_TRUE(ConditionComplete("姓名", "最小", ""));
    EXPECT_FALSE(ConditionComplete("姓名", "包含", ""));
    EXPECT_TRUE(ConditionComplete("姓名", "包含", "张"));
    EXPECT_FALSE(ConditionComplete("", "为空", ""));
    EXPECT_FALSE(ConditionComplete("姓名", "", "张"));
}

TEST(CmnQueryRules, OneInputFrameAtATime)
{
    // A true first argument closes the conditions frame even when the second is true too. The
    // keywords frame closes when only the second is true, and two false arguments leave both
    // frames open.
    EXPECT_FALSE(QueryFrameStates(true, true).conditions);
    EXPECT_TRUE(QueryFrameStates(true, false).keywords);
    EXPECT_FALSE(QueryFrameStates(true, false).conditions);
    EXPECT_FALSE(QueryFrameStates(false, true).keywords);
    EXPECT_TRUE(QueryFrameStates(false, true).conditions);
    EXPECT_TRUE(QueryFrameStates(false, false).keywords && QueryFrameStates(false, false).conditions);
}

TEST(CmnQueryRules, DateAndTimeNormalisation)
{
    // Dates may use points, slashes or hyphens, but need three parts that form a real day, which
    // rules out "1.5" and "2024.2.31". Times need at least hour and minute, and missing seconds
    // become 00. An empty part at the start, middle or end makes the text unconvertible.
    const struct {
        const char16_t* typed;
        const char16_t* standard;  // nullptr: not converted
    } cases[] = {
        {u"2024.1.5", u"2024-01-05"},   {u"2024/12/5", u"2024-12-05"}, {u"2024-1-5", u"2024-01-05"},
        {u"2024-01-05", u"2024-01-05"}, {u"24.1.5", u"2024-01-05"},    {u"2024.2.31", nullptr},
        {u"9:5", u"09:05:00"},          {u"12:30:5", u"12:30:05"},     {u"25:00", nullptr},
        {u"1.5", nullptr},              {u"2024..5", nullptr},         {u"2024.1.", nullptr},
        {u".2024.1", nullptr},          {u"1.2.3.4", nullptr},         {u"张三", nullptr},
        {u"12:", nullptr},              {u":30", nullptr},             {u"a.b.c", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> got = NormaliseDateTime(QString::fromUtf16(c.typed));
        const QString typed = QString::fromUtf16(c.typed);
        // The message of the second branch reads through got, which is sound because googletest
        // evaluates it only when the expectation fails, that is when got holds a value.
        if (c.standard)
            EXPECT_EQ(got.value_or("<none>"), QString::fromUtf16(c.standard)) << typed.toStdString();
        else
            EXPECT_FALSE(got.has_value()) << typed.toStdString() << " -> " << got->toStdString();
    }
}
