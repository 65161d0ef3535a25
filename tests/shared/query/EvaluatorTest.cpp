// Reading condition rows and evaluating them on single records, in the
// server's mode (whole element, early stop at a failing "并且" row) and the
// client's (value only, every row evaluated).
#include "shared/query/QueryConditions.h"
#include "tests/shared/query/QueryTestText.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using test::Conditions;
using test::Element;
using test::Row;

// Wraps the value in an element named after the key, because in this mode the evaluator is given
// the record with its own tags. The evaluator is new for each call, so no ranking state passes
// from one check to the next.
bool ServerMatches(const QString& conditions, const QString& key, const QString& value)
{
    RecordEvaluator e(ReadConditionRows(conditions), ServerEvaluation());
    return e.matches(key, Element(key, value));
}

// Passes the bare value, without the record's own tags. With the same arguments as ServerMatches,
// a different answer comes from the mode or from those missing tags.
bool ClientMatches(const QString& conditions, const QString& key, const QString& value)
{
    RecordEvaluator e(ReadConditionRows(conditions), ClientEvaluation());
    return e.matches(key, value);
}

TEST(ConditionRows, ReadsTheFourFieldsOfEachRow)
{
    const auto rows = ReadConditionRows(Conditions({{"或者", "姓名", "等于", "张三"}, {"并且", "金额", "数值大于", "12.5"}}));
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].relation, QStringLiteral("或者"));
    EXPECT_EQ(rows[0].field, QStringLiteral("姓名"));
    EXPECT_EQ(rows[0].op, QueryOperator::Equal);
    EXPECT_EQ(rows[0].target, QStringLiteral("张三"));
    EXPECT_EQ(rows[1].op, QueryOperator::NumGreater);
    EXPECT_DOUBLE_EQ(rows[1].targetNumber, 12.5);
}

