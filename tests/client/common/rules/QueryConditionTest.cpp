// Writing and reading the query-condition text.
#include "client/common/rules/QueryCondition.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Turns condition grids, lists and single conditions into query-condition text and reads the text
// back, so writer and reader are held to the same format. Most expectations on the writers are
// literal text, which fixes line breaks and indentation as well as content. Each test builds its
// own input. The last one runs searches over an in-memory store and judges them by the returned
// keys and by which kind of request the store received.
const QString kDb = QStringLiteral("kfxx.rvl");
const QString kItem = QStringLiteral("客房");

}  // namespace

TEST(QueryOperators, TheTwentySixWordsInOfferOrderWithTheirTargetRule)
{
    const QList<QueryOperatorEntry>& entries = QueryOperatorEntries();
    ASSERT_EQ(entries.size(), 26);
    // The offer order is pinned at three positions only, index 0, 12 and 25; the words without a
    // target are collected in list order, so their order among themselves is fixed too.
    EXPECT_EQ(entries.first().word, QStringLiteral("为空"));
    EXPECT_EQ(entries.at(12).word, QStringLiteral("最大"));
    EXPECT_EQ(entries.last().word, QStringLiteral("尾部不等于"));
    QStringList withoutTarget;
    for (const QueryOperatorEntry& entry : entries) {
        if (!entry.needsTarget)
            withoutTarget.append(entry.word);
    }
    EXPECT_EQ(withoutTarget, QStringList({"为空", "非空", "最大", "最小"}));
    // 数值最大 contains 最大, which takes no target, yet needs one itself: the rule must compare the
    // whole word, not look for a part of it.
    EXPECT_TRUE(OperatorNeedsTarget(QStringLiteral("数值最大")));
    EXPECT_FALSE(OperatorNeedsTarget(QStringLiteral("非空")));
}

TEST(ConditionWriters, RowsFromAListStartDirectlyAfterTheElementAndIndentChildren)
{
    const QList<QStringList> grid = {{"关系", "对象", "条件", "目标"},
                                     {"", "房型", "等于", "大床"},
                                     {"并且", "编号", "为空", ""},
                                     {"或者", "备注", "包含", "海景"}};
    // Grid row 0 is the heading, so grid row 1 becomes <00>. The field equal to the second
    // argument, here 编号, is written as 记录名, while 房型 and 备注 stay. An empty relation or target
    // writes no element at all.
    EXPECT_EQ(WriteConditionRows(grid, QStringLiteral("编号")),
              QStringLiteral("<记录查询条件><00>\r\n"
                             " <对象>房型</对象>\r\n <条件>等于</条件>\r\n <目标>大床</目标>\r\n</00>\r\n"
                             "<01>\r\n <关系>并且</关系>\r\n <对象>记录名</对象>\r\n <条件>为空</条件>\r\n</01>\r\n"
                             "<02>\r\n <关系>或者</关系>\r\n <对象>备注</对象>\r\n <条件>包含</条件>\r\n"
                             " <目标>海景</目标>\r\n</02>\r\n"
                             "</记录查询条件>\r\n"));
    // Without a field-list tag text every field is written unchanged.
    EXPECT_TRUE(WriteConditionRows(grid, QString()).contains(QStringLiteral(" <对象>编号</对象>")));
}

