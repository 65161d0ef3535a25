// The rules of the query windows.
#include "client/common/rules/CmnQueryRules.h"

#include <gtest/gtest.h>

using namespace hostra;

// Checks the rules behind a query window: when a condition is complete, which input frame stays
// open, how typed dates and times become standard text, which condition rows are accepted and how
// sub-field lists are stored. Each test passes plain values in and compares what comes back, so no
// store is needed and the tests share no state.
TEST(CmnQueryRules, ConditionCompleteness)
{
    EXPECT_TRUE(ConditionComplete("姓名", "为空", ""));
    // 最小 needs no target value, just like 为空, whereas 包含 without one is incomplete.
    EXPECT_TRUE(ConditionComplete("姓名", "最小", ""));
    EXPECT_FALSE(ConditionComplete("姓名", "包含", ""));
    EXPECT_TRUE(ConditionComplete("姓名", "包含", "张"));
    EXPECT_FALSE(ConditionComplete("", "为空", ""));
    EXPECT_FALSE(ConditionComplete("姓名", "", "张"));
}

TEST(CmnQueryRules, OneInputFrameAtATime)
{
    EXPECT_FALSE(QueryFrameStates(true, true).conditions);
    EXPECT_TRUE(QueryFrameStates(true, false).keywords);
    EXPECT_FALSE(QueryFrameStates(true, false).conditions);
    EXPECT_FALSE(QueryFrameStates(false, true).keywords);
    EXPECT_TRUE(QueryFrameStates(false, true).conditions);
    EXPECT_TRUE(QueryFrameStates(false, false).keywords && QueryFrameStates(false, false).conditions);
}

TEST(CmnQueryRules, DateAndTimeNormalisation)
{
    // Three parts split by dots, slashes or hyphens make a date, and the two-digit year 24 becomes
    // 2024. Parts split by colons make a time, with missing seconds set to 00. 2024.2.31 has the
    // right shape but is no real day, so it is refused like 25:00.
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
        // value_or turns a refused conversion into a readable mismatch instead of reading an empty
        // optional. In the other branch the streamed text is built just when the check fails,
        // which is when got holds a value.
        if (c.standard)
            EXPECT_EQ(got.value_or("<none>"), QString::fromUtf16(c.standard)) << typed.toStdString();
        else
            EXPECT_FALSE(got.has_value()) << typed.toStdString() << " -> " << got->toStdString();
    }
}

TEST(CmnQueryRules, TheListTakesAHundredDistinctConditions)
{
    QList<QStringList> rows = {{"关系", "对象", "条件", "目标"}, {"并且", "姓名", "包含", "张"}};
    EXPECT_EQ(CheckConditionRow(rows, {"并且", "姓名", "包含", "张"}), ConditionRowCheck::Duplicate);
    EXPECT_EQ(CheckConditionRow(rows, {"或者", "姓名", "包含", "张"}), ConditionRowCheck::Accepted);
    EXPECT_EQ(CheckConditionRow(rows, {"并且", "姓名", "包含", "张三"}), ConditionRowCheck::Accepted);
    // Row 0 holds the captions, so a full list has one row more than the limit: with 100
    // conditions the loop stops at 101 rows. Using the size as target keeps the added rows
    // distinct.
    while (rows.size() <= kMaxConditionRows)
        rows.append({"并且", "房号", "等于", QString::number(rows.size())});
    // The 101st is refused as one too many, even when it repeats a row.
    EXPECT_EQ(CheckConditionRow(rows, {"并且", "房号", "等于", "9999"}), ConditionRowCheck::TooMany);
    EXPECT_EQ(CheckConditionRow(rows, {"并且", "姓名", "包含", "张"}), ConditionRowCheck::TooMany);
}

TEST(CmnQueryRules, SubFieldListsAreKeptPerFieldInOrder)
{
    QString lists = StoreFieldList(QString(), "工作经历", {"单位", "职务"});
    lists = StoreFieldList(lists, "培训", {"课程"});
    // Storing a field again replaces its list and leaves 培训 as it was.
    lists = StoreFieldList(lists, "工作经历", {"单位", "职务", "起始日期"});
    EXPECT_EQ(StoredFieldList(lists, "工作经历"), QStringList({"单位", "职务", "起始日期"}));
    EXPECT_EQ(StoredFieldList(lists, "培训"), QStringList({"课程"}));
    EXPECT_TRUE(StoredFieldList(lists, "家庭").isEmpty());
}
