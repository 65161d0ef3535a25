// The 26 operators on values chosen to tell text from numeric comparison,
// the two containment directions, prefixes and suffixes, and empty values.
#include "shared/query/QueryConditions.h"

#include <gtest/gtest.h>

#include <QSet>

namespace tavo {
namespace {

// One check of OperatorHolds: value is the text from the record, target the text from the
// condition row. The two are not interchangeable, as the cases for 属于 and 包含 show.
struct OperatorCase {
    const char* op;
    const char* value;
    const char* target;
    bool holds;
};

// Many cases come in pairs that differ in one point, so an operator that mixes up two rules fails
// at least one. Text "9" is greater than "10", but the number 9 is smaller. " 1 2" reads as 12
// because spaces are skipped, &H10 is hexadecimal for 16, and "abc" equals the empty text as a
// number since both read as 0. For 首部等于 with value 张 and target 张三, the whole value is compared
// because it is shorter, and it differs.
const OperatorCase kCases[] = {
    {"为空", "", "", true},
    {"为空", "a", "", false},
    {"为空", " ", "", false},
    {"非空", "a", "", true},
    {"非空", "", "x", false},

    // Text order by code units: "9" > "10", a prefix is the smaller, case counts.
    {"大于", "9", "10", true},
    {"大于", "10", "9", false},
    {"大于", "abc", "ab", true},
    {"大于", "a", "a", false},
    {"大于", "a", "B", true},
    {"大于", "", "a", false},
    {"大于", "a", "", true},
    {"小于", "10", "9", true},
    {"小于", "ab", "abc", true},
    {"小于", "", "a", true},
    {"小于", "a", "a", false},
    {"小于", "2024-01-31", "2024-02-01", true},
    {"等于", "张三", "张三", true},
    {"等于", "张三", "张三 ", false},
    {"等于", "010", "10", false},
    {"等于", "a", "A", false},
    {"等于", "", "", true},
    {"不等于", "a", "A", true},
    {"不等于", "", "", false},
    {"不等于", "", "x", true},
    {"不大于", "a", "a", true},
    {"不大于", "9", "10", false},
    {"不大于", "10", "9", true},
    {"不小于", "a", "a", true},
    {"不小于", "10", "9", false},
    {"不小于", "9", "10", true},

    // 属于: the target holds the value; 包含: the value holds the target.
    {"属于", "张三", "张三,李四,王五", true},
    {"属于", "李四", "张三,李四,王五", true},
    {"属于", "三,李", "张三,李四,王五", true},
    {"属于", "赵六", "张三,李四,王五", false},
    {"属于", "张三,李四,王五,赵六", "张三,李四,王五", false},
    {"属于", "", "abc", true},
    {"属于", "", "", true},
    {"不属于", "赵六", "张三,李四,王五", true},
    {"不属于", "李四", "张三,李四,王五", false},
    {"不属于", "", "x", false},
    {"包含", "张三丰", "三", true},
    {"包含", "三", "张三丰", false},
    {"包含", "abc", "", true},
    {"包含", "", "a", false},
    {"包含", "ABC", "b", false},
    {"不包含", "三", "张三丰", true},
    {"不包含", "张三丰", "三", false},
    {"不包含", "", "a", true},
    {"不包含", "abc", "", false},

    // Aggregates rank records; they never hold for one value.
    {"最大", "9", "9", false},
    {"最大", "", "", false},
    {"最小", "1", "", false},
    {"数值最大", "100", "", false},
    {"数值最小", "0", "0", false},

    // Numbers: VB Val of the leading number; a text without one is 0.
    {"数值大于", "10", "9", true},
    {"数值大于", "9", "10", false},
    {"数值大于", "12abc", "11", true},
    {"数值大于", "abc", "-1", true},
    {"数值大于", " 1 2", "11", true},
    {"数值大于", "&H10", "15", true},
    {"数值小于", "9", "10", true},
    {"数值小于", "abc", "1", true},
    {"数值小于", "", "0.5", true},
    {"数值小于", "10", "9", false},
    {"数值等于", "12abc", "12", true},
    {"数值等于", "010", "10", true},
    {"数值等于", "1e2", "100", true},
    {"数值等于", "abc", "", true},
    {"数值等于", "1.5", "1.4", false},
    {"数值不等于", "1.5", "1.50", false},
    {"数值不等于", "2", "1", true},
    {"数值不等于", "", "0", false},
    {"数值不大于", "10", "10.0", true},
    {"数值不大于", "11", "10", false},
    {"数值不大于", "9", "10", true},
    {"数值不小于", "9", "10", false},
    {"数值不小于", "10", "10", true},
    {"数值不小于", "100", "99", true},

    // Head and tail: the first (last) Len(T) characters, all of v when shorter.
    {"首部等于", "张三丰", "张三", true},
    {"首部等于", "张", "张三", false},
    {"首部等于", "xabc", "abc", false},
    {"首部等于", "abc", "", true},
    {"首部等于", "", "", true},
    {"首部等于", "", "a", false},
    {"尾部等于", "张三丰", "三丰", true},
    {"尾部等于", "丰", "三丰", false},
    {"尾部等于", "abcx", "abc", false},
    {"尾部等于", "abc", "", true},
    {"首部不等于", "张", "张三", true},
    {"首部不等于", "张三丰", "张三", false},
    {"首部不等于", "abc", "", false},
    {"首部不等于", "", "", false},
    {"尾部不等于", "abcx", "bc", true},
    {"尾部不等于", "abc", "bc", false},
    {"尾部不等于", "abc", "", false},
    {"尾部不等于", "c", "bc", true},
};

TEST(QueryOperator, TableOfCases)
{
    for (const OperatorCase& c : kCases) {
        const QString word = QString::fromUtf8(c.op);
        const QueryOperator op = QueryOperatorFromWord(word);
        // Without this check a misspelled word would become Unknown, for which OperatorHolds is
        // false, and the cases that expect false would pass without testing their operator.
        ASSERT_NE(op, QueryOperator::Unknown) << c.op;
        EXPECT_EQ(OperatorHolds(op, QString::fromUtf8(c.value), QString::fromUtf8(c.target)), c.holds)
            << c.op << " value=\"" << c.value << "\" target=\"" << c.target << "\"";
    }
}

TEST(QueryOperator, TableCoversEveryWordInOfferOrder)
{
    // Repeated words fall together in the set, so its size is the number of different operators in
    // the table. With 26 on both sides and each offered word found in the set, the table and the
    // list hold the same words: a new operator fails here until it has cases above.
    QSet<QString> covered;
    for (const OperatorCase& c : kCases)
        covered.insert(QString::fromUtf8(c.op));
    const QStringList& words = QueryOperatorWords();
    // Stops the test if the count is wrong, since the fixed positions below, such as at(12), need
    // a list of that length.
    ASSERT_EQ(words.size(), 26);
    EXPECT_EQ(covered.size(), 26);
    for (const QString& w : words)
        EXPECT_TRUE(covered.contains(w)) << w.toStdString();
    EXPECT_EQ(words.first(), QStringLiteral("为空"));
    // The order is checked at three places, the first, the thirteenth and the last, so a word
    // added or moved before 最大 shows up here.
    EXPECT_EQ(words.at(12), QStringLiteral("最大"));
    EXPECT_EQ(words.last(), QStringLiteral("尾部不等于"));
}

TEST(QueryOperator, OtherWordsAreNeverSatisfied)
{
    // Near misses of real words: empty, a space inside, a space at the end, another language, one
    // wrong character and a word written twice. A word has to match exactly; it is not trimmed or
    // matched by its beginning.
    for (const char* word : {"", "等 于", "等于 ", "EQUAL", "最好", "为空为空"}) {
        const QueryOperator op = QueryOperatorFromWord(QString::fromUtf8(word));
        EXPECT_EQ(op, QueryOperator::Unknown) << word;
        // The two pairs of equal texts would satisfy 等于, and the empty pair 为空 as well, so false
        // shows that Unknown does not fall back to one of the real operators.
        EXPECT_FALSE(OperatorHolds(op, QString(), QString()));
        EXPECT_FALSE(OperatorHolds(op, QStringLiteral("a"), QStringLiteral("a")));
    }
}

TEST(QueryOperator, OnlyTheFourRankingWordsAreAggregates)
{
    // Counting over the full list catches an ordinary operator wrongly taken for a ranking one.
    // Such a row would stop deciding on single records and pick a winner instead, so the split has
    // to be exact. The last check takes 数值大于, which shares the numeric prefix but compares.
    int aggregates = 0;
    for (const QString& w : QueryOperatorWords())
        aggregates += IsAggregateOperator(QueryOperatorFromWord(w)) ? 1 : 0;
    EXPECT_EQ(aggregates, 4);
    EXPECT_TRUE(IsAggregateOperator(QueryOperatorFromWord(QStringLiteral("数值最小"))));
    EXPECT_FALSE(IsAggregateOperator(QueryOperatorFromWord(QStringLiteral("数值大于"))));
}

}  // namespace
}  // namespace tavo