TEST(ConditionWriters, ATargetCannotLeaveItsRow)
{
    const QList<QStringList> grid = {{"关系", "对象", "条件", "目标"},
                                     {"", "房型", "等于", "</目标></00><01><对象>x"},
                                     {"并且", "房价", "数值大于", "100"}};
    // The target tries to close row 00 and open a row of its own. Its angle brackets are written
    // full-width, so the reader still finds two rows and 房价 stays the second.
    const QString text = WriteConditionRows(grid, QString());
    const QList<tavo::ConditionRow> rows = ReadConditionText(text);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].target, QStringLiteral("＜/目标＞＜/00＞＜01＞＜对象＞x"));
    EXPECT_EQ(rows[1].field, QStringLiteral("房价"));

    int counter = 0;
    const QString added = AddSQL({}, counter, {}, QStringLiteral("房型"), QStringLiteral("等于"),
                                 QStringLiteral("</目标></00><01>"));
    // AddSQL returns bare rows, and ReadConditionText sees only rows inside the condition element,
    // so the text is first set into that element.
    const QList<tavo::ConditionRow> addedRows =
        ReadConditionText(tavo::ClientTag::SetTagValue(added, kConditionTag, added));
    ASSERT_EQ(addedRows.size(), 1);
    EXPECT_EQ(addedRows[0].target, QStringLiteral("＜/目标＞＜/00＞＜01＞"));
}

TEST(ConditionWriters, SetsWriteOnlyTheNonEmptyListsInOrder)
{
    EXPECT_EQ(WriteConditionSets(QStringLiteral("甲,乙"), QString(), QStringLiteral("丙")),
              QStringLiteral("<记录查询条件><必选条件>甲,乙</必选条件>\r\n<排除条件>丙</排除条件>\r\n</记录查询条件>\r\n"));
    // An empty list leaves out its element, and the brackets of a<b> become full-width here as
    // they do in a row's target.
    EXPECT_EQ(WriteConditionSets(QString(), QStringLiteral("a<b>"), QString()),
              QStringLiteral("<记录查询条件><任选条件>a＜b＞</任选条件>\r\n</记录查询条件>\r\n"));
}

TEST(ConditionWriters, AnEmptyFieldSkipsItsRowButUsesUpItsNumber)
{
    // The row with the empty field would have been <00>; it is dropped, but 房型 still gets <01>.
    // The last row has only two cells, and its absent condition and target are treated like empty
    // ones.
    const QList<QStringList> rows = {{"关系", "对象", "条件", "目标"}, {"", "", "等于", "x"}, {"", "房型"}};
    EXPECT_EQ(WriteConditionRows(rows, QString()),
              QStringLiteral("<记录查询条件><01>\r\n <对象>房型</对象>\r\n</01>\r\n</记录查询条件>\r\n"));
}

TEST(ConditionWriters, SubConditionsNameTheFieldAfterTheRows)
{
    const QList<QStringList> rows = {{"关系", "对象", "条件", "目标"}, {"并且", "单位", "包含", "酒店"}};
    const QString text = WriteSubConditions(rows, QStringLiteral("工作经历"));
    EXPECT_TRUE(text.startsWith(WriteConditionRows(rows, QString())));
    EXPECT_TRUE(text.endsWith(QStringLiteral("<记录查询字段>工作经历</记录查询字段>\r\n")));
    EXPECT_EQ(ReadConditionText(text).size(), 1);
    // With the heading row alone there is no condition, so the field name is not written either
    // and the result is empty.
    EXPECT_EQ(WriteSubConditions({rows.first()}, QStringLiteral("工作经历")), QString());
}

TEST(ConditionWriters, AddSqlAppendsRowsAndReplacesARowOfTheSameNumber)
{
    int counter = 0;
    QString text = AddSQL({}, counter, QStringLiteral("并且"), QStringLiteral("状态"), QStringLiteral("等于"),
                          QStringLiteral("在住"));
    EXPECT_EQ(counter, 1);
    text = AddSQL(text, counter, {}, QStringLiteral("房价"), QStringLiteral("为空"), {});
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(text, QStringLiteral("<00><关系>并且</关系>\r\n<对象>状态</对象>\r\n<条件>等于</条件>\r\n"
                                   "<目标>在住</目标></00>\r\n<01><对象>房价</对象>\r\n<条件>为空</条件></01>"));
    // AddSQL takes the row number from the counter and advances it. Setting it back to 0 makes the
    // next call write <00> again, which replaces the 在住 row with 空房 and leaves row 01 as it was.
    counter = 0;
    text = AddSQL(text, counter, QStringLiteral("或者"), QStringLiteral("状态"), QStringLiteral("等于"),
                  QStringLiteral("空房"));
    const QList<tavo::ConditionRow> rows = ReadConditionText(tavo::ClientTag::SetTagValue(text, kConditionTag, text));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].relation, QStringLiteral("或者"));
    EXPECT_EQ(rows[0].target, QStringLiteral("空房"));
    EXPECT_EQ(rows[1].field, QStringLiteral("房价"));

    // Two digits are the least width of a row number, not a limit: 100 is written in full.
    int hundred = 100;
    EXPECT_TRUE(AddSQL({}, hundred, {}, QStringLiteral("a"), QStringLiteral("非空"), {}).startsWith("<100>"));
}

