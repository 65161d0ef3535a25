// The rules behind the common result grid.
#include "client/common/rules/CmnGrdRules.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Collects one column below the caption row. value() gives an empty text where a row is too short,
// so a ragged grid shows up as a mismatch instead of an out-of-range access.
QStringList Column(const QList<QStringList>& rows, int col)
{
    QStringList texts;
    for (qsizetype r = 1; r < rows.size(); ++r)
        texts << rows.at(r).value(col);
    return texts;
}

}  // namespace

TEST(CmnGrdRules, CommandWordsAndTheirIntervals)
{
    EXPECT_EQ(CommandInterval("Fresh"), 500);
    EXPECT_EQ(CommandInterval("Check"), 500);
    EXPECT_EQ(CommandInterval("Wait"), 1000);
    EXPECT_EQ(CommandInterval("Show"), 200);
    // Words must match exactly, in case and without trailing blanks; anything else gets 0.
    for (const char* other : {"", "Abort", "check", "Wait "})
        EXPECT_EQ(CommandInterval(QString::fromLatin1(other)), 0) << other;
}

TEST(CmnGrdRules, AlignmentCycleOfFiveClicks)
{
    QString entry = QStringLiteral("金额");
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        // Each result is fed back in, so the marker must be recognised and replaced, not piled up;
        // the fifth click returns the bare caption.
        entry = NextAlignmentEntry(entry);
        seen << entry;
    }
    EXPECT_EQ(seen, QStringList({"金额->", "金额<-", "金额<>", "金额 -", "金额"}));
    EXPECT_EQ(NextAlignmentEntry(QString()), "->");
}

TEST(CmnGrdRules, GetCellValueKeepsDigitsAndPoints)
{
    // Signs, currency marks and thousands commas are dropped, so "-5" counts 5. A text without any
    // digit counts as its length: "abc" is 3 and "房间" is 2. A second point ends the number, so
    // "1.2.3" gives 1.2.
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
    // Halves round away from zero, on both sides of it.
    EXPECT_EQ(FormatNumber(2.5, "#0"), "3");
    EXPECT_EQ(FormatNumber(-2.5, "#0"), "-3");
    EXPECT_EQ(FormatNumber(1234567.891, "#,##0.00"), "1,234,567.89");
    EXPECT_EQ(PlainNumber(45.5), "45.5");
    EXPECT_EQ(PlainNumber(300), "300");
    // The double sum is slightly above 0.3; the plain form must not show that tail.
    EXPECT_EQ(PlainNumber(0.1 + 0.2), "0.3");
}

TEST(CmnGrdRules, StatisticsOfAMixedColumn)
{
    const QList<QStringList> grid = {{"房号", "金额"}, {"101", "12"}, {"102", "¥30.5"}, {"103", "abc"}};
    // The cells count 12, 30.5 and 3 (the length of "abc"), which sum to 45.5 and average 15.1666,
    // shown as "15.17". Largest and smallest return the cell's own text, not its number.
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
    const QList<QStringList> grid = {{"金额"}, {"1"}, {"¥9"}, {"9元"}, {"-1"}};
    const ColumnStatistics s = ComputeColumnStatistics(grid, 0);
    EXPECT_EQ(s.largest, "¥9");
    EXPECT_EQ(s.smallest, "1");  // "-1" counts 1 as well, below it

    // With no data rows, or not even a caption row, the count stays 0.
    EXPECT_EQ(ComputeColumnStatistics({{"金额"}}, 0).rows, 0);
    EXPECT_EQ(ComputeColumnStatistics({}, 0).rows, 0);
}

TEST(CmnGrdRules, SetTotalAddsThenRefreshesTheTotalRow)
{
    QList<QStringList> grid = {{"房号", "金额", "押金"}, {"101", "100", "20"}, {"102", "50.5", "30"}};
    SetTotal(grid, "金额,押金", "#0.00");
    ASSERT_EQ(grid.size(), 4);
    EXPECT_EQ(Column(grid, 0), QStringList({"101", "102", "合计"}));
    EXPECT_EQ(grid[3], QStringList({"合计", "150.50", "50.00"}));

    grid[1][1] = "200";
    // The second call must find the row labelled 合计 in column 0 and leave it out of the sum: 200 +
    // 50.5 = 250.50. Otherwise the old total would be added in and a second total row would
    // appear.
    SetTotal(grid, "金额,押金", "#0.00");
    ASSERT_EQ(grid.size(), 4);
    EXPECT_EQ(grid[3][1], "250.50");
    EXPECT_EQ(grid[3][2], "50.00");

    // A reversal row lowers the total by its signed amount.
    grid.insert(3, {"103", "-95.50", ""});
    // The sign counts here, unlike in GetCellValue: 200 + 50.5 - 95.5 = 155. The empty cell adds
    // nothing.
    SetTotal(grid, "金额,押金", "#0.00");
    ASSERT_EQ(grid.size(), 5);
    EXPECT_EQ(grid[4][1], "155.00");
    EXPECT_EQ(grid[4][2], "50.00");
}

TEST(CmnGrdRules, SetTotalMatchesCaptionTailsAndSkipsColumnZero)
{
    QList<QStringList> grid = {{"金额", "金额", "押金"}, {"7", "100", "20"}};
    // A caption matches when it, followed by a comma, occurs in the list closed by a comma. Column
    // 0 also bears the caption 金额, but it holds the label and is not summed.
    SetTotal(grid, "押金额", "#0");
    ASSERT_EQ(grid.size(), 3);
    EXPECT_EQ(grid[2][0], "合计");
    EXPECT_EQ(grid[2][1], "100");  // 金额 is the tail of 押金额
    EXPECT_EQ(grid[2][2], "");     // 押金, is not in 押金额,

    QList<QStringList> empty = {{"房号", "金额"}};
    // A grid without data rows still gets its total row, showing zero.
    SetTotal(empty, "金额", "#0.00");
    ASSERT_EQ(empty.size(), 2);
    EXPECT_EQ(empty[1], QStringList({"合计", "0.00"}));
}

TEST(CmnGrdRules, CntTotalTotalsARangeOnceAndRefreshesInPlace)
{
    QList<QStringList> grid = {{"姓名", "出勤", "迟到", "早退"}, {"甲", "20", "1", "x"}, {"乙", "21.5", "2", "3"}};
    // The column bounds are inclusive and count from 0. Column 1 lies outside them and stays
    // empty; the "x" adds nothing, so 早退 totals 3.
    CntTotal(grid, 2, 3, "#0");
    ASSERT_EQ(grid.size(), 4);
    EXPECT_EQ(grid[3], QStringList({"合计", "", "3", "3"}));
    grid[2][3] = "5";
    CntTotal(grid, 2, 3, "#0");
    ASSERT_EQ(grid.size(), 4);
    EXPECT_EQ(grid[3][3], "5");

    // A sum beyond the currency range leaves its total cell as it was.
    QList<QStringList> huge = {{"姓名", "金额"}, {"甲", "1e16"}, {"合计", "旧"}};
    CntTotal(huge, 1, 1, "#0");
    // The 合计 row was typed into the grid, not written by CntTotal, yet it is taken as the total
    // row and no other is appended.
    ASSERT_EQ(huge.size(), 3);
    EXPECT_EQ(huge[2][1], "旧");
}

