// The client's query over a record text: its records, its differences from
// the server's field query and its six-entry cache.
#include "shared/query/LocalQuery.h"
#include "tests/shared/query/QueryTestText.h"
#include "shared/query/RecordScan.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using test::Conditions;
using test::Element;
using test::Row;

// Builds the query text the client passes to find. An empty field leaves out the 记录查询字段 element,
// and the records are then taken from the text itself instead of from one of its fields.
QString Query(const QString& field, const QString& conditions)
{
    QString q = QStringLiteral("<记录查询条件>") + conditions + QStringLiteral("</记录查询条件>\r\n");
    if (!field.isEmpty())
        q += Element(QStringLiteral("记录查询字段"), field) + QStringLiteral("\r\n");
    return q;
}

// One record whose value is a single 结果 field, the field that most conditions below test.
QString Result(const QString& key, const QString& value)
{
    return Element(key, Element(QStringLiteral("结果"), value)) + QStringLiteral("\r\n");
}

// A fake clock that advances one second per reading.
struct Ticks {
    double now = 100;
    // The returned clock captures this and changes now, so the Ticks object must outlive the clock
    // and must not move. Each reading gives a new time, so no two cache entries share one.
    LocalQuery::SecondsClock clock() { return [this] { return now += 1; }; }
};

// The order of the members matters: q takes a clock that points into ticks, so ticks has to be
// constructed before q and destroyed after it. Each test gets its own pair and starts with an
// empty cache and no evaluations.
class LocalQueryTest : public ::testing::Test {
protected:
    Ticks ticks;
    LocalQuery q{ticks.clock()};
};

const QString kPassed = Conditions({{"或者", "结果", "等于", "合格"}});

TEST_F(LocalQueryTest, WalksTheMatchesOfASubRecordFieldFromTheCache)
{
    // 乙 fails the condition, so the matches are 甲 and 丙. The number given to find counts matches,
    // not records, which is why number 2 gives 丙.
    const QString record = Element(QStringLiteral("姓名"), QStringLiteral("张三")) +
                           Element(QStringLiteral("培训记录"), Result(QStringLiteral("甲"), QStringLiteral("合格")) +
                                                                 Result(QStringLiteral("乙"), QStringLiteral("不合格")) +
                                                                 Result(QStringLiteral("丙"), QStringLiteral("合格")));
    const QString query = Query(QStringLiteral("培训记录"), kPassed);
    EXPECT_EQ(q.find(record, query, 1), QStringLiteral("甲"));
    EXPECT_EQ(q.evaluations(), 1);
    EXPECT_EQ(q.find(record, query, 2), QStringLiteral("丙"));
    EXPECT_EQ(q.evaluations(), 1);  // answered without evaluating
    EXPECT_EQ(q.find(record, query, 3), QString());
    EXPECT_EQ(q.evaluations(), 2);  // beyond the kept matches: evaluated again
    EXPECT_EQ(q.find(record, query, 1), QStringLiteral("甲"));
    EXPECT_EQ(q.evaluations(), 2);
}

TEST_F(LocalQueryTest, ChangedTextIsEvaluatedInAnotherEntry)
{
    const QString a = Result(QStringLiteral("甲"), QStringLiteral("合格"));
    const QString b = Result(QStringLiteral("乙"), QStringLiteral("合格"));
    // The query is the same for both texts, so the text has to be part of what identifies a cache
    // entry. The second text gets its own entry and does not push out the first, as the last call
    // shows: it returns 甲 with no third evaluation.
    const QString query = Query(QString(), kPassed);
    EXPECT_EQ(q.find(a, query, 1), QStringLiteral("甲"));
    EXPECT_EQ(q.find(b, query, 1), QStringLiteral("乙"));
    EXPECT_EQ(q.evaluations(), 2);
    EXPECT_EQ(q.find(a, query, 1), QStringLiteral("甲"));
    EXPECT_EQ(q.evaluations(), 2);
}