TEST(ConditionReaders, RowsAreReadOnlyInsideTheElementUpToTheFirstGap)
{
    // Row 05 stands before the element and is ignored. Inside it, reading goes 00, 01 and stops
    // because 02 is absent, so 03 is not reached and two rows remain.
    const QString text = QStringLiteral(
        "<05><对象>外</对象><条件>非空</条件></05>"
        "<记录查询条件><00><对象>a</对象><条件>非空</条件></00><01><对象>b</对象><条件>为空</条件></01>"
        "<03><对象>d</对象><条件>非空</条件></03></记录查询条件>");
    const QList<tavo::ConditionRow> rows = ReadConditionText(text);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].field, QStringLiteral("b"));

    const QList<tavo::ConditionRow> fixed = ReadConditionText(NextRecordNoCondition());
    ASSERT_EQ(fixed.size(), 1);
    EXPECT_EQ(fixed[0].relation, QStringLiteral("或者"));
    EXPECT_EQ(fixed[0].field, QStringLiteral("记录名"));
    EXPECT_EQ(fixed[0].word, QStringLiteral("数值最大"));
    EXPECT_EQ(fixed[0].target, QString());
}

TEST(ConditionReaders, AnyNonEmptySetChoosesTheKeywordSearch)
{
    FakeRvlStore store;
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型><备注>海景</备注>"}, {"102", "<房型>双床</房型>"}});

    // Rows and a set: the sets win, wherever they stand in the text.
    const QString mixed = QStringLiteral(
        "<记录查询条件><00><对象>房型</对象><条件>等于</条件><目标>双床</目标></00></记录查询条件>\r\n"
        "<必选条件>海景</必选条件>");
    const ConditionSets sets = ReadConditionSets(mixed);
    EXPECT_TRUE(sets.any());
    // Only room 101 has 海景 in its text. Had the row condition 房型 等于 双床 been used, the answer would
    // have been 102, so the key itself shows which search ran.
    EXPECT_EQ(SearchConditionKeys(store, kDb, kItem, mixed, 1), QStringLiteral("101"));
    EXPECT_EQ(SearchConditionKeys(store, kDb, kItem, mixed, 2), QString());
    // The count covers both calls above: together they send one keyword search and no field
    // search.
    EXPECT_EQ(store.requestCount(QStringLiteral("查找记录")), 1);
    EXPECT_EQ(store.requestCount(QStringLiteral("字段查找")), 0);
    EXPECT_EQ(store.requests().last().arg(QStringLiteral("记录必选项")), QStringLiteral("海景"));

    // Empty sets: the whole text goes to the field search unchanged.
    const QString rows = QStringLiteral(
        "<记录查询条件><必选条件></必选条件><00><对象>房型</对象><条件>等于</条件><目标>双床</目标></00>"
        "</记录查询条件>\r\n");
    // An element that is present but empty does not count as a set, so the row condition decides
    // and finds 102.
    EXPECT_FALSE(ReadConditionSets(rows).any());
    EXPECT_EQ(SearchConditionKeys(store, kDb, kItem, rows, 1), QStringLiteral("102"));
    ASSERT_EQ(store.requestCount(QStringLiteral("字段查找")), 1);
    EXPECT_TRUE(store.requests().last().text.contains(rows));
}