TEST(ConditionRows, MalformedTexts)
{
    const QString r0 = test::RowText(0, {"或者", "a", "等于", "1"});
    const QString r1 = test::RowText(1, {"或者", "b", "等于", "2"});
    const QString r3 = test::RowText(3, {"或者", "c", "等于", "3"});
    QString many;
    for (int i = 0; i < 150; ++i)
        many += test::RowText(i, {"或者", "记录名", "等于", QString::number(i)});

    // Rows are found by their number, not by their place in the text: reading starts at 00 and
    // ends at the first number that is missing, unclosed or empty. With 00, 01 and 03 present, two
    // rows are read, since 02 is missing; with 01 written before 00, both are still read.
    struct Case {
        const char* what;
        QString text;
        int rows;
    } cases[] = {
        {"empty text", QString(), 0},
        {"no row 00", r1 + r3, 0},
        {"a gap ends the rows", r0 + r1 + r3, 2},
        {"rows out of order in the text", r1 + r0, 2},
        {"150 rows read as 100", many, 100},
        {"row 00 without its closing tag", QStringLiteral("<00><对象>a</对象>") + r1, 0},
        {"an empty row 00 ends the rows", QStringLiteral("<00></00>") + r1, 0},
        {"plain text, no tags", QStringLiteral("00 01 02"), 0},
        {"set blocks are not rows", QStringLiteral("<必选条件>a,b</必选条件>") + r0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadConditionRows(c.text).size(), c.rows) << c.what;
}

TEST(ConditionRows, MissingTagsReadAsEmpty)
{
    // Row 01 has content but none of the known tags. It still counts as a row, unlike a row with
    // nothing between its tags, and its operator becomes Unknown, so it cannot hold for a record.
    const auto rows = ReadConditionRows(QStringLiteral("<00><条件>非空</条件></00><01>junk</01>"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].relation.isEmpty());
    EXPECT_TRUE(rows[0].field.isEmpty());
    EXPECT_EQ(rows[0].op, QueryOperator::NotEmpty);
    EXPECT_EQ(rows[1].op, QueryOperator::Unknown);
    EXPECT_TRUE(rows[1].target.isEmpty());
}

TEST(ConditionRows, OversizedTextHoldsNoRows)
{
    QString text = Conditions({{"或者", "a", "等于", "1"}});
    // The filler alone is as long as the limit, so the valid row in front pushes the text over it.
    // The text is then refused as a whole: row 00 is not read, although it lies well within the
    // limit.
    text += QString(kMaxLookupLength, QLatin1Char('x'));
    EXPECT_TRUE(ReadConditionRows(text).isEmpty());
}

TEST(RecordEvaluator, OrRowsAreJoinedFirstThenEveryAndRowMustHold)
{
    // The rows mean (姓名 is 张三 or 李四) and 部门 is 前厅, although the second name comes after the "并且"
    // row. Joining them strictly from left to right would accept 李四 in 客房 through the last row
    // alone; the table below expects false for that record.
    const QString c = Conditions({{"或者", "姓名", "等于", "张三"},
                                  {"并且", "部门", "等于", "前厅"},
                                  {"或者", "姓名", "等于", "李四"}});
    struct Case {
        const char* name;
        const char* dept;
        bool match;
    } cases[] = {
        {"张三", "前厅", true}, {"李四", "前厅", true}, {"王五", "前厅", false},
        {"张三", "客房", false}, {"李四", "客房", false},
    };
    for (const Case& k : cases) {
        const QString value = Element(QStringLiteral("姓名"), QString::fromUtf8(k.name)) +
                              Element(QStringLiteral("部门"), QString::fromUtf8(k.dept));
        EXPECT_EQ(ServerMatches(c, QStringLiteral("001"), value), k.match) << k.name << k.dept;
        EXPECT_EQ(ClientMatches(c, QStringLiteral("001"), value), k.match) << k.name << k.dept;
    }
}

TEST(RecordEvaluator, AndOnRowZeroIsRequiredOnTheServerOnly)
{
    const QString value = Element(QStringLiteral("结果"), QStringLiteral("不合格")) +
                          Element(QStringLiteral("类别"), QStringLiteral("会员"));
    // The record fails row 00 and passes row 01. With "并且" on row 00 the server stops at the
    // failure and does not reach row 01, while the client lets row 01 decide. With "或者" on both
    // rows the two modes agree.
    const QString andFirst = Conditions({{"并且", "结果", "等于", "合格"}, {"或者", "类别", "等于", "会员"}});
    const QString orFirst = Conditions({{"或者", "结果", "等于", "合格"}, {"或者", "类别", "等于", "会员"}});
    EXPECT_FALSE(ServerMatches(andFirst, QStringLiteral("1"), value));
    EXPECT_TRUE(ClientMatches(andFirst, QStringLiteral("1"), value));
    EXPECT_TRUE(ServerMatches(orFirst, QStringLiteral("1"), value));
    EXPECT_TRUE(ClientMatches(orFirst, QStringLiteral("1"), value));
}

TEST(RecordEvaluator, AnyOccurrenceOfARepeatedFieldIsEnough)
{
    const QString phones = Element(QStringLiteral("电话"), QStringLiteral("123")) +
                           Element(QStringLiteral("电话"), QStringLiteral("456"));
    EXPECT_TRUE(ServerMatches(Conditions({{"或者", "电话", "等于", "456"}}), QStringLiteral("k"), phones));
    // A negative operator also needs just one occurrence that passes: 456 differs from 123, so the
    // row holds although 123 is present as well. It does not mean that no 电话 equals 123.
    EXPECT_TRUE(ServerMatches(Conditions({{"或者", "电话", "不等于", "123"}}), QStringLiteral("k"), phones));
    EXPECT_FALSE(ServerMatches(Conditions({{"或者", "电话", "等于", "789"}}), QStringLiteral("k"), phones));
    EXPECT_TRUE(ClientMatches(Conditions({{"或者", "电话", "等于", "456"}}), QStringLiteral("k"), phones));
}

TEST(RecordEvaluator, EmptyOccurrenceEndsTheTakingExceptTheFirst)
{
    // An empty first occurrence is passed over and 456 is found behind it. In the second text the
    // empty element comes after 123 and ends the search, so the 456 behind it is not tested.
    const QString firstEmpty = Element(QStringLiteral("电话"), QString()) + Element(QStringLiteral("电话"), QStringLiteral("456"));
    const QString middleEmpty = Element(QStringLiteral("电话"), QStringLiteral("123")) +
                                Element(QStringLiteral("电话"), QString()) +
                                Element(QStringLiteral("电话"), QStringLiteral("456"));
    const QString c = Conditions({{"或者", "电话", "等于", "456"}});
    EXPECT_TRUE(ServerMatches(c, QStringLiteral("k"), firstEmpty));
    EXPECT_FALSE(ServerMatches(c, QStringLiteral("k"), middleEmpty));
}

TEST(RecordEvaluator, MissingFieldIsTestedOnceAsEmptyText)
{
    const QString value = Element(QStringLiteral("姓名"), QStringLiteral("张三"));
    // Runs one row against a record that has 姓名 but no 电话, so each operator below sees a single
    // empty text. That is why 不等于 "1" holds for a missing field, and why 首部等于 "" holds: the empty
    // text starts with the empty text.
    const auto server = [&](const char* op, const char* target) {
        return ServerMatches(Conditions({{"或者", "电话", op, target}}), QStringLiteral("k"), value);
    };
    EXPECT_TRUE(server("为空", ""));
    EXPECT_TRUE(server("不等于", "1"));
    EXPECT_FALSE(server("非空", ""));
    EXPECT_FALSE(server("等于", "1"));
    EXPECT_FALSE(server("包含", "1"));
    EXPECT_TRUE(server("首部等于", ""));
    EXPECT_FALSE(server("首部不等于", ""));
}

TEST(RecordEvaluator, RecordKeyFieldTestsTheKey)
{
    // The first three records have an empty value, so the key is the one thing that can decide:
    // 101 is above 100 and 99 is not. In the last check the key is 5, and the 500 in the element
    // of the same name must not be used.
    const QString c = Conditions({{"或者", "记录名", "数值大于", "100"}});
    EXPECT_TRUE(ServerMatches(c, QStringLiteral("101"), QString()));
    EXPECT_FALSE(ServerMatches(c, QStringLiteral("99"), QString()));
    EXPECT_TRUE(ClientMatches(c, QStringLiteral("101"), QString()));
    // 记录名 is the key even when the record has an element of that name.
    EXPECT_FALSE(ServerMatches(c, QStringLiteral("5"), Element(QStringLiteral("记录名"), QStringLiteral("500"))));
}

TEST(RecordEvaluator, ServerTestsTheTagsOfTheRecordClientOnlyTheValue)
{
    // The server's test text is the whole element, so the record's own tag is an
    // occurrence of a field of the same name.
    const QString c = Conditions({{"或者", "客人", "包含", "<姓名>"}});
    // The server searches the record with its 客人 tags around it, finds 客人 and sees the 姓名 tag in
    // its content. The client's text starts at 姓名, so 客人 is a missing field there, is tested as
    // empty text and cannot contain the target.
    const QString value = Element(QStringLiteral("姓名"), QStringLiteral("张三"));
    EXPECT_TRUE(ServerMatches(c, QStringLiteral("客人"), value));
    EXPECT_FALSE(ClientMatches(c, QStringLiteral("客人"), value));
}

TEST(RecordEvaluator, EmptyFieldOrUnknownOperatorNeverHolds)
{
    const QString value = Element(QStringLiteral("a"), QStringLiteral("1"));
    // An empty field name is not handled like a missing field, for which 为空 would hold; the row
    // simply fails. The operator in the next check has a space inside the word, so it reads as
    // Unknown.
    EXPECT_FALSE(ServerMatches(Conditions({{"或者", "", "为空", ""}}), QStringLiteral("k"), value));
    EXPECT_FALSE(ServerMatches(Conditions({{"或者", "a", "等 于", "1"}}), QStringLiteral("k"), value));
    // A later "或者" row still decides when row 00 cannot hold.
    EXPECT_TRUE(ServerMatches(Conditions({{"或者", "", "为空", ""}, {"或者", "a", "等于", "1"}}), QStringLiteral("k"), value));
    // An empty field on a "并且" row stops the server's record.
    EXPECT_FALSE(ServerMatches(Conditions({{"或者", "a", "等于", "1"}, {"并且", "", "为空", ""}}), QStringLiteral("k"), value));
    // A relation other than the two words joins neither pass.
    EXPECT_FALSE(ServerMatches(Conditions({{"或者", "a", "等于", "2"}, {"而且", "a", "等于", "1"}}), QStringLiteral("k"), value));
    // Row 01 fails here, but its relation is neither of the two words, so it has no veto and row
    // 00 decides. In the check before, the same kind of row holds and still cannot rescue the
    // record.
    EXPECT_TRUE(ServerMatches(Conditions({{"或者", "a", "等于", "1"}, {"而且", "a", "等于", "2"}}), QStringLiteral("k"), value));
}

TEST(RecordEvaluator, NoRowsMatchNothing)
{
    EXPECT_FALSE(ServerMatches(QString(), QStringLiteral("k"), QStringLiteral("x")));
    // The condition itself would hold for key k, but the text starts at row 01. Without row 00 no
    // rows are read, and an empty list of conditions selects nothing rather than everything.
    EXPECT_FALSE(ClientMatches(QStringLiteral("<01><对象>记录名</对象><条件>非空</条件></01>"), QStringLiteral("k"), QStringLiteral("x")));
}

TEST(RecordEvaluator, OccurrenceBoundDiffersBetweenServerAndClient)
{
    QString value;
    // The 10,000 elements with "1" fill the server's bound, so the single "2" behind them is not
    // reached there. The client reads past that point and finds it. Fewer repeats would bring the
    // "2" within the server's reach and hide the difference.
    for (int i = 0; i < 10000; ++i)
        value += Element(QStringLiteral("电话"), QStringLiteral("1"));
    value += Element(QStringLiteral("电话"), QStringLiteral("2"));  // occurrence 10001
    const QString c = Conditions({{"或者", "电话", "等于", "2"}});
    EXPECT_FALSE(ServerMatches(c, QStringLiteral("k"), value));
    EXPECT_TRUE(ClientMatches(c, QStringLiteral("k"), value));
}

TEST(RecordEvaluator, ClientCountsSelfClosingElementsAsEmptyOccurrences)
{
    // To the client the self-closing element is an empty 电话, so 为空 holds on it. The server does
    // not count that form as an occurrence; it sees 456 alone, which is not empty.
    const QString value = QStringLiteral("<电话 />") + Element(QStringLiteral("电话"), QStringLiteral("456"));
    const QString c = Conditions({{"或者", "电话", "为空", ""}});
    EXPECT_FALSE(ServerMatches(c, QStringLiteral("k"), value));
    EXPECT_TRUE(ClientMatches(c, QStringLiteral("k"), value));
}

TEST(RecordEvaluator, ClientAggregateRowsYieldNothing)
{
    // Ranking rows have no effect on the client: matches is false for each record, as on the
    // server, but no extreme is kept either, so takeWinners has nothing to give.
    RecordEvaluator e(ReadConditionRows(Conditions({{"或者", "记录名", "数值最大", ""}})), ClientEvaluation());
    EXPECT_FALSE(e.matches(QStringLiteral("10"), QString()));
    EXPECT_FALSE(e.matches(QStringLiteral("20"), QString()));
    EXPECT_TRUE(e.takeWinners().isEmpty());
}

TEST(RecordEvaluator, ServerWinnerOfAggregateRowByTextAndByNumber)
{
    // The keys 9, 10 and 2 are chosen so that the two orders disagree. As text 10 is below 2,
    // which is below 9, since the first characters decide; as numbers the order is 2, 9, 10. The
    // largest is therefore 9 as text and 10 as a number, and the smallest is 10 as text and 2 as a
    // number.
    for (const auto& [op, winner] : {std::pair{"最大", "9"}, std::pair{"数值最大", "10"},
                                     std::pair{"最小", "10"}, std::pair{"数值最小", "2"}}) {
        RecordEvaluator e(ReadConditionRows(Conditions({{"或者", "记录名", op, ""}})), ServerEvaluation());
        // A ranking row cannot be decided until the last record has been seen, so matches answers
        // false even for the record that will win. The caller has to pass in all records first and
        // then ask takeWinners.
        for (const char* key : {"9", "10", "2"})
            EXPECT_FALSE(e.matches(QString::fromUtf8(key), Element(QString::fromUtf8(key), QString())));
        EXPECT_EQ(e.takeWinners(), QStringList{QString::fromUtf8(winner)}) << op;
    }
}

TEST(RecordEvaluator, EqualValuesKeepTheEarlierRecord)
{
    // As numbers 50 and 50.0 are equal, so B does not replace A. A later record has to be strictly
    // better to take the lead, which makes the order in which records are fed part of the result.
    RecordEvaluator e(ReadConditionRows(Conditions({{"或者", "金额", "数值最大", ""}})), ServerEvaluation());
    e.matches(QStringLiteral("A"), Element(QStringLiteral("金额"), QStringLiteral("50")));
    e.matches(QStringLiteral("B"), Element(QStringLiteral("金额"), QStringLiteral("50.0")));
    EXPECT_EQ(e.takeWinners(), QStringList{QStringLiteral("A")});
}

TEST(RecordEvaluator, RecordWithoutTheFieldDoesNotResetTheExtreme)
{
    // The empty value of a record without the field is a value like any other:
    // it is the smallest text, and the record after it does not win by default.
    RecordEvaluator e(ReadConditionRows(Conditions({{"或者", "金额", "最小", ""}})), ServerEvaluation());
    e.matches(QStringLiteral("A"), Element(QStringLiteral("金额"), QStringLiteral("5")));
    e.matches(QStringLiteral("B"), Element(QStringLiteral("姓名"), QStringLiteral("x")));
    e.matches(QStringLiteral("C"), Element(QStringLiteral("金额"), QStringLiteral("7")));
    EXPECT_EQ(e.takeWinners(), QStringList{QStringLiteral("B")});

    // The same rule with numbers: B has no 金额 and counts as 0, which leaves the 5 of A in the
    // lead. If B cleared the extreme, C would win with 3.
    RecordEvaluator m(ReadConditionRows(Conditions({{"或者", "金额", "数值最大", ""}})), ServerEvaluation());
    m.matches(QStringLiteral("A"), Element(QStringLiteral("金额"), QStringLiteral("5")));
    m.matches(QStringLiteral("B"), QString());
    m.matches(QStringLiteral("C"), Element(QStringLiteral("金额"), QStringLiteral("3")));
    EXPECT_EQ(m.takeWinners(), QStringList{QStringLiteral("A")});
}

TEST(RecordEvaluator, WinnersAreListedOnceInRowOrder)
{
    // One evaluator ranks four rows at once, and each row keeps its own extreme over the same
    // three records. The names follow the order of the rows, and a record that wins a second row,
    // as C does here, is not repeated.
    RecordEvaluator e(ReadConditionRows(Conditions({{"或者", "金额", "最大", ""},
                                                     {"或者", "金额", "数值最大", ""},
                                                     {"或者", "金额", "数值最小", ""},
                                                     {"或者", "记录名", "最大", ""}})),
                      ServerEvaluation());
    e.matches(QStringLiteral("A"), Element(QStringLiteral("金额"), QStringLiteral("9")));
    e.matches(QStringLiteral("B"), Element(QStringLiteral("金额"), QStringLiteral("10")));
    e.matches(QStringLiteral("C"), Element(QStringLiteral("金额"), QStringLiteral("1")));
    // 最大 "9" is A, 数值最大 is B, 数值最小 is C, 记录名 最大 is C again.
    EXPECT_EQ(e.takeWinners(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

}  // namespace
}  // namespace tavo