TEST_F(LocalQueryTest, SeventhPairReplacesTheOldestEntry)
{
    const QString query = Query(QString(), kPassed);
    QStringList texts;
    for (int i = 0; i < 7; ++i)
        texts.append(Result(QStringLiteral("K%1").arg(i), QStringLiteral("合格")));
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(q.find(texts[i], query, 1), QStringLiteral("K%1").arg(i));
    // Serving an entry renews its age, so after this call K1 is the oldest, not K0. The seventh
    // text then takes the place of K1: the six other texts are still answered at 7 evaluations,
    // and asking for K1 again costs the eighth.
    EXPECT_EQ(q.find(texts[0], query, 1), QStringLiteral("K0"));  // served: now the newest
    EXPECT_EQ(q.evaluations(), 6);
    EXPECT_EQ(q.find(texts[6], query, 1), QStringLiteral("K6"));  // replaces K1's entry
    EXPECT_EQ(q.evaluations(), 7);
    for (int i : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(q.find(texts[i], query, 1), QStringLiteral("K%1").arg(i));
    EXPECT_EQ(q.evaluations(), 7);
    EXPECT_EQ(q.find(texts[1], query, 1), QStringLiteral("K1"));
    EXPECT_EQ(q.evaluations(), 8);
}

TEST_F(LocalQueryTest, MatchesBeyondTheKeptTwoThousand)
{
    QString text;
    for (int i = 1; i <= 2500; ++i)
        text += Result(QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("合格"));
    const QString query = Query(QString(), kPassed);
    EXPECT_EQ(q.find(text, query, 1), QStringLiteral("R0001"));
    EXPECT_EQ(q.find(text, query, 2000), QStringLiteral("R2000"));
    EXPECT_EQ(q.evaluations(), 1);
    // One evaluation keeps the first 2000 matches, so numbers 1 and 2000 share it. Number 2001
    // lies outside and is evaluated again, and so are 2500 and 2501, which brings the count to 4.
    // A number past the end costs an evaluation too, although its answer is empty.
    EXPECT_EQ(q.find(text, query, 2001), QStringLiteral("R2001"));
    EXPECT_EQ(q.evaluations(), 2);
    EXPECT_EQ(q.find(text, query, 2500), QStringLiteral("R2500"));
    EXPECT_EQ(q.find(text, query, 2501), QString());
    EXPECT_EQ(q.evaluations(), 4);
}

TEST_F(LocalQueryTest, EmptyAnswers)
{
    const QString text = Result(QStringLiteral("甲"), QStringLiteral("合格"));
    // The cases fail at different steps: no usable condition, no records to test, a number below
    // 1, or ranking rows, which choose nothing on the client. The caller gets the same empty text
    // for each and cannot tell them apart.
    struct Case {
        const char* what;
        QString text;
        QString query;
        int n;
    } cases[] = {
        {"empty query", text, QString(), 1},
        {"no condition text", text, QStringLiteral("<记录查询字段></记录查询字段>"), 1},
        {"no row 00", text, Query(QString(), test::RowText(1, {"或者", "结果", "等于", "合格"})), 1},
        {"empty container", QString(), Query(QString(), kPassed), 1},
        {"missing sub-record field", text, Query(QStringLiteral("培训记录"), kPassed), 1},
        {"n below 1", text, Query(QString(), kPassed), 0},
        {"aggregate row only", text, Query(QString(), Conditions({{"或者", "结果", "最大", ""}})), 1},
        {"aggregate row on the key", text, Query(QString(), Conditions({{"或者", "记录名", "数值最大", ""}})), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(q.find(c.text, c.query, c.n), QString()) << c.what;
}

TEST_F(LocalQueryTest, FirstRowWithAndDiffersFromTheServer)
{
    const auto member = [](const char* key, const char* result, const char* kind) {
        return test::Record(QString::fromUtf8(key), Element(QStringLiteral("结果"), QString::fromUtf8(result)) +
                                                        Element(QStringLiteral("类别"), QString::fromUtf8(kind)));
    };
    // A passes row 00. B fails it and passes row 01, so B is the record on which client and server
    // disagree.
    const QString records = member("A", "合格", "普通") + member("B", "不合格", "会员");
    const QString conditions = Conditions({{"并且", "结果", "等于", "合格"}, {"或者", "类别", "等于", "会员"}});

    // The client evaluates every row: B fails row 00 but matches through row 01.
    EXPECT_EQ(q.find(records, Query(QString(), conditions), 1), QStringLiteral("A"));
    EXPECT_EQ(q.find(records, Query(QString(), conditions), 2), QStringLiteral("B"));

    // The server stops at the failing "并且" row 00.
    QString list;
    // The server's query hands out its list piece by piece through the callback and returns the
    // closing message, so the pieces are joined before they are compared. Both the list and the
    // count leave out B.
    const QString closing = RunFieldQueryOnText(QStringLiteral("<项目>") + records + QStringLiteral("</项目>"),
                                                QStringLiteral("项目"), conditions,
                                                [&](const QString& p) { list += p; });
    EXPECT_EQ(list, QStringLiteral("<记录清单>\r\nA\r\n</记录清单>\r\n"));
    EXPECT_EQ(closing, QStringLiteral("<SUCCESS>\r\n找到 1个记录\r\n</SUCCESS>\r\n"));
}

TEST_F(LocalQueryTest, RecordsAreTestedOnTheFirstElementOfTheirName)
{
    const QString query = Query(QString(), Conditions({{"或者", "结果", "等于", "合格"}}));
    // Two records keyed 甲: both are tested with the first one's value.
    const QString twins = Result(QStringLiteral("甲"), QStringLiteral("合格")) +
                          Result(QStringLiteral("甲"), QStringLiteral("不合格"));
    EXPECT_EQ(q.find(twins, query, 1), QStringLiteral("甲"));
    EXPECT_EQ(q.find(twins, query, 2), QStringLiteral("甲"));

    // 乙 also occurs inside 甲, before its own element: that earlier one is its value.
    const QString nested = Element(QStringLiteral("甲"), Element(QStringLiteral("乙"), QStringLiteral("x"))) +
                           Result(QStringLiteral("乙"), QStringLiteral("合格")) +
                           Result(QStringLiteral("丙"), QStringLiteral("合格"));
    EXPECT_EQ(q.find(nested, query, 1), QStringLiteral("丙"));
    EXPECT_EQ(q.find(nested, query, 2), QString());

    // A closing tag of 丁 before its opening tag: 丁's value reads empty.
    const QString stray = QStringLiteral("</丁>") + Result(QStringLiteral("丁"), QStringLiteral("合格"));
    const QString emptyQuery = Query(QString(), Conditions({{"或者", "结果", "为空", ""}}));
    // The stray closing tag is itself taken for a record, with the slash as part of its name. It
    // has no value, so 为空 holds for it too, and 丁 becomes the second match.
    EXPECT_EQ(q.find(stray, emptyQuery, 1), QStringLiteral("/丁"));
    EXPECT_EQ(q.find(stray, emptyQuery, 2), QStringLiteral("丁"));
}

TEST_F(LocalQueryTest, TestsTheValueWithoutTheRecordTags)
{
    const QString text = Result(QStringLiteral("甲"), QStringLiteral("合格"));
    // The value under test is the 结果 element inside 甲, so a field named 甲 is missing there and 非空
    // fails. The record's name can be reached through 记录名, as the next check does.
    EXPECT_EQ(q.find(text, Query(QString(), Conditions({{"或者", "甲", "非空", ""}})), 1), QString());
    EXPECT_EQ(q.find(text, Query(QString(), Conditions({{"或者", "记录名", "等于", "甲"}})), 1), QStringLiteral("甲"));
}

}  // namespace
}  // namespace tavo
